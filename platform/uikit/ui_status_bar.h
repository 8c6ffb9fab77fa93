#pragma once
// Status bar and appearance values (UIStatusBarStyle, UIStatusBarAnimation,
// UIUserInterfaceStyle).

namespace zol {

enum class UIStatusBarStyle { Default, LightContent, DarkContent };
enum class UIStatusBarAnimation { None, Fade, Slide };
enum class UIUserInterfaceStyle { Unspecified, Light, Dark };

// What the window shows, as answered by its root view controller.
struct StatusBarAppearance {
  UIStatusBarStyle style = UIStatusBarStyle::Default;
  bool hidden = false;
  UIStatusBarAnimation animation = UIStatusBarAnimation::Fade;
  friend bool operator==(const StatusBarAppearance&, const StatusBarAppearance&) = default;
};

}  // namespace zol
