// A screen leaving its stack with its header: the items the bar shows stay in the
// leaving navigation item as pictures of themselves for the whole pop, whatever order
// the view layer removes things in. Driven through the view layer's own mounting.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/script/mounting_manager.h"
#include "screens/nav_stack_controller.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

// Tags of the views. The root's 100 lies outside the range 1 to kTitleContent that commit() walks
// through, so the root is not entered among the components.
constexpr int kRootTag = 100;
constexpr int kStack = 1, kHome = 2, kDetail = 3, kHeader = 4;
constexpr int kLeft = 5, kRight = 6, kTitle = 7;
// kTitleContent has to stay the highest of these tags, because commit() uses it as its upper
// bound.
constexpr int kLeftContent = 8, kRightContent = 9, kTitleContent = 10;

// The same colours as the hex strings in showDetailWithHeader(). Each item has its own, so a
// picture can be traced to the item it was taken from.
const UIColor kRed{1, 0, 0, 1};
const UIColor kGreen{0, 1, 0, 1};
const UIColor kBlue{0, 0, 1, 1};

// Fixture that builds and takes apart a stack through mounting transactions instead of by hand.
// Mounting and deleting therefore happen in the order the transaction gives, and the reconciling
// of the stack waits for the next drain.
class HeaderRemovalTest : public ScreensTest {
 protected:
  HeaderRemovalTest() {
    ComponentView& root = mounting_.createRoot(kRootTag);
    root.updateLayout(root_->view().bounds());
    root_->view().addSubview(root.viewPointer());
  }

  // One transaction of the view layer; components find each other by tag after it.
  void commit(MountingTransaction transaction) {
    // After the transaction the context's table is brought up to date. Entries whose view was
    // deleted go first, since their raw pointers would dangle; erase() hands back the next
    // iterator, so the loop survives the removal. Then the tags that exist are entered again.
    mounting_.apply(std::move(transaction));
    for (auto it = context_->components.begin(); it != context_->components.end();) {
      it = mounting_.componentForTag(it->first) ? std::next(it) : context_->components.erase(it);
    }
    for (int tag = 1; tag <= kTitleContent; ++tag) {
      if (ComponentView* component = mounting_.componentForTag(tag)) context_->components[tag] = component;
    }
  }

  // Home below a detail screen whose header holds a left, a right and a title item,
  // each showing a coloured box; settled on the detail screen.
  void showDetailWithHeader() {
    // Views are created before a SetChildren names them, and the tree is joined to the root last,
    // so the stack is mounted with both screens and the full header in place.
    MountingTransaction build;
    build.push_back(mounting::CreateView{kStack, "PageStackView", Value::object()});
    build.push_back(mounting::CreateView{kHome, "PageView", screenProps()});
    build.push_back(mounting::CreateView{kDetail, "PageView", screenProps()});
    build.push_back(mounting::CreateView{kHeader, "PageHeaderView", Value{{"title", "Detail"}}});
    // Each row gives an item's tag, its type, the tag of its content and the content's colour.
    const std::tuple<int, const char*, int, const char*> items[] = {
        {kLeft, "left", kLeftContent, "#ff0000"}, {kRight, "right", kRightContent, "#00ff00"},
        {kTitle, "title", kTitleContent, "#0000ff"}};
    for (const auto& [item, type, content, color] : items) {
      build.push_back(mounting::CreateView{item, "PageHeaderItemView", Value{{"type", type}}});
      build.push_back(mounting::CreateView{content, "View", Value{{"backgroundColor", color}}});
      build.push_back(mounting::SetFrame{content, Rect::make(0, 0, 40, 30)});
      build.push_back(mounting::SetFrame{item, Rect::make(0, 0, 40, 30)});
      build.push_back(mounting::SetChildren{item, {content}});
    }
    // The order of the children does not decide their place in the bar; the type of each item
    // does.
    build.push_back(mounting::SetChildren{kHeader, {kLeft, kRight, kTitle}});
    build.push_back(mounting::SetChildren{kDetail, {kHeader}});
    build.push_back(mounting::SetFrame{kStack, root_->view().bounds()});
    build.push_back(mounting::SetChildren{kStack, {kHome, kDetail}});
    build.push_back(mounting::SetChildren{kRootTag, {kStack}});
    commit(std::move(build));
    settle();
  }

  // The stack must be mounted when this is called, because the lookup by tag gives null for an
  // unknown tag and the result is not checked.
  NavStackController& navigation() {
    return static_cast<PageStackView*>(mounting_.componentForTag(kStack))->navigationController();
  }
  // Only for tags that still exist; once a transaction has deleted the item, keep a pointer taken
  // beforehand instead.
  UIView& itemView(int tag) { return mounting_.componentForTag(tag)->view(); }

  // The lookup answers with the registered class and whether the name is known. "View" counts as
  // known though it may have no class, which lets the plain coloured boxes be created.
  MountingManager mounting_{*context_, [](const std::string& name) -> MountingManager::ComponentLookup {
                              const ViewClass* viewClass = ClassRegistry::shared().viewClass(name);
                              return {viewClass, viewClass != nullptr || name == "View"};
                            }};
};

// A picture standing in for an item: a snapshot whose one box has the item's colour.
::testing::AssertionResult isPictureOf(const std::shared_ptr<UIView>& view, const UIColor& color) {
  // Tells a picture from the live item by its class name, then checks that it holds exactly one
  // box of the expected colour. Each failure says which step did not match, which helps when it is
  // called once per frame.
  if (!view) return ::testing::AssertionFailure() << "no view";
  if (view->className() != "UISnapshotView") return ::testing::AssertionFailure() << "a " << view->className();
  if (view->subviews().size() != 1 || view->subviews()[0]->backgroundColor() != color) {
    return ::testing::AssertionFailure() << "the picture does not show the item's box";
  }
  return ::testing::AssertionSuccess();
}

// One transaction of `operations`, in order.
template <typename... Operations>
MountingTransaction transaction(Operations... operations) {
  // The fold over the comma operator runs from left to right, so the operations keep the order of
  // the arguments; that order is what the tests are about.
  MountingTransaction result;
  (result.push_back(std::move(operations)), ...);
  return result;
}

// A named way of taking the screen away. The operations are a function pointer, so each test run
// builds a fresh transaction that it can move from.
struct RemovalOrder {
  const char* name;
  MountingTransaction (*operations)();
};

class HeaderRemovalOrderTest : public HeaderRemovalTest, public ::testing::WithParamInterface<RemovalOrder> {};

TEST_P(HeaderRemovalOrderTest, checksTheLeavingItemKeepsPicturesOfItsItemsFrameByFrame) {
  showDetailWithHeader();
  // Held by the test, so the controller and its navigation item can still be read after the stack
  // has let go of them.
  auto leaving = navigation().viewControllers().back();
  ASSERT_EQ(leaving->navigationItem().titleView.get(), &itemView(kTitle));
  // Shares ownership of the item's view. The transaction may delete its component, and the check
  // for its superview needs the view to be alive.
  std::shared_ptr<UIView> leftItem = itemView(kLeft).shared_from_this();
  // Capturing starts once the stack is built, so the error count at the end covers the removal
  // alone.
  LogCapture capture;

  commit(GetParam().operations());
  // Until the stack reconciles on the next turn, the bar still shows the leaving item.
  ASSERT_EQ(navigation().topViewController(), leaving.get());
  UINavigationBar& bar = navigation().navigationBar();
  // Checked straight after the commit, before any drain: the pictures must be taken during the
  // transaction itself, because by the next turn the live items may be gone.
  EXPECT_TRUE(isPictureOf(bar.leftItems().at(0)->customView, kRed));
  EXPECT_FALSE(leftItem->superview()) << "the item itself left the bar";

  // The drain lets the stack reconcile with its new list of children, which starts the pop.
  drain();
  ASSERT_TRUE(navigation().isTransitioning()) << "the pop runs animated";
  int frames = 0;
  // The pictures are checked before every frame, so one that vanished halfway would be caught with
  // its frame number. The limit of 120 ends the loop if the transition never does.
  while (navigation().isTransitioning() && frames < 120) {
    const UINavigationItem& item = leaving->navigationItem();
    // These stop the test when an item is missing, since the lines below read element 0.
    ASSERT_EQ(item.leftBarButtonItems.size(), 1u) << "frame " << frames;
    ASSERT_EQ(item.rightBarButtonItems.size(), 1u) << "frame " << frames;
    EXPECT_TRUE(isPictureOf(item.leftBarButtonItems[0]->customView, kRed)) << "frame " << frames;
    EXPECT_TRUE(isPictureOf(item.rightBarButtonItems[0]->customView, kGreen)) << "frame " << frames;
    EXPECT_TRUE(isPictureOf(item.titleView, kBlue)) << "frame " << frames;
    dispatch().advance(CADisplayLink::kFrameInterval);
    ++frames;
  }
  // Makes sure the loop really ran: with a pop that ended at once, the checks inside it would
  // prove nothing.
  EXPECT_GT(frames, 10);
  EXPECT_FALSE(navigation().isTransitioning());
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
  EXPECT_EQ(capture.count(LogLevel::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, HeaderRemovalOrderTest,
    ::testing::Values(
        RemovalOrder{"screenFirst",
                     [] {
                       // The stack loses the screen first, and header, items and contents are
                       // deleted after it.
                       return transaction(mounting::SetChildren{kStack, {kHome}}, mounting::DeleteView{kDetail},
                                          mounting::DeleteView{kHeader}, mounting::DeleteView{kLeft},
                                          mounting::DeleteView{kRight}, mounting::DeleteView{kTitle},
                                          mounting::DeleteView{kLeftContent}, mounting::DeleteView{kRightContent},
                                          mounting::DeleteView{kTitleContent});
                     }},
        // The items' content goes before the items: the pictures show it all the same.
        RemovalOrder{"contentFirst",
                     [] {
                       return transaction(mounting::DeleteView{kLeftContent}, mounting::DeleteView{kRightContent},
                                          mounting::DeleteView{kTitleContent}, mounting::DeleteView{kLeft},
                                          mounting::DeleteView{kRight}, mounting::DeleteView{kTitle},
                                          mounting::DeleteView{kHeader}, mounting::SetChildren{kStack, {kHome}},
                                          mounting::DeleteView{kDetail});
                     }},
        RemovalOrder{"itemsOnlyUnmounted",
                     [] {
                       // Nothing is deleted here. The header is emptied while its screen is still
                       // a child of the stack, and only the next operation takes the screen out,
                       // so the two have to be seen as one removal.
                       return transaction(mounting::SetChildren{kHeader, {}}, mounting::SetChildren{kStack, {kHome}});
                     }}),
    [](const ::testing::TestParamInfo<RemovalOrder>& info) { return std::string(info.param.name); });

// The counterpart of the test above: when the screen stays, a removed item must go from the bar
// and leave no picture behind.
TEST_F(HeaderRemovalTest, checksAnItemRemovedFromAStayingScreenLeavesTheBar) {
  showDetailWithHeader();
  auto shown = navigation().viewControllers().back();
  commit(transaction(mounting::SetChildren{kHeader, {kLeft, kTitle}}, mounting::DeleteView{kRight},
                     mounting::DeleteView{kRightContent}));
  drain();
  // Both are checked because the navigation item holds the configuration and the bar what it
  // shows; a stale bar would still display the item.
  EXPECT_TRUE(shown->navigationItem().rightBarButtonItems.empty());
  EXPECT_TRUE(navigation().navigationBar().rightItems().empty());
  // The items that remain must be the live views themselves, not snapshots.
  EXPECT_EQ(shown->navigationItem().leftBarButtonItems.at(0)->customView.get(), &itemView(kLeft));
  EXPECT_EQ(shown->navigationItem().titleView.get(), &itemView(kTitle));

  // The next transaction that removes an item is not one in which the screen leaves.
  commit(transaction(mounting::SetChildren{kHeader, {kLeft}}, mounting::DeleteView{kTitle}));
  drain();
  // A null title view shows that no picture was put in its place, so the first transaction left
  // nothing behind that would make this one look like a leaving screen.
  EXPECT_EQ(shown->navigationItem().titleView, nullptr);
}

}  // namespace
}  // namespace zol::testing
