#pragma once
// The competition between the recognizers that hear the same touches, as UIKit runs it.
// One per touch delivery; main thread only.
//
// A recognizer that wants to begin is judged against the others hearing touches now:
// - one that has begun prevents it unless the two may recognize simultaneously (either
//   delegate, or either class, says so) and unless either class opts out of preventing;
// - it waits while a recognizer it requires to fail is still possible, and fails when
//   that one recognizes.
// When it begins, the possible ones it prevents, and those that required it to fail,
// fail at once. Waiting begins are decided again after every touch event (settle).
// Decisions are taken in the order recognizers ask, which is delivery order: nearest
// the touched view first.

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/ui_gesture_recognizer.h"

namespace zol {

class UIGestureArbitration : public std::enable_shared_from_this<UIGestureArbitration> {
 public:
  using Participants = std::function<std::vector<std::shared_ptr<UIGestureRecognizer>>()>;

  // `participants` lists the recognizers hearing touches now, nearest first.
  explicit UIGestureArbitration(Participants participants) : participants_(std::move(participants)) {}

  // From now on `recognizer` competes here.
  void enroll(UIGestureRecognizer& recognizer) { recognizer.arbitration_ = weak_from_this(); }
  UIGestureRecognizer::State requestBegin(UIGestureRecognizer& recognizer);
  // Decides the waiting begins whose obstacles are gone.
  void settle();

  static bool mayRecognizeTogether(UIGestureRecognizer& a, UIGestureRecognizer& b);
  // Whether `recognizing`, under way, keeps `other` from beginning.
  static bool prevents(UIGestureRecognizer& recognizing, UIGestureRecognizer& other);
  // Whether `recognizer` may begin only once `other` has failed.
  static bool mustWaitFor(UIGestureRecognizer& recognizer, UIGestureRecognizer& other);

 private:
  using Recognizers = std::vector<std::shared_ptr<UIGestureRecognizer>>;
  enum class Verdict { Begin, Wait, Fail };

  Verdict judge(UIGestureRecognizer& recognizer, const Recognizers& others) const;
  // Asks shouldBegin, then begins and fails the ones the new gesture prevents.
  UIGestureRecognizer::State begin(UIGestureRecognizer& recognizer, const Recognizers& others);
  static void fail(UIGestureRecognizer& recognizer);

  Participants participants_;
  std::vector<std::weak_ptr<UIGestureRecognizer>> waiting_;
};

}  // namespace zol
