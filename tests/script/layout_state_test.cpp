// The layout tree's shared state: a component commits its size and content offset,
// the tree lays out the node and its children again, getLayout reports the result.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "platform/script/mounting_manager.h"
#include "platform/testing/recording_contexts.h"
#include "platform/testing/test_environment.h"

namespace zol {
namespace {

// Builds a small tree of counting views and checks how a committed size and content offset change
// the native frames and the answers of getLayout. The tests commit a state through
// updateLayoutState(), either at once or to be applied later, and then read frames from the views
// or through a GetLayout transaction. Draining the dispatch queue shows whether a commit was
// posted. The counters are shared by all views and keyed by tag, so they also reveal a layout pass
// that ran twice.
std::map<int, int> layoutCalls;

class CountingView : public ComponentView {
 public:
  CountingView(ComponentContext& context, int tag) : ComponentView(context, tag), view_(std::make_shared<UIView>()) {
    view_->setTag(tag);
  }
  UIView& view() override { return *view_; }
  // Counts the call before the base class applies the frame, so a repeated layout is counted even
  // if the frame is the same.
  void updateLayout(Rect frame) override {
    ++layoutCalls[tag()];
    ComponentView::updateLayout(frame);
  }

 private:
  std::shared_ptr<UIView> view_;
};

const ViewClass kCounting{"Counting",
                          [](ComponentContext& c, int tag) -> std::unique_ptr<ComponentView> {
                            return std::make_unique<CountingView>(c, tag);
                          },
                          false};

constexpr int kScreen = 2;
constexpr int kChild = 3;
constexpr int kOther = 4;
const Rect kScreenFrame = Rect::make(0, 0, 300, 500);
const Rect kChildFrame = Rect::make(10, 20, 30, 40);
// The offset moves children down by 103, so a child whose own y is 20 is expected at 123.
const LayoutState kUnderHeader{{393, 852}, {0, 103}};

class LayoutStateTest : public ::testing::Test {
 protected:
  // Screen and other are siblings under root 1, and the child starts inside the screen. Other gets
  // no frame or offset, which makes it the plain parent for the reparenting test.
  LayoutStateTest() {
    layoutCalls.clear();
    manager.createRoot(1);
    MountingTransaction transaction;
    for (int tag : {kScreen, kChild, kOther}) transaction.push_back(mounting::CreateView{tag, "Counting", Value::object()});
    transaction.push_back(mounting::SetChildren{1, {kScreen, kOther}});
    transaction.push_back(mounting::SetChildren{kScreen, {kChild}});
    transaction.push_back(mounting::SetFrame{kScreen, kScreenFrame});
    transaction.push_back(mounting::SetFrame{kChild, kChildFrame});
    manager.apply(std::move(transaction));
    // Drops the layout calls made by the setup itself, so the tests can expect exact counts
    // starting from zero.
    layoutCalls.clear();
  }

  const Rect& nativeFrame(int tag) { return manager.componentForTag(tag)->view().frame(); }
  // The callback writes to a local by reference, so the answer has to arrive while apply() runs.
  // If none arrives, the null value returned fails the comparison in the test.
  Value getLayoutFrame(int tag) {
    std::optional<Value> layout;
    MountingTransaction transaction;
    transaction.push_back(mounting::GetLayout{
        tag, PendingResult([&](Value value) { layout = value; }, [](std::string, std::string, Value) { FAIL(); })});
    manager.apply(std::move(transaction));
    return layout ? (*layout)["frame"] : Value();
  }
  void apply(mounting::SetChildren operation) {
    MountingTransaction transaction;
    transaction.push_back(std::move(operation));
    manager.apply(std::move(transaction));
  }

  TestEnvironment environment;
  RecordingComponentContext context{environment.environment()};
  MountingManager manager{context, [](const std::string& name) -> MountingManager::ComponentLookup {
                            if (name == "Counting") return {&kCounting, true};
                            return {nullptr, name == "View"};
                          }};
};

TEST_F(LayoutStateTest, ChecksThatAnImmediateStateSizesTheNodeAndOffsetsItsChildrenAtOnce) {
  manager.updateLayoutState(kScreen, kUnderHeader, LayoutStateCommit::Immediate);
  EXPECT_EQ(nativeFrame(kScreen), Rect::make(0, 0, 393, 852));
  EXPECT_EQ(nativeFrame(kChild), Rect::make(10, 123, 30, 40));
  EXPECT_EQ(getLayoutFrame(kChild), (Value{{"x", 10.0}, {"y", 123.0}, {"width", 30.0}, {"height", 40.0}}));
  EXPECT_EQ(getLayoutFrame(kScreen), (Value{{"x", 0.0}, {"y", 0.0}, {"width", 393.0}, {"height", 852.0}}));
  // An immediate commit is complete when the call returns, so nothing may be left in the queue.
  EXPECT_EQ(environment.dispatch().drain(), 0u);
}

// Two states share a single posted task, hence the drain count of 1. Had the first state been
// applied, the child would have been laid out twice, at y 70 and then at 123.
TEST_F(LayoutStateTest, ChecksThatAsynchronousStatesWaitForTheNextCommitAndOnlyTheLastOneApplies) {
  manager.updateLayoutState(kScreen, LayoutState{{393, 700}, {0, 50}}, LayoutStateCommit::Asynchronous);
  manager.updateLayoutState(kScreen, kUnderHeader, LayoutStateCommit::Asynchronous);
  EXPECT_EQ(nativeFrame(kScreen), kScreenFrame);
  EXPECT_EQ(nativeFrame(kChild), kChildFrame);
  EXPECT_EQ(environment.dispatch().drain(), 1u);
  EXPECT_EQ(nativeFrame(kScreen), Rect::make(0, 0, 393, 852));
  EXPECT_EQ(nativeFrame(kChild), Rect::make(10, 123, 30, 40));
  EXPECT_EQ(layoutCalls[kScreen], 1);
  EXPECT_EQ(layoutCalls[kChild], 1);
}

TEST_F(LayoutStateTest, ChecksThatAWaitingStateIsAppliedBeforeTheNextTransaction) {
  manager.updateLayoutState(kScreen, kUnderHeader, LayoutStateCommit::Asynchronous);
  // Asking for the layout is itself a transaction, so the waiting state is applied first and the
  // answer already holds y 123 before the queue is drained.
  EXPECT_EQ(getLayoutFrame(kChild), (Value{{"x", 10.0}, {"y", 123.0}, {"width", 30.0}, {"height", 40.0}}));
  EXPECT_EQ(environment.dispatch().drain(), 1u);  // the posted commit finds nothing left
  EXPECT_EQ(layoutCalls[kChild], 1);
}

TEST_F(LayoutStateTest, ChecksThatAnUnchangedStateIsNotCommittedAgain) {
  manager.updateLayoutState(kScreen, kUnderHeader, LayoutStateCommit::Immediate);
  manager.updateLayoutState(kScreen, kUnderHeader, LayoutStateCommit::Immediate);
  // An equal state is dropped before anything is posted, so even the asynchronous call leaves the
  // queue empty.
  manager.updateLayoutState(kScreen, kUnderHeader, LayoutStateCommit::Asynchronous);
  EXPECT_EQ(environment.dispatch().drain(), 0u);
  EXPECT_EQ(layoutCalls[kScreen], 1);
  EXPECT_EQ(layoutCalls[kChild], 1);
}

// The offset belongs to the parent and isn't stored in the child's own frame. The child therefore
// goes back to y 20 under a parent without an offset, and gets 123, not 226, when it returns.
TEST_F(LayoutStateTest, ChecksThatAChildMovingOutOfAnOffsetNodeReturnsToItsOwnOrigin) {
  manager.updateLayoutState(kScreen, kUnderHeader, LayoutStateCommit::Immediate);
  apply(mounting::SetChildren{kScreen, {}});
  apply(mounting::SetChildren{kOther, {kChild}});
  EXPECT_EQ(nativeFrame(kChild), kChildFrame);
  apply(mounting::SetChildren{kOther, {}});
  apply(mounting::SetChildren{kScreen, {kChild}});
  EXPECT_EQ(nativeFrame(kChild), Rect::make(10, 123, 30, 40));
}

TEST_F(LayoutStateTest, ChecksThatSetFrameOnAChildOfAnOffsetNodeKeepsTheOffset) {
  manager.updateLayoutState(kScreen, kUnderHeader, LayoutStateCommit::Immediate);
  MountingTransaction transaction;
  // The frame set here is relative to the parent's content, so y 0 becomes 103 in the native view.
  transaction.push_back(mounting::SetFrame{kChild, Rect::make(0, 0, 50, 60)});
  manager.apply(std::move(transaction));
  EXPECT_EQ(nativeFrame(kChild), Rect::make(0, 103, 50, 60));
}

// Tag 99 was never created. Neither kind of commit may post a task or leave a layout entry behind
// for it.
TEST_F(LayoutStateTest, ChecksThatStatesOfUnknownViewsAreIgnored) {
  manager.updateLayoutState(99, kUnderHeader, LayoutStateCommit::Immediate);
  manager.updateLayoutState(99, kUnderHeader, LayoutStateCommit::Asynchronous);
  EXPECT_EQ(environment.dispatch().drain(), 0u);
  EXPECT_FALSE(manager.layoutFrame(99));
}

// The node starts at 300 by 500, so an expected size with those numbers means that the state's
// value was not taken.
struct SizeCase {
  const char* name;
  Size stateSize;
  Size expected;
};

class LayoutStateSizeTest : public LayoutStateTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LayoutStateSizeTest, ChecksWhichStateSizesTheNodeTakes) {
  // The offset of 64 differs from the one used elsewhere: the child's y of 20 becomes 84 in each
  // case, even where the size is refused.
  manager.updateLayoutState(kScreen, LayoutState{GetParam().stateSize, {0, 64}}, LayoutStateCommit::Immediate);
  EXPECT_EQ(nativeFrame(kScreen).size, GetParam().expected);
  // The offset applies whatever the size.
  EXPECT_EQ(nativeFrame(kChild), Rect::make(10, 84, 30, 40));
}

constexpr double kInfinity = kUnboundedDimension;
// NaN compares false with everything, so a plain test for zero or less wouldn't catch it; that
// makes it a case of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A zero, negative or NaN dimension discards the whole size: {0, 852} leaves 300 by 500. An
// unbounded one discards just itself, so {393, unbounded} gives 393 by 500.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutStateSizeTest,
    ::testing::Values(SizeCase{"both", {393, 852}, {393, 852}}, SizeCase{"zeroWidth", {0, 852}, {300, 500}},
                      SizeCase{"zeroHeight", {393, 0}, {300, 500}}, SizeCase{"zero", {0, 0}, {300, 500}},
                      SizeCase{"negative", {-1, 852}, {300, 500}}, SizeCase{"notANumber", {kNaN, 852}, {300, 500}},
                      SizeCase{"unboundedHeight", {393, kInfinity}, {393, 500}},
                      SizeCase{"unboundedBoth", {kInfinity, kInfinity}, {300, 500}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol
