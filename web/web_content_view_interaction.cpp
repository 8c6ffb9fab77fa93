// WebContentView under the user's hands: the inner web view's scroll view (scroll
// events, snap-back, pull to refresh, insets), background, the keyboard rules and the
// offset repair after the keyboard hides, and the edit menu.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"
#include "platform/uikit/ui_keyboard.h"
#include "platform/uikit/ui_window.h"
#include "web/edit_menu_actions.h"
#include "web/keyboard_offset_repair.h"
#include "web/keyboard_rules.h"
#include "web/web_content_view.h"

namespace zol::web {

namespace {
// Keeps the view-layer model of the inner web view in step with the properties, the page and the
// keyboard. setUpInnerWebViewModel builds the model and applies the properties; later changes
// arrive through applyInteractionProperty, which expects the new value to be in properties_
// already. Page scroll reports flow into the model's scroll view, and offsets set there flow back
// through the page scroller. The keyboard's arrival reserves space below the page, and its
// departure releases that space and schedules an offset repair. Menu actions are either custom
// entries, reported with the selected text, or system commands passed to the inner view.
constexpr const char* kCategory = "WebContentView";
constexpr double kKeyboardRepairSeconds = 0.25;

Value pointValue(Point point) { return Value{{"x", point.x}, {"y", point.y}}; }
Value sizeValue(Size size) { return Value{{"width", size.width}, {"height", size.height}}; }

// A name other than "black" or "white" gives the default style, so a bad value is no error.
UIScrollViewIndicatorStyle indicatorStyleFrom(const std::string& name) {
  if (name == "black") return UIScrollViewIndicatorStyle::Black;
  if (name == "white") return UIScrollViewIndicatorStyle::White;
  return UIScrollViewIndicatorStyle::Default;
}

// Names are matched exactly; an unknown or empty one falls to Never, the same result as asking for
// no adjustment.
UIScrollViewContentInsetAdjustmentBehavior adjustmentBehaviorFrom(const std::string& name) {
  if (name == "automatic") return UIScrollViewContentInsetAdjustmentBehavior::Automatic;
  if (name == "scrollableAxes") return UIScrollViewContentInsetAdjustmentBehavior::ScrollableAxes;
  if (name == "always") return UIScrollViewContentInsetAdjustmentBehavior::Always;
  return UIScrollViewContentInsetAdjustmentBehavior::Never;
}

// Returns -1 for a character that is not a hex digit, which colorFrom uses to reject the whole
// string.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The view layer's colours: a processed colour number (0xAARRGGBB), "#rgb",
// "#rrggbb", "#rrggbbaa" or "transparent".
std::optional<RGBAColor> colorFrom(const Value& value) {
  if (value.is_number()) {
    // Alpha sits in the top byte here but comes last in the string form. 0xFF3366CC gives red
    // 51/255 = 0.2, green 0.4, blue 0.8 and alpha 1.
    auto argb = static_cast<std::uint32_t>(value.get<double>());
    return RGBAColor{((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0,
                     ((argb >> 24) & 0xff) / 255.0};
  }
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "transparent") return RGBAColor{0, 0, 0, 0};
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::string digits = text.substr(1);
  // Short forms grow until eight digits remain: "36c" becomes "3366cc", then "3366ccff", which is
  // opaque. Lengths other than 3, 6 or 8 are rejected, so a four-digit colour gives no value.
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  if (digits.size() == 6) digits += "ff";
  if (digits.size() != 8) return std::nullopt;
  double components[4];
  for (int i = 0; i < 4; ++i) {
    int high = hexDigit(digits[2 * i]);
    int low = hexDigit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    components[i] = (high * 16 + low) / 255.0;
  }
  return RGBAColor{components[0], components[1], components[2], components[3]};
}

Point originInWindow(const UIView& view) {
  // Frame origins are relative to the parent, so they are summed up the chain: a view at y 44
  // inside a parent at y 20, itself in a window at 0, gives 64. For a view with no superview the
  // result is its own frame origin.
  Point origin;
  for (const UIView* current = &view; current; current = current->superview()) {
    origin.x += current->frame().origin.x;
    origin.y += current->frame().origin.y;
  }
  return origin;
}
}  // namespace

// The host view.

void WebContentHostView::layoutSubviews() {
  // The host view can be without an owner; layout then does nothing, and the edit actions below
  // are refused or ignored.
  if (owner_) owner_->layoutInnerWebView();
}

bool WebContentHostView::canPerformAction(std::string_view action) const {
  return owner_ && owner_->canPerformEditAction(action);
}

void WebContentHostView::performAction(std::string_view action) {
  if (owner_) owner_->performEditAction(action);
}

bool WebContentView::usesEditMenuInteraction() const {
  // Picks between two menu systems: the edit menu interaction from version 16 on, and the shared
  // menu controller before it.
  return context().environment().device.systemVersionAtLeast(16);
}

WebScrollView* WebContentView::scrollView() const { return innerModel_ ? &innerModel_->scrollView() : nullptr; }

WebContentSubview* WebContentView::contentSubview() const {
  return innerModel_ ? innerModel_->contentSubview() : nullptr;
}

// Creation and layout.

void WebContentView::setUpInnerWebViewModel() {
  // The model must exist before the steps below, because the appliers reach the scroll view and
  // content subview through it and return quietly without it.
  innerModel_ = std::make_shared<InnerWebViewModel>();
  applyBackgroundColor();
  WebScrollView& scroll = innerModel_->scrollView();
  scroll.setDelegate(this);
  std::weak_ptr<bool> alive = alive_;
  // Offsets set on the model move the real page. Negative values, as during a bounce at the top,
  // are clamped: an offset of y -30 scrolls the page to 0.
  scroll.setPageScroller([this, alive](Point offset) {
    if (!alive.expired() && inner_) inner_->scrollPageTo(std::max(0.0, offset.x), std::max(0.0, offset.y));
  });
  if (properties_.pullToRefreshEnabled) addRefreshControl();
  applyScrollViewProperties();
  // Set directly, without the offset saving of applyContentInsetAdjustmentBehavior, as a new
  // scroll view has no position to preserve.
  scroll.setContentInsetAdjustmentBehavior(adjustmentBehaviorFrom(properties_.contentInsetAdjustmentBehavior));
  scroll.setAutomaticallyAdjustsScrollIndicatorInsets(false);
  hostView_->addSubview(innerModel_);
  layoutInnerWebView();
  // The accessory rule may swap the subview's runtime class, and the focus rule is recorded under
  // the class name. Applying the focus rule second records it under the name that
  // editableElementDidFocus will look up.
  applyAccessoryRule();
  applyFocusRule();
}

void WebContentView::layoutInnerWebView() {
  if (!innerModel_) return;
  Rect bounds = hostView_->bounds();
  innerModel_->setFrame(bounds);
  // Recomputed at each layout because the automatic part of the inset depends on where the host
  // view sits in its window.
  applyContentInset();
  if (inner_) inner_->setViewportSize(bounds.size.width, bounds.size.height);
}

void WebContentView::applyScrollViewProperties() {
  WebScrollView* scroll = scrollView();
  if (!scroll) return;
  scroll->setScrollEnabled(properties_.scrollEnabled);
  scroll->setPagingEnabled(properties_.pagingEnabled);
  applyBounces();
  scroll->setShowsHorizontalScrollIndicator(properties_.showsHorizontalScrollIndicator);
  scroll->setShowsVerticalScrollIndicator(properties_.showsVerticalScrollIndicator);
  scroll->setIndicatorStyle(indicatorStyleFrom(properties_.indicatorStyle));
  scroll->setDirectionalLockEnabled(properties_.directionalLockEnabled);
}

bool WebContentView::applyInteractionProperty(std::string_view name) {
  // Returning true means the name belongs to this group, even when nothing has to be done now;
  // false tells the caller that it is not handled here.
  if (name == "menuItems") {
    // The flag records that the property was given, not that it has entries, so an empty list also
    // counts as custom menu items.
    menuItemsSet_ = true;
    // Entries given while already in a window get their long press now, not only at
    // the next move into a window.
    if (hostView_->window()) attachLongPressRecognizer();
    return true;
  }
  if (name == "suppressMenuItems") return true;  // read each time the menu asks
  if (name == "keyboardDisplayRequiresUserAction" || name == "pagingEnabled") return true;  // creation only
  if (name == "decelerationRate" || name == "automaticallyAdjustContentInsets") return true;  // on use
  if (name == "hideKeyboardAccessoryView") {
    applyAccessoryRule();
    return true;
  }
  if (name == "pullToRefreshEnabled") {
    if (properties_.pullToRefreshEnabled)
      addRefreshControl();
    else
      removeRefreshControl();
    // Pull to refresh forces bouncing on, so bouncing has to be worked out again after either
    // change.
    applyBounces();
    return true;
  }
  if (name == "refreshControlLightMode") return true;  // read when a control is added
  if (name == "contentInset") {
    applyContentInset();
    return true;
  }
  if (name == "contentInsetAdjustmentBehavior") {
    applyContentInsetAdjustmentBehavior();
    return true;
  }
  if (name == "scrollEnabled" || name == "bounces" || name == "directionalLockEnabled" ||
      name == "showsHorizontalScrollIndicator" || name == "showsVerticalScrollIndicator" || name == "indicatorStyle") {
    applyScrollViewProperties();
    return true;
  }
  return false;
}

void WebContentView::applyBounces() {
  // With bounces off and pull to refresh on, the view still bounces, since the control is reached
  // by pulling past the top. Turning pull to refresh off brings back the plain bounces setting.
  if (WebScrollView* scroll = scrollView()) scroll->setBounces(properties_.bounces || properties_.pullToRefreshEnabled);
}

// Pull to refresh.

void WebContentView::addRefreshControl() {
  WebScrollView* scroll = scrollView();
  if (!scroll) return;
  // Removing the old control first keeps repeated calls from leaving two in the scroll view.
  removeRefreshControl();
  auto control = std::make_shared<UIRefreshControl>();
  if (properties_.refreshControlLightMode) control->setTintColor("white");
  std::weak_ptr<bool> alive = alive_;
  control->addAction([this, alive](UIControl&) {
    if (!alive.expired()) refreshControlPulled();
  });
  scroll->addSubview(control);
  // This is a weak reference: the scroll view's subview list keeps the control alive, and the
  // methods below must lock it before use.
  refreshControl_ = control;
}

void WebContentView::removeRefreshControl() {
  if (auto control = refreshControl_.lock()) control->removeFromSuperview();
  refreshControl_.reset();
}

void WebContentView::refreshControlPulled() {
  refreshPage();
  // The spinner stops at once; the load goes on without it.
  if (auto control = refreshControl_.lock()) control->endRefreshing();
}

// Insets and background.

void WebContentView::applyContentInset() {
  WebScrollView* scroll = scrollView();
  if (!scroll) return;
  const EdgeInsets& given = properties_.contentInset;
  UIEdgeInsets inset{given.top, given.left, given.bottom, given.right};
  UIWindow* window = hostView_->window();
  // The safe area is added on top of the given inset, and only where the view really reaches under
  // it. Without a window there is no position to compare, so the given inset stands alone.
  if (properties_.automaticallyAdjustContentInsets && window) {
    // The share of the window's safe area the view covers, as the view layer adjusts
    // scroll views under bars.
    const auto& safe = context().environment().device.safeAreaInsets;
    Point origin = originInWindow(*hostView_);
    double bottomEdge = origin.y + hostView_->frame().size.height;
    double windowHeight = window->frame().size.height;
    // With a given top of 10, a safe top of 47 and the view starting at y 20, the top inset
    // becomes 10 + 27 = 37. A view starting at 47 or lower adds nothing.
    inset.top += std::max(0.0, safe.top - origin.y);
    // In a window 800 high with a safe bottom of 34, the safe area ends at 766; a view ending at
    // 790 adds 24.
    inset.bottom += std::max(0.0, bottomEdge - (windowHeight - safe.bottom));
  }
  scroll->setContentInset(inset);
}

void WebContentView::applyContentInsetAdjustmentBehavior() {
  WebScrollView* scroll = scrollView();
  if (!scroll) return;
  // The offset is saved and put back around the change, so the reader's place does not jump if the
  // new behaviour shifts the content.
  Point offset = scroll->contentOffset();
  scroll->setContentInsetAdjustmentBehavior(adjustmentBehaviorFrom(properties_.contentInsetAdjustmentBehavior));
  scroll->setContentOffset(offset);
}

bool WebContentView::applyBackgroundColorProperty(const Value& value) {
  // Null clears the colour and succeeds. An unreadable value is logged and returns false, leaving
  // the earlier colour in place. This method just stores the colour; applyBackgroundColor hands it
  // to the inner view.
  if (value.is_null()) {
    backgroundColor_.reset();
    return true;
  }
  auto color = colorFrom(value);
  if (!color) {
    log::error(kCategory, "Error setting property 'backgroundColor': " + value.dump() + " is not a colour");
    return false;
  }
  backgroundColor_ = color;
  return true;
}

void WebContentView::applyBackgroundColor() {
  if (!inner_) return;
  // Opaque exactly when the colour is; with none the page shows what lies behind.
  inner_->setBackgroundColor(backgroundColor_);
}

// Scroll reporting.

Value WebContentView::scrollEventPayload() const {
  // The caller must have checked innerModel_. Target offset and velocity are fixed zeros rather
  // than measurements, and a zoom scale of 0 is reported as 1 so that listeners can divide by it.
  const WebScrollView& scroll = innerModel_->scrollView();
  const UIEdgeInsets& inset = scroll.contentInset();
  double zoom = scroll.zoomScale();
  return Value{{"contentOffset", pointValue(scroll.contentOffset())},
               {"contentInset", Value{{"top", inset.top}, {"left", inset.left}, {"bottom", inset.bottom},
                                      {"right", inset.right}}},
               {"contentSize", sizeValue(scroll.contentSize())},
               {"layoutMeasurement", sizeValue(scroll.frame().size)},
               {"targetContentOffset", pointValue(Point{0, 0})},
               {"velocity", pointValue(Point{0, 0})},
               {"zoomScale", zoom == 0 ? 1.0 : zoom},
               {"responderIgnoreScroll", false}};
}

void WebContentView::scrollViewDidScroll(UIScrollView& scroll) {
  if (!innerModel_) return;
  // Read at each movement, so the property takes effect without rebuilding anything. While
  // scrolling is off, no scroll event goes out.
  if (!properties_.scrollEnabled) {
    // Back to the web view's own bounds: the movement is undone.
    scroll.setScrollBounds(innerModel_->bounds());
    return;
  }
  emit("scroll", scrollEventPayload());
}

void WebContentView::scrollViewWillBeginDragging(UIScrollView& scroll) {
  // Applied at the start of a drag, which is why applyInteractionProperty has nothing to do for
  // this property: a new rate counts from the next drag.
  scroll.setDecelerationRate(properties_.decelerationRate);
}

void WebContentView::pageScrollDidChange(const PageScrollMetrics& metrics) {
  if (innerModel_) innerModel_->scrollView().applyPageReport(metrics);
}

// Keyboard.

void WebContentView::observeKeyboard() {
  NotificationCenter& center = context().environment().notificationCenter;
  std::weak_ptr<bool> alive = alive_;
  // The observations are kept in members so that they belong to the view; the callbacks still test
  // alive before using it.
  keyboardWillShowObservation_ =
      center.addObserver(std::string(kUIKeyboardWillShowNotification), [this, alive](const Notification& note) {
        if (!alive.expired()) keyboardWillShow(note);
      });
  keyboardWillHideObservation_ =
      center.addObserver(std::string(kUIKeyboardWillHideNotification), [this, alive](const Notification&) {
        if (!alive.expired()) keyboardWillHide();
      });
}

void WebContentView::keyboardWillShow(const Notification& notification) {
  // Comes before the early return: a repair left over from an earlier hide, as when focus moves
  // between two fields, must not move the page while the keyboard is coming back.
  KeyboardOffsetRepair::shared().cancelPending();
  WebScrollView* scroll = scrollView();
  if (!scroll || !hostView_->window()) return;
  // As the inner web view does: the part of it the keyboard covers becomes scrollable
  // space below the page.
  const Value& end = notification.userInfo.is_object() ? notification.userInfo.value(kUIKeyboardFrameEndUserInfoKey, Value())
                                                       : Value();
  double keyboardTop = end.is_object() ? end.value("y", 0.0) : 0.0;
  double viewBottom = originInWindow(*hostView_).y + hostView_->frame().size.height;
  UIEdgeInsets obscured = scroll->obscuredInset();
  // A view ending at 800 with the keyboard top at 500 has 300 obscured; one ending at 450 gives
  // -50, clamped to 0. The other edges keep their values.
  obscured.bottom = std::max(0.0, viewBottom - keyboardTop);
  scroll->setObscuredInset(obscured);
}

void WebContentView::keyboardWillHide() {
  // The reserved space goes first, so the later repair measures the page without it.
  if (WebScrollView* scroll = scrollView()) scroll->setObscuredInset(UIEdgeInsets{});
  std::weak_ptr<bool> alive = alive_;
  KeyboardOffsetRepair::shared().schedule(context().environment().dispatch.mainQueue(), [this, alive] {
    if (!alive.expired()) repairOffsetAfterKeyboard();
  });
}

void WebContentView::repairOffsetAfterKeyboard() {
  WebScrollView* scroll = scrollView();
  if (!scroll) return;
  // The limit is the lowest valid offset. Content 1000 high in a 600 high frame gives 400, so an
  // offset of 550 is animated back to 400 and one of 380 is left alone. Content shorter than the
  // frame gives 0.
  double limit = std::max(0.0, scroll->contentSize().height - scroll->frame().size.height);
  if (scroll->contentOffset().y > limit) scroll->animateContentOffset(Point{0, limit}, kKeyboardRepairSeconds);
}

void WebContentView::applyFocusRule() {
  // Taken at creation only; a later change has no visible effect.
  if (properties_.keyboardDisplayRequiresUserAction) return;
  // The rule is kept in a shared object under the class name, so it is not tied to this one
  // subview.
  if (WebContentSubview* subview = contentSubview())
    WebContentClasses::shared().forceUserInteractionOnFocus(subview->className());
}

void WebContentView::applyAccessoryRule() {
  WebContentSubview* subview = contentSubview();
  if (!subview) return;
  auto& classes = WebContentClasses::shared();
  // A base is found only when the subview already has the accessory-hiding class. That makes
  // repeated calls harmless: hiding twice does not derive a second class, and showing restores the
  // base just when a swap took place.
  auto base = classes.baseOfAccessoryHidingClass(subview->className());
  if (properties_.hideKeyboardAccessoryView) {
    if (!base) subview->setRuntimeClass(classes.accessoryHidingClass(subview->className()));
  } else if (base) {
    subview->setRuntimeClass(*base);
  }
}

void WebContentView::editableElementDidFocus(bool userIsInteracting) {
  WebContentSubview* subview = contentSubview();
  if (!subview) return;
  // A script's focus call raises the keyboard only if the class was marked by applyFocusRule; a
  // focus during user interaction does so regardless.
  bool raise = userIsInteracting || WebContentClasses::shared().focusForcesUserInteraction(subview->className());
  if (!raise) return;
  subview->becomeFirstResponder();
  const auto& screen = context().environment().device.screen;
  UIKeyboard::shared().show(context().environment().notificationCenter, Rect::make(0, 0, screen.width, screen.height),
                            UIKeyboard::kDefaultHeight, innerModel_->contentSubviewPointer());
}

void WebContentView::editableElementDidBlur() {
  WebContentSubview* subview = contentSubview();
  if (!subview || !subview->isFirstResponder()) return;
  subview->resignFirstResponder();
  // Another input may have taken over the keyboard in the meantime; hiding it then would take it
  // away from that input.
  if (UIKeyboard::shared().input() == subview) UIKeyboard::shared().hide(context().environment().notificationCenter);
}

// Edit menu.

bool WebContentView::canPerformEditAction(std::string_view action) const {
  // Custom entries are tested first, so the suppression list does not apply to them.
  if (customActionKey(action)) return true;
  return systemActionAllowed(action, menuItemsSet_, properties_.suppressMenuItems);
}

void WebContentView::performEditAction(std::string_view action) {
  // The action's name carries the entry's key, which customActionKey recovers; a name without one
  // is treated as a system action.
  if (auto key = customActionKey(action)) {
    reportMenuSelection(*key);
    return;
  }
  if (!inner_) return;
  std::string name = suppressionName(action);
  if (name == "copy") inner_->executeEditingCommand(EditingCommand::Copy);
  else if (name == "cut") inner_->executeEditingCommand(EditingCommand::Cut);
  else if (name == "paste") inner_->executeEditingCommand(EditingCommand::Paste);
  else if (name == "selectAll") inner_->executeEditingCommand(EditingCommand::SelectAll);
  else if (name == "delete") inner_->executeEditingCommand(EditingCommand::Delete);
  else log::info(kCategory, "The edit action " + std::string(action) + " has no effect on this platform");
}

void WebContentView::reportMenuSelection(const std::string& key) {
  if (!inner_) return;
  std::weak_ptr<bool> alive = alive_;
  // The selection arrives later, so the key is captured by copy and the view's life is tested
  // before members are read. The label is looked up then, from the menu items current at that
  // moment.
  inner_->evaluateJavaScript("window.getSelection().toString()", [this, alive, key](Expected<Value> result) {
    if (alive.expired()) return;
    if (!result) {
      log::warning(kCategory,
                   "Error evaluating injectedJavaScript: This is possibly due to an unsupported return type. Try "
                   "adding true to the end of your injectedJavaScript string. " +
                       result.error().describe());
      return;
    }
    // A result that is not a string is reported as an empty selection, so the event still goes
    // out.
    std::string selected = result->is_string() ? result->get<std::string>() : "";
    emit("customMenuSelection",
         Value{{"label", labelForKey(properties_.menuItems, key)}, {"key", key}, {"selectedText", selected}});
  });
}

void WebContentView::attachLongPressRecognizer() {
  // Once: a recognizer per window move would present the menu once per recognizer.
  if (longPress_) return;
  std::weak_ptr<bool> alive = alive_;
  longPress_ = std::make_shared<UILongPressGestureRecognizer>([this, alive](UILongPressGestureRecognizer& press) {
    if (!alive.expired()) longPressed(press);
  });
  longPress_->minimumPressDuration = 0.4;
  longPress_->numberOfTouchesRequired = 1;
  longPress_->cancelsTouchesInView = true;
  longPress_->recognizesWithOtherLongPresses = true;
  hostView_->addGestureRecognizer(longPress_);
}

void WebContentView::longPressed(UILongPressGestureRecognizer& press) {
  // A long press passes through several states; acting on Ended alone opens the menu once, when
  // the finger lifts.
  if (press.state() != UIGestureRecognizer::State::Ended || !menuItemsSet_) return;
  Point origin = originInWindow(*hostView_);
  // Converts from window to host view coordinates: a press at (120, 300) with the host at (0, 64)
  // becomes (120, 236).
  Point location{press.locationInWindow().x - origin.x, press.locationInWindow().y - origin.y};
  if (editMenuInteraction_) {
    editMenuInteraction_->presentEditMenu(hostView_, location);
    return;
  }
  std::vector<UIMenuItem> items;
  for (const auto& entry : properties_.menuItems) items.push_back(UIMenuItem{entry.label, customAction(entry.key)});
  UIMenuController& controller = UIMenuController::shared();
  // The older menu has no per-view source, so the entries are stored in the shared controller,
  // where showSelectionMenu also picks them up. It is anchored to the whole view rather than to
  // the press location.
  controller.setMenuItems(std::move(items));
  controller.showMenu(hostView_, hostView_->bounds());
}

std::vector<UIMenuItem> WebContentView::menuForConfiguration(Point, const std::vector<UIMenuItem>&) {
  // One command per entry, and none of the system's suggestions.
  std::vector<UIMenuItem> items;
  for (const auto& entry : properties_.menuItems) items.push_back(UIMenuItem{entry.label, customAction(entry.key)});
  return items;
}

void WebContentView::showSelectionMenu(bool editable) {
  std::vector<UIMenuItem> items;
  for (auto& item : systemSelectionActions(editable)) {
    // With custom entries the look-up entry is taken out when the menu is built.
    if (usesEditMenuInteraction() && menuItemsSet_ && isLookupAction(item.action)) continue;
    // System actions pass the same test the host view applies, so a suppressed action does not
    // show up in this menu.
    if (canPerformEditAction(item.action)) items.push_back(std::move(item));
  }
  if (!usesEditMenuInteraction()) {
    // The shared menu controller's entries join the selection's menu.
    for (const auto& item : UIMenuController::shared().menuItems()) {
      if (canPerformEditAction(item.action)) items.push_back(item);
    }
  }
  // When everything has been filtered out, a menu still open for this host view is closed rather
  // than left showing stale entries.
  if (items.empty()) {
    UIEditMenuPresentation::shared().dismissFor(*hostView_);
    return;
  }
  UIEditMenuPresentation::shared().present(
      {UIEditMenuPresentation::Source::Selection, std::move(items), Point{}, hostView_});
}

}  // namespace zol::web
