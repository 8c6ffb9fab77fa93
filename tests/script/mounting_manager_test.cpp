// Mounting without a script engine: children diffs, recycling, commands, layout.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/log.h"
#include "platform/script/mounting_manager.h"
#include "platform/testing/recording_contexts.h"
#include "platform/testing/test_environment.h"

namespace zol {
namespace {

// Applies mounting transactions to views that write what happens to them into a shared journal,
// then compares the journal, the child lists and the native subviews. The two view classes differ
// in whether their views are pooled for reuse after deletion or invalidated. Most tests build
// their tree with create() and setChildren(), each a transaction of its own, and clear the journal
// just before the step they examine. The journal outlives a single test, so the fixture's
// constructor empties it.
std::vector<std::string> journal;

class RecordingView : public ComponentView {
 public:
  // The tag is copied to the native view so that subviewTags() can identify the subviews.
  RecordingView(ComponentContext& context, int tag) : ComponentView(context, tag), view_(std::make_shared<UIView>()) {
    view_->setTag(tag);
  }
  UIView& view() override { return *view_; }
  // The entry is written after the base class has mounted the child, and its index is the position
  // in the new child list: "mount 5@2" is child 5 in third place.
  void mountChild(ComponentView& child, std::size_t index) override {
    ComponentView::mountChild(child, index);
    journal.push_back("mount " + std::to_string(child.tag()) + "@" + std::to_string(index));
  }
  void unmountChild(ComponentView& child, std::size_t index) override {
    ComponentView::unmountChild(child, index);
    journal.push_back("unmount " + std::to_string(child.tag()) + "@" + std::to_string(index));
  }
  void childWillUnmountInTransaction(ComponentView& child) override {
    journal.push_back(std::to_string(tag()) + " will unmount " + std::to_string(child.tag()));
  }
  // The arguments are dumped as a list right after the name, so a command "reload" with one true
  // reads "reload[true]".
  void handleCommand(std::string_view command, const ValueList& arguments) override {
    journal.push_back(std::string(command) + Value(arguments).dump());
  }
  void prepareForRecycle() override {
    ComponentView::prepareForRecycle();
    journal.push_back("recycle " + std::to_string(tag()));
  }
  void invalidate() override { journal.push_back("invalidate " + std::to_string(tag())); }

 private:
  std::shared_ptr<UIView> view_;
};

// Creation is journalled here and not in the view's constructor, so a missing "new" entry proves
// that a pooled view was used. The final true makes the class recyclable.
const ViewClass kRecycled{"Recycled", [](ComponentContext& c, int tag) -> std::unique_ptr<ComponentView> {
                            journal.push_back("new " + std::to_string(tag));
                            return std::make_unique<RecordingView>(c, tag);
                          },
                          true};
const ViewClass kKept{"Kept", [](ComponentContext& c, int tag) -> std::unique_ptr<ComponentView> {
                        return std::make_unique<RecordingView>(c, tag);
                      },
                      false};

class MountingManagerTest : public ::testing::Test {
 protected:
  MountingManagerTest() {
    journal.clear();
    manager.createRoot(1);
  }

  void create(int tag, const char* component = "Kept") {
    MountingTransaction transaction;
    transaction.push_back(mounting::CreateView{tag, component, Value::object()});
    manager.apply(std::move(transaction));
  }
  // Takes the full list of children and not a change to it; a tag left out is removed from the
  // parent.
  void setChildren(int tag, std::vector<int> children) {
    MountingTransaction transaction;
    transaction.push_back(mounting::SetChildren{tag, std::move(children)});
    manager.apply(std::move(transaction));
  }
  // Reads the native view hierarchy, which can be compared with the manager's own record in
  // childTags().
  std::vector<int> subviewTags(int tag) {
    std::vector<int> tags;
    for (const auto& view : manager.componentForTag(tag)->view().subviews()) tags.push_back(view->tag());
    return tags;
  }

  TestEnvironment environment;
  RecordingComponentContext context{environment.environment()};
  LogCapture logs;
  // The pair holds the view class and whether the name is known. "View" is known without a class
  // of its own, while other names give neither and count as unknown components.
  MountingManager manager{context, [](const std::string& name) -> MountingManager::ComponentLookup {
                            if (name == "Recycled") return {&kRecycled, true};
                            if (name == "Kept") return {&kKept, true};
                            if (name == "View") return {nullptr, true};
                            return {nullptr, false};
                          }};
};

struct ChildrenCase {
  const char* name;
  std::vector<int> before;
  std::vector<int> after;
};

class ChildrenDiffTest : public MountingManagerTest, public ::testing::WithParamInterface<ChildrenCase> {};

// All five views exist before either list is set, so the second call has to insert, move and
// remove existing views without creating any.
TEST_P(ChildrenDiffTest, ChecksThatSubviewsFollowTheFullChildList) {
  for (int tag = 2; tag <= 6; ++tag) create(tag);
  setChildren(1, GetParam().before);
  setChildren(1, GetParam().after);
  EXPECT_EQ(manager.childTags(1), GetParam().after);
  EXPECT_EQ(subviewTags(1), GetParam().after);
}

// The reverse and swap cases keep the same tags and change just their order, which a diff that
// looks only for added and removed tags would miss.
INSTANTIATE_TEST_SUITE_P(Lists, ChildrenDiffTest,
                         ::testing::Values(ChildrenCase{"append", {2, 3}, {2, 3, 4}},
                                           ChildrenCase{"insertFront", {3, 4}, {2, 3, 4}},
                                           ChildrenCase{"removeMiddle", {2, 3, 4}, {2, 4}},
                                           ChildrenCase{"reverse", {2, 3, 4, 5}, {5, 4, 3, 2}},
                                           ChildrenCase{"replaceAll", {2, 3}, {4, 5, 6}},
                                           ChildrenCase{"clear", {2, 3}, {}},
                                           ChildrenCase{"swap", {2, 3, 4}, {2, 4, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MountingManagerTest, ChecksThatUnchangedChildrenAreNotRemounted) {
  for (int tag = 2; tag <= 5; ++tag) create(tag);
  setChildren(2, {3, 4});
  journal.clear();
  setChildren(2, {3, 4, 5});
  // Parent 2 is a RecordingView, so any remounting of 3 or 4 would show up in the journal next to
  // the one expected entry.
  EXPECT_EQ(journal, std::vector<std::string>{"mount 5@2"});
}

// Views 7 and 8 aren't named in the transaction but lose their parent when 4 is deleted, so 4 is
// told about both. Child 4 leaves through the new list of 2 and is also deleted, yet 2 hears of it
// once.
TEST_F(MountingManagerTest, ChecksThatParentsHearOfEveryChildLeavingBeforeTheTransactionRuns) {
  for (int tag = 2; tag <= 8; ++tag) create(tag);
  setChildren(1, {2});
  setChildren(2, {3, 4});
  setChildren(3, {5, 6});
  setChildren(4, {7, 8});
  journal.clear();
  MountingTransaction transaction;
  transaction.push_back(mounting::SetChildren{3, {6, 5}});  // a move: nobody leaves
  transaction.push_back(mounting::SetChildren{2, {3}});
  transaction.push_back(mounting::DeleteView{4});  // already leaving 2; its children leave it
  transaction.push_back(mounting::DeleteView{5});
  manager.apply(std::move(transaction));
  ASSERT_GE(journal.size(), 4u);
  // The first four entries must all be announcements, so no mount or unmount may come before them.
  // The count below then rules out a repeat later in the transaction.
  EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 4),
            (std::vector<std::string>{"2 will unmount 4", "4 will unmount 7", "4 will unmount 8", "3 will unmount 5"}));
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const std::string& entry) { return entry.find("will unmount") != std::string::npos; }),
            4);
}

TEST_F(MountingManagerTest, ChecksThatAChildMovesBetweenParents) {
  create(2);
  create(3);
  create(4);
  setChildren(1, {2, 3});
  setChildren(2, {4});
  // Child 4 is still listed under 2 at this point. Adding it to 3 must take it away from 2 without
  // a separate call that empties 2.
  setChildren(3, {4});
  EXPECT_EQ(manager.childTags(2), std::vector<int>{});
  EXPECT_EQ(subviewTags(3), std::vector<int>{4});
}

// View 4 stays inside 2 when 2 is deleted and isn't deleted itself. The pooled view must give it
// up, or it would appear inside view 9 later.
TEST_F(MountingManagerTest, ChecksThatRecyclableViewsAreReusedEmptyAndOthersInvalidated) {
  create(2, "Recycled");
  create(3, "Kept");
  create(4, "Kept");
  setChildren(2, {4});
  setChildren(1, {2, 3});
  MountingTransaction deletion;
  deletion.push_back(mounting::DeleteView{2});
  deletion.push_back(mounting::DeleteView{3});
  manager.apply(std::move(deletion));
  EXPECT_EQ(manager.recyclePoolSize(&kRecycled), 1u);
  // Nobody set a new list for the root; deleting 2 and 3 has to remove them from their parent as
  // well.
  EXPECT_EQ(manager.childTags(1), std::vector<int>{});
  EXPECT_NE(std::find(journal.begin(), journal.end(), "recycle 2"), journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), "invalidate 3"), journal.end());
  journal.clear();
  create(9, "Recycled");
  EXPECT_EQ(journal, std::vector<std::string>{});  // no "new 9": the pooled view came back
  EXPECT_EQ(manager.recyclePoolSize(&kRecycled), 0u);
  // The reused view was tagged 2 in its first life, so it has to take on the new tag before it is
  // handed out.
  EXPECT_EQ(manager.componentForTag(9)->view().tag(), 9);
  EXPECT_TRUE(manager.componentForTag(9)->view().subviews().empty());
}

// The three operations share one transaction, so the layout answer can show the frame {1, 2, 30,
// 40} only if SetFrame was carried out before GetLayout.
TEST_F(MountingManagerTest, ChecksCommandsFramesAndLayoutInOrder) {
  create(2);
  std::optional<Value> layout;
  MountingTransaction transaction;
  transaction.push_back(mounting::DispatchCommand{2, "reload", {true}});
  transaction.push_back(mounting::SetFrame{2, Rect::make(1, 2, 30, 40)});
  transaction.push_back(mounting::GetLayout{2, PendingResult([&](Value value) { layout = value; },
                                                            [](std::string, std::string, Value) { FAIL(); })});
  manager.apply(std::move(transaction));
  EXPECT_EQ(journal, std::vector<std::string>{"reload[true]"});
  ASSERT_TRUE(layout);
  EXPECT_EQ((*layout)["frame"], (Value{{"x", 1.0}, {"y", 2.0}, {"width", 30.0}, {"height", 40.0}}));
  EXPECT_EQ((*layout)["margin"], (Value{{"top", 0}, {"left", 0}, {"bottom", 0}, {"right", 0}}));
}

// Two operations name tag 77, yet one log entry is expected: the update is logged, while the
// layout request reports through its error callback with E_NO_VIEW. A bad operation doesn't stop
// the ones after it.
TEST_F(MountingManagerTest, ChecksThatUnknownTagsAndComponentsAreLoggedNotFatal) {
  std::optional<std::string> code;
  MountingTransaction transaction;
  transaction.push_back(mounting::CreateView{2, "Nonexistent", Value::object()});
  transaction.push_back(mounting::UpdateView{77, Value::object()});
  transaction.push_back(mounting::GetLayout{77, PendingResult([](Value) { FAIL(); },
                                                             [&](std::string c, std::string, Value) { code = c; })});
  manager.apply(std::move(transaction));
  EXPECT_EQ(logs.count(LogLevel::Error, "unknown component \"Nonexistent\""), 1u);
  EXPECT_EQ(logs.count(LogLevel::Error, "no view with tag 77"), 1u);
  EXPECT_EQ(code, "E_NO_VIEW");
  // The unknown component still gets a view, named after the requested component, so later
  // operations on tag 2 have something to work on.
  ASSERT_NE(manager.componentForTag(2), nullptr);
  EXPECT_EQ(manager.componentForTag(2)->view().className(), "Nonexistent");
}

}  // namespace
}  // namespace zol
