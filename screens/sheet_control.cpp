/*
 * Carries out sheet commands as a user's gesture would, on the topmost presented sheet. Each
 * command first obtains that sheet through one shared check, then checks its arguments, if it
 * takes any, and acts through the controller's user-action methods. A request that cannot be
 * carried out is an error, while a dismissal that the screen refuses is a normal result with its
 * own action name. Describing a sheet only reads its settings.
 */
#include "screens/sheet_control.h"

#include <algorithm>

#include "platform/device_control.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "platform/uikit/ui_view_controller.h"
#include "screens/page_sheet.h"

namespace zol {

namespace {
// The sheet on top of everything, or an error naming the command.
Expected<UIPresentationController*> topSheet(UIWindow& window, std::string_view command) {
  UIViewController* top = window.topPresentedViewController();
  // The root controller and one that nobody presented are not modals, so both count as no sheet.
  if (!top || top == window.rootViewController() || !top->presentingViewController()) {
    return controlError(std::string(command) + ": no sheet is shown");
  }
  UIPresentationController* sheet = top->presentationController();
  if (!sheet->isSheet()) return controlError(std::string(command) + ": the top modal is not a sheet");
  // Commands are refused during a presentation or dismissal, so they act only on a sheet that has
  // arrived and is not leaving.
  if (top->isBeingPresented() || top->isBeingDismissed()) {
    return controlError(std::string(command) + ": the sheet is still moving");
  }
  return sheet;
}

int indexOf(const UIPresentationController& sheet, const std::string& identifier) {
  for (std::size_t i = 0; i < sheet.detents.size(); ++i) {
    if (sheet.detents[i].identifier == identifier) return static_cast<int>(i);
  }
  // -1 lies below every real index, so an undimmed identifier missing from the list does not let a
  // tap through at a detent that is in it.
  return -1;
}

// The detent the sheet rests at (UIKit's nil selection is the smallest).
int selectedIndex(const UIPresentationController& sheet) {
  if (sheet.selectedDetentIdentifier.empty()) return 0;
  return indexOf(sheet, sheet.selectedDetentIdentifier);
}
}  // namespace

Expected<Value> swipeSheet(UIWindow& window, const Value& command) {
  auto sheet = topSheet(window, "swipeSheet");
  if (!sheet) return unexpected(sheet.error());
  auto dismiss = command.find("dismiss");
  auto detent = command.find("detent");
  // The two tests are equal when both keys are missing or both are given, so exactly one key
  // passes.
  if ((dismiss == command.end()) == (detent == command.end())) {
    return controlError("swipeSheet: give either \"detent\" or \"dismiss\"");
  }
  if (dismiss != command.end()) {
    // A false "dismiss" is an error instead of a command that does nothing.
    if (!dismiss->is_boolean() || !dismiss->get<bool>()) return controlError("swipeSheet: \"dismiss\" must be true");
    bool dismissing = (*sheet)->dismissByUser();
    return Value{{"action", dismissing ? "dismiss" : "dismissRefused"}};
  }
  // Only integers pass; 0.5 is refused, not rounded.
  if (!detent->is_number_integer()) return controlError("swipeSheet: \"detent\" must be a detent index");
  int index = detent->get<int>();
  const auto& detents = (*sheet)->detents;
  if (index < 0 || static_cast<std::size_t>(index) >= detents.size()) {
    return controlError("swipeSheet: the sheet has " + std::to_string(detents.size()) + " detents; no detent " +
                        std::to_string(index));
  }
  // A copy, so the reply keeps its identifier even if selecting changes the detent list.
  std::string identifier = detents[static_cast<std::size_t>(index)].identifier;
  // A sheet already at this detent is not asked to move. "changed" is false then, and also when
  // the controller turns the selection down.
  bool changed = selectedIndex(**sheet) != index && (*sheet)->selectDetentByUser(identifier);
  return Value{{"detent", index}, {"identifier", identifier}, {"changed", changed}};
}

Expected<Value> tapBackdrop(UIWindow& window) {
  auto sheet = topSheet(window, "tapBackdrop");
  if (!sheet) return unexpected(sheet.error());
  // The order follows the tap: a backdrop recognizer on the container may take it first, then an
  // undimmed backdrop passes it on, and only what is left tries to dismiss the sheet.
  if (UIView* container = (*sheet)->containerView()) {
    for (const auto& recognizer : container->gestureRecognizers()) {
      auto* tap = dynamic_cast<SheetBackdropTapRecognizer*>(recognizer.get());
      // A recognizer that returns false did not take the tap, so the search goes on.
      if (tap && tap->tapOutsidePresentedView()) return Value{{"action", "dismissCancelled"}};
    }
  }
  // An undimmed backdrop lets the tap through to what is behind the sheet.
  const std::string& undimmed = (*sheet)->largestUndimmedDetentIdentifier;
  // Detents are compared by place, which relies on their order from small to large. With "1" as
  // the largest undimmed, a sheet at 0 or 1 lets the tap through and one at 2 does not.
  if (!undimmed.empty() && selectedIndex(**sheet) <= indexOf(**sheet, undimmed)) {
    return Value{{"action", "passedThrough"}};
  }
  bool dismissing = (*sheet)->dismissByUser();
  return Value{{"action", dismissing ? "dismiss" : "dismissRefused"}};
}

Value describeSheet(const UIPresentationController& sheet) {
  Value detents = Value::array();
  for (const auto& detent : sheet.detents) {
    // The height is the one this sheet resolves for the detent, not the configured fraction.
    detents.push_back(Value{{"identifier", detent.identifier}, {"height", sheet.resolvedHeight(detent)}});
  }
  Value details = Value::object();
  details["detents"] = std::move(detents);
  // This is -1 when the selected identifier is not among the detents.
  details["selectedDetent"] = selectedIndex(sheet);
  details["largestUndimmedDetent"] =
      sheet.largestUndimmedDetentIdentifier.empty() ? Value(nullptr) : Value(sheet.largestUndimmedDetentIdentifier);
  details["grabberVisible"] = sheet.prefersGrabberVisible;
  // Null means that no radius was set, which differs from a radius of 0.
  details["cornerRadius"] = sheet.preferredCornerRadius ? Value(*sheet.preferredCornerRadius) : Value(nullptr);
  return details;
}

}  // namespace zol
