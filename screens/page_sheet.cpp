/*
 * Configures and lays out the sheet in which a screen is presented. A property update sets the
 * detents and then feeds in the content height again, and a layout of the content wrapper sends
 * its height up the controller chain to the nearest form sheet. A screen layout finds the sheet's
 * scroll view, observes its bounds and corrects its frame. Callbacks that may outlive this object
 * hold a weak reference to a liveness token and check it before they touch the screen.
 */
#include "screens/page_sheet.h"

#include "platform/log.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_navigation_controller.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "platform/uikit/ui_scroll_view.h"
#include "screens/page_content_view.h"
#include "screens/page_controller.h"
#include "screens/page_view.h"
#include "screens/sheet_configuration.h"

namespace zol {

// Refuses the tap while disabled, after detach has emptied the predicate, or when the predicate
// says no; the state is then left untouched.
bool SheetBackdropTapRecognizer::tapOutsidePresentedView() {
  if (!isEnabled() || !shouldReceive_ || !shouldReceive_()) return false;
  setState(State::Ended);
  if (tapped_) tapped_();
  // Back to the starting state, ready for the next tap.
  setState(State::Possible);
  return true;
}

PageSheet::~PageSheet() {
  // The recognizer stays with its container for the presentation's life.
  if (auto tap = backdropTap_.lock()) tap->detach();
  stopObservingScrollView();
}

void PageSheet::configure() {
  PageController* controller = screen_.controller();
  if (!controller) return;
  UIPresentationController* sheet = controller->presentationController();
  // Set before the sheet check, so presentations of other kinds report to the screen too.
  sheet->setDelegate(&screen_);
  if (!sheet->isSheet()) return;
  // A copy taken before configuring, to compare with the identifier selected afterwards.
  std::string selected = sheet->selectedDetentIdentifier;
  configureFormSheet(*sheet, screen_.properties(), screen_.environment().device.systemVersionAtLeast(16),
                     initialDetentApplied_);
  // Detents are set without animation; a newly selected detent is moved to.
  sheet->layoutPresentedView(sheet->selectedDetentIdentifier != selected);
  // Passing the current frame again lets a fit-to-content setting from this update act without
  // waiting for another layout.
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
  // Climbs from this screen to the nearest form sheet and adds one bar height for each visible
  // navigation bar passed. Content 300 high under one bar asks for 300 plus kHeight; bars above
  // the form sheet are not reached.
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
  // The remembered height is empty at first, so the first call passes. Both values are compared
  // because a bar can appear while the content keeps its height.
  if (lastContentHeight_ == height && heightCorrection_ == correction) return;
  lastContentHeight_ = height;
  heightCorrection_ = correction;
  PageController* controller = screen_.controller();
  UIPresentationController* sheet = controller ? controller->presentationController() : nullptr;
  if (!sheet || !sheet->isSheet()) {
    log::error("PageView", "The sheet presentation controller is null; cannot fit the sheet to its content");
    return;
  }
  // A single detent replaces the earlier ones, so the sheet has one height to rest at.
  sheet->detents = {{"0", height + correction}};
  sheet->layoutPresentedView(true);
}

// Looks first among the wrapper's direct children, then down the chain of first subviews from the
// controller's view. The second search does not try siblings, so a scroll view beside a first
// subview is not found.
UIScrollView* PageSheet::findScrollView() const {
  if (PageContentView* content = screen_.contentWrapper()) {
    for (const auto& child : content->view().subviews()) {
      if (auto* scroll = dynamic_cast<UIScrollView*>(child.get())) return scroll;
    }
  }
  PageController* controller = screen_.controller();
  // Asking for view() could load it too early.
  if (!controller || !controller->isViewLoaded()) return nullptr;
  for (UIView* view = &controller->view(); !view->subviews().empty();) {
    view = view->subviews().front().get();
    if (auto* scroll = dynamic_cast<UIScrollView*>(view)) return scroll;
  }
  return nullptr;
}

void PageSheet::layoutScrollView() {
  if (screen_.properties().stackPresentation != StackPresentation::FormSheet) return;
  UIScrollView* scroll = findScrollView();
  // Registers again only when the scroll view found is another one, or none.
  if (scroll != observedScrollView()) {
    stopObservingScrollView();
    if (scroll) {
      scrollView_ = scroll->weak_from_this();
      std::weak_ptr<bool> alive = alive_;
      scrollObservation_ = scroll->addBoundsObserver([this, alive, scroll] {
        if (!alive.expired()) applyScrollViewFrame(*scroll);
      });
    }
  }
  // The observer reports later changes; the present frame has to be corrected here.
  if (scroll) applyScrollViewFrame(*scroll);
}

// The downcast holds because scrollView_ is assigned solely from a UIScrollView.
UIScrollView* PageSheet::observedScrollView() const { return static_cast<UIScrollView*>(scrollView_.lock().get()); }

void PageSheet::stopObservingScrollView() {
  if (UIScrollView* scroll = observedScrollView()) scroll->removeBoundsObserver(scrollObservation_);
  scrollView_.reset();
  scrollObservation_ = 0;
}

// The scroll view fills the screen, unless the content wrapper places it: as the
// wrapper's first child it keeps its origin and takes the screen's size; as the
// second, after a header, it starts below the header (when placed at the top) and
// is shorter by the header's height.
void PageSheet::applyScrollViewFrame(UIScrollView& scrollView) {
  PageController* controller = screen_.controller();
  if (!controller || !controller->isViewLoaded()) return;
  Size screen = controller->view().bounds().size;
  Rect current = scrollView.frame();
  Rect frame = Rect{{0, 0}, screen};
  PageContentView* content = screen_.contentWrapper();
  UIView* wrapper = content ? &content->view() : nullptr;
  if (wrapper && scrollView.superview() == wrapper) {
    const auto& children = wrapper->subviews();
    bool crowded = children.size() > 2;
    if (crowded && !warnedAboutWrapper_) {
      log::warning("PageView", "The sheet's content wrapper has more than two children; its scroll view may be laid "
                               "out wrongly. Make the header above the scroll view non-collapsable.");
    }
    // Warns once when the wrapper becomes crowded, and again only if it drops to two children or
    // fewer in between.
    warnedAboutWrapper_ = crowded;
    if (children.front().get() == &scrollView) {
      frame = Rect{current.origin, screen};
    } else if (children.size() > 1 && children[1].get() == &scrollView) {
      double header = children.front()->frame().size.height;
      // With a header of 60 and a screen of 800, y becomes 60 and the height 740. On the next pass
      // y is no longer 0 and is kept, so the header is not added twice.
      double y = current.origin.y == 0 ? header : current.origin.y;
      frame = Rect::make(current.origin.x, y, screen.width, std::max(0.0, screen.height - header));
    } else {
      // A third or later child keeps the frame it has.
      return;
    }
  }
  // Setting the frame can change the bounds and so call this method again; the comparison ends
  // that loop.
  if (current != frame) scrollView.setFrame(frame);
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
  // One recognizer per container, even when the screen appears several times.
  for (const auto& recognizer : container->gestureRecognizers()) {
    if (dynamic_cast<SheetBackdropTapRecognizer*>(recognizer.get())) return;
  }
  std::weak_ptr<bool> alive = alive_;
  PageView* screen = &screen_;
  // The recognizer can outlive this object, so both closures test the token before using the
  // screen pointer. The property is read at the time of the tap, so changing it needs no new
  // recognizer.
  auto tap = std::make_shared<SheetBackdropTapRecognizer>(
      [alive, screen] { return !alive.expired() && screen->properties().preventNativeDismiss; },
      [alive, screen] {
        if (!alive.expired()) screen->sendDismissCount("nativeDismissCancelled", 1);
      });
  container->addGestureRecognizer(tap);
  backdropTap_ = tap;
}

}  // namespace zol
