/*
 * Adds the insets of the nearest enclosing safe-area provider to the layout node's own padding.
 * Entering or leaving a window runs findProvider, which subscribes to the provider above the view;
 * its notifications and property updates both end in update, which decides whether publish has to
 * run. The last accepted insets and the last published edges are kept as state, so a call that
 * changes nothing costs no layout.
 */
#include "screens/page_inset_edges_view.h"

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/uikit/ui_view.h"
#include "screens/inset_rules.h"
#include "screens/safe_area_provider.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(PageInsetEdgesView, true);

namespace {
constexpr const char* kCategory = "PageInsetEdgesView";

class PageInsetEdgesNativeView : public UIView {
 public:
  std::function<void()> onWindowChange;
  std::string className() const override { return "PageInsetEdgesView"; }
  void didMoveToWindow() override {
    if (onWindowChange) onWindowChange();
  }
};

// A missing key or a value of another type counts as off, so {"top": 1} leaves the top edge alone.
bool edgeEnabled(const Value& edges, const char* edge) {
  return edges.is_object() && edges.contains(edge) && edges[edge].is_boolean() && edges[edge].get<bool>();
}
}  // namespace

SafeAreaInsetsProvider* enclosingSafeAreaProvider(UIView& view) {
  for (UIView* current = &view; current; current = current->superview()) {
    if (auto* provider = dynamic_cast<SafeAreaInsetsProvider*>(current)) return provider;
  }
  return nullptr;
}

PageInsetEdgesView::PageInsetEdgesView(ComponentContext& context, int tag) : ComponentView(context, tag) {
  auto view = std::make_shared<PageInsetEdgesNativeView>();
  view->setTag(tag);
  // The callback holds a bare this, so the destructor must clear it before the shared view can
  // outlive the component.
  view->onWindowChange = [this] { findProvider(); };
  view_ = view;
}

PageInsetEdgesView::~PageInsetEdgesView() {
  static_cast<PageInsetEdgesNativeView&>(*view_).onWindowChange = nullptr;
  stopObserving();
}

void PageInsetEdgesView::stopObserving() {
  if (auto providerView = providerView_.lock()) {
    if (auto* provider = dynamic_cast<SafeAreaInsetsProvider*>(providerView.get()); provider && observation_) {
      provider->removeSafeAreaObserver(observation_);
    }
  }
  observation_ = 0;
  providerView_.reset();
}

void PageInsetEdgesView::findProvider() {
  // Out of a window there is no provider: observation stops, but the last padding stays in place.
  SafeAreaInsetsProvider* provider =
      view_->window() && view_->superview() ? enclosingSafeAreaProvider(*view_->superview()) : nullptr;
  auto* providerView = dynamic_cast<UIView*>(provider);
  // Meeting the same provider again keeps the existing registration, which avoids a second
  // observer.
  if (providerView != providerView_.lock().get()) {
    stopObserving();
    if (provider && providerView) {
      providerView_ = providerView->weak_from_this();
      observation_ = provider->addSafeAreaObserver([this] { update(false); });
    }
  }
  if (provider) update(false);
}

void PageInsetEdgesView::update(bool propsChanged) {
  auto providerView = providerView_.lock();
  auto* provider = dynamic_cast<SafeAreaInsetsProvider*>(providerView.get());
  EdgeInsets insets = provider ? provider->providerSafeAreaInsets() : EdgeInsets{};
  // One physical pixel in points: at scale 3 this is about 0.333.
  double pixel = 1.0 / context().environment().device.screen.scale;
  bool moved = insetsDifferBeyond(insets, applied_, pixel);
  // Small moves leave the old value in place, so several of them add up against it until they pass
  // the threshold.
  if (moved) applied_ = insets;
  // A property update may change the edges or own padding while the insets stay equal, and the
  // first pass must publish even zero insets.
  if (moved || propsChanged || !published_) publish();
}

void PageInsetEdgesView::publish() {
  const Value& properties = props();
  Value edges = properties.contains("edges") ? properties["edges"] : Value::object();
  LayoutEdges result{ownStyleEdges(properties, "padding"), ownStyleEdges(properties, "margin")};
  // Own padding of 16 with a top inset of 47 gives 63.
  if (edgeEnabled(edges, "top")) result.padding.top += applied_.top;
  if (edgeEnabled(edges, "right")) result.padding.right += applied_.right;
  if (edgeEnabled(edges, "bottom")) result.padding.bottom += applied_.bottom;
  if (edgeEnabled(edges, "left")) result.padding.left += applied_.left;
  if (published_ == result) return;
  published_ = result;
  context().updateLayoutEdges(tag(), result);
}

// Checks and logs only; publish reads the values from props().
void PageInsetEdgesView::applyProperty(std::string_view name, const Value& value) {
  if (name == "edges" && !value.is_null() && !value.is_object()) {
    log::error(kCategory, "Error while converting prop 'edges': expected an object, got " + value.dump());
  } else if (name == "insetType" && !value.is_null()) {
    bool known = value.is_string() && (value == "all" || value == "system" || value == "interface");
    if (!known) log::error(kCategory, "Invalid value " + value.dump() + " for property \"insetType\"; using \"all\"");
  }
}

void PageInsetEdgesView::propsDidUpdate(const std::vector<std::string>& /*changed*/) { update(true); }

void PageInsetEdgesView::prepareForRecycle() {
  ComponentView::prepareForRecycle();
  stopObserving();
  applied_ = {};
  // Emptied so that the next use publishes even if its edges equal the old ones.
  published_.reset();
}

}  // namespace zol
