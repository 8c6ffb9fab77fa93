/*
 * Keeps the state of the one shared keyboard and turns each show or hide into a run of
 * notifications. Both methods update the state first, then hand the old and new frames to post,
 * which sends the will-notifications at once and the did-notifications when the slide completes.
 * The control command at the end drives the same object through the same two methods.
 */
#include "platform/uikit/ui_keyboard.h"

#include "platform/device_control.h"
#include "platform/uikit/animation_timeline.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_view.h"

namespace zol {

namespace {
Value rectValue(Rect rect) {
  return Value{{"x", rect.origin.x}, {"y", rect.origin.y}, {"width", rect.size.width}, {"height", rect.size.height}};
}
}  // namespace

UIKeyboard& UIKeyboard::shared() {
  static UIKeyboard keyboard;
  return keyboard;
}

// Hidden and shown frames have the same size and differ only in y. On a screen 844 points high
// from y 0, a keyboard of 336 sits at 508 when shown and at 844, just below the edge, when hidden.
Rect UIKeyboard::frameFor(bool shown) const {
  double y = shown ? screen_.maxY() - height_ : screen_.maxY();
  return Rect::make(screen_.minX(), y, screen_.size.width, height_);
}

Rect UIKeyboard::frame() const { return frameFor(shown_); }

UIView* UIKeyboard::input() const { return input_.lock().get(); }

// The cast gives null both for a missing input and for a view that does not implement
// UIKeyboardInput, so either case answers false.
bool UIKeyboard::accessoryBarShown() const {
  if (!shown_) return false;
  auto* input = dynamic_cast<const UIKeyboardInput*>(this->input());
  return input && input->hasInputAccessoryView();
}

Value UIKeyboard::describe() const {
  // The height reads 0 while hidden, although height_ keeps its last value and the hidden frame
  // still uses it.
  return Value{{"shown", shown_},
               {"height", shown_ ? height_ : 0.0},
               {"frame", rectValue(frame())},
               {"accessoryBarShown", accessoryBarShown()}};
}

void UIKeyboard::show(NotificationCenter& center, Rect screen, double height, const std::shared_ptr<UIView>& input) {
  // Read before screen_ and height_ are overwritten, so that a re-framing slides from the old
  // frame.
  Rect begin = frame();
  bool wasShown = shown_;
  screen_ = screen;
  height_ = height;
  // A hidden keyboard may still hold another screen or height, or none before its first show, so
  // the start is worked out again from the new values.
  if (!wasShown) begin = frameFor(false);
  shown_ = true;
  // Re-framing without an input keeps the present one; a first show with null clears it.
  if (input || !wasShown) input_ = input;
  post(center, begin, frame(), kUIKeyboardWillShowNotification, kUIKeyboardDidChangeFrameNotification,
       kUIKeyboardDidShowNotification);
}

void UIKeyboard::hide(NotificationCenter& center) {
  if (!shown_) return;
  // The shown frame has to be taken before shown_ changes, or begin and end would be equal.
  Rect begin = frame();
  shown_ = false;
  input_.reset();
  post(center, begin, frame(), kUIKeyboardWillHideNotification, kUIKeyboardDidChangeFrameNotification,
       kUIKeyboardDidHideNotification);
}

void UIKeyboard::post(NotificationCenter& center, Rect begin, Rect end, std::string_view will,
                      std::string_view didChange, std::string_view did) {
  Value info{{kUIKeyboardFrameBeginUserInfoKey, rectValue(begin)},
             {kUIKeyboardFrameEndUserInfoKey, rectValue(end)},
             {kUIKeyboardAnimationDurationUserInfoKey, kAnimationSeconds},
             {kUIKeyboardAnimationCurveUserInfoKey, kAnimationCurve},
             {kUIKeyboardIsLocalUserInfoKey, true}};
  center.post(kUIKeyboardWillChangeFrameNotification, info);
  center.post(will, info);
  auto slide = AnimationTimeline::start(kAnimationSeconds, AnimationCurve::EaseInOut);
  // The completion outlives this call, so the names are copied out of their string views. The
  // center is held by reference and must outlive the slide. The completion's flag is ignored: the
  // did-notifications go out whatever it says.
  slide->addCompletion([&center, info, didChange = std::string(didChange), did = std::string(did)](bool) {
    center.post(didChange, info);
    center.post(did, info);
  });
}

// The person's hand on the keyboard (device control), with the keyboard it drives:
// {"cmd": "keyboard", "show": true, "height": 336} / {"show": false}; without "show"
// it answers the keyboard's state.
namespace {
void keyboardCommand(const Value& command, ControlContext& context, ControlReply reply) {
  UIKeyboard& keyboard = UIKeyboard::shared();
  auto show = command.find("show");
  if (show != command.end()) {
    if (!show->is_boolean()) return reply(controlError("keyboard: \"show\" must be true or false"));
    double height = UIKeyboard::kDefaultHeight;
    if (auto given = command.find("height"); given != command.end()) {
      double screenHeight = context.application.mainScreen().bounds().size.height;
      // On a screen 844 points high, 844 is accepted while 0 and 900 are refused. A given height
      // is checked for a hide too, though only a show uses it.
      if (!given->is_number() || given->get<double>() <= 0 || given->get<double>() > screenHeight)
        return reply(controlError("keyboard: \"height\" must be a positive number of points, at most the screen's "
                                  "height"));
      height = given->get<double>();
    }
    // No input is passed, so changing the height of a visible keyboard leaves its text input in
    // place.
    if (show->get<bool>())
      keyboard.show(context.environment.notificationCenter, context.application.mainScreen().bounds(), height);
    else
      keyboard.hide(context.environment.notificationCenter);
  }
  reply(keyboard.describe());
}
}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(keyboard, "keyboard",
                             "Shows {\"show\": true, \"height\": points} or hides {\"show\": false} the software "
                             "keyboard with the UIKit keyboard notifications",
                             keyboardCommand);

}  // namespace zol
