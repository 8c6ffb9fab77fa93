#pragma once
// UIAlertController of the headless UIKit model: a title, a message, buttons
// (actions) and text fields, presented modally. A person answers it through
// tapAction (device control "alert"). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ui_view_controller.h"

namespace zol {

enum class UIAlertActionStyle { Default, Cancel, Destructive };
enum class UIAlertControllerStyle { ActionSheet, Alert };

struct UIAlertAction {
  std::string title;
  UIAlertActionStyle style = UIAlertActionStyle::Default;
  // Runs once, after the alert was dismissed.
  std::function<void()> handler;
};

class UIAlertController final : public UIViewController {
 public:
  UIAlertController(std::string title, std::string message, UIAlertControllerStyle style);

  std::string className() const override { return "UIAlertController"; }
  Value describeDetails() const override;

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  UIAlertControllerStyle preferredStyle() const { return style_; }

  void addAction(UIAlertAction action);
  const std::vector<UIAlertAction>& actions() const { return actions_; }
  // Index into actions(); -1 when none.
  int preferredActionIndex() const { return preferredAction_; }
  void setPreferredActionIndex(int index) { preferredAction_ = index; }

  // Text fields, by their current text.
  void addTextField(std::string initialText);
  const std::vector<std::string>& textFields() const { return textFields_; }
  void setTextFieldText(std::size_t index, std::string text);

  // A person taps button `index`: the alert is dismissed, then the action's handler
  // runs. False when there is no such button or the alert was already answered.
  bool tapAction(std::size_t index);
  bool answered() const { return answered_; }

 private:
  std::string title_;
  std::string message_;
  UIAlertControllerStyle style_;
  std::vector<UIAlertAction> actions_;
  std::vector<std::string> textFields_;
  int preferredAction_ = -1;
  bool answered_ = false;
};

// The controller at the top of the presentation chain starting at `root`.
UIViewController* topmostPresentedController(UIViewController* root);

}  // namespace zol
