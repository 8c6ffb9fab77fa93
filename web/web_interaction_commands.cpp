// Device-control commands through which a person handles a web content view: a
// finger's drag and pull, a long press, selecting a page element's text, and picking
// an entry of the edit menu.

#include <chrono>
#include <memory>
#include <string>

#include "platform/device_control.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_edit_menu.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_window.h"
#include "web/edit_menu_actions.h"
#include "web/web_view_for_command.h"

namespace zol::web {

namespace {
// A drag is this many finger moves from where the content is to where it goes.
constexpr int kDragSteps = 8;
// Past the refresh threshold, as a pulling finger goes.
constexpr double kPullDistance = UIScrollView::kRefreshPullDistance + 40;
// Held a little longer than any long-press recognizer asks.
constexpr auto kLongPressHold = std::chrono::milliseconds(600);

// The start point is left out and the target is the last entry, where f is exactly 1. From y 0 to
// y 400 the path is 50, 100, 150 and so on up to 400. The points are content offsets, not places
// on the screen.
std::vector<Point> fingerPath(Point from, Point to) {
  std::vector<Point> path;
  for (int step = 1; step <= kDragSteps; ++step) {
    double f = static_cast<double>(step) / kDragSteps;
    path.push_back(Point{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  return path;
}

Value offsetValue(const UIScrollView& scroll) {
  return Value{{"x", scroll.contentOffset().x}, {"y", scroll.contentOffset().y}};
}

// A missing field and one that is not a number both give nullopt, so callers report them with one
// message. Whole numbers and fractions are both accepted.
std::optional<double> numberField(const Value& command, const char* name) {
  auto found = command.find(name);
  if (found == command.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

// The answer carries the offset read back after the drag, not the one asked for, so the caller can
// see where the content really came to rest.
void scroll(const Value& command, ControlContext& context, ControlReply reply) {
  auto webView = webViewForCommand(command, context);
  if (!webView) return reply(unexpected(webView.error()));
  auto x = numberField(command, "x");
  auto y = numberField(command, "y");
  if (!x || !y) return reply(controlError("scroll: \"x\" and \"y\" must be numbers (a content offset)"));
  WebScrollView* scrollView = (*webView)->scrollView();
  bool moved = scrollView->drag(fingerPath(scrollView->contentOffset(), Point{*x, *y}));
  reply(Value{{"moved", moved}, {"contentOffset", offsetValue(*scrollView)}});
}

// Whether a refresh was triggered is found by comparing the control's pull count before and after
// the drag; the drag's own result says nothing about it. A view without a refresh control can
// still be pulled and answers false for "refreshed".
void pullToRefresh(const Value& command, ControlContext& context, ControlReply reply) {
  auto webView = webViewForCommand(command, context);
  if (!webView) return reply(unexpected(webView.error()));
  WebScrollView* scrollView = (*webView)->scrollView();
  UIRefreshControl* control = (*webView)->refreshControl();
  int pullsBefore = control ? control->pullCount() : 0;
  // The pull is measured from the top edge, which need not be 0. With a minimum y of -50 the
  // finger goes to -50 minus kPullDistance, wherever the content was scrolled to before.
  Point top = scrollView->minimumContentOffset();
  bool moved = scrollView->drag(fingerPath(scrollView->contentOffset(), Point{top.x, top.y - kPullDistance}));
  // The control is fetched again because code run by the drag may have replaced or removed it, and
  // the earlier pointer must not be used after that.
  control = (*webView)->refreshControl();
  bool refreshed = control && control->pullCount() > pullsBefore;
  reply(Value{{"moved", moved}, {"refreshed", refreshed}, {"contentOffset", offsetValue(*scrollView)}});
}

// The touch begins at once and ends in a delayed task, which also sends the reply. Only a refused
// command or a touch that cannot begin is answered before this function returns.
void longPress(const Value& command, ControlContext& context, ControlReply reply) {
  auto webView = webViewForCommand(command, context);
  if (!webView) return reply(unexpected(webView.error()));
  auto x = numberField(command, "x");
  auto y = numberField(command, "y");
  if (!x || !y) return reply(controlError("longPress: \"x\" and \"y\" must be numbers (a point in the view)"));
  UIWindow* window = keyWindow(context);
  if (!window) return reply(controlError("longPress: no window"));
  Point inWindow{*x, *y};
  // The touch needs window coordinates, so the frame origin of the view and of each ancestor is
  // added. A point 5, 5 in a view at 0, 100 whose parent sits at 10, 20 becomes 15, 125.
  for (const UIView* view = &(*webView)->view(); view; view = view->superview()) {
    inWindow.x += view->frame().origin.x;
    inWindow.y += view->frame().origin.y;
  }
  auto mainQueue = context.environment.dispatch.mainQueue();
  // The delivery object is shared with the delayed task, because the same object must see both
  // ends of the touch. Both use touch number 1 and the same point, so the finger counts as held
  // still.
  auto touches = std::make_shared<UITouchDelivery>(*window, context.environment.dispatch.clock());
  auto began = touches->began(1, inWindow);
  if (!began) return reply(controlError("longPress: " + began.error().message));
  // Posting the release, rather than waiting here, keeps the main queue free to run other work
  // during the hold.
  mainQueue->postDelayed(
      [touches, inWindow, reply] {
        auto ended = touches->ended(1, inWindow);
        if (!ended) return reply(controlError("longPress: " + ended.error().message));
        // The menu is described only after the finger has lifted, so the answer shows what the
        // whole press left on screen.
        reply(Value{{"editMenu", UIEditMenuPresentation::shared().describe()}});
      },
      kLongPressHold);
}

// The page makes the selection first, and the callback then brings up the native menu for it. As
// the page answers later, the view is looked up again by tag instead of being kept as a pointer.
void selectText(const Value& command, ControlContext& context, ControlReply reply) {
  auto webView = webViewForCommand(command, context);
  if (!webView) return reply(unexpected(webView.error()));
  auto selector = command.find("selector");
  if (selector == command.end() || !selector->is_string() || selector->get<std::string>().empty())
    return reply(controlError("selectText: \"selector\" must be a CSS selector"));
  std::string wanted = selector->get<std::string>();
  // Inputs and text areas are focused and selected through their own select(), because their value
  // is not part of the document's nodes and a range would not cover it. Other elements get a range
  // over their contents, which replaces any earlier selection.
  std::string script =
      "(function(s){var e=document.querySelector(s);if(!e)return null;"
      "var editable=e.isContentEditable||e.tagName==='INPUT'||e.tagName==='TEXTAREA';"
      "if(e.tagName==='INPUT'||e.tagName==='TEXTAREA'){e.focus();e.select();"
      "return {text:e.value,editable:true};}"
      "var r=document.createRange();r.selectNodeContents(e);var sel=window.getSelection();"
      "sel.removeAllRanges();sel.addRange(r);return {text:sel.toString(),editable:editable};})(" +
      Value(wanted).dump(-1, ' ', false, Value::error_handler_t::replace) + ")";
  // webViewForCommand has already made sure that an integer "tag" is present; this unchecked read
  // relies on that.
  int tag = command["tag"].get<int>();
  (*webView)->innerWebView()->evaluateJavaScript(script, [&context, tag, wanted, reply](Expected<Value> result) {
    if (!result) return reply(controlError("selectText: " + result.error().message));
    if (!result->is_object()) return reply(controlError("selectText: no element matches \"" + wanted + "\""));
    UIWindow* window = keyWindow(context);
    WebContentView* current = WebContentView::fromView(window ? window->viewWithTag(tag) : nullptr);
    if (!current) return reply(controlError("selectText: the view went away"));
    // The menu must be shown before the reply is built, since the reply describes the menu then on
    // screen. Whether the element is editable is passed on to it.
    current->showSelectionMenu(result->value("editable", false));
    reply(Value{{"selectedText", result->value("text", "")}, {"editMenu", UIEditMenuPresentation::shared().describe()}});
  });
}

// Needs no view tag, as the edit menu presentation is shared. The reply gives the title and action
// of the entry picked, which tells the caller what the key matched.
void chooseEditMenuItem(const Value& command, ControlContext&, ControlReply reply) {
  auto key = command.find("key");
  if (key == command.end() || !key->is_string())
    return reply(controlError("chooseEditMenuItem: \"key\" must be an entry's key or a system action's name"));
  // One key can name an entry in three ways: as a custom entry's key, as a system action's name,
  // or as the raw action string itself. Both conversions are done once, before the menu's items
  // are compared.
  std::string custom = customAction(key->get<std::string>());
  auto system = systemAction(key->get<std::string>());
  auto chosen = UIEditMenuPresentation::shared().choose([&](const UIMenuItem& item) {
    // The system form takes part only when the key maps to a system action; otherwise there is no
    // value to compare.
    return item.action == custom || (system && item.action == *system) || item.action == key->get<std::string>();
  });
  if (!chosen) return reply(controlError("chooseEditMenuItem: " + chosen.error().message));
  reply(Value{{"title", chosen->title}, {"action", chosen->action}});
}

}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(webScroll, "scroll",
                             "Drags the web view {\"tag\": n} to the content offset {\"x\", \"y\"} as a finger would",
                             scroll);
ZOL_REGISTER_CONTROL_COMMAND(webPullToRefresh, "pullToRefresh",
                             "Pulls the web view {\"tag\": n} past its top and releases it", pullToRefresh);
ZOL_REGISTER_CONTROL_COMMAND(webLongPress, "longPress",
                             "Presses and holds the point {\"x\", \"y\"} of the view {\"tag\": n}", longPress);
ZOL_REGISTER_CONTROL_COMMAND(webSelectText, "selectText",
                             "Has the page of the web view {\"tag\": n} select the text of {\"selector\": css}",
                             selectText);
ZOL_REGISTER_CONTROL_COMMAND(webChooseEditMenuItem, "chooseEditMenuItem",
                             "Picks the entry {\"key\": key} of the edit menu on screen", chooseEditMenuItem);

}  // namespace zol::web
