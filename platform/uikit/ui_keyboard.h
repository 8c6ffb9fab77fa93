#pragma once
// The device's software keyboard in the headless UIKit model, with the UIKit keyboard
// notifications. Main thread only. One per device, like the keyboard on a phone.
//
// Showing (or re-framing) posts UIKeyboardWillChangeFrameNotification and
// UIKeyboardWillShowNotification at once, then the did-notifications when the
// slide-in animation ends on the main run loop; hiding posts the hide family the same
// way. Each carries the frame-begin and frame-end rectangles (screen coordinates,
// {x, y, width, height}), the animation duration and curve.

#include <memory>
#include <string_view>

#include "platform/foundation/notification_center.h"
#include "platform/uikit/geometry.h"
#include "platform/value.h"

namespace zol {

class UIView;

inline constexpr std::string_view kUIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr std::string_view kUIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr std::string_view kUIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr std::string_view kUIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr std::string_view kUIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr std::string_view kUIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* kUIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kUIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kUIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kUIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
inline constexpr const char* kUIKeyboardIsLocalUserInfoKey = "UIKeyboardIsLocalUserInfoKey";

// A first responder that brings the keyboard up says whether a bar (its input
// accessory view) shows above it.
class UIKeyboardInput {
 public:
  virtual ~UIKeyboardInput() = default;
  virtual bool hasInputAccessoryView() const = 0;
};

class UIKeyboard {
 public:
  static constexpr double kAnimationSeconds = 0.25;
  // UIViewAnimationCurve 7, the keyboard's own curve.
  static constexpr int kAnimationCurve = 7;
  // A phone keyboard with its suggestion bar, in points.
  static constexpr double kDefaultHeight = 336;

  static UIKeyboard& shared();

  bool isShown() const { return shown_; }
  double height() const { return height_; }
  // Screen coordinates; below the screen while hidden.
  Rect frame() const;
  // The view whose editing brought the keyboard up (weak); null when none or gone.
  UIView* input() const;
  // Shown, and the input has an accessory bar.
  bool accessoryBarShown() const;
  // {"shown", "height", "frame", "accessoryBarShown"}.
  Value describe() const;

  // Shows the keyboard `height` points tall at the bottom of `screen`, for `input`
  // (may be null: a keyboard with no text input of the model behind it). Showing it
  // again with another height changes its frame and posts the show family again.
  void show(NotificationCenter& center, Rect screen, double height, const std::shared_ptr<UIView>& input = nullptr);
  // Nothing happens while it is hidden.
  void hide(NotificationCenter& center);

 private:
  UIKeyboard() = default;
  void post(NotificationCenter& center, Rect begin, Rect end, std::string_view will, std::string_view didChange,
            std::string_view did);
  Rect frameFor(bool shown) const;

  bool shown_ = false;
  double height_ = 0;
  Rect screen_;
  std::weak_ptr<UIView> input_;
};

}  // namespace zol
