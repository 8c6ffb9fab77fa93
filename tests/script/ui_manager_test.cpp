// UIManager: one mounting transaction per JS task, applied in order on main;
// handler props; recycling; layout.

#include "tests/script/script_runtime_fixture.h"

namespace zol::testing_support {
namespace {

// The views' effects are read back from the journal that FakeView keeps for the whole class, in
// the order they happened. Tag 1 is the root view, so the first view a test creates gets tag 2.
class UIManagerTest : public ScriptRuntimeTest {
 protected:
  UIManagerTest() { start("AppRegistry.registerComponent('ZOLMobile', () => {});"); }

  std::vector<std::string>& journal() { return FakeView::journal(); }
};

TEST_F(UIManagerTest, ChecksThatOneTaskIsAppliedOnMainInCallOrder) {
  // Running the script away from main leaves its view calls queued there, which lets the test look
  // at the state before any of them is applied.
  evalOffMain(R"(
    const a = UIManager.createView('FakeView', {title: 'a'});
    const b = UIManager.createView('FakeView', {});
    UIManager.setChildren(1, [a]);
    UIManager.setChildren(a, [b]);
    UIManager.updateView(a, {title: 'changed'});
    UIManager.dispatchCommand(b, 'reload', [1, 'x']);
    UIManager.setFrame(a, {x: 1, y: 2, width: 3, height: 4});
  )");
  EXPECT_TRUE(journal().empty());
  // Seven UIManager calls make one pending task, so main never shows a half-built tree.
  EXPECT_EQ(environment.dispatch().main().pendingTasks(), 1u);
  drain();
  // The title is set to "a" and then to "changed": updates are not folded into the creation.
  // setChildren and setFrame leave no journal entry, so the view tree is checked for them below.
  EXPECT_EQ(journal(), (std::vector<std::string>{"create 2", "prop 2 title=\"a\"", "create 3", "prop 2 title=\"changed\"",
                                                 "command 3 reload [1,\"x\"]"}));
  UIView& root = window->rootViewController()->view();
  ASSERT_EQ(root.subviews().size(), 1u);
  EXPECT_EQ(root.subviews()[0]->tag(), 2);
  EXPECT_EQ(root.subviews()[0]->frame(), Rect::make(1, 2, 3, 4));
  EXPECT_EQ(root.subviews()[0]->subviews()[0]->tag(), 3);
}

TEST_F(UIManagerTest, ChecksThatHandlerPropsStayInScriptAndReceiveEvents) {
  // The tag is kept on globalThis because later scripts in this test need it.
  eval(R"(
    globalThis.events = [];
    globalThis.tag = UIManager.createView('FakeView', {onPress: e => events.push(e.count), notAHandler: () => 1, label: 'x'});
    tag)");
  // The view only learns that onPress exists, as the value true. A function under a name that is
  // not a handler prop is dropped, and plain props pass unchanged.
  EXPECT_EQ(journal(), (std::vector<std::string>{"create 2", "prop 2 onPress=true", "prop 2 label=\"x\""}));
  FakeView* view = FakeView::withTag(2);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->hasEventHandler("press"));
  view->sendEvent("press", Value{{"count", 1}});
  view->sendEvent("release", Value{{"count", 99}});  // no handler: nothing happens
  drain();
  // A new function replaces the old handler instead of joining it, so count 2 gives only "new 2".
  eval("UIManager.updateView(tag, {onPress: e => events.push('new ' + e.count)})");
  view->sendEvent("press", Value{{"count", 2}});
  drain();
  // Null removes the handler: the event with count 3 leaves no trace in events, and the view no
  // longer reports a press handler.
  eval("UIManager.updateView(tag, {onPress: null})");
  view->sendEvent("press", Value{{"count", 3}});
  drain();
  EXPECT_EQ(eval("events"), Value::parse(R"([1, "new 2"])"));
  EXPECT_FALSE(view->hasEventHandler("press"));
}

TEST_F(UIManagerTest, ChecksThatDeletedRecyclableViewsAreReusedAndPlainViewsBuilt) {
  // Deleting the view makes it available for reuse, which the next script relies on.
  eval(R"(
    const a = UIManager.createView('FakeView', {label: 'first'});
    UIManager.setChildren(1, [a]);
    UIManager.deleteView(a);
    0)");
  eval("globalThis.b = UIManager.createView('FakeView', {label: 'second'}); globalThis.v = UIManager.createView('View', {}); globalThis.e = UIManager.createView('EmptyView', {}); 0");
  // There is no "create 3": the second FakeView is the recycled object, now under tag 3 and given
  // its new label. The View and EmptyView add nothing to this journal, so the log is checked to
  // show that both names were known.
  EXPECT_EQ(journal(), (std::vector<std::string>{"create 2", "prop 2 label=\"first\"", "recycle 2", "prop 3 label=\"second\""}));
  EXPECT_EQ(logs.count(LogLevel::Error, "unknown component"), 0u);
  eval("UIManager.createView('Bogus', {})");
  EXPECT_EQ(logs.count(LogLevel::Error, "unknown component \"Bogus\""), 1u);
}

TEST_F(UIManagerTest, ChecksThatGetLayoutResolvesTheFrameAfterEarlierCalls) {
  // The frame is set in the same script that creates the view, before any layout is asked for, so
  // the answer has to include that earlier call.
  eval("globalThis.t = UIManager.createView('View', {}); UIManager.setFrame(t, {x: 5, y: 6, width: 70, height: 80}); 0");
  Value layout = settle("UIManager.getLayout(t)")["ok"];
  EXPECT_EQ(layout["frame"], (Value{{"x", 5}, {"y", 6}, {"width", 70}, {"height", 80}}));
  EXPECT_EQ(layout["padding"], (Value{{"top", 0}, {"left", 0}, {"bottom", 0}, {"right", 0}}));
  // No view has tag 999, so the promise must be rejected with a code instead of staying pending.
  EXPECT_EQ(settle("UIManager.getLayout(999)")["error"]["code"], "E_NO_VIEW");
}

}  // namespace
}  // namespace zol::testing_support
