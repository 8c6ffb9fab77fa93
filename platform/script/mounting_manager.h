#pragma once
// Applies the script application's view operations (one transaction per JS task)
// to native component views: creation by component name, props, children, commands,
// frames, recycling and deletion. Keeps the layout tree: per view the frame the script
// set and the layout state its component committed; getLayout answers from it.
// Main thread only; portable (no script engine).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/script/class_registry.h"
#include "platform/script/completion.h"
#include "platform/script/component_view.h"
#include "platform/value.h"

namespace zol {

namespace mounting {
struct CreateView {
  int tag;
  std::string componentName;
  Value props;
};
struct UpdateView {
  int tag;
  Value props;
};
struct SetChildren {
  int tag;
  std::vector<int> childTags;
};
struct DeleteView {
  int tag;
};
struct DispatchCommand {
  int tag;
  std::string command;
  ValueList arguments;
};
struct SetFrame {
  int tag;
  Rect frame;
};
// Resolves {frame, padding, margin} as the layout tree holds them; rejects "E_NO_VIEW"
// for an unknown tag.
struct GetLayout {
  int tag;
  PendingResult result;
};
}  // namespace mounting

using MountingOperation = std::variant<mounting::CreateView, mounting::UpdateView, mounting::SetChildren,
                                       mounting::DeleteView, mounting::DispatchCommand, mounting::SetFrame,
                                       mounting::GetLayout>;
using MountingTransaction = std::vector<MountingOperation>;

class MountingManager {
 public:
  // The component name's view class: null for a name known without a class of its
  // own ("View", empty classes); `known` false for a name nobody registered.
  struct ComponentLookup {
    const ViewClass* viewClass = nullptr;
    bool known = false;
  };
  using FindComponent = std::function<ComponentLookup(const std::string& componentName)>;

  MountingManager(ComponentContext& context, FindComponent findComponent);
  ~MountingManager();
  MountingManager(const MountingManager&) = delete;
  MountingManager& operator=(const MountingManager&) = delete;

  // Registers the root container under `tag`; returns it.
  ComponentView& createRoot(int tag);
  // Applies the layout states still waiting, tells parents which children the
  // transaction unmounts, then applies it in order.
  void apply(MountingTransaction transaction);
  // See ComponentContext::updateLayoutState. An asynchronous state is applied on the
  // next main-queue turn or before the next transaction, whichever comes first.
  void updateLayoutState(int tag, LayoutState state, LayoutStateCommit commit);
  // The frame the layout tree gives `tag`: its script-set frame (else its view's
  // frame) with its origin shifted by the parent's content offset and its size taken
  // from its own layout state. Null for an unknown tag.
  std::optional<Rect> layoutFrame(int tag) const;
  // See ComponentContext::updateLayoutEdges; applied at once.
  void updateLayoutEdges(int tag, const LayoutEdges& edges);

  ComponentView* componentForTag(int tag) const;
  // The children of `tag` as last set, in order.
  std::vector<int> childTags(int tag) const;
  std::size_t recyclePoolSize(const ViewClass* viewClass) const;
  // Every live component leaves for good (runtime shutdown).
  void invalidateAll();

 private:
  struct Node {
    std::unique_ptr<ComponentView> component;
    const ViewClass* viewClass = nullptr;
    int parent = 0;
    std::vector<int> children;
    std::optional<Rect> scriptFrame;
    std::optional<LayoutState> layoutState;
    LayoutEdges edges;
  };

  void apply(mounting::CreateView& operation);
  void apply(mounting::UpdateView& operation);
  void apply(mounting::SetChildren& operation);
  void apply(mounting::DeleteView& operation);
  void apply(mounting::DispatchCommand& operation);
  void apply(mounting::SetFrame& operation);
  void apply(mounting::GetLayout& operation);

  // Tells each parent of the children `transaction` will unmount, before any of it runs.
  void announceUnmounts(const MountingTransaction& transaction);
  Node* node(int tag, std::string_view action);
  void detachFromParent(int tag);
  Rect layoutFrame(const Node& entry) const;
  // Gives the view its layout frame when that differs from its current frame.
  void relayout(Node& entry);
  void applyLayoutState(int tag, const LayoutState& state);
  void commitPendingLayoutStates();

  ComponentContext& context_;
  FindComponent findComponent_;
  std::unordered_map<int, Node> nodes_;
  std::map<const ViewClass*, std::vector<std::unique_ptr<ComponentView>>> recyclePools_;
  // Asynchronous states by tag, in tag order; the posted commit runs once per batch.
  std::map<int, LayoutState> pendingLayoutStates_;
  bool layoutCommitPosted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zol
