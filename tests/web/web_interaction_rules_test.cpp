// The rules behind a web content view's edit menu and keyboard, without a page: the
// suppression vocabulary, the label reported for a chosen entry, the derived content
// class of the accessory rule, and the keyboard repairs a showing keyboard cancels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/manual_dispatch.h"
#include "web/edit_menu_actions.h"
#include "web/keyboard_offset_repair.h"
#include "web/keyboard_rules.h"

namespace zol::web {
namespace {

// Calls the edit menu's rules and the keyboard's repair queue directly, with no page or view
// behind them. Two tables feed parameterised tests, one for the system actions a view lets through
// and one for the label a key reports. WebContentClasses and KeyboardOffsetRepair are shared by
// the whole process, so what one test does to them can be seen by the next. Time is a
// ManualDispatch that the test advances by hand, which makes the moment a repair runs exact.
struct FilterCase {
  const char* name;
  const char* action;
  bool menuItemsSet;
  std::vector<std::string> suppressed;
  bool allowed;
};

class SystemActionFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SystemActionFilterTest, checksWhichSystemActionsTheViewLetsThrough) {
  const FilterCase& param = GetParam();
  EXPECT_EQ(systemActionAllowed(param.action, param.menuItemsSet, param.suppressed), param.allowed);
}

// One suppression word can stand for several selectors: "lookup" blocks both _define: and
// _lookup:. An action without such a word is matched by its whole selector, colon included. Once
// menu items are set, paste: is refused even with an empty suppression list.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemActionFilterTest,
    ::testing::Values(FilterCase{"copyKept", "copy:", false, {"cut"}, true},
                      FilterCase{"copySuppressed", "copy:", false, {"copy"}, false},
                      FilterCase{"lookupByItsName", "_define:", false, {"lookup"}, false},
                      FilterCase{"lookupByItsOlderSelector", "_lookup:", false, {"lookup"}, false},
                      FilterCase{"replaceByItsName", "_promptForReplace:", false, {"replace"}, false},
                      FilterCase{"boldByItsName", "toggleBoldface:", false, {"bold"}, false},
                      FilterCase{"otherActionByItsOwnName", "_findSelected:", false, {"_findSelected:"}, false},
                      FilterCase{"otherActionKept", "_findSelected:", false, {"copy"}, true},
                      FilterCase{"everythingOnceMenuItemsIsSet", "paste:", true, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomActionTest, checksThatKeysTravelInActionNames) {
  EXPECT_EQ(customAction("note"), "_CUSTOM_SELECTOR_note");
  EXPECT_EQ(customActionKey("_CUSTOM_SELECTOR_note"), std::optional<std::string>("note"));
  // The bare prefix is still a custom action, with an empty key; nullopt is kept for names without
  // the prefix.
  EXPECT_EQ(customActionKey("_CUSTOM_SELECTOR_"), std::optional<std::string>(""));
  EXPECT_EQ(customActionKey("copy:"), std::nullopt);
}

struct LabelCase {
  const char* name;
  std::vector<MenuItem> items;
  const char* key;
  const char* label;
};

class MenuLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(MenuLabelTest, checksTheLabelReportedForAChosenKey) {
  EXPECT_EQ(labelForKey(GetParam().items, GetParam().key), GetParam().label);
}

// Each item is a label and then its key. For "note" the first row's "NoteAll" also matches when
// case is ignored, yet the exact key further down gives "Note". A key found in no item gives an
// empty label.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuLabelTest,
    ::testing::Values(
        LabelCase{"exactKeyWinsOverAnEarlierContainingOne", {{"Note all", "NoteAll"}, {"Note", "note"}}, "note", "Note"},
        LabelCase{"exactKeyFirst", {{"Note", "note"}, {"Note all", "NoteAll"}}, "note", "Note"},
        LabelCase{"noExactKeyFallsBackToContainingIgnoringCase", {{"Note all", "NoteAll"}}, "note", "Note all"},
        LabelCase{"unknownKey", {{"Note", "note"}}, "share", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebContentClassesTest, checksThatTheDerivedClassIsMadeOnceAndLeadsBackToItsBase) {
  auto& classes = WebContentClasses::shared();
  std::string derived = classes.accessoryHidingClass("WKTestContentView");
  // Counted after the first request, so classes that other tests derived earlier do not matter;
  // the repeated request must leave the number as it is.
  int count = classes.derivedClassCount();
  EXPECT_EQ(classes.accessoryHidingClass("WKTestContentView"), derived);
  EXPECT_EQ(classes.derivedClassCount(), count);
  EXPECT_EQ(classes.baseOfAccessoryHidingClass(derived), std::optional<std::string>("WKTestContentView"));
  EXPECT_EQ(classes.baseOfAccessoryHidingClass("WKTestContentView"), std::nullopt);

  // The focus handler is the base class's, whichever class the subview has now.
  classes.forceUserInteractionOnFocus(derived);
  EXPECT_TRUE(classes.focusForcesUserInteraction("WKTestContentView"));
}

TEST(KeyboardOffsetRepairTest, checksThatAShowingKeyboardCancelsEveryPendingRepair) {
  ManualDispatch dispatch;
  auto& repair = KeyboardOffsetRepair::shared();
  int firstRuns = 0;
  int secondRuns = 0;
  repair.schedule(dispatch.mainQueue(), [&] { ++firstRuns; });
  repair.schedule(dispatch.mainQueue(), [&] { ++secondRuns; });
  repair.cancelPending();
  // Goes past the moment at which a repair would run, so both counters staying at zero shows that
  // both were dropped.
  dispatch.advance(std::chrono::milliseconds(10));
  EXPECT_EQ(firstRuns + secondRuns, 0) << "an earlier view's repair outlived the show";

  repair.schedule(dispatch.mainQueue(), [&] { ++firstRuns; });
  EXPECT_TRUE(repair.hasPending());
  // A repair waits for the queue to turn but has no delay of its own: it is pending after schedule
  // and runs on an advance of zero.
  dispatch.advance(Duration::zero());
  EXPECT_EQ(firstRuns, 1);
  EXPECT_FALSE(repair.hasPending());
}

}  // namespace
}  // namespace zol::web
