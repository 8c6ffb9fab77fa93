/*
 * Decides which back recognizer may start on a stack and turns its movement into the progress of
 * one interactive pop. A touch passes the receive rules, then the begin rules; the Began state
 * pops the controller, Changed moves the transition and the release finishes or cancels it. The
 * transition object must exist before the pop, because the navigation controller asks for it while
 * popping. Script-driven pops use the same object through their own begin, update and finish
 * calls, so a swipe and a script cannot each start a pop at once.
 */
#include "screens/stack_gestures.h"

#include <algorithm>
#include <chrono>

#include "platform/script/touch_handler.h"
#include "platform/uikit/ui_scroll_view_pan_gesture_recognizer.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_stack_view.h"
#include "screens/page_view.h"

namespace zol {

namespace {
// UIKit must first receive the transition object and start the pop; the cancellation follows after
// this delay.
constexpr auto kPreventedPopDelay = std::chrono::milliseconds(10);
constexpr double kVelocityWeight = 0.3;

bool isSlideFromLeft(StackAnimation animation) {
  return animation == StackAnimation::SlideFromLeft || animation == StackAnimation::IosFromLeft;
}
}  // namespace

bool swipeMayBeginAt(const GestureResponseDistance& distance, Point location, double width, bool rightToLeft) {
  // Start and end are both measured from the leading edge. At width 390 in right-to-left layout, a
  // touch at 380 counts as 10 and passes an end of 50. The limits themselves are allowed.
  double x = rightToLeft ? width - location.x : location.x;
  double y = location.y;
  if (distance.start != -1 && x < distance.start) return false;
  if (distance.end != -1 && x > distance.end) return false;
  if (distance.top != -1 && y < distance.top) return false;
  if (distance.bottom != -1 && y > distance.bottom) return false;
  return true;
}

bool releasedSwipeFinishes(double translation, double velocity, double distance, bool slideFromLeft) {
  // With distance 400, translation 150 and velocity 200 reach 210, which passes 200 and finishes.
  // A finger resting at exactly 200 does not.
  double reach = translation + kVelocityWeight * velocity;
  if (slideFromLeft) reach = -reach;
  return reach > 0.5 * distance;
}

bool fullScreenSwipeEffectivelyEnabled(const ScreenProperties& properties, bool systemVersion26) {
  return properties.fullScreenSwipeEnabled == FullScreenSwipe::True ||
         (properties.fullScreenSwipeEnabled == FullScreenSwipe::Undefined && systemVersion26);
}

bool fullScreenPanRecognizesWithScrolling(bool fullScreenPanBegan, bool scrollPanBegan, double translationX,
                                          std::size_t controllerCount) {
  if (fullScreenPanBegan || scrollPanBegan) return false;
  // A rightward 12 points in a stack of two gives false, so the pans compete. With a single
  // controller there is nothing to go back to, and both may run.
  return !(translationX > 0 && controllerCount > 1);
}

StackGestures::StackGestures(PageStackView& stack, Environment& environment)
    : stack_(stack), environment_(environment) {}

// Views share ownership of the recognizers, which can therefore outlive this object. Their links
// back to it are cut before they are removed, so none can call into a destroyed delegate.
StackGestures::~StackGestures() {
  for (auto& recognizer : recognizers_) {
    recognizer->detachDelegate();
    recognizer->setDelegate(nullptr);
    if (UIView* view = recognizer->view()) view->removeGestureRecognizer(*recognizer);
  }
}

// May be called repeatedly: a view that already carries one of these recognizers gets no more. The
// two views must differ, or the navigation view would count as served and get no back recognizer.
void StackGestures::install(UIView& stackView, UIView& navigationView) {
  auto attached = [&](UIView& view) {
    return std::any_of(recognizers_.begin(), recognizers_.end(),
                       [&](const auto& recognizer) { return recognizer->view() == &view; });
  };
  auto add = [&](UIView& view, StackSwipeRecognizer::Kind kind) {
    auto recognizer = std::make_shared<StackSwipeRecognizer>(kind, *this);
    recognizer->setDelegate(this);
    view.addGestureRecognizer(recognizer);
    recognizers_.push_back(std::move(recognizer));
  };
  // Recognizers of a navigation controller that went (recycling) go with it.
  std::erase_if(recognizers_, [](const auto& recognizer) { return recognizer->view() == nullptr; });
  if (!attached(stackView)) {
    add(stackView, StackSwipeRecognizer::Kind::LeftEdge);
    add(stackView, StackSwipeRecognizer::Kind::RightEdge);
    add(stackView, StackSwipeRecognizer::Kind::FullScreen);
  }
  if (!attached(navigationView)) add(navigationView, StackSwipeRecognizer::Kind::NavigationBack);
}

bool StackGestures::isRightToLeft() const {
  NavStackController& navigation = stack_.navigationController();
  // Asking UIKit for a view loads it, so the loaded check comes first; until then the layout
  // counts as left-to-right.
  return navigation.isViewLoaded() &&
         navigation.view().semanticContentAttribute() == UISemanticContentAttribute::ForceRightToLeft;
}

StackTransitionAnimator::Situation StackGestures::situationFor(const PageView* screen) const {
  bool v26 = environment_.device.systemVersionAtLeast(26);
  StackTransitionAnimator::Situation situation;
  situation.scriptDriven = scriptDriven_;
  situation.rightToLeft = isRightToLeft();
  // Without a screen the swipe and shadow settings keep their defaults.
  if (screen) {
    situation.fullScreenSwipeEnabled = fullScreenSwipeEffectivelyEnabled(screen->properties(), v26);
    situation.shadow = screen->properties().fullScreenSwipeShadowEnabled || v26;
  }
  return situation;
}

// Searches from the top for activity state 2: with states 2, 2, 0 the second screen decides. If no
// screen has that state, the last one does. The begin rules use topScreen instead, which ignores
// the state.
const PageView* StackGestures::decidingScreen() const {
  const auto& screens = stack_.screens();
  for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
    if ((*it)->activityState() == 2) return *it;
  }
  return screens.empty() ? nullptr : screens.back();
}

const PageView* StackGestures::topScreen() const {
  return stack_.screens().empty() ? nullptr : stack_.screens().back();
}

// This answer splits the work: edge pans serve custom swipe animations and the navigation
// controller's recognizer serves the rest.
bool StackGestures::customOnSwipe(const PageView* top) const {
  return top && top->properties().customAnimationOnSwipe && isCustomAnimation(top->properties().stackAnimation);
}

bool StackGestures::swipeShouldReceiveTouch(StackSwipeRecognizer& recognizer) {
  const PageView* screen = decidingScreen();
  if (!screen || !screen->properties().gestureEnabled || screen->isModal()) return false;
  // The bottom controller cannot be popped.
  if (stack_.navigationController().viewControllers().size() < 2) return false;
  // Set again for each touch that gets this far, because the layout direction can change after
  // installation.
  if (recognizer.kind() == StackSwipeRecognizer::Kind::NavigationBack) recognizer.setWatchesRightEdge(isRightToLeft());
  if (recognizer.kind() == StackSwipeRecognizer::Kind::FullScreen) {
    return fullScreenSwipeEffectivelyEnabled(screen->properties(), environment_.device.systemVersionAtLeast(26));
  }
  return true;
}

bool StackGestures::swipeShouldBegin(StackSwipeRecognizer& recognizer, Point location) {
  // A block lasts until a script-driven pop finishes without being cancelled, or until reset.
  if (swipeBackBlocked_) return false;
  // One interactive pop at a time: a second recognizer that moves too stays out.
  if (transition_ || systemTransition_ || stack_.navigationController().isTransitioning()) return false;
  const PageView* top = topScreen();
  if (!top) return false;
  bool custom = customOnSwipe(top);
  bool rightToLeft = isRightToLeft();
  switch (recognizer.kind()) {
    case StackSwipeRecognizer::Kind::FullScreen: {
      // From iOS 26 the system's own full-width back gesture serves plain screens.
      if (environment_.device.systemVersionAtLeast(26) && !custom) return false;
      double width = recognizer.view() ? recognizer.view()->bounds().size.width : 0;
      if (!swipeMayBeginAt(top->properties().gestureResponseDistance, location, width, rightToLeft)) return false;
      // Set only once the start point is accepted, and cleared when the swipe ends or is
      // cancelled, or by reset.
      fullWidthSwipe_ = true;
      cancelScriptTouches();
      return true;
    }
    case StackSwipeRecognizer::Kind::NavigationBack:
      if (custom) return false;
      cancelScriptTouches();
      return true;
    case StackSwipeRecognizer::Kind::LeftEdge:
    case StackSwipeRecognizer::Kind::RightEdge: {
      if (!custom) return false;
      bool right = recognizer.kind() == StackSwipeRecognizer::Kind::RightEdge;
      // In right-to-left layout only the right edge serves. Otherwise the left edge does, and the
      // right edge as well when the screen slides from the left.
      bool matches = rightToLeft ? right : (isSlideFromLeft(top->properties().stackAnimation) || !right);
      if (!matches) return false;
      // Touches are cancelled only after all rules have passed, so a refused swipe leaves a press
      // in the script application alone.
      cancelScriptTouches();
      return true;
    }
  }
  return false;
}

bool StackGestures::gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                                   UIGestureRecognizer& other) {
  auto* swipe = dynamic_cast<StackSwipeRecognizer*>(&recognizer);
  if (!swipe || swipe->kind() != StackSwipeRecognizer::Kind::FullScreen || !isScrollViewPan(other)) return false;
  return fullScreenPanRecognizesWithScrolling(swipe->isRecognizing(), other.isRecognizing(), swipe->translation().x,
                                              stack_.navigationController().viewControllers().size());
}

bool StackGestures::gestureRecognizerShouldBeRequiredToFailBy(UIGestureRecognizer& recognizer,
                                                              UIGestureRecognizer& other) {
  // True makes the scroll view wait until the edge pan has failed; otherwise it could take a drag
  // that starts at the edge.
  return recognizer.isScreenEdgePan() && isScrollViewPan(other);
}

void StackGestures::cancelScriptTouches() {
  // Without this the element under the finger could still react as if pressed when the swipe ends.
  if (TouchHandler* handler = TouchHandler::forView(stack_.view())) handler->cancelTrackedTouches();
}

void StackGestures::beginPop(StackSwipeRecognizer& recognizer) {
  // Created before the pop, since interactionFor returns null without it and the animation would
  // then run without following the finger.
  transition_ = std::make_shared<StackInteractiveTransition>();
  NavStackController& navigation = stack_.navigationController();
  if (recognizer.kind() != StackSwipeRecognizer::Kind::NavigationBack) {
    navigation.popViewController(true);
    return;
  }
  // The navigation controller's own gesture: its transition drives the system
  // animation; a custom animator takes the transition object instead.
  handedOut_ = false;
  auto system = navigation.beginInteractivePop();
  if (!handedOut_) {
    transition_.reset();
    systemTransition_ = std::move(system);
  }
}

void StackGestures::swipeDidChangeState(StackSwipeRecognizer& recognizer) {
  const PageView* top = topScreen();
  bool vertical = top && top->properties().swipeDirection == SwipeDirection::Vertical;
  // The navigation controller's recognizer is left out, so its progress is not reversed for a
  // slide from the left.
  bool slideFromLeft = top && recognizer.kind() != StackSwipeRecognizer::Kind::NavigationBack &&
                       isSlideFromLeft(top->properties().stackAnimation);
  Size size = recognizer.view() ? recognizer.view()->bounds().size : Size{};
  double distance = vertical ? size.height : size.width;
  // Makes the back direction positive in right-to-left layout too: a finger moving 100 points left
  // counts as +100.
  double sign = !vertical && isRightToLeft() ? -1 : 1;
  double translation = sign * (vertical ? recognizer.translation().y : recognizer.translation().x);
  double velocity = sign * (vertical ? recognizer.velocity().y : recognizer.velocity().x);
  switch (recognizer.state()) {
    case UIGestureRecognizer::State::Began:
      // Cleared before the pop starts, so nothing called during it sees the previous swipe's
      // outcome.
      lastOutcome_ = SwipeOutcome::None;
      beginPop(recognizer);
      break;
    case UIGestureRecognizer::State::Changed:
      // A recognizer without a view or size has no distance to divide by. Otherwise 100 of 400
      // points gives 0.25, as does -100 when sliding from the left.
      if (distance > 0) updateTransition((slideFromLeft ? -translation : translation) / distance);
      break;
    case UIGestureRecognizer::State::Ended: {
      // The translation goes in without the reversal for a slide from the left, because the
      // release rule does that itself.
      bool finishes = releasedSwipeFinishes(translation, velocity, distance, slideFromLeft);
      // Stored before the transition ends, so code that runs during the ending can read it. The
      // full-width flag is cleared after, and still shows the swipe in progress there.
      lastOutcome_ = finishes ? SwipeOutcome::Finished : SwipeOutcome::Cancelled;
      endTransition(!finishes);
      fullWidthSwipe_ = false;
      break;
    }
    case UIGestureRecognizer::State::Cancelled:
      lastOutcome_ = SwipeOutcome::Cancelled;
      // An interrupted swipe goes back however far the finger had moved.
      endTransition(true);
      fullWidthSwipe_ = false;
      break;
    default:
      break;
  }
}

void StackGestures::updateTransition(double progress) {
  // With no transition under way both tests fail and the update has no effect.
  if (transition_) transition_->update(progress);
  if (systemTransition_) systemTransition_->updateInteractiveTransition(progress);
}

void StackGestures::endTransition(bool cancel) {
  // Both members are emptied before the calls, so code that runs while the transition ends sees
  // none in progress. The locals keep the objects alive until then, and a second call finds
  // nothing to end.
  auto transition = std::exchange(transition_, nullptr);
  auto system = std::exchange(systemTransition_, nullptr);
  if (transition) cancel ? transition->cancel() : transition->finish();
  if (system) cancel ? system->cancelInteractiveTransition() : system->finishInteractiveTransition();
}

std::shared_ptr<UIViewControllerInteractiveTransitioning> StackGestures::interactionFor(
    const std::shared_ptr<StackTransitionAnimator>& animator) {
  // Null tells UIKit to run the animation without interaction, as for an ordinary pop.
  if (!transition_) return nullptr;
  transition_->bind(animator);
  handedOut_ = true;
  return transition_;
}

std::shared_ptr<UIViewControllerInteractiveTransitioning> StackGestures::cancelPreventedPop(
    const std::shared_ptr<StackTransitionAnimator>& animator, std::function<void()> cancelled) {
  // Kept out of the member, so swipe and script updates do not reach it and hasTransition does not
  // count it. The posted task holds it until it is cancelled.
  auto transition = std::make_shared<StackInteractiveTransition>();
  transition->bind(animator);
  // The token expires when reset replaces it or this object is destroyed, and `cancelled` is then
  // not called.
  std::weak_ptr<bool> alive = alive_;
  environment_.dispatch.mainQueue()->postDelayed(
      [alive, transition, cancelled = std::move(cancelled)] {
        // Cancelled even when the stack's use ended, or the pop would never end.
        transition->cancel();
        if (!alive.expired() && cancelled) cancelled();
      },
      kPreventedPopDelay);
  return transition;
}

void StackGestures::beginScriptDrivenPop() {
  if (transition_ || systemTransition_) return;
  // Set before the pop, because situationFor passes it on to the animator. A swipe block is not
  // checked here, so the script can pop while swipes are blocked.
  scriptDriven_ = true;
  transition_ = std::make_shared<StackInteractiveTransition>();
  stack_.navigationController().popViewController(true);
}

void StackGestures::updateScriptDrivenPop(double progress) { updateTransition(progress); }

void StackGestures::finishScriptDrivenPop(bool canceled) {
  scriptDriven_ = false;
  // Moves the animation to its start or end before the transition is cancelled or finished.
  updateTransition(canceled ? 0 : 1);
  endTransition(canceled);
  // After a cancelled pop the screen is still there, so its swipe block stays.
  if (!canceled) swipeBackBlocked_ = false;
}

void StackGestures::reset() {
  // A new token comes first, so the callback of a prevented pop still waiting from the old use
  // will not run. The recognizers stay installed for the next use.
  alive_ = std::make_shared<bool>(true);
  endTransition(true);
  swipeBackBlocked_ = false;
  fullWidthSwipe_ = false;
  scriptDriven_ = false;
}

}  // namespace zol
