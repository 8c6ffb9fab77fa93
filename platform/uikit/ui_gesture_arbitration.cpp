/*
 * Decides which of several competing gesture recognizers may begin. A request is judged against
 * the current participants and ends in Began, Failed or a place in waiting_, which settle works
 * through again later. The recognizer that asks learns its result from the return value, while
 * those decided from outside are told through stateWasDecided. Delegates and subclasses are called
 * during a decision, so lists are held as copies and waiting_ is not iterated further after such
 * calls.
 */
#include "platform/uikit/ui_gesture_arbitration.h"

#include <algorithm>

namespace zol {

using State = UIGestureRecognizer::State;

State UIGestureRecognizer::requestBegin() {
  // A recognizer that has already left Possible gets its state back and is not judged twice.
  if (state_ != State::Possible) return state_;
  if (auto arbitration = arbitration_.lock()) return arbitration->requestBegin(*this);
  // Outside any competition, or once it is gone, shouldBegin alone decides.
  state_ = shouldBegin() ? State::Began : State::Failed;
  return state_;
}

bool UIGestureArbitration::mayRecognizeTogether(UIGestureRecognizer& a, UIGestureRecognizer& b) {
  auto says = [](UIGestureRecognizer& asked, UIGestureRecognizer& other) {
    if (asked.recognizesSimultaneouslyWith(other)) return true;
    UIGestureRecognizerDelegate* delegate = asked.delegate();
    return delegate && delegate->gestureRecognizerShouldRecognizeSimultaneously(asked, other);
  };
  return says(a, b) || says(b, a);
}

bool UIGestureArbitration::prevents(UIGestureRecognizer& recognizing, UIGestureRecognizer& other) {
  // Both classes must allow the prevention, and neither side may have agreed to recognize
  // together.
  return recognizing.canPrevent(other) && other.canBePreventedBy(recognizing) &&
         !mayRecognizeTogether(recognizing, other);
}

bool UIGestureArbitration::mustWaitFor(UIGestureRecognizer& recognizer, UIGestureRecognizer& other) {
  UIGestureRecognizerDelegate* mine = recognizer.delegate();
  UIGestureRecognizerDelegate* theirs = other.delegate();
  // The arguments swap because each delegate is asked with its own recognizer first.
  return (mine && mine->gestureRecognizerShouldRequireFailureOf(recognizer, other)) ||
         (theirs && theirs->gestureRecognizerShouldBeRequiredToFailBy(other, recognizer));
}

UIGestureArbitration::Verdict UIGestureArbitration::judge(UIGestureRecognizer& recognizer,
                                                          const Recognizers& others) const {
  bool wait = false;
  for (const auto& other : others) {
    if (other.get() == &recognizer || !other->view() || !other->isEnabled()) continue;
    // Returns at once, so a failure outweighs a wait noted for an earlier participant.
    if (other->isRecognizing() && prevents(*other, recognizer)) return Verdict::Fail;
    if (!mustWaitFor(recognizer, *other)) continue;
    // If a single tap requires a double tap to fail, it waits while the double tap is Possible,
    // fails if that one has Ended, and is free once it has Failed.
    if (other->state() == State::Possible) {
      wait = true;
    } else if (other->state() != State::Failed) {
      return Verdict::Fail;  // it recognized instead of failing
    }
  }
  return wait ? Verdict::Wait : Verdict::Begin;
}

void UIGestureArbitration::fail(UIGestureRecognizer& recognizer) {
  // The state is set before the callback so that stateWasDecided already sees Failed.
  recognizer.setState(State::Failed);
  recognizer.stateWasDecided();
}

State UIGestureArbitration::begin(UIGestureRecognizer& recognizer, const Recognizers& others) {
  // Asked before any rival is failed, so a refusal here leaves the others untouched.
  if (!recognizer.shouldBegin()) {
    recognizer.setState(State::Failed);
    return State::Failed;
  }
  recognizer.setState(State::Began);
  for (const auto& other : others) {
    if (other.get() == &recognizer || other->state() != State::Possible) continue;
    if (prevents(recognizer, *other) || mustWaitFor(*other, recognizer)) fail(*other);
  }
  return State::Began;
}

State UIGestureArbitration::requestBegin(UIGestureRecognizer& recognizer) {
  // The shared pointers in this copy keep the participants alive through the callbacks below.
  Recognizers others = participants_();
  switch (judge(recognizer, others)) {
    case Verdict::Fail:
      recognizer.setState(State::Failed);
      return State::Failed;
    case Verdict::Wait: {
      auto self = std::find_if(others.begin(), others.end(), [&](const auto& r) { return r.get() == &recognizer; });
      // A recognizer hearing no touch here has nothing to wait with.
      if (self == others.end()) {
        recognizer.setState(State::Failed);
        return State::Failed;
      }
      waiting_.push_back(*self);
      return State::Possible;
    }
    case Verdict::Begin:
      break;
  }
  return begin(recognizer, others);
}

void UIGestureArbitration::settle() {
  if (waiting_.empty()) return;  // the usual case, after every touch event
  // A decision may free or fail another waiting recognizer: go round until none moves.
  for (bool moved = true; moved;) {
    moved = false;
    // Fetched anew each round, since callbacks may have changed who takes part.
    Recognizers others = participants_();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      auto recognizer = it->lock();
      if (!recognizer || recognizer->state() != State::Possible || !recognizer->view()) {
        it = waiting_.erase(it);
        continue;
      }
      Verdict verdict = judge(*recognizer, others);
      if (verdict == Verdict::Wait) {
        ++it;
        continue;
      }
      // Erased before the callbacks, which may add to waiting_ and invalidate the iterator.
      waiting_.erase(it);
      if (verdict == Verdict::Fail) {
        fail(*recognizer);
      } else {
        begin(*recognizer, others);
        // No caller is waiting for the result of begin here, so both Began and Failed are reported
        // this way.
        recognizer->stateWasDecided();
      }
      moved = true;
      break;  // the list may have changed under the callbacks
    }
  }
}

}  // namespace zol
