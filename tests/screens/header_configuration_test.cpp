// Headers on the UIKit model: the navigation item and bar a PageHeaderView builds,
// its bar buttons and menus, the search bar's events, and the layout states of the
// header and its items.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/log.h"
#include "screens/back_bar_button.h"
#include "screens/header_search_view.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens/page_header_item_view.h"
#include "screens/page_header_view.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

// Fixture for the header tests. A header's effect is read from three places: the navigation item
// of its screen, the stack's navigation bar, and the events recorded under the header's or the
// search view's tag.
class HeaderTest : public ScreensTest {
 protected:
  // A screen (tag `tag`) with a header (tag `tag` + 100) of `props`, pushed on the stack.
  PageHeaderView& pushScreenWithHeader(PageStackView& stack, int tag, Value props) {
    // The header is mounted and gets its props before the screen joins the stack, so the push
    // already runs with the full configuration. The index is the current number of screens, which
    // puts the new one on top.
    auto& screen = makeScreen(tag);
    auto& header = makeComponent<PageHeaderView>(tag + 100);
    mount(screen, header, 0);
    header.updateProps(props);
    mount(stack, screen, stack.screens().size());
    settle();
    return header;
  }
  // Index 0 is the bottom screen; an index beyond the stack throws.
  UINavigationItem& itemOf(PageStackView& stack, std::size_t index) {
    return stack.navigationController().viewControllers().at(index)->navigationItem();
  }
  // Gives each event of one tag as its handler name, a space and the payload as JSON, in the order
  // they were sent, for example onSearchFocus {}.
  std::vector<std::string> eventsOf(int tag) {
    std::vector<std::string> log;
    for (const auto& event : events()) {
      if (event.tag == tag) log.push_back(event.handler + " " + event.payload.dump());
    }
    return log;
  }
};

TEST_F(HeaderTest, checksAHiddenHeaderHidesTheBarButKeepsTheTitle) {
  auto& stack = makeStack();
  pushScreenWithHeader(stack, 10, Value{{"hidden", true}, {"title", "Secret"}});
  EXPECT_TRUE(stack.navigationController().isNavigationBarHidden());
  EXPECT_EQ(itemOf(stack, 0).title, "Secret");
}

// One pair of headers and the back button that should result from it on the upper screen.
struct BackCase {
  const char* name;
  Value previousHeader;
  Value topHeader;
  std::string shownTitle;
  // Whether the lower screen's navigation item gets a back item of its own. When this is false
  // there is nothing to read menuEnabled from, so that field goes unchecked.
  bool backItem;
  bool menuEnabled;
};

class BackButtonTest : public HeaderTest, public ::testing::WithParamInterface<BackCase> {};

// The upper header decides the back button, but UIKit takes its back item from the screen below,
// so the test looks at item 0.
TEST_P(BackButtonTest, checksTheBackButtonOfTheScreenAbove) {
  auto& stack = makeStack();
  pushScreenWithHeader(stack, 10, GetParam().previousHeader);
  pushScreenWithHeader(stack, 11, GetParam().topHeader);
  UINavigationItem& previous = itemOf(stack, 0);
  EXPECT_EQ(stack.navigationController().navigationBar().backButtonTitle(), GetParam().shownTitle);
  ASSERT_EQ(previous.backBarButtonItem != nullptr, GetParam().backItem);
  // Without a back item the cast gives null and the block is skipped.
  if (auto* back = dynamic_cast<BackBarButton*>(previous.backBarButtonItem.get())) {
    EXPECT_EQ(back->isMenuEnabled(), GetParam().menuEnabled);
    EXPECT_TRUE(back->titleTextAttributes.empty()) << "no font settings: UIKit's default title style";
  }
}

// A back title of blanks counts as none, so the previous title "Inbox" shows. Hiding the title
// leaves an empty one. Of the four, only disabling the menu needs a back item of its own, since
// the others get by without one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackButtonTest,
    ::testing::Values(BackCase{"blankBackTitle", Value{{"title", "Inbox"}}, Value{{"title", "Mail"}, {"backTitle", "   "}}, "Inbox", false, true},
                      BackCase{"ownBackTitle", Value{{"title", "Inbox"}}, Value{{"backTitle", "Back to list"}}, "Back to list", false, true},
                      BackCase{"titleHidden", Value{{"title", "Inbox"}}, Value{{"backTitleVisible", false}}, "", false, true},
                      BackCase{"menuDisabled", Value{{"title", "Inbox"}}, Value{{"disableBackButtonMenu", true}}, "Inbox", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaderTest, checksAppearanceFromTitleColourTransparencyAndLargeTitles) {
  auto& stack = makeStack();
  // The background has an alpha of zero, which is what selects the transparent appearance.
  auto& header = pushScreenWithHeader(stack, 10, Value{{"titleColor", "#ff0000"}, {"backgroundColor", "#00000000"}, {"largeTitle", true}});
  const auto& appearance = *itemOf(stack, 0).standardAppearance;
  // Only the colour was given, and the title still gets an explicit font: bold, 17 points.
  EXPECT_EQ(appearance.titleTextAttributes.font, UIFont::boldSystemFont(17));
  EXPECT_EQ(appearance.titleTextAttributes.foregroundColor, (UIColor{1, 0, 0, 1}));
  EXPECT_EQ(appearance.background, UINavigationBarAppearance::Background::Transparent);
  EXPECT_TRUE(appearance.shadowColor) << "a transparent bar keeps its shadow line unless hidden";
  EXPECT_EQ(itemOf(stack, 0).largeTitleDisplayMode, UINavigationItemLargeTitleDisplayMode::Always);

  // The colours are passed again, so that largeTitle is the one setting that differs. The bar's
  // flag belongs to the whole stack and stays on; the item's display mode is what turns the large
  // title off.
  header.updateProps(Value{{"titleColor", "#ff0000"}, {"backgroundColor", "#00000000"}, {"largeTitle", false}});
  EXPECT_TRUE(stack.navigationController().navigationBar().prefersLargeTitles) << "never switched back off";
  EXPECT_EQ(itemOf(stack, 0).largeTitleDisplayMode, UINavigationItemLargeTitleDisplayMode::Never);
}

TEST_F(HeaderTest, checksBarButtonsAreMergedByIndexAndReportPresses) {
  auto& stack = makeStack();
  // The list is built step by step. "add" gives [add]; the spacing at index 0 goes in front,
  // [space, add]; "edit" asks for 9 with only two present and is appended; the entry with neither
  // id nor menu is dropped; the menu button goes last. Five entries leave four buttons.
  Value buttons = Value::array();
  buttons.push_back(Value{{"buttonId", "add"}, {"title", "Add"}});
  buttons.push_back(Value{{"spacing", 16}, {"index", 0}});
  buttons.push_back(Value{{"buttonId", "edit"}, {"index", 9}});
  buttons.push_back(Value{{"title", "nothing to press"}});
  buttons.push_back(Value{{"menu", Value{{"items", Value::array({Value{{"menuId", "x"}, {"state", "on"}, {"keepsMenuPresented", true}},
                                                                 Value{{"title", "More"}, {"items", Value::array({Value{{"menuId", "y"}}})}}})}}}});
  // The screen has tag 10, so its header, and with it the button events, has tag 110.
  pushScreenWithHeader(stack, 10, Value{{"headerRightBarButtonItems", buttons}});
  const auto& right = itemOf(stack, 0).rightBarButtonItems;
  ASSERT_EQ(right.size(), 4u);
  EXPECT_TRUE(right[0]->isFixedSpace);
  EXPECT_EQ(right[0]->width, 16);
  EXPECT_EQ(right[1]->buttonIdentifier, "add");
  EXPECT_EQ(right[2]->buttonIdentifier, "edit") << "an index beyond the count appends";
  ASSERT_TRUE(right[3]->menu);

  EXPECT_TRUE(right[1]->tap());
  // The action is looked up by its menuId, and its "on" state must have survived the conversion.
  UIAction* checked = right[3]->menu->findAction("x");
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->state, UIMenuElementState::On);
  bool keepsOpen = false;
  EXPECT_TRUE(UIMenu::choose(*checked, keepsOpen));
  ASSERT_TRUE(right[3]->menu->findAction("y")) << "nested menus are searched";
  // Looking up "y" sends nothing, so the log holds just the tap and the choice of "x", each
  // carrying its own id.
  EXPECT_EQ(eventsOf(110), (std::vector<std::string>{R"(onPressHeaderBarButtonItem {"buttonId":"add"})",
                                                     R"(onPressHeaderBarButtonMenuItem {"menuId":"x"})"}));
}

TEST_F(HeaderTest, checksTheSearchBarEventsAndCancel) {
  auto& stack = makeStack();
  auto& screen = makeScreen(10);
  auto& header = makeComponent<PageHeaderView>(110, Value{{"title", "Mail"}});
  auto& item = makeComponent<PageHeaderItemView>(111, Value{{"type", "searchBar"}});
  auto& search = makeComponent<HeaderSearchView>(112, Value{{"placeholder", "Search"}});
  // Mounted from the inside out, so the header already holds its search bar when the screen enters
  // the stack.
  mount(item, search, 0);
  mount(header, item, 0);
  mount(screen, header, 0);
  mount(stack, screen, 0);
  settle();
  auto controller = itemOf(stack, 0).searchController;
  // The navigation item must hold the search view's own controller, not a second one, or the
  // events below would not come from this view.
  ASSERT_EQ(controller, search.controller());
  UISearchBar& bar = controller->searchBar();
  bar.beginEditing();
  bar.typeText("ab");
  EXPECT_TRUE(bar.tapSearchButton());
  EXPECT_TRUE(bar.tapCancelButton());
  // Cancelling sends three events in a fixed order: the press, a text change to the empty string,
  // then the loss of focus. The typed "ab" arrives as a single change.
  EXPECT_EQ(eventsOf(112), (std::vector<std::string>{"onSearchFocus {}", R"(onChangeText {"text":"ab"})",
                                                     R"(onSearchButtonPress {"text":"ab"})", "onCancelButtonPress {}",
                                                     R"(onChangeText {"text":""})", "onSearchBlur {}"}));
  EXPECT_FALSE(bar.showsCancelButton());
  EXPECT_FALSE(controller->isActive());
}

TEST_F(HeaderTest, checksRestoringTheDefaultObscuringKeepsTheLastValue) {
  // The prop is a string with "undefined" as a possible value, so it can tell "not set" from
  // "false".
  auto& search = makeComponent<HeaderSearchView>(112, Value{{"obscureBackground", "false"}});
  ASSERT_FALSE(search.controller()->obscuresBackgroundDuringPresentation);
  // Capturing starts after the search view is made, so the count covers only the update that
  // follows.
  LogCapture capture;
  search.updateProps(Value{{"obscureBackground", "undefined"}});
  EXPECT_FALSE(search.controller()->obscuresBackgroundDuringPresentation);
  EXPECT_EQ(capture.count(LogLevel::Warning, "restoring the default"), 1u);
}

TEST_F(HeaderTest, checksASearchItemWithoutSearchViewWarnsAndAttachesNothing) {
  auto& stack = makeStack();
  auto& screen = makeScreen(10);
  auto& header = makeComponent<PageHeaderView>(110);
  auto& item = makeComponent<PageHeaderItemView>(111, Value{{"type", "searchBar"}});
  mount(header, item, 0);
  mount(screen, header, 0);
  // The warning comes while the header is applied to its screen, so capturing has to start before
  // the screen is mounted on the stack.
  LogCapture capture;
  mount(stack, screen, 0);
  settle();
  EXPECT_FALSE(itemOf(stack, 0).searchController);
  // The header may be applied more than once on the way, so the test asks for at least one
  // warning, not exactly one.
  EXPECT_GE(capture.count(LogLevel::Warning, "search bar cannot be attached"), 1u);
}


// An image view as the script application's image component gives it: a plain view
// with an image source among its props.
class ImageComponent : public PlainComponentView {
 public:
  ImageComponent(ComponentContext& context, int tag) : PlainComponentView(context, tag, "Image") {}
};

// One source for the back image, and whether loading it succeeds.
struct BackImageCase {
  const char* name;
  const char* uri;
  bool loads;
};

class BackImageTest : public HeaderTest, public ::testing::WithParamInterface<BackImageCase> {};

// Covers the time between the start of a push and the arrival of its back image, then the state
// after both. While the push runs the back button stays hidden; when it ends the button returns,
// whether or not the image could be loaded.
TEST_P(BackImageTest, checksThePushGoesWithoutBackButtonWhileTheBackImageLoads) {
  auto& stack = makeStack();
  pushScreenWithHeader(stack, 10, Value{{"title", "Home"}});
  auto& screen = makeScreen(20);
  auto& header = makeComponent<PageHeaderView>(120, Value{{"title", "Detail"}});
  auto& back = makeComponent<PageHeaderItemView>(121, Value{{"type", "back"}});
  Value source{{"uri", GetParam().uri}, {"width", 13}, {"height", 21}};
  // The source is given as a list with one entry here; a later test passes a single object, and
  // both forms must work.
  auto& image = makeComponent<ImageComponent>(122, Value{{"source", Value::array({source})}});
  mount(back, image, 0);
  mount(header, back, 0);
  mount(screen, header, 0);
  mount(stack, screen, 1);
  // Drained but not settled: the push has started and is still running, which the next assertion
  // makes sure of.
  drain();

  auto& navigation = stack.navigationController();
  ASSERT_TRUE(navigation.isTransitioning());
  UINavigationItem& item = itemOf(stack, 1);
  // Nobody laid the image view out, so this size can only come from the width and height of the
  // source.
  EXPECT_EQ(image.view().frame().size, (Size{13, 21})) << "the size of its source";
  ASSERT_TRUE(item.standardAppearance && item.standardAppearance->backIndicatorImage);
  EXPECT_EQ(item.standardAppearance->backIndicatorImage->describe(), "") << "an empty image meanwhile";
  // Moves part of the way into the push. The button must not return in the middle of it, even if
  // the image is there by now.
  stepFrames(0.15);
  ASSERT_TRUE(navigation.isTransitioning());
  EXPECT_TRUE(item.hidesBackButton);
  EXPECT_TRUE(navigation.navigationBar().backButton().isHidden()) << "even though the load has ended";

  settle();
  EXPECT_FALSE(navigation.isTransitioning());
  EXPECT_FALSE(item.hidesBackButton);
  EXPECT_FALSE(navigation.navigationBar().backButton().isHidden());
  // Read again from the item, because the appearance seen during the push held only the
  // placeholder.
  UIImagePointer indicator = item.standardAppearance->backIndicatorImage;
  if (GetParam().loads) {
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->describe(), "data:image/png;base64");
    EXPECT_EQ(indicator->size, (Size{13, 21}));
    // UIKit takes the back indicator and its transition mask as a pair, so both must be the same
    // image.
    EXPECT_EQ(item.standardAppearance->backIndicatorTransitionMaskImage, indicator);
  } else {
    EXPECT_FALSE(indicator) << "an image that cannot load leaves the system's arrow";
  }
}

// A data URI carries its bytes with it and needs no network. The .invalid domain is reserved and
// never resolves, which makes the second source fail.
INSTANTIATE_TEST_SUITE_P(Sources, BackImageTest,
                         ::testing::Values(BackImageCase{"dataUri", "data:image/png;base64,AAAA", true},
                                           BackImageCase{"unreachable", "https://example.invalid/back.png", false}),
                         [](const ::testing::TestParamInfo<BackImageCase>& info) { return std::string(info.param.name); });

TEST_F(HeaderTest, checksABackImageArrivingWithoutTransitionShowsAtOnceAndKeepsTheBackButton) {
  auto& stack = makeStack();
  pushScreenWithHeader(stack, 10, Value{{"title", "Home"}});
  // This time the header is already on screen and settled when the back item is added to it. Tag
  // 20 gives the header tag 120, so the item and image take the next two numbers.
  auto& header = pushScreenWithHeader(stack, 20, Value{{"title", "Detail"}});
  auto& back = makeComponent<PageHeaderItemView>(121, Value{{"type", "back"}});
  auto& image = makeComponent<ImageComponent>(122, Value{{"source", Value{{"uri", "data:image/png;base64,AAAA"}}}});
  mount(back, image, 0);
  mount(header, back, 0);
  // A drain is enough, because no transition is running that the image would have to wait for.
  drain();
  UINavigationItem& item = itemOf(stack, 1);
  ASSERT_TRUE(item.standardAppearance && item.standardAppearance->backIndicatorImage);
  EXPECT_EQ(item.standardAppearance->backIndicatorImage->describe(), "data:image/png;base64");
  EXPECT_FALSE(item.hidesBackButton);
  EXPECT_FALSE(stack.navigationController().navigationBar().backButton().isHidden());
}


// One arrangement of the bar and the left padding the header should report for it.
struct HeaderInsetCase {
  const char* name;
  bool secondScreen;
  bool leftItem;
  Value header;
  // Expected left padding of the header: 16 is the margin alone, 96 the margin plus the 80 points
  // of the back button.
  double left;
};

// Adds to the header fixture a way to push a header with one item of known size, and to read the
// layout states sent to the script application for a tag.
class HeaderLayoutStateTest : public HeaderTest, public ::testing::WithParamInterface<HeaderInsetCase> {
 protected:
  // A screen whose header (tag + 100) holds a 60x30 item of `type` (tag + 200), pushed.
  PageHeaderView& pushWithItem(PageStackView& stack, int tag, Value props, const char* type) {
    auto& screen = makeScreen(tag);
    auto& header = makeComponent<PageHeaderView>(tag + 100, std::move(props));
    auto& item = makeComponent<PageHeaderItemView>(tag + 200, Value{{"type", type}});
    // The item has its size before it is mounted, so the first state sent for it already has a
    // height of 30.
    item.updateLayout(Rect::make(0, 0, 60, 30));
    mount(header, item, 0);
    mount(screen, header, 0);
    mount(stack, screen, stack.screens().size());
    settle();
    return header;
  }
  // Copies the states recorded for one tag in the order they were sent; the last one is what the
  // script application now works with.
  std::vector<LayoutState> statesOf(int tag) {
    std::vector<LayoutState> states;
    for (const auto& recorded : context_->layoutStates) {
      if (recorded.tag == tag) states.push_back(recorded.state);
    }
    return states;
  }
};

TEST_P(HeaderLayoutStateTest, checksTheInsetBesideTheItemsCountsTheBackButtonOnlyWhereItShows) {
  auto& stack = makeStack();
  int tag = 10;
  // With a second screen the lower one takes tag 10 and the tested one 11; without it the tested
  // screen is 10. Either way tag + 100 is the header on top.
  if (GetParam().secondScreen) pushWithItem(stack, tag++, Value{{"title", "Inbox"}}, "title");
  pushWithItem(stack, tag, GetParam().header, GetParam().leftItem ? "left" : "right");
  const UINavigationBar& bar = stack.navigationController().navigationBar();
  auto states = statesOf(tag + 100);
  // Stops the test here if nothing was sent, since back() on an empty vector is undefined.
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().frameSize, bar.frame().size);
  // The edges are ordered top, left, bottom, right. A left item takes the place of the back button
  // and its 80 points, unless backButtonInCustomView keeps both.
  EXPECT_EQ(context_->layoutEdges[tag + 100].padding, (EdgeInsets{0, GetParam().left, 0, 16}));
}

// Margins of 16 on each side; the model's back button is 80 points wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderLayoutStateTest,
    ::testing::Values(HeaderInsetCase{"rootScreen", false, true, Value::object(), 16},
                      HeaderInsetCase{"backButtonWithoutLeftItem", true, false, Value::object(), 96},
                      HeaderInsetCase{"leftItemReplacesBack", true, true, Value::object(), 16},
                      HeaderInsetCase{"leftItemBesideBack", true, true, Value{{"backButtonInCustomView", true}}, 96},
                      HeaderInsetCase{"hiddenBackButton", true, false, Value{{"hideBackButton", true}}, 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaderLayoutStateTest, checksStatesAreSentOnlyWhenTheyChange) {
  auto& stack = makeStack();
  pushWithItem(stack, 10, Value{{"title", "Inbox"}}, "left");
  // These counts are the baseline. Settling a push lays the bar out again and again, and still one
  // state each must be all that was sent.
  std::size_t headerStates = statesOf(110).size();
  std::size_t itemStates = statesOf(210).size();
  ASSERT_EQ(headerStates, 1u);
  ASSERT_EQ(itemStates, 1u);
  EXPECT_EQ(statesOf(210).back().frameSize.height, 30);
  // A width that is not finite stands for "no width given", so only the height is imposed.
  EXPECT_FALSE(std::isfinite(statesOf(210).back().frameSize.width)) << "the script application keeps the width";

  // A layout pass in which nothing moved must add no state to either list.
  stack.navigationController().view().layoutSubviews();
  EXPECT_EQ(statesOf(110).size(), headerStates) << "the same bar: nothing sent";
  EXPECT_EQ(statesOf(210).size(), itemStates);

  auto* item = dynamic_cast<PageHeaderItemView*>(context_->components[210]);
  // Only the height changes, from 30 to 36; as the width is not reported, the height is what
  // triggers the new state.
  item->updateLayout(Rect::make(0, 0, 60, 36));
  settle();
  ASSERT_EQ(statesOf(210).size(), itemStates + 1) << "a new height is reported";
  EXPECT_EQ(statesOf(210).back().frameSize.height, 36);

  // The bar's size stays as it was and just its margin changes, from 16 to 20, so the comparison
  // must take in the padding as well as the frame.
  stack.navigationController().navigationBar().trailingMargin = 20;
  stack.navigationController().view().layoutSubviews();
  EXPECT_EQ(statesOf(110).size(), headerStates + 1) << "one of the six values changed";
  EXPECT_EQ(context_->layoutEdges[110].padding.right, 20);
}

TEST_F(HeaderLayoutStateTest, checksAHiddenHeaderSendsNoState) {
  auto& stack = makeStack();
  // The header has an item and a size to report, but its bar is not shown, so no state goes out
  // for it.
  pushWithItem(stack, 10, Value{{"hidden", true}}, "left");
  EXPECT_TRUE(statesOf(110).empty());
}


TEST_F(HeaderLayoutStateTest, checksADirectionReachesTheNavigationViewTheBarAndWhatTheBarHolds) {
  auto& stack = makeStack();
  pushWithItem(stack, 10, Value{{"title", "Inbox"}}, "title");
  // The direction is set on the upper header alone, yet it must reach views shared by the whole
  // stack: the navigation view, the bar and the back button. The item with tag 211 must follow
  // too, since a bar turned round with its content left as it was would mix both directions.
  pushWithItem(stack, 11, Value{{"direction", "rtl"}}, "right");
  UINavigationController& navigation = stack.navigationController();
  EXPECT_EQ(navigation.view().semanticContentAttribute(), UISemanticContentAttribute::ForceRightToLeft);
  EXPECT_EQ(navigation.navigationBar().semanticContentAttribute(), UISemanticContentAttribute::ForceRightToLeft);
  EXPECT_EQ(navigation.navigationBar().backButton().semanticContentAttribute(), UISemanticContentAttribute::ForceRightToLeft);
  EXPECT_EQ(context_->components[211]->view().semanticContentAttribute(), UISemanticContentAttribute::ForceRightToLeft);
}

}  // namespace
}  // namespace zol::testing
