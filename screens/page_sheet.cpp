#include "screens/page_sheet.h"

#include "platform/log.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_navigation_controller.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "screens/page_content_view.h"
#include "screens/page_controller.h"
#include "screens/page_view.h"
#include "screens/sheet_configuration.h"

namespace zol {

bool SheetBackdropTapRecognizer::tapOutsidePresentedView() {
  if (!isEnabled() || !shouldReceive_ || !shouldReceive_()) return false;
  setState(State::Ended);
  if (tapped_) tapped_();
  setState(State::Possible);
  return true;
}

PageSheet::~PageSheet() {
  // The recognizer stays with its container for the presentation's life.
  if (auto tap = backdropTap_.lock()) tap->detach();
}

void PageSheet::configure() {
  PageController* controller = screen_.controller();
  if (!controller) return;
  UIPresentationController* sheet = controller->presentationController();
  sheet->setDelegate(&screen_);
  if (!sheet->isSheet()) return;
  configureFormSheet(*sheet, screen_.properties(), screen_.environment().device.systemVersionAtLeast(16),
                     initialDetentApplied_);
  if (PageContentView* content = screen_.contentWrapper()) {
    contentDidLayout(content->view().frame());
  }
}

void PageSheet::contentDidLayout(const Rect& frame) {
  PageController* controller = screen_.controller();
  if (!controller) {
    log::warning("PageContentView", "Failed to find parent screen controller from PageContentView of screen " +
                                        std::to_string(screen_.tag()) + ".");
    return;
  }
  double correction = 0;
  for (UIViewController* current = controller; current; current = current->parentViewController()) {
    if (auto* page = dynamic_cast<PageController*>(current)) {
      PageView* owner = page->screen();
      if (owner && owner->properties().stackPresentation == StackPresentation::FormSheet) {
        owner->sheet().takeContentHeight(frame.size.height, correction);
        return;
      }
    }
    if (auto* navigation = dynamic_cast<UINavigationController*>(current); navigation && !navigation->isNavigationBarHidden()) {
      correction += UINavigationBar::kHeight;
    }
  }
}

void PageSheet::takeContentHeight(double height, double correction) {
  if (!fitsToContent(screen_.properties()) || !screen_.environment().device.systemVersionAtLeast(16)) return;
  if (lastContentHeight_ == height && heightCorrection_ == correction) return;
  lastContentHeight_ = height;
  heightCorrection_ = correction;
  PageController* controller = screen_.controller();
  UIPresentationController* sheet = controller ? controller->presentationController() : nullptr;
  if (!sheet || !sheet->isSheet()) {
    log::error("PageView", "The sheet presentation controller is null; cannot fit the sheet to its content");
    return;
  }
  sheet->detents = {{"0", height + correction}};
}

void PageSheet::detentDidChange(UIPresentationController& sheet) {
  Value payload = Value::object();
  payload["index"] = selectedDetentIndex(sheet, screen_.properties());
  payload["isStable"] = true;
  screen_.sendEvent("sheetDetentChanged", std::move(payload));
}

void PageSheet::installBackdropTap() {
  StackPresentation presentation = screen_.properties().stackPresentation;
  if (presentation != StackPresentation::FormSheet && presentation != StackPresentation::PageSheet &&
      presentation != StackPresentation::Modal) {
    return;
  }
  PageController* controller = screen_.controller();
  UIView* container = controller ? controller->presentationController()->containerView() : nullptr;
  if (!container) return;
  for (const auto& recognizer : container->gestureRecognizers()) {
    if (dynamic_cast<SheetBackdropTapRecognizer*>(recognizer.get())) return;
  }
  std::weak_ptr<bool> alive = alive_;
  PageView* screen = &screen_;
  auto tap = std::make_shared<SheetBackdropTapRecognizer>(
      [alive, screen] { return !alive.expired() && screen->properties().preventNativeDismiss; },
      [alive, screen] {
        if (!alive.expired()) screen->sendDismissCount("nativeDismissCancelled", 1);
      });
  container->addGestureRecognizer(tap);
  backdropTap_ = tap;
}

}  // namespace zol
