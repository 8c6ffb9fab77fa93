/*
 * Keeps a tree of views and works out what each one shows, where a touch lands and which window it
 * is in. The animatable setters store the new model value at once and, inside an animation block,
 * also record a from/to pair on the block's timeline; presentation() mixes the pairs when asked.
 * Parents share ownership of their subviews and children point back with raw pointers, so a change
 * of the tree must update both sides. The window is read from the root alone, so moves compare
 * window() before and after and pass a change down the subtree.
 */
#include "platform/uikit/ui_view.h"

#include <algorithm>
#include <utility>

#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit/ui_window.h"

namespace zol {

// Subviews and recognizers are shared and may outlive this view, so their raw back pointers are
// cleared here.
UIView::~UIView() {
  for (auto& subview : subviews_) subview->superview_ = nullptr;
  for (auto& recognizer : recognizers_) recognizer->view_ = nullptr;
}

void UIView::addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer) {
  if (recognizer->view_ == this) return;
  // A recognizer has one view at a time. The old view drops its entry first; the shared pointer
  // held here keeps the object alive meanwhile.
  if (recognizer->view_) recognizer->view_->removeGestureRecognizer(*recognizer);
  recognizer->view_ = this;
  recognizers_.push_back(std::move(recognizer));
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer& recognizer) {
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                         [&](const auto& candidate) { return candidate.get() == &recognizer; });
  if (it == recognizers_.end()) return;
  (*it)->view_ = nullptr;
  recognizers_.erase(it);
}

namespace {
// The timeline of the innermost animation block being recorded (main thread only).
std::shared_ptr<AnimationTimeline>& currentTimeline() {
  // Null outside an animation block, which recordAnimation reads as "not animated".
  static std::shared_ptr<AnimationTimeline> timeline;
  return timeline;
}
bool& animationsDisabled() {
  static bool disabled = false;
  return disabled;
}

double mix(double from, double to, double f) { return from + (to - from) * f; }
}  // namespace

void UIView::setFrame(Rect frame) {
  // Taken before the model changes, so that an animation starts from what is on screen. If a move
  // from x 0 to 100 is at 50 when x is set to 200, the new one runs from 50, not 100.
  PresentationState before = presentation();
  // Compares model values, while the test below compares with the presentation: setting the target
  // frame again in mid-animation reaches recordAnimation but leaves the insets alone.
  bool moved = frame_ != frame;
  frame_ = frame;
  if (before.frame != frame) recordAnimation(AnimatedProperty::Frame, before);
  layoutSubviews();
  // After the layout, so that no view hears of insets its subviews' old frames give.
  if (moved) updateSafeAreaInsets();
}

void UIView::setAlpha(double alpha) {
  PresentationState before = presentation();
  alpha_ = alpha;
  if (before.alpha != alpha) recordAnimation(AnimatedProperty::Alpha, before);
}

void UIView::setTransform(Transform transform) {
  PresentationState before = presentation();
  transform_ = transform;
  if (before.transform != transform) recordAnimation(AnimatedProperty::Transform, before);
}

void UIView::recordAnimation(AnimatedProperty property, const PresentationState& from) {
  auto& timeline = currentTimeline();
  if (!timeline || animationsDisabled()) {
    // A model change without animation replaces running animations of that property.
    std::erase_if(animations_, [&](const PropertyAnimation& a) { return a.property == property; });
    return;
  }
  std::erase_if(animations_, [](const PropertyAnimation& a) { return !a.timeline->isRunning(); });
  // The target is a snapshot of all three values, but presentation() reads only the one named by
  // `property`. It walks the list in order, so a newer entry overrides an older one for the same
  // property.
  animations_.push_back({property, from, PresentationState{alpha_, frame_, transform_}, timeline});
}

PresentationState UIView::presentation() const {
  PresentationState state{alpha_, frame_, transform_};
  for (const auto& animation : animations_) {
    // A stopped timeline leaves the model value in place, unless it is reversed: the setter had
    // already stored the target in the model, so the fraction must still decide.
    if (!animation.timeline->isRunning() && !animation.timeline->isReversed()) continue;
    double f = animation.timeline->fraction();
    const auto& a = animation.from;
    const auto& b = animation.to;
    switch (animation.property) {
      case AnimatedProperty::Alpha:
        state.alpha = mix(a.alpha, b.alpha, f);
        break;
      case AnimatedProperty::Frame:
        // Origin and size are mixed separately: at f 0.25, x from 0 to 100 gives 25 and width from
        // 200 to 100 gives 175.
        state.frame = Rect::make(mix(a.frame.minX(), b.frame.minX(), f), mix(a.frame.minY(), b.frame.minY(), f),
                                 mix(a.frame.size.width, b.frame.size.width, f),
                                 mix(a.frame.size.height, b.frame.size.height, f));
        break;
      case AnimatedProperty::Transform:
        state.transform = Transform{mix(a.transform.a, b.transform.a, f),   mix(a.transform.b, b.transform.b, f),
                                    mix(a.transform.c, b.transform.c, f),   mix(a.transform.d, b.transform.d, f),
                                    mix(a.transform.tx, b.transform.tx, f), mix(a.transform.ty, b.transform.ty, f)};
        break;
    }
  }
  return state;
}

bool UIView::hasRunningAnimations() const {
  return std::any_of(animations_.begin(), animations_.end(),
                     [](const PropertyAnimation& a) { return a.timeline->isRunning(); });
}

void UIView::animate(double durationSeconds, const std::function<void()>& animations,
                     AnimationTimeline::Completion completion, AnimationCurve curve) {
  auto timeline = AnimationTimeline::start(durationSeconds, curve);
  animateOnTimeline(timeline, animations);
  timeline->addCompletion(std::move(completion));
}

void UIView::animateOnTimeline(const std::shared_ptr<AnimationTimeline>& timeline,
                               const std::function<void()>& animations) {
  // Swapping and restoring lets blocks nest: changes after an inner block go to the outer timeline
  // again.
  auto previous = std::exchange(currentTimeline(), timeline);
  if (animations) animations();
  currentTimeline() = std::move(previous);
}

void UIView::performWithoutAnimation(const std::function<void()>& changes) {
  // The flag wins over a timeline, so even an animation block inside `changes` records nothing.
  bool previous = std::exchange(animationsDisabled(), true);
  if (changes) changes();
  animationsDisabled() = previous;
}

UIView* UIView::hitTest(Point point) {
  // Tests the model alpha: a view fading in from 0 to 1 can be hit from the start. Failing here
  // shuts out the whole subtree.
  if (hidden_ || !userInteractionEnabled_ || alpha_ <= 0.01) return nullptr;
  if (!bounds().contains(point)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    // Moves the point into the subview's coordinates: (50, 80) in a subview at (20, 30) becomes
    // (30, 50).
    const Rect& f = (*it)->frame();
    if (UIView* hit = (*it)->hitTest(Point{point.x - f.minX(), point.y - f.minY()})) return hit;
  }
  return this;
}

bool UIView::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  firstResponder_ = true;
  return true;
}

void UIView::endEditing() {
  if (UIView* responder = findFirstResponder()) responder->resignFirstResponder();
}

UIView* UIView::findFirstResponder() {
  if (firstResponder_) return this;
  for (auto& subview : subviews_) {
    if (UIView* found = subview->findFirstResponder()) return found;
  }
  return nullptr;
}

UIWindow* UIView::window() const {
  const UIView* view = this;
  while (view->superview_) view = view->superview_;
  return view->hostingWindow_;
}

void UIView::setHostingWindow(UIWindow* window) {
  // Compares window() and not the field, because below a superview the root's field decides and
  // setting this one changes nothing.
  UIWindow* old = this->window();
  hostingWindow_ = window;
  if (old != this->window()) notifyWindowChange(old);
}

void UIView::addSubview(std::shared_ptr<UIView> view) { insertSubview(std::move(view), subviews_.size()); }

void UIView::insertSubview(std::shared_ptr<UIView> view, std::size_t index) {
  if (!view || view.get() == this) return;
  // Read before relinking, while the superview chain still leads to the old window.
  UIWindow* oldWindow = view->window();
  if (view->superview_ == this) {
    auto& list = subviews_;
    auto position = std::find(list.begin(), list.end(), view);
    std::size_t current = static_cast<std::size_t>(position - list.begin());
    list.erase(position);
    // Erasing shifts the later views down by one. Moving A in [A, B, C] to index 2 leaves [B, C],
    // so index 1 puts it before C: [B, A, C].
    if (index > current) --index;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), std::move(view));
    return;
  }
  view->willMoveToSuperview(this);
  // Unlinked directly, not through removeFromSuperview, so the view hears one move to the new
  // superview and no step through null.
  if (view->superview_) {
    auto& old = view->superview_->subviews_;
    old.erase(std::remove(old.begin(), old.end(), view), old.end());
  }
  view->superview_ = this;
  UIView* raw = view.get();
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())),
                   std::move(view));
  raw->didMoveToSuperview();
  // notifyWindowChange refreshes the insets itself; within the same window only the new position
  // can have changed them.
  if (raw->window() != oldWindow) {
    raw->notifyWindowChange(oldWindow);
  } else if (oldWindow) {
    raw->updateSafeAreaInsets();
  }
}

void UIView::removeFromSuperview() {
  if (!superview_) return;
  auto self = shared_from_this();  // keep alive until the callbacks ran
  UIWindow* oldWindow = window();
  willMoveToSuperview(nullptr);
  auto& list = superview_->subviews_;
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  superview_ = nullptr;
  didMoveToSuperview();
  if (window() != oldWindow) notifyWindowChange(oldWindow);
}

bool UIView::isDescendantOf(const UIView& ancestor) const {
  // Starts at this view, so a view counts as its own descendant.
  for (const UIView* view = this; view; view = view->superview_) {
    if (view == &ancestor) return true;
  }
  return false;
}

UIView* UIView::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (auto& subview : subviews_) {
    if (UIView* found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void UIView::notifyWindowChange(UIWindow* /*oldWindow*/) {
  // Comes before the callbacks so that they see insets for the new window.
  refreshSafeAreaInsets();
  didMoveToWindow();
  if (owningController_) owningController_->viewDidMoveToWindow();
  // Copy: a callback may change the subview list.
  auto children = subviews_;
  for (auto& child : children) {
    if (!child->hostingWindow_) child->notifyWindowChange(nullptr);
  }
}

}  // namespace zol
