/*
 * Keeps a screen controller's navigation item and bar in step with the script's properties and
 * mounted items. Property updates are applied directly and mounted items in one posted pass, in
 * both cases only while the screen is visible; applyToController does the work, and a back image
 * that arrives late comes through it again. In the other direction, navigationDidLayout measures
 * the bar and reports to the layout tree. Posted blocks and bar button handlers check a weak copy
 * of alive_ before they touch the header. For a leaving screen,
 * screenWillUnmountInCurrentTransaction has to run before its items unmount, or no pictures stay
 * in the bar.
 */
#include "screens/page_header_view.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "screens/back_bar_button.h"
#include "screens/header_appearance.h"
#include "screens/header_search_view.h"
#include "screens/page_controller.h"
#include "screens/page_header_item_view.h"
#include "screens/page_view.h"
#include "screens/script_values.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(PageHeaderView, true);

namespace {
constexpr std::string_view kLog = "PageHeaderView";

class HeaderUIView : public UIView {
 public:
  std::string className() const override { return "PageHeaderView"; }
};

// Empty text counts as blank, since all_of holds for an empty range. The unsigned char parameter
// matters: std::isspace is undefined for the negative values that bytes outside ASCII can have as
// plain char.
bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// Null for a controller of another class, for one whose screen has detached itself, and for a
// screen without a header of this class, so callers test the result instead of the steps.
PageHeaderView* headerOf(UIViewController* controller) {
  auto* page = dynamic_cast<PageController*>(controller);
  if (!page || !page->screen()) return nullptr;
  return dynamic_cast<PageHeaderView*>(const_cast<HeaderConfiguration*>(page->screen()->headerConfiguration()));
}
}  // namespace

// The back image gets the loader in its constructor, so imageLoader_ has to stay declared before
// backImage_ in the class: members are initialised in declaration order.
PageHeaderView::PageHeaderView(ComponentContext& context, int tag)
    : ComponentView(context, tag), view_(std::make_shared<HeaderUIView>()),
      imageLoader_(std::make_shared<LocalImageLoader>(context.environment())),
      backImage_(imageLoader_, [this] { backImageArrived(); }) {
  view_->setTag(tag);
  view_->setHidden(true);
}

PageHeaderView::~PageHeaderView() = default;

// Looked up through the superview's tag on each call, not stored, so there is no pointer to clear
// when the header moves or unmounts.
PageView* PageHeaderView::screen() const {
  UIView* parent = view_->superview();
  return parent ? dynamic_cast<PageView*>(context().componentForTag(parent->tag())) : nullptr;
}

void PageHeaderView::applyProperty(std::string_view name, const Value& value) {
  // Only noted here; propsDidUpdate asks for one layout pass even when both properties change
  // together.
  if (name == "hidden" || name == "translucent") hiddenOrTranslucentChanged_ = true;
  properties_.apply(name, value);
}

void PageHeaderView::propsDidUpdate(const std::vector<std::string>&) {
  // The first update counts as a change even if neither property was sent. prepareForRecycle
  // clears the flag, so a reused header behaves like a new one.
  bool relayout = hiddenOrTranslucentChanged_ || !initialPropertiesApplied_;
  hiddenOrTranslucentChanged_ = false;
  initialPropertiesApplied_ = true;
  if (relayout) {
    if (PageView* page = screen(); page && page->controller()) {
      if (UINavigationController* navigation = page->controller()->navigationController()) navigation->view().setNeedsLayout();
    }
  }
  updateControllerIfVisible();
}

void PageHeaderView::updateControllerIfVisible() {
  PageView* page = screen();
  PageController* controller = page ? page->controller() : nullptr;
  if (!controller) return;
  UINavigationController* navigation = controller->navigationController();
  bool visible = false;
  if (navigation) {
    UIViewController* top = navigation->topViewController();
    visible = top == controller || (controller->presentedViewController() && top == controller);
  } else {
    // Without a navigation controller, a screen presented full screen still counts as visible.
    // applyToController then returns at once, so in effect only the header height is sent.
    visible = controller->modalPresentationStyle() == UIModalPresentationStyle::FullScreen &&
              controller->presentingViewController();
  }
  if (!visible) return;
  applyToController(*controller, true);
  page->sendHeaderHeight(controller->headerHeight());
}

// Unlike updateControllerIfVisible, this does not ask whether the controller is on top. The height
// is sent after applying, because applying can show or hide the bar.
void PageHeaderView::willShowViewController(UIViewController& controller, bool animated) {
  PageHeaderView* header = headerOf(&controller);
  if (!header) return;
  header->applyToController(controller, animated);
  if (auto* page = dynamic_cast<PageController*>(&controller); page && page->screen()) {
    page->screen()->sendHeaderHeight(page->headerHeight());
  }
}

// The bar's buttons may hold these handlers longer than the header exists, hence the weak token
// beside the raw this; once it has expired, a press emits nothing.
BarButtonHandlers PageHeaderView::handlers() {
  std::weak_ptr<bool> alive = alive_;
  BarButtonHandlers result;
  result.buttonPressed = [this, alive](const std::string& buttonId) {
    if (!alive.expired()) emitEvent("pressHeaderBarButtonItem", Value{{"buttonId", buttonId}});
  };
  result.menuItemChosen = [this, alive](const std::string& menuId) {
    if (!alive.expired()) emitEvent("pressHeaderBarButtonMenuItem", Value{{"menuId", menuId}});
  };
  result.imageLoader = imageLoader_;
  return result;
}

// The first "back" item with a child decides. The result is null without such an item, which
// differs from the empty image returned while loading: null asks for no custom image, empty stands
// for one still to come.
UIImagePointer PageHeaderView::backIndicatorImage(UIViewController& controller) {
  for (PageHeaderItemView* item : items_) {
    if (item->type() != HeaderItemType::Back || !item->firstChild()) continue;
    ComponentView& imageView = *item->firstChild();
    const Value* source = imageSourceOf(imageView.props());
    if (!source) {
      UIImage image;
      image.name = "back";
      image.size = imageView.view().frame().size;
      return std::make_shared<const UIImage>(std::move(image));
    }
    // A filled optional ends the search even if the pointer in it is null; only an empty optional
    // leads to the waiting path below.
    if (std::optional<UIImagePointer> loaded = backImage_.imageFor(*source)) return *loaded;
    // No image yet: the image view takes its source's size, and a transition under way
    // goes without the back button rather than with an empty arrow.
    Size size{numberOr(member(*source, "width"), 0), numberOr(member(*source, "height"), 0)};
    // Both dimensions are needed: a source with width 24 and no height reads as 24 by 0 and leaves
    // the view's frame alone.
    if (size.width > 0 && size.height > 0) {
      Rect frame = imageView.view().frame();
      frame.size = size;
      imageView.view().setFrame(frame);
    }
    hideBackButtonUntilTransitionEnds(controller);
    return std::make_shared<const UIImage>();
  }
  return nullptr;
}

void PageHeaderView::backImageArrived() {
  PageView* page = screen();
  PageController* controller = page ? page->controller() : nullptr;
  UIViewControllerTransitionCoordinator* transition = controller ? controller->transitionCoordinator() : nullptr;
  if (!transition) {
    updateControllerIfVisible();
    return;
  }
  // A transition under way is not disturbed: the image shows once it ends.
  std::weak_ptr<bool> alive = alive_;
  transition->animateAlongsideTransition(nullptr, [this, alive](UIViewControllerTransitionContext&) {
    if (!alive.expired()) updateControllerIfVisible();
  });
}

// Each apply during a transition can come here again while the image loads. Remembering the
// transition adds one pair of callbacks to it instead of one per apply; the weak reference does
// not keep a finished transition alive.
void PageHeaderView::hideBackButtonUntilTransitionEnds(UIViewController& controller) {
  UIViewControllerTransitionCoordinator* transition = controller.transitionCoordinator();
  if (!transition || transition == transitionHidingBackButton_.lock().get()) return;
  transitionHidingBackButton_ = transition->weak_from_this();
  std::weak_ptr<UIViewController> weakController = controller.weak_from_this();
  std::weak_ptr<bool> alive = alive_;
  transition->animateAlongsideTransition(
      [weakController](UIViewControllerTransitionContext&) {
        auto target = weakController.lock();
        if (!target) return;
        target->navigationItem().hidesBackButton = true;
        UINavigationController* navigation = target->navigationController();
        // The item belongs to the target alone, but the bar shows the top controller's, so it is
        // refreshed only when they are the same.
        if (navigation && navigation->topViewController() == target.get()) navigation->updateNavigationBar();
      },
      [this, alive, weakController](UIViewControllerTransitionContext&) {
        auto target = weakController.lock();
        // Applying again gives the back button back, with the image if it came.
        if (!alive.expired() && target && headerOf(target.get()) == this) applyToController(*target, false);
      });
}

// UIKit takes a screen's back button from the navigation item of the screen below, so this header
// writes to the previous controller's item. The text is the first that is present: a non-blank
// backTitle, the previous item's title, the previous header's title. A backTitle of two spaces
// over a screen titled "Inbox" gives "Inbox".
void PageHeaderView::configureBackItem(UIViewController* previous) {
  if (!previous) return;
  UINavigationItem& item = previous->navigationItem();
  std::string text;
  if (properties_.backTitle && !isBlank(*properties_.backTitle)) {
    text = *properties_.backTitle;
  } else if (!item.title.empty()) {
    text = item.title;
  } else if (PageHeaderView* previousHeader = headerOf(previous)) {
    text = previousHeader->properties().title;
  }
  item.backButtonTitle = text;
  item.backButtonDisplayMode = properties_.backButtonDisplayMode;
  // Cleared first so that a custom button from an earlier apply does not stay when the present
  // properties need none.
  item.backBarButtonItem.reset();
  if (!properties_.backTitleVisible) {
    item.backButtonDisplayMode = UINavigationItemBackButtonDisplayMode::Minimal;
    return;
  }
  auto button = std::make_shared<BackBarButton>(text, !properties_.disableBackButtonMenu);
  // The family "System" counts as no family. A family without a size gets 17 points; a size of 20
  // without a family gives the bold system font at 20. With neither, the custom button is
  // installed only to disable the menu, and otherwise dropped.
  bool family = properties_.backTitleFontFamily && *properties_.backTitleFontFamily != "System";
  if (family || properties_.backTitleFontSize) {
    UITextAttributes attributes;
    attributes.font = family ? UIFont{*properties_.backTitleFontFamily, properties_.backTitleFontSize.value_or(17), "regular"}
                             : UIFont::boldSystemFont(*properties_.backTitleFontSize);
    button->setTitleTextAttributes(attributes);
    item.backBarButtonItem = std::move(button);
  } else if (properties_.disableBackButtonMenu) {
    item.backBarButtonItem = std::move(button);
  }
}

// The tint changes along with the transition only for an animated change of a bar already on show;
// a bar that was hidden has no visible colour to fade from, so it gets the tint at once.
void PageHeaderView::applyTint(UINavigationController& navigation, bool animated, bool barWasVisible) {
  UINavigationBar& bar = navigation.navigationBar();
  UIViewControllerTransitionCoordinator* transition = navigation.transitionCoordinator();
  if (animated && transition && barWasVisible) {
    std::weak_ptr<UINavigationController> weakNavigation =
        std::static_pointer_cast<UINavigationController>(navigation.shared_from_this());
    // Copied, so the block can run after this header is gone.
    auto tint = properties_.color;
    bool alongside = transition->animateAlongsideTransition(
        [weakNavigation, tint](UIViewControllerTransitionContext&) {
          if (auto nav = weakNavigation.lock()) nav->navigationBar().tintColor = tint;
        },
        [weakNavigation](UIViewControllerTransitionContext& context) {
          auto nav = weakNavigation.lock();
          if (!nav || !context.isCancelled()) return;
          // The screen that stays puts its own tint back.
          if (PageHeaderView* staying = headerOf(nav->topViewController())) nav->navigationBar().tintColor = staying->properties().color;
        });
    // False means the coordinator did not take the blocks, so the tint is set directly below
    // instead of being lost.
    if (alongside) return;
  }
  bar.tintColor = properties_.color;
}

void PageHeaderView::applyToController(UIViewController& controller, bool animated) {
  UINavigationController* navigation = controller.navigationController();
  if (!navigation) return;
  UINavigationItem& item = controller.navigationItem();
  UINavigationBar& bar = navigation->navigationBar();
  const auto& stack = navigation->viewControllers();
  auto at = std::find_if(stack.begin(), stack.end(), [&](const auto& entry) { return entry.get() == &controller; });
  // Null for the root controller and for one not in the stack. With A, B, C stacked, C gives B and
  // A gives null.
  UIViewController* previous = at != stack.end() && at != stack.begin() ? (at - 1)->get() : nullptr;

  // A missing direction leaves the navigation controller as it is. The view's attribute stands for
  // all three, so they have to be set together.
  if (properties_.direction && navigation->view().semanticContentAttribute() != *properties_.direction) {
    navigation->view().setSemanticContentAttribute(*properties_.direction);
    bar.setSemanticContentAttribute(*properties_.direction);
    bar.setContainedSemanticContentAttribute(*properties_.direction);
  }
  // The title is set even with the bar hidden, because configureBackItem of the next screen reads
  // it. The rest of the item keeps its earlier values until the header is applied unhidden.
  if (properties_.hidden) {
    item.title = properties_.title;
    navigation->setNavigationBarHidden(true, animated);
    navigation->updateNavigationBar();
    return;
  }
  // Read before the bar is shown further down; later it would be true for each apply and the tint
  // would be animated from a hidden bar.
  bool barWasVisible = !navigation->isNavigationBarHidden();
  bar.overrideUserInterfaceStyle = properties_.userInterfaceStyle;
  configureBackItem(previous);
  // The bar's flag is shared by the whole stack and is only ever turned on here. A screen without
  // a large title opts out through its own item's display mode.
  if (properties_.largeTitle) {
    bar.prefersLargeTitles = true;
    item.largeTitleDisplayMode = UINavigationItemLargeTitleDisplayMode::Always;
  } else {
    item.largeTitleDisplayMode = UINavigationItemLargeTitleDisplayMode::Never;
  }
  // Before the back image, which may hide the back button for a transition.
  item.hidesBackButton = properties_.hideBackButton;
  item.leftItemsSupplementBackButton = properties_.backButtonInCustomView;
  UINavigationBarAppearance appearance = buildHeaderAppearance(properties_, backIndicatorImage(controller));
  item.standardAppearance = appearance;
  item.compactAppearance = appearance;
  item.scrollEdgeAppearance = buildScrollEdgeAppearance(properties_, appearance);

  // Cleared so that an unmounted title item does not linger; the loop sets it again. With several
  // "title" or "center" items, the last one wins.
  item.titleView.reset();
  std::vector<UIBarButtonItemPointer> left;
  std::vector<UIBarButtonItemPointer> right;
  bool searchAttached = false;
  for (PageHeaderItemView* view : items_) {
    switch (view->type()) {
      case HeaderItemType::Left: left.push_back(view->barButtonItem()); break;
      case HeaderItemType::Right: right.push_back(view->barButtonItem()); break;
      case HeaderItemType::Title:
      case HeaderItemType::Center: item.titleView = view->viewPointer(); break;
      case HeaderItemType::SearchBar:
        if (HeaderSearchView* search = view->searchView()) {
          item.searchController = search->controller();
          item.hidesSearchBarWhenScrolling = search->hideWhenScrolling();
          // UIKit has this property from iOS 16 on.
          if (context().environment().device.systemVersionAtLeast(16)) {
            item.preferredSearchBarPlacement = search->placement();
          }
          searchAttached = true;
        } else {
          log::warning(std::string(kLog), "The search bar cannot be attached to the header: its first child is not a "
                                          "HeaderSearchView. Manage search-bar properties in a layout effect.");
        }
        break;
      // Takes no slot in the item: its picture has already gone into the appearance through
      // backIndicatorImage.
      case HeaderItemType::Back: break;
    }
  }
  if (!searchAttached) item.searchController.reset();
  item.title = properties_.title;
  auto buttonHandlers = handlers();
  // Both lists start from the items mounted now, so one that has left the header falls out without
  // being searched for.
  item.leftBarButtonItems = mergeBarButtonItems(std::move(left), properties_.headerLeftBarButtonItems, buttonHandlers);
  item.rightBarButtonItems = mergeBarButtonItems(std::move(right), properties_.headerRightBarButtonItems, buttonHandlers);
  navigation->setNavigationBarHidden(false, animated);
  applyTint(*navigation, animated, barWasVisible);
  navigation->updateNavigationBar();
}

// The item joins only items_, not this hidden view's subviews, because the bar is where it will be
// shown. A rejected child is not recorded, so its later unmount finds nothing and returns.
void PageHeaderView::mountChild(ComponentView& child, std::size_t index) {
  auto* item = dynamic_cast<PageHeaderItemView*>(&child);
  if (!item) {
    log::error(std::string(kLog), "ScreenStackHeader only accepts children of type ScreenStackHeaderSubview");
    return;
  }
  item->setHeader(this);
  // An index past the end is cut to the end: with two items, index 5 appends at position 2.
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), item);
  scheduleApplyAfterTransaction();
}

void PageHeaderView::unmountChild(ComponentView& child, std::size_t) {
  auto found = std::find(items_.begin(), items_.end(), &child);
  if (found == items_.end()) return;
  PageHeaderItemView& item = **found;
  item.setHeader(nullptr);
  items_.erase(found);
  auto leaving = leavingController_.lock();
  // Returning here skips the apply below on purpose: it would rebuild the navigation item from
  // items_, which no longer has this item, and so remove the picture just placed.
  if (leaving && item.view().window() && keepSnapshotInNavigationItem(item, *leaving)) return;
  // Drops a picture captured earlier in the transaction, which a later takeSnapshot would
  // otherwise return as current.
  item.forgetSnapshot();
  child.view().removeFromSuperview();
  updateControllerIfVisible();
}

void PageHeaderView::screenWillUnmountInCurrentTransaction(UIViewController& controller) {
  leavingController_ = controller.weak_from_this();
  // Pictures of now, before anything of the transaction (an item's content leaving
  // first, say) changes what the items show.
  for (PageHeaderItemView* item : items_) item->captureSnapshot();
  // The posted block closes the window opened above: once the current work on the main queue is
  // done, unmounts are ordinary again and pictures nobody took are released.
  std::weak_ptr<bool> alive = alive_;
  context().environment().dispatch.mainQueue()->post([this, alive] {
    if (alive.expired()) return;
    leavingController_.reset();
    for (PageHeaderItemView* item : items_) item->forgetSnapshot();
  });
}

bool PageHeaderView::keepSnapshotInNavigationItem(PageHeaderItemView& item, UIViewController& controller) {
  UINavigationItem& navigationItem = controller.navigationItem();
  // The button is found by the identity of its custom view and stays where it is in the list; only
  // the view inside is swapped, so its neighbours do not move.
  auto placeIn = [&](std::vector<UIBarButtonItemPointer>& buttons) {
    std::shared_ptr<UIView> snapshot = item.takeSnapshot();
    for (auto& button : buttons) {
      if (button && button->customView.get() == &item.view()) button->customView = snapshot;
    }
  };
  switch (item.type()) {
    case HeaderItemType::Left: placeIn(navigationItem.leftBarButtonItems); break;
    case HeaderItemType::Right: placeIn(navigationItem.rightBarButtonItems); break;
    case HeaderItemType::Title:
    case HeaderItemType::Center:
    case HeaderItemType::Back:
    case HeaderItemType::SearchBar: navigationItem.titleView = item.takeSnapshot(); break;
    // False sends unmountChild down its ordinary path, which removes the view and applies the
    // header again.
    default:
      log::error(std::string(kLog), "Unhandled header item type " + std::to_string(static_cast<int>(item.type())) +
                                        "; nothing takes the item's place while its screen leaves");
      return false;
  }
  // UIKit's bar follows changes of the item it shows; the model's is told.
  UINavigationController* navigation = controller.navigationController();
  if (navigation && navigation->topViewController() == &controller) navigation->updateNavigationBar();
  return true;
}

// Mounting three items posts one block. The flag is cleared before applying, so that an item
// mounted after that can schedule a new pass.
void PageHeaderView::scheduleApplyAfterTransaction() {
  // Items of one transaction are applied together once it has mounted.
  if (applyScheduled_) return;
  applyScheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  context().environment().dispatch.mainQueue()->post([this, alive] {
    if (alive.expired()) return;
    applyScheduled_ = false;
    updateControllerIfVisible();
    PageView* page = screen();
    if (!properties_.hidden && page && page->controller()) {
      if (UINavigationController* navigation = page->controller()->navigationController()) navigation->view().setNeedsLayout();
    }
  });
}

// The last layout is forgotten too: a reused header in a bar of the same size would otherwise find
// nothing changed and leave the layout tree without its size and insets.
void PageHeaderView::prepareForRecycle() {
  ComponentView::prepareForRecycle();
  properties_ = HeaderProperties{};
  initialPropertiesApplied_ = false;
  items_.clear();
  lastLayout_.reset();
  leavingController_.reset();
}

void PageHeaderView::navigationDidLayout(UINavigationController& navigation) {
  UINavigationBar& bar = navigation.navigationBar();
  // A bar that was never laid out has nothing to measure yet.
  if (properties_.hidden || bar.frame().size.width <= 0) return;
  constexpr double kFallbackBackButtonWidth = 44;
  bool hasLeftItem = std::any_of(items_.begin(), items_.end(), [](const PageHeaderItemView* item) {
    return item->type() == HeaderItemType::Left;
  });
  // A "left" item takes the back button's place unless backButtonInCustomView keeps both. With two
  // controllers stacked and a "left" item, the back width is 0 when that property is false and the
  // button's width when it is true.
  bool backCounts = navigation.viewControllers().size() > 1 && !properties_.hideBackButton &&
                    (properties_.backButtonInCustomView || !hasLeftItem);
  double backWidth = 0;
  if (backCounts) {
    double measured = bar.backButton().frame().size.width;
    backWidth = measured > 0 ? measured : kFallbackBackButtonWidth;
  }
  // With bar and content margins of 8 each and a back button not measured yet, the leading inset
  // is 8 + 8 + 44 = 60 and the trailing one 8 + 8 = 16.
  HeaderLayout layout{bar.frame().size,
                      EdgeInsets{0, bar.leadingMargin + bar.contentLeadingMargin + backWidth, 0,
                                 bar.trailingMargin + bar.contentTrailingMargin}};
  // An empty lastLayout_ differs from any layout, so the first one is sent. Later equal ones are
  // not, which keeps a layout pass from causing further updates by itself.
  if (layout != lastLayout_) {
    lastLayout_ = layout;
    context().updateLayoutState(tag(), LayoutState{layout.barSize, Point{0, 0}},
                                properties_.synchronousShadowStateUpdatesEnabled ? LayoutStateCommit::Immediate
                                                                                 : LayoutStateCommit::Asynchronous);
    context().updateLayoutEdges(tag(), LayoutEdges{layout.insets, EdgeInsets{}});
  }
  // Done even when the bar is unchanged, since an item can move or resize within it; each item
  // drops a frame it has already sent.
  for (PageHeaderItemView* item : items_) item->reportFrame();
}

// Replacing the token expires the weak copies handed out so far, so waiting callbacks do nothing.
// The new token serves callbacks made after this point.
void PageHeaderView::invalidate() { alive_ = std::make_shared<bool>(true); }

}  // namespace zol
