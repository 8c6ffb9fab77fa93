/*
 * Turns batches of view operations into calls on native components, over a table of nodes by tag
 * that holds each component, its parent and child tags and its layout inputs. A transaction first
 * settles waiting layout states, then warns parents of children about to go, then runs its
 * operations. Frames from the script and states from the components meet in layoutFrame, which
 * yields the frame a view gets. Deleted components of recyclable classes wait in pools that
 * createView draws from.
 */
#include "platform/script/mounting_manager.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>
#include <utility>

#include "platform/environment.h"
#include "platform/log.h"

namespace zol {

namespace {
constexpr std::string_view kLog = "UIManager";

Value edgeInsetsValue(const EdgeInsets& insets) {
  return Value{{"top", insets.top}, {"left", insets.left}, {"bottom", insets.bottom}, {"right", insets.right}};
}

// Zero, negative or NaN in either dimension: the state carries no size for the node.
bool carriesSize(const Size& size) { return size.width > 0 && size.height > 0; }

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }
}  // namespace

MountingManager::MountingManager(ComponentContext& context, FindComponent findComponent)
    : context_(context), findComponent_(std::move(findComponent)) {}

MountingManager::~MountingManager() {
  // A posted commit holds only a weak reference to alive_, so one that runs later returns before
  // touching this object.
  alive_.reset();
  invalidateAll();
}

ComponentView& MountingManager::createRoot(int tag) {
  Node& root = nodes_[tag];
  root.component = std::make_unique<PlainComponentView>(context_, tag, "RootView");
  return *root.component;
}

void MountingManager::apply(MountingTransaction transaction) {
  // Waiting states go in first so that a getLayout in this transaction answers from them.
  commitPendingLayoutStates();
  announceUnmounts(transaction);
  for (auto& operation : transaction) std::visit([this](auto& concrete) { apply(concrete); }, operation);
}

ComponentView* MountingManager::componentForTag(int tag) const {
  auto found = nodes_.find(tag);
  return found == nodes_.end() ? nullptr : found->second.component.get();
}

std::vector<int> MountingManager::childTags(int tag) const {
  auto found = nodes_.find(tag);
  return found == nodes_.end() ? std::vector<int>{} : found->second.children;
}

std::size_t MountingManager::recyclePoolSize(const ViewClass* viewClass) const {
  auto found = recyclePools_.find(viewClass);
  return found == recyclePools_.end() ? 0 : found->second.size();
}

void MountingManager::invalidateAll() {
  for (auto& [tag, entry] : nodes_) entry.component->invalidate();
  // Pooled components were only prepared for recycling when deleted; this is where they get
  // invalidated.
  for (auto& [viewClass, pool] : recyclePools_)
    for (auto& component : pool) component->invalidate();
  pendingLayoutStates_.clear();
  // Views own their subviews; drop the tree before the components that own the views.
  nodes_.clear();
  recyclePools_.clear();
}

void MountingManager::announceUnmounts(const MountingTransaction& transaction) {
  // Read from the tree as it stands before the transaction: parent and child tags.
  // Long lists of children pass through here with every transaction: no quadratic scans.
  std::vector<std::pair<int, int>> unmounts;
  // A pair can turn up twice: with 2 and 3 under 1, setChildren(1, [3]) and deleteView(2) both
  // yield (1, 2). The set drops the repeat, the vector keeps the order found.
  std::set<std::pair<int, int>> noted;
  auto note = [&](int parent, int child) {
    if (noted.emplace(parent, child).second) unmounts.emplace_back(parent, child);
  };
  for (const auto& operation : transaction) {
    if (const auto* children = std::get_if<mounting::SetChildren>(&operation)) {
      auto parent = nodes_.find(children->tag);
      if (parent == nodes_.end()) continue;
      std::unordered_set<int> wanted(children->childTags.begin(), children->childTags.end());
      for (int child : parent->second.children) {
        if (!wanted.contains(child)) note(children->tag, child);
      }
    } else if (const auto* deletion = std::get_if<mounting::DeleteView>(&operation)) {
      auto deleted = nodes_.find(deletion->tag);
      if (deleted == nodes_.end()) continue;
      if (deleted->second.parent != 0) note(deleted->second.parent, deletion->tag);
      for (int child : deleted->second.children) note(deletion->tag, child);
    }
  }
  // Component code runs here, so each pair is looked up again and skipped if either side is gone
  // by then.
  for (const auto& [parentTag, childTag] : unmounts) {
    auto parent = nodes_.find(parentTag);
    auto child = nodes_.find(childTag);
    if (parent == nodes_.end() || child == nodes_.end()) continue;
    parent->second.component->childWillUnmountInTransaction(*child->second.component);
  }
}

// For an unknown tag the caller drops its one operation and the transaction goes on. The pointer
// survives the adding of other nodes, since unordered_map does not move its elements, but not the
// removal of its own.
MountingManager::Node* MountingManager::node(int tag, std::string_view action) {
  auto found = nodes_.find(tag);
  if (found != nodes_.end()) return &found->second;
  log::error(kLog, std::string(action) + ": no view with tag " + std::to_string(tag));
  return nullptr;
}

void MountingManager::apply(mounting::CreateView& operation) {
  if (nodes_.count(operation.tag)) {
    log::error(kLog, "createView: tag " + std::to_string(operation.tag) + " is already in use");
    return;
  }
  ComponentLookup lookup = findComponent_(operation.componentName);
  if (!lookup.known) log::error(kLog, "createView: unknown component \"" + operation.componentName + "\"; using a plain view");
  Node entry;
  entry.viewClass = lookup.viewClass;
  // A pooled component is preferred, the last one in first, then the class's create function; a
  // node still without a component gets a plain view.
  if (lookup.viewClass) {
    auto pool = recyclePools_.find(lookup.viewClass);
    if (pool != recyclePools_.end() && !pool->second.empty()) {
      entry.component = std::move(pool->second.back());
      pool->second.pop_back();
      entry.component->reuseWithTag(operation.tag);
    } else if (lookup.viewClass->create) {
      entry.component = lookup.viewClass->create(context_, operation.tag);
    }
  }
  if (!entry.component) entry.component = std::make_unique<PlainComponentView>(context_, operation.tag, operation.componentName);
  ComponentView& component = *entry.component;
  nodes_.emplace(operation.tag, std::move(entry));
  component.updateProps(operation.props);
}

void MountingManager::apply(mounting::UpdateView& operation) {
  if (Node* entry = node(operation.tag, "updateView")) entry->component->updateProps(operation.props);
}

// The tag must be registered, as at() throws otherwise; parent 0 means none. Both links are cut
// before unmountChild runs, which gets the index from before the removal: taking 6 out of [5, 6,
// 7] passes 1.
void MountingManager::detachFromParent(int tag) {
  Node& child = nodes_.at(tag);
  if (child.parent == 0) return;
  auto parent = nodes_.find(child.parent);
  child.parent = 0;
  if (parent == nodes_.end()) return;
  auto& siblings = parent->second.children;
  auto position = std::find(siblings.begin(), siblings.end(), tag);
  if (position == siblings.end()) return;
  auto index = static_cast<std::size_t>(position - siblings.begin());
  siblings.erase(position);
  parent->second.component->unmountChild(*child.component, index);
}

void MountingManager::apply(mounting::SetChildren& operation) {
  Node* parent = node(operation.tag, "setChildren");
  if (!parent) return;
  // Unknown tags, the parent itself and repeats are left out, so [3, 3, 4] becomes [3, 4]; the
  // placing loop relies on distinct tags.
  std::vector<int> wanted;
  for (int childTag : operation.childTags) {
    if (childTag == operation.tag || !nodes_.count(childTag)) {
      log::error(kLog, "setChildren: tag " + std::to_string(childTag) + " cannot be a child of " + std::to_string(operation.tag));
      continue;
    }
    if (std::find(wanted.begin(), wanted.end(), childTag) != wanted.end()) continue;
    wanted.push_back(childTag);
  }
  // Children that leave go first, from the end so indexes stay valid.
  auto& current = parent->children;
  for (std::size_t index = current.size(); index-- > 0;) {
    int childTag = current[index];
    if (std::find(wanted.begin(), wanted.end(), childTag) != wanted.end()) continue;
    detachFromParent(childTag);
  }
  // Children before index already match wanted, so the insert position is in range. From [5, 6, 7]
  // to [7, 5, 8]: 6 has left, giving [5, 7]; 7 is taken out and put at 0, giving [7, 5]; 5 already
  // fits; 8 goes in at 2.
  for (std::size_t index = 0; index < wanted.size(); ++index) {
    int childTag = wanted[index];
    if (index < current.size() && current[index] == childTag) continue;
    detachFromParent(childTag);  // moves within this parent or from another one
    Node& child = nodes_.at(childTag);
    current.insert(current.begin() + static_cast<std::ptrdiff_t>(index), childTag);
    child.parent = operation.tag;
    parent->component->mountChild(*child.component, index);
    // Its place depends on the content offset of the parent it is in.
    if (child.scriptFrame) relayout(child);
  }
}

void MountingManager::apply(mounting::DeleteView& operation) {
  Node* entry = node(operation.tag, "deleteView");
  if (!entry) return;
  // Children stay registered (the script deletes them itself) but leave this view,
  // so a recycled view comes back empty.
  for (std::size_t index = entry->children.size(); index-- > 0;) detachFromParent(entry->children[index]);
  detachFromParent(operation.tag);
  // A state still waiting would otherwise be applied to a later view created under the same tag.
  pendingLayoutStates_.erase(operation.tag);
  // The tag is unknown from here on, while the handle keeps the component alive for its last
  // callbacks. Frame, layout state and edges end with the node, so the next use of a pooled
  // component starts without them.
  auto handle = nodes_.extract(operation.tag);
  Node& removed = handle.mapped();
  if (removed.viewClass && removed.viewClass->recyclable) {
    removed.component->prepareForRecycle();
    recyclePools_[removed.viewClass].push_back(std::move(removed.component));
  } else {
    removed.component->invalidate();
  }
}

void MountingManager::apply(mounting::DispatchCommand& operation) {
  if (Node* entry = node(operation.tag, "dispatchCommand \"" + operation.command + "\""))
    entry->component->handleCommand(operation.command, operation.arguments);
}

void MountingManager::apply(mounting::SetFrame& operation) {
  Node* entry = node(operation.tag, "setFrame");
  if (!entry) return;
  entry->scriptFrame = operation.frame;
  // Unlike relayout, this calls updateLayout even when the frame equals the current one.
  entry->component->updateLayout(layoutFrame(*entry));
}

void MountingManager::apply(mounting::GetLayout& operation) {
  auto found = nodes_.find(operation.tag);
  if (found == nodes_.end()) {
    operation.result.reject("E_NO_VIEW", "getLayout: no view with tag " + std::to_string(operation.tag));
    return;
  }
  Rect frame = layoutFrame(found->second);
  operation.result.resolve(Value{
      {"frame", {{"x", frame.origin.x}, {"y", frame.origin.y}, {"width", frame.size.width}, {"height", frame.size.height}}},
      {"padding", edgeInsetsValue(found->second.edges.padding)},
      {"margin", edgeInsetsValue(found->second.edges.margin)}});
}

std::optional<Rect> MountingManager::layoutFrame(int tag) const {
  auto found = nodes_.find(tag);
  if (found == nodes_.end()) return std::nullopt;
  return layoutFrame(found->second);
}

Rect MountingManager::layoutFrame(const Node& entry) const {
  // A script frame at (10, 20) of 100 by 50 under a parent with content offset (0, 44) gives (10,
  // 64), 100 by 50. The shift goes into this copy and not into scriptFrame, so it cannot add up
  // over repeated layouts.
  Rect frame = entry.scriptFrame.value_or(entry.component->view().frame());
  // Only views the script placed are placed by the tree; the others keep the place
  // their native owner gave them.
  if (entry.scriptFrame) {
    auto parent = nodes_.find(entry.parent);
    if (parent != nodes_.end() && parent->second.layoutState) {
      frame.origin.x += finiteOrZero(parent->second.layoutState->contentOffset.x);
      frame.origin.y += finiteOrZero(parent->second.layoutState->contentOffset.y);
    }
  }
  // A size of 200 by infinity passes the check, so the width becomes 200 and the height stays as
  // it was; 0 by 80 is ignored as a whole.
  if (entry.layoutState && carriesSize(entry.layoutState->frameSize)) {
    const Size& size = entry.layoutState->frameSize;
    if (std::isfinite(size.width)) frame.size.width = size.width;
    if (std::isfinite(size.height)) frame.size.height = size.height;
  }
  return frame;
}

void MountingManager::relayout(Node& entry) {
  Rect frame = layoutFrame(entry);
  if (frame != entry.component->view().frame()) entry.component->updateLayout(frame);
}

void MountingManager::updateLayoutState(int tag, LayoutState state, LayoutStateCommit commit) {
  if (commit == LayoutStateCommit::Immediate) {
    // An older waiting state would overwrite this newer one at the next commit.
    pendingLayoutStates_.erase(tag);
    applyLayoutState(tag, state);
    return;
  }
  // The last state wins, without a comparison to the applied one: if A is applied and B waits, a
  // return to A must displace B, and the commit then finds nothing to change. A waiting state
  // means a commit is already posted.
  if (auto pending = pendingLayoutStates_.find(tag); pending != pendingLayoutStates_.end()) {
    pending->second = state;
    return;
  }
  auto found = nodes_.find(tag);
  // A view that already left has nothing to lay out.
  if (found == nodes_.end() || found->second.layoutState == state) return;
  pendingLayoutStates_[tag] = state;
  if (layoutCommitPosted_) return;
  layoutCommitPosted_ = true;
  std::weak_ptr<bool> alive = alive_;
  context_.environment().dispatch.mainQueue()->post([this, alive] {
    if (alive.expired()) return;
    // Cleared before the commit so that a state arriving while it runs can post a turn of its own.
    layoutCommitPosted_ = false;
    commitPendingLayoutStates();
  });
}

void MountingManager::updateLayoutEdges(int tag, const LayoutEdges& edges) {
  auto found = nodes_.find(tag);
  if (found != nodes_.end()) found->second.edges = edges;
}

void MountingManager::applyLayoutState(int tag, const LayoutState& state) {
  auto found = nodes_.find(tag);
  if (found == nodes_.end() || found->second.layoutState == state) return;
  Node& entry = found->second;
  entry.layoutState = state;
  relayout(entry);
  // Copy: laying out a child may run native code that changes the tree.
  std::vector<int> children = entry.children;
  // Direct children are enough, because layoutFrame looks no further than a node's own state and
  // its parent's.
  for (int childTag : children) {
    auto child = nodes_.find(childTag);
    if (child != nodes_.end() && child->second.scriptFrame) relayout(child->second);
  }
}

void MountingManager::commitPendingLayoutStates() {
  // Emptying the member first lets updateLayoutState run during the loop without changing the map
  // being walked.
  auto pending = std::exchange(pendingLayoutStates_, {});
  for (const auto& [tag, state] : pending) applyLayoutState(tag, state);
}

}  // namespace zol
