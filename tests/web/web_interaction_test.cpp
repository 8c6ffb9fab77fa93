// A web content view under a person's hands on real pages: scrolling kept in step
// with the page, pull to refresh, the keyboard's offset repair, focus and accessory
// rules, and the edit menu with custom entries.

#include <atomic>

#include "platform/log.h"
#include "platform/uikit/ui_edit_menu.h"
#include "platform/uikit/ui_keyboard.h"
#include "tests/web/web_test_fixture.h"
#include "web/keyboard_offset_repair.h"
#include "web/keyboard_rules.h"

namespace zol::web::testing {
namespace {

// Drives a real web view through the control commands a person's hands would cause, then compares
// three things: the events the view raised, the native scroll view and the page's own state read
// by script. The fixture serves a page, waits until the scroll view knows its height, and offers
// short helpers for commands and scripts. Page and scroll view follow each other with a delay, so
// most comparisons between them run the world's loop until they agree. Keyboard, edit menu and
// content classes are shared by the process, which is why tests put them away or check their state
// first.
constexpr const char* kLongPage =
    "<html><head><meta name='viewport' content='width=device-width'></head>"
    "<body style='margin:0'><div style='height:3000px'>long</div>"
    "<input id='field'><p id='p1'>Hello world</p></body></html>";

class WebInteractionTest : public WebPageTest {
 protected:
  // The keyboard and the menu outlive a single view, so both are put away before the base
  // fixture's teardown; a keyboard left up would greet the next test.
  void TearDown() override {
    UIKeyboard::shared().hide(world.environment().notificationCenter);
    UIEditMenuPresentation::shared().dismiss();
    WebPageTest::TearDown();
  }

  // A view showing `path` (kLongPage unless served otherwise), laid out at `frame`,
  // whose scroll view has heard the page's size.
  void showPage(const std::string& path, Value props, Rect frame = Rect::make(0, 100, 393, 600),
                const std::string& html = kLongPage) {
    // The route has to exist before the view is made, as the view starts loading from its
    // newSource.
    page(path, html);
    props["newSource"] = source(path);
    // Off unless the test chose a value itself, since adjusted insets could shift the offsets that
    // are compared as exact numbers.
    if (!props.contains("automaticallyAdjustContentInsets")) props["automaticallyAdjustContentInsets"] = false;
    view = world.makeView(props);
    view->view().setFrame(frame);
    ASSERT_TRUE(waitFor("onLoadingFinish"));
    // The end of loading does not mean that the scroll view knows the page's height, and until
    // then a scroll has no room. A page passed as html must therefore be at least 3000 points
    // high.
    ASSERT_TRUE(world.runUntil([&] { return view->scrollView()->contentSize().height >= 3000; }))
        << "the page never reported its size";
  }

  // Turns the callback into a plain return value by running the loop until the answer arrives. The
  // outer optional tells whether it came, the inner Expected whether the script worked; a timeout
  // or a script error gives a null Value.
  Value evaluate(const std::string& script) {
    std::optional<Expected<Value>> result;
    view->innerWebView()->evaluateJavaScript(script, [&](Expected<Value> value) { result = std::move(value); });
    EXPECT_TRUE(world.runUntil([&] { return result.has_value(); }));
    return result && *result ? **result : Value();
  }
  double pageY() { return evaluate("window.scrollY").get<double>(); }
  Point offset() { return view->scrollView()->contentOffset(); }

  // A tag given as null is filled in with this view's tag. A command without a tag is sent as it
  // is, which suits the keyboard and the menu choice, as they name no view.
  Value control(Value command) {
    if (command.contains("tag") && command["tag"].is_null()) command["tag"] = view->tag();
    auto answer = world.control(command);
    EXPECT_TRUE(answer) << command.dump() << ": " << (answer ? "" : answer.error().message);
    return answer ? *answer : Value();
  }
  void keyboard(bool show) { control(Value{{"cmd", "keyboard"}, {"show", show}, {"height", 336}}); }
  void click(const char* selector) { control(Value{{"cmd", "click"}, {"tag", nullptr}, {"selector", selector}}); }
};

TEST_F(WebInteractionTest, checksThatDragsAndPageScrollsRaiseScrollEventsAndMoveBothSides) {
  showPage("/interaction/scroll", Value::object());
  // Drops whatever was raised while loading, so the scroll events below come from the drag.
  world.context().events.clear();

  Value answer = control(Value{{"cmd", "scroll"}, {"tag", nullptr}, {"x", 0}, {"y", 400}});
  EXPECT_EQ(answer["moved"], true);
  auto scrolls = events("onScroll");
  ASSERT_FALSE(scrolls.empty());
  const Value& last = scrolls.back();
  EXPECT_EQ(last["contentOffset"], (Value{{"x", 0.0}, {"y", 400.0}}));
  EXPECT_EQ(last["layoutMeasurement"], (Value{{"width", 393.0}, {"height", 600.0}}));
  EXPECT_GE(last["contentSize"]["height"].get<double>(), 3000);
  EXPECT_EQ(last["zoomScale"], 1.0);
  // Target offset and velocity are reported as zero even though the drag moved 400 points.
  EXPECT_EQ(last["targetContentOffset"], (Value{{"x", 0.0}, {"y", 0.0}}));
  EXPECT_EQ(last["velocity"], (Value{{"x", 0.0}, {"y", 0.0}}));
  EXPECT_EQ(last["responderIgnoreScroll"], false);
  EXPECT_TRUE(world.runUntil([&] { return pageY() == 400; })) << "the page did not follow the drag";

  // The page scrolling itself moves the scroll view and is reported too.
  world.context().events.clear();
  // scrollTo returns undefined, so the trailing true gives the script a plain value to send back.
  // With a 600 point view and at least 3000 points of page, an offset of 1000 is well within
  // reach.
  evaluate("window.scrollTo(0, 1000); true");
  ASSERT_TRUE(world.runUntil([&] { return offset().y == 1000; })) << "the scroll view did not follow the page";
  ASSERT_TRUE(waitFor("onScroll"));
  EXPECT_EQ(events("onScroll").back()["contentOffset"]["y"], 1000.0);
}

TEST_F(WebInteractionTest, checksThatWithScrollingOffNothingMovesAndThePageSnapsBackSilently) {
  showPage("/interaction/snap", Value{{"scrollEnabled", false}});
  world.context().events.clear();

  // A drag is refused before anything moves. A scroll made by the page cannot be refused and has
  // to be undone afterwards, so it is tested separately below.
  Value answer = control(Value{{"cmd", "scroll"}, {"tag", nullptr}, {"x", 0}, {"y", 400}});
  EXPECT_EQ(answer["moved"], false);
  // The page stands at 700 once this script has run, so reading zero afterwards takes an actual
  // snap back and not just a page that stayed still.
  evaluate("window.scrollTo(0, 700); true");
  // The movement is undone on both sides.
  ASSERT_TRUE(world.runUntil([&] { return pageY() == 0 && offset().y == 0; })) << "no snap-back";
  EXPECT_TRUE(events("onScroll").empty());

  // Turned on again, the same movement is reported.
  view->updateProps(Value{{"scrollEnabled", true}, {"newSource", source("/interaction/snap")},
                          {"automaticallyAdjustContentInsets", false}});
  evaluate("window.scrollTo(0, 700); true");
  ASSERT_TRUE(waitFor("onScroll"));
  EXPECT_EQ(events("onScroll").back()["contentOffset"]["y"], 700.0);
}

TEST_F(WebInteractionTest, checksThatAPullReloadsAtOnceAndBouncesFollowPullToRefresh) {
  // Atomic because the server's handler counts on its own thread while the test reads the number
  // in its loop.
  std::atomic<int> hits{0};
  world.server().server().Get("/interaction/counted", [&](const httplib::Request&, httplib::Response& response) {
    ++hits;
    response.set_content(kLongPage, "text/html");
  });
  view = world.makeView(Value{{"newSource", source("/interaction/counted")},
                              {"pullToRefreshEnabled", true},
                              {"bounces", false},
                              {"refreshControlLightMode", true},
                              {"automaticallyAdjustContentInsets", false}});
  view->view().setFrame(Rect::make(0, 100, 393, 600));
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  EXPECT_TRUE(view->scrollView()->bounces()) << "pull to refresh bounces whatever bounces says";
  ASSERT_NE(view->refreshControl(), nullptr);
  EXPECT_EQ(view->refreshControl()->tintColor(), std::optional<std::string>("white"));

  Value answer = control(Value{{"cmd", "pullToRefresh"}, {"tag", nullptr}});
  EXPECT_EQ(answer["refreshed"], true);
  EXPECT_FALSE(view->refreshControl()->isRefreshing()) << "the spinner stops without waiting for the load";
  // The first load made one request, so a count of two means the pull asked the server once more.
  EXPECT_TRUE(world.runUntil([&] { return hits == 2; })) << "the pull did not reload";
  EXPECT_EQ(offset().y, 0) << "the content springs back to its top";

  view->updateProps(Value{{"newSource", source("/interaction/counted")},
                          {"pullToRefreshEnabled", false},
                          {"bounces", false},
                          {"automaticallyAdjustContentInsets", false}});
  EXPECT_FALSE(view->scrollView()->bounces());
  EXPECT_EQ(view->refreshControl(), nullptr);
  // The same command now finds no refresh control and reports false; with bouncing off there is no
  // pull either.
  answer = control(Value{{"cmd", "pullToRefresh"}, {"tag", nullptr}});
  EXPECT_EQ(answer["refreshed"], false);
  EXPECT_EQ(answer["contentOffset"]["y"], 0.0) << "without bouncing the content stays at its top";
}

TEST_F(WebInteractionTest, checksThatAPullLoadsTheSourceWhenNothingIsShown) {
  page("/interaction/refused", kLongPage);
  int asked = 0;
  // Refuses the first navigation and allows later ones: asked is 0 at the first call, and 0 > 0 is
  // false; at the second it is 1, which gives true.
  world.context().navigationPolicy = [&](const Value&) { return std::optional<bool>(asked++ > 0); };
  view = world.makeView(Value{{"newSource", source("/interaction/refused")}, {"pullToRefreshEnabled", true}});
  ASSERT_TRUE(waitFor("onShouldStartLoadWithRequest"));
  // The refused load leaves the view without a URL. There is nothing to reload, so the pull has to
  // load newSource from the start.
  ASSERT_TRUE(world.runUntil([&] { return view->innerWebView()->url().empty(); }));

  control(Value{{"cmd", "pullToRefresh"}, {"tag", nullptr}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  EXPECT_EQ(view->innerWebView()->url(), world.server().url("/interaction/refused"));
}

TEST_F(WebInteractionTest, checksThatAPageLeftPastItsEndIsRepairedAfterTheKeyboardHidesUnlessItShowsAgain) {
  // The whole window, so the keyboard covers the view's bottom 336 points.
  showPage("/interaction/keyboard", Value::object(), Rect::make(0, 0, 393, 852));
  // The furthest offset with no keyboard. For a page 3100 high it is 3100 - 852 = 2248; the
  // keyboard adds 336 points of room, so 2248 + 200 can be reached while it shows and lies past
  // the end once it hides.
  double limit = view->scrollView()->contentSize().height - 852;
  keyboard(true);
  control(Value{{"cmd", "scroll"}, {"tag", nullptr}, {"x", 0}, {"y", limit + 200}});
  ASSERT_EQ(offset().y, limit + 200) << "the keyboard's space below the page is scrollable";

  // Hidden and shown again before the repair runs: the repair is cancelled.
  keyboard(false);
  // Hiding schedules the repair and showing cancels it. No script or wait may come between the two
  // commands, or the loop could run the repair first.
  keyboard(true);
  EXPECT_FALSE(KeyboardOffsetRepair::shared().hasPending());
  evaluate("true");  // a round trip through the main loop, where the repair would run
  EXPECT_EQ(offset().y, limit + 200);

  keyboard(false);
  // The repair runs from the main loop after the hide and moves back to the limit, not to the top,
  // so it is waited for.
  ASSERT_TRUE(world.runUntil([&] { return offset().y == limit; })) << "no repair after the keyboard hid";
  EXPECT_EQ(offset().x, 0);
  EXPECT_EQ(view->scrollView()->lastOffsetAnimationSeconds(), 0.25);
  EXPECT_TRUE(world.runUntil([&] { return pageY() == limit; }));
}

// menuItems keeps its order, which is what the label cases depend on. expectedSource tells which
// kind of menu the system version should bring up.
struct MenuCase {
  std::string name;
  std::string systemVersion;
  Value menuItems;
  std::string chosenKey;
  std::string expectedLabel;
  std::string expectedSource;
};

// Takes the parameter through WithParamInterface because the fixture already derives from the test
// base class, which TestWithParam would bring in a second time. The device's system version is
// saved and put back around each case, so a pretended 15.4 does not reach later tests.
class WebEditMenuTest : public WebInteractionTest, public ::testing::WithParamInterface<MenuCase> {
 protected:
  void SetUp() override {
    WebInteractionTest::SetUp();
    savedVersion_ = device().systemVersion;
  }
  void TearDown() override {
    device().systemVersion = savedVersion_;
    WebInteractionTest::TearDown();
  }
  // Casts the const away so that a case can change the version in place.
  DeviceProfile& device() { return const_cast<DeviceProfile&>(world.environment().device); }
  std::string savedVersion_;
};

TEST_P(WebEditMenuTest, checksThatAChosenCustomEntryReportsItsKeyLabelAndTheSelection) {
  const MenuCase& param = GetParam();
  // Set before the view is made, so it holds both when the view is built and when the menu is
  // shown.
  device().systemVersion = param.systemVersion;
  showPage("/interaction/menu", Value{{"menuItems", param.menuItems}});

  // The text must be selected before the press, since the selection event at the end has to carry
  // it.
  Value selected = control(Value{{"cmd", "selectText"}, {"tag", nullptr}, {"selector", "#p1"}});
  EXPECT_EQ(selected["selectedText"], "Hello world");
  Value pressed = control(Value{{"cmd", "longPress"}, {"tag", nullptr}, {"x", 100}, {"y", 200}});
  const Value& menu = pressed["editMenu"];
  ASSERT_TRUE(menu.is_object()) << pressed.dump();
  EXPECT_EQ(menu["source"], param.expectedSource);
  // Equal sizes rule out system entries beside the custom ones.
  ASSERT_EQ(menu["items"].size(), param.menuItems.size());
  for (std::size_t i = 0; i < param.menuItems.size(); ++i) {
    EXPECT_EQ(menu["items"][i]["title"], param.menuItems[i]["label"]);
    EXPECT_EQ(menu["items"][i]["action"], "_CUSTOM_SELECTOR_" + param.menuItems[i]["key"].get<std::string>());
  }

  control(Value{{"cmd", "chooseEditMenuItem"}, {"key", param.chosenKey}});
  ASSERT_TRUE(waitFor("onCustomMenuSelection"));
  EXPECT_EQ(events("onCustomMenuSelection")[0],
            (Value{{"label", param.expectedLabel}, {"key", param.chosenKey}, {"selectedText", "Hello world"}}));
  EXPECT_TRUE(UIEditMenuPresentation::shared().describe().is_null()) << "the menu goes once an entry is chosen";
}

// The same two entries in both orders. Ignoring case, "NoteAll" contains "note", so a search that
// took the first containing key would answer "Note all" for the first list and "Note" for the
// second. Running both shows that the order makes no difference.
const Value kContainingFirst = Value::array({{{"label", "Note all"}, {"key", "NoteAll"}}, {{"label", "Note"}, {"key", "note"}}});
const Value kContainedFirst = Value::array({{{"label", "Note"}, {"key", "note"}}, {{"label", "Note all"}, {"key", "NoteAll"}}});

INSTANTIATE_TEST_SUITE_P(
    Table, WebEditMenuTest,
    ::testing::Values(
        // An entry whose key contains the chosen one comes first: still the chosen entry's label.
        MenuCase{"containingKeyFirst", "17.5", kContainingFirst, "note", "Note", "interaction"},
        MenuCase{"containedKeyFirst", "17.5", kContainedFirst, "note", "Note", "interaction"},
        MenuCase{"otherEntry", "17.5", kContainedFirst, "NoteAll", "Note all", "interaction"},
        MenuCase{"menuControllerBefore16", "15.4", kContainingFirst, "note", "Note", "menuController"}),
    [](const auto& info) { return info.param.name; });

// Gives an empty list both when no menu is up and when a menu has no entries; a test that cares
// about the difference must look at the menu itself.
std::vector<std::string> menuActions() {
  std::vector<std::string> actions;
  Value menu = UIEditMenuPresentation::shared().describe();
  if (menu.is_object())
    for (const auto& item : menu["items"]) actions.push_back(item["action"].get<std::string>());
  return actions;
}

TEST_F(WebInteractionTest, checksThatSuppressedSystemEntriesAndAllOfThemOnceMenuItemsIsSetAreHidden) {
  // Never set: the system menu without the suppressed entries.
  showPage("/interaction/suppress", Value{{"suppressMenuItems", Value::array({"copy", "share"})}});
  control(Value{{"cmd", "selectText"}, {"tag", nullptr}, {"selector", "#p1"}});
  EXPECT_EQ(menuActions(), (std::vector<std::string>{"selectAll:", "_define:", "_translate:"}));
  // paste: is allowed although the menu above does not list it: passing the filter does not by
  // itself put an action in the menu.
  EXPECT_TRUE(view->canPerformEditAction("paste:"));
  EXPECT_FALSE(view->canPerformEditAction("copy:"));

  // Set to entries and then to []: every system entry stays hidden.
  Value props{{"newSource", source("/interaction/suppress")},
              {"automaticallyAdjustContentInsets", false},
              {"menuItems", Value::array({{{"label", "Tag"}, {"key", "tag"}}})}};
  view->updateProps(props);
  // An empty list is not the same as menuItems never set. The view has had the property, so system
  // actions stay blocked although there is no custom entry to show.
  props["menuItems"] = Value::array();
  view->updateProps(props);
  control(Value{{"cmd", "selectText"}, {"tag", nullptr}, {"selector", "#p1"}});
  EXPECT_TRUE(menuActions().empty());
  EXPECT_FALSE(view->canPerformEditAction("paste:"));
  // The prefix alone lets a custom action through; its key need not belong to a current entry.
  EXPECT_TRUE(view->canPerformEditAction("_CUSTOM_SELECTOR_anything"));
  Value pressed = control(Value{{"cmd", "longPress"}, {"tag", nullptr}, {"x", 10}, {"y", 10}});
  EXPECT_EQ(pressed["editMenu"]["items"], Value::array()) << "an empty list shows an empty menu";
}

TEST_F(WebInteractionTest, checksThatScriptFocusRaisesTheKeyboardOnlyOnceAViewAsksAndThenEverywhere) {
  auto keyboardShown = [] { return UIKeyboard::shared().isShown(); };
  // The rule sits on the content class and not on a view, so once it is on, the first half of this
  // test has nothing left to observe.
  if (WebContentClasses::shared().focusForcesUserInteraction(WebContentClasses::kContentViewClass))
    GTEST_SKIP() << "another test of this process already turned the focus rule on";
  // The page focuses its field by itself when it has loaded.
  showPage("/interaction/autofocus", Value::object(), Rect::make(0, 100, 393, 600),
           "<html><body><input id='field'><script>window.addEventListener('load', function () {"
           " setTimeout(function () { document.getElementById('field').focus(); }, 0); });</script>"
           "<div style='height:3000px'></div></body></html>");
  auto fieldFocused = [&] { return evaluate("document.activeElement && document.activeElement.id") == "field"; };
  ASSERT_TRUE(world.runUntil(fieldFocused));
  // One more round trip gives a keyboard raised by the script's focus time to appear before the
  // check.
  evaluate("true");
  EXPECT_FALSE(keyboardShown()) << "script focus alone raised the keyboard";

  // Script has already focused the field, so it is left first and the tap brings a fresh focus.
  evaluate("document.activeElement.blur(); true");
  click("#field");
  ASSERT_TRUE(world.runUntil(keyboardShown)) << "a tap on the field raised no keyboard";
  EXPECT_EQ(UIKeyboard::shared().input(), view->contentSubview());
  evaluate("document.activeElement.blur(); true");
  ASSERT_TRUE(world.runUntil([&] { return !keyboardShown(); })) << "leaving the field kept the keyboard";

  // Another view asks for script focus: from then on every view raises the keyboard.
  auto asking = world.makeView(Value{{"keyboardDisplayRequiresUserAction", false}});
  // The view that asked is gone before the page reloads, so a keyboard now shows that the rule
  // outlives it and reaches a view that never asked.
  world.removeView(asking);
  // Without this, the wait below would be satisfied by the first load's finish event.
  world.context().events.clear();
  view->refreshPage();
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  EXPECT_TRUE(world.runUntil(keyboardShown)) << "script focus did not raise the keyboard after the rule";
}

TEST_F(WebInteractionTest, checksThatTheAccessoryBarFollowsHideKeyboardAccessoryViewBackAndForth) {
  showPage("/interaction/accessory", Value{{"hideKeyboardAccessoryView", true}});
  int classesBefore = WebContentClasses::shared().derivedClassCount();
  click("#field");
  ASSERT_TRUE(world.runUntil([] { return UIKeyboard::shared().isShown(); }));

  Value props{{"newSource", source("/interaction/accessory")}, {"automaticallyAdjustContentInsets", false}};
  // The first pass repeats the value the view was made with; the others switch it while the
  // keyboard is up, so the bar has to change without a new focus.
  for (bool hide : {true, false, true, false}) {
    props["hideKeyboardAccessoryView"] = hide;
    view->updateProps(props);
    // Sent without show, the command leaves the keyboard as it is and describes it.
    Value described = control(Value{{"cmd", "keyboard"}});
    EXPECT_EQ(described["accessoryBarShown"], !hide) << "hideKeyboardAccessoryView " << hide;
  }
  // With a count of 0 before, one new class is allowed; with 1 or more before, none is.
  EXPECT_LE(WebContentClasses::shared().derivedClassCount(), std::max(classesBefore, 1))
      << "the derived class is made once and reused";
}

}  // namespace
}  // namespace zol::web::testing
