#pragma once
// The back gestures of one PageStackView and the interactive pops they and the script
// application drive: the screen-edge and full-screen pans on the stack's view, the
// navigation controller's own back recognizer, the begin rules, the swipe handler's
// finish rule, the transition object, and the flags *custom animation* (a
// script-driven pop runs), *disable swipe back* and *full-width swipe in progress*.
// Owned by the stack; main thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/environment.h"
#include "screens/screen_properties.h"
#include "screens/stack_interactive_transition.h"
#include "screens/stack_swipe_recognizer.h"
#include "screens/stack_transition_animator.h"

namespace zol {

class PageStackView;
class PageView;
class UIPercentDrivenInteractiveTransition;

// Whether a full-screen swipe may begin at `location` (the recognizer view's
// coordinates, `width` its width): a side of -1 is unlimited; x is mirrored in
// right-to-left layout.
bool swipeMayBeginAt(const GestureResponseDistance& distance, Point location, double width, bool rightToLeft);
// The release rule: translation + 0.3 × velocity (both negated for
// "slide_from_left") must pass half the distance.
bool releasedSwipeFinishes(double translation, double velocity, double distance, bool slideFromLeft);
// "fullScreenSwipeEnabled" "true", or "undefined" on iOS 26 and later.
bool fullScreenSwipeEffectivelyEnabled(const ScreenProperties& properties, bool systemVersion26);
// Whether the full-screen pan may recognize together with a scroll view's pan: only
// while neither has begun, and not when the finger moves back (rightwards) in a stack
// that can go back.
bool fullScreenPanRecognizesWithScrolling(bool fullScreenPanBegan, bool scrollPanBegan, double translationX,
                                          std::size_t controllerCount);

// Also the delegate of its recognizers in their competition with scroll views: a
// screen-edge pan must fail before a scroll view's pan may begin.
class StackGestures : public StackSwipeDelegate, public UIGestureRecognizerDelegate {
 public:
  StackGestures(PageStackView& stack, Environment& environment);
  ~StackGestures() override;
  StackGestures(const StackGestures&) = delete;
  StackGestures& operator=(const StackGestures&) = delete;

  // Puts the three recognizers on the stack's view and the back recognizer on the
  // navigation controller's view (once per view).
  void install(UIView& stackView, UIView& navigationView);

  bool isSwipeBackBlocked() const { return swipeBackBlocked_; }
  void blockSwipeBack() { swipeBackBlocked_ = true; }
  bool isFullWidthSwipeInProgress() const { return fullWidthSwipe_; }
  bool isScriptDriven() const { return scriptDriven_; }
  bool isRightToLeft() const;
  bool hasTransition() const { return transition_ != nullptr || systemTransition_ != nullptr; }
  // How the last swipe ended.
  enum class SwipeOutcome { None, Finished, Cancelled };
  SwipeOutcome lastSwipeOutcome() const { return lastOutcome_; }
  // What the animator needs to know about the transition of `screen`.
  StackTransitionAnimator::Situation situationFor(const PageView* screen) const;

  // The navigation controller asks for the interaction controller of a custom
  // animator: the transition object, bound to it, when one exists.
  std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionFor(
      const std::shared_ptr<StackTransitionAnimator>& animator);
  // A pop that must be prevented and has no transition object: one is made, handed to
  // UIKit and cancelled 10 ms later; `cancelled` then runs.
  std::shared_ptr<UIViewControllerInteractiveTransitioning> cancelPreventedPop(
      const std::shared_ptr<StackTransitionAnimator>& animator, std::function<void()> cancelled);

  // Script-driven pop. begin: sets *custom animation*, makes the transition object and
  // pops, unless a transition object exists already.
  void beginScriptDrivenPop();
  void updateScriptDrivenPop(double progress);
  void finishScriptDrivenPop(bool canceled);

  // The stack's use ends (recycling): a transition under way is cancelled.
  void reset();

  // StackSwipeDelegate
  bool swipeShouldReceiveTouch(StackSwipeRecognizer& recognizer) override;
  bool swipeShouldBegin(StackSwipeRecognizer& recognizer, Point location) override;
  void swipeDidChangeState(StackSwipeRecognizer& recognizer) override;

  // UIGestureRecognizerDelegate
  bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                      UIGestureRecognizer& other) override;
  bool gestureRecognizerShouldBeRequiredToFailBy(UIGestureRecognizer& recognizer, UIGestureRecognizer& other) override;

 private:
  // The screen whose rules decide whether a recognizer gets a touch.
  const PageView* decidingScreen() const;
  const PageView* topScreen() const;
  bool customOnSwipe(const PageView* top) const;
  void cancelScriptTouches();
  void beginPop(StackSwipeRecognizer& recognizer);
  void updateTransition(double progress);
  void endTransition(bool cancel);

  PageStackView& stack_;
  Environment& environment_;
  std::vector<std::shared_ptr<StackSwipeRecognizer>> recognizers_;
  std::shared_ptr<StackInteractiveTransition> transition_;
  // The system animation's own transition when the back recognizer popped without a
  // custom animator.
  std::shared_ptr<UIPercentDrivenInteractiveTransition> systemTransition_;
  bool handedOut_ = false;
  SwipeOutcome lastOutcome_ = SwipeOutcome::None;
  bool swipeBackBlocked_ = false;
  bool fullWidthSwipe_ = false;
  bool scriptDriven_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zol
