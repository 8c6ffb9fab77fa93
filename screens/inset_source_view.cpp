/*
 * Measures the safe area and frame of a native view and reports changes to observers and to the
 * script. The native view forwards layout, window and safe-area callbacks to measure, and keyboard
 * notifications arrive there too. measure compares the reading with the values last sent, stores
 * the new ones, calls the observers and then emits the event. Views further down find their source
 * through enclosingInsetSource, which walks up the superviews.
 */
#include "screens/inset_source_view.h"

#include "platform/script/class_registry.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_view_controller.h"
#include "screens/inset_rules.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(InsetSourceView, true);

namespace {
constexpr const char* kKeyboardNotifications[] = {"UIKeyboardDidShowNotification", "UIKeyboardDidHideNotification",
                                                  "UIKeyboardDidChangeFrameNotification"};

class InsetSourceNativeView : public UIView {
 public:
  explicit InsetSourceNativeView(InsetSourceView& source) : source_(&source) {}
  // Called by the component's destructor: the native view is shared and may live longer, and its
  // callbacks then do nothing.
  void detachSource() { source_ = nullptr; }
  InsetSourceView* source() const { return source_; }
  std::function<void()> onWillMoveToSuperview;
  std::string className() const override { return "InsetSourceView"; }
  void willMoveToSuperview(UIView* /*newSuperview*/) override {
    if (onWillMoveToSuperview) onWillMoveToSuperview();
  }
  void didMoveToWindow() override {
    if (source_) source_->measure();
  }
  void layoutSubviews() override {
    if (source_) source_->measure();
  }
  void safeAreaInsetsDidChange() override {
    if (source_) source_->measure();
  }

 private:
  InsetSourceView* source_;
};

// The view of the nearest view controller along the responder chain.
UIView* nearestControllerView(UIView& view) {
  for (UIView* current = &view; current; current = current->superview()) {
    if (current->viewController()) return current;
  }
  return nullptr;
}
}  // namespace

InsetSourceView* enclosingInsetSource(UIView& view) {
  for (UIView* current = &view; current; current = current->superview()) {
    // The walk ends at the first source view even if its component has detached; the answer is
    // then null, not a source further up.
    if (auto* native = dynamic_cast<InsetSourceNativeView*>(current)) return native->source();
  }
  return nullptr;
}

InsetSourceView::InsetSourceView(ComponentContext& context, int tag) : ComponentView(context, tag) {
  auto view = std::make_shared<InsetSourceNativeView>(*this);
  view->setTag(tag);
  view->onWillMoveToSuperview = [this] { registerKeyboardObservers(); };
  view_ = view;
}

InsetSourceView::~InsetSourceView() {
  auto& native = static_cast<InsetSourceNativeView&>(*view_);
  native.detachSource();
  native.onWillMoveToSuperview = nullptr;
}

void InsetSourceView::registerKeyboardObservers() {
  // The hook fires on every superview change, so this guard keeps one set of observers. Recycling
  // empties the list, and the next move registers again.
  if (!keyboardObservers_.empty()) return;
  for (const char* name : kKeyboardNotifications) {
    keyboardObservers_.push_back(
        context().environment().notificationCenter.addObserver(name, [this](const Notification&) { measure(); }));
  }
}

std::uint64_t InsetSourceView::addObserver(std::function<void()> observer) {
  std::uint64_t id = nextObserver_++;
  observers_[id] = std::move(observer);
  return id;
}

void InsetSourceView::removeObserver(std::uint64_t id) { observers_.erase(id); }

void InsetSourceView::measure() {
  UIView& view = *view_;
  // Without a superview or a size there is no useful reading. Returning before initialInsetsSent_
  // is set leaves the first report for a later call.
  if (!view.superview() || view.bounds().size.width == 0 || view.bounds().size.height == 0) return;
  EdgeInsets insets = view.safeAreaInsets();
  Rect frame = frameInWindow(view);
  if (UIView* controllerView = nearestControllerView(view)) {
    Rect base = frameInWindow(*controllerView);
    // Makes the frame relative to the controller's view: a view at y 100 in the window, with the
    // controller's view at y 60, reports y 40. Without a controller the window position stays.
    frame.origin = {frame.origin.x - base.origin.x, frame.origin.y - base.origin.y};
  }
  double pixel = 1.0 / context().environment().device.screen.scale;
  // The stored values are the ones last sent, so sub-pixel inset drift adds up until it passes the
  // limit. The frame has no such tolerance.
  if (initialInsetsSent_ && !insetsDifferBeyond(insets, insets_, pixel) && frame == frame_) return;
  initialInsetsSent_ = true;
  // Must be stored before the observers run, because they read the new values back through
  // insets().
  insets_ = insets;
  frame_ = frame;
  // Copy: an observer may add or remove observers.
  auto observers = observers_;
  for (auto& [id, observer] : observers) observer();
  emitEvent("insetsChange", Value{{"insets", insetsValue(insets)}, {"frame", frameValue(frame)}});
}

void InsetSourceView::updateLayout(Rect frame) {
  // The base class handles the new frame first, so the measurement comes after it.
  ComponentView::updateLayout(frame);
  measure();
}

// Clears what was measured and who listens, so the next use sends its first measurement again.
// nextObserver_ keeps counting, so an id from before cannot remove an observer added later.
void InsetSourceView::prepareForRecycle() {
  ComponentView::prepareForRecycle();
  insets_ = {};
  frame_ = {};
  initialInsetsSent_ = false;
  keyboardObservers_.clear();
  observers_.clear();
}

}  // namespace zol
