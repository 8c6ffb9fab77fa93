#pragma once
// A native view component instance: a view the script application creates by name
// through UIManager, configures with props and hears from through events.
// Main thread only.

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_profile.h"
#include "platform/environment.h"
#include "platform/uikit/ui_view.h"
#include "platform/value.h"

namespace zol {

class ComponentView;
class ModuleContext;

// The layout state a native component shares with the layout tree. A dimension of
// `frameSize` that is infinite (std::numeric_limits<double>::infinity(), see
// kUnboundedDimension) means unbounded: the node keeps the size it was given in that
// dimension. The node takes the frame size only when both dimensions are non-zero;
// its children are placed at `contentOffset` (their script-set origins shifted by it).
inline constexpr double kUnboundedDimension = std::numeric_limits<double>::infinity();

struct LayoutState {
  Size frameSize;
  Point contentOffset;
  friend bool operator==(const LayoutState&, const LayoutState&) = default;
};

// The padding and margin a component gives its layout node (insets it adds to its
// style); getLayout reports them.
struct LayoutEdges {
  EdgeInsets padding;
  EdgeInsets margin;
  friend bool operator==(const LayoutEdges&, const LayoutEdges&) = default;
};

// Immediate: applied during the call. Asynchronous: applied when the layout tree next
// commits (once per main-queue turn, the last state per view winning).
enum class LayoutStateCommit { Asynchronous, Immediate };

// What the view layer offers a component. Outlives every component it created.
class ComponentContext {
 public:
  virtual ~ComponentContext() = default;
  virtual Environment& environment() = 0;
  virtual ModuleContext& moduleContext() = 0;
  // Calls the handler prop `handlerName` ("onLoadingStart") of view `tag` with `payload`
  // on the JS thread; nothing happens when the view has no such handler.
  virtual void dispatchEvent(int tag, std::string handlerName, Value payload) = 0;
  // The registry of views by tag.
  virtual ComponentView* componentForTag(int tag) = 0;
  // Commits the layout state of view `tag` to the layout tree; a state equal to the
  // one the node already holds (or waits for) changes nothing. Applying a state lays
  // out the node and its children again (updateLayout). Main thread. A context
  // without a layout tree ignores it.
  virtual void updateLayoutState(int /*tag*/, LayoutState /*state*/, LayoutStateCommit /*commit*/) {}
  // Sets the padding and margin of view `tag`'s layout node; equal edges change
  // nothing. Main thread. A context without a layout tree ignores it.
  virtual void updateLayoutEdges(int /*tag*/, const LayoutEdges& /*edges*/) {}
};

class ComponentView {
 public:
  ComponentView(ComponentContext& context, int tag) : context_(context), tag_(tag) {}
  virtual ~ComponentView() = default;
  ComponentView(const ComponentView&) = delete;
  ComponentView& operator=(const ComponentView&) = delete;

  int tag() const { return tag_; }
  // The view layer gives a recycled component the tag of its next use.
  void reuseWithTag(int tag) {
    tag_ = tag;
    view().setTag(tag);
  }
  // The native view the parent mounts. Its tag() equals this component's tag.
  virtual UIView& view() = 0;
  std::shared_ptr<UIView> viewPointer() { return view().shared_from_this(); }

  // Applies a full prop set as last rendered: a prop left out keeps its value, a prop
  // given as null takes its default. applyProperty runs only for props whose value
  // differs from the previous set, in the order given; then propsDidUpdate once.
  void updateProps(const Value& props);
  const Value& props() const { return props_; }
  // True when the script application gave a handler for `eventName` ("loadingStart").
  bool hasEventHandler(std::string_view eventName) const;

  virtual void mountChild(ComponentView& child, std::size_t index);
  virtual void unmountChild(ComponentView& child, std::size_t index);
  // The view layer is about to apply a transaction that unmounts `child` from this
  // view (it leaves the children or is deleted); nothing of it is applied yet.
  virtual void childWillUnmountInTransaction(ComponentView& /*child*/) {}
  // Logs an error naming the command when a subclass does not know it.
  virtual void handleCommand(std::string_view command, const ValueList& arguments);
  // setFrame from the script application; the default sets view().frame.
  virtual void updateLayout(Rect frame);
  // The view leaves the tree to be reused (recyclable kinds only).
  virtual void prepareForRecycle() { props_ = Value::object(); }
  // The view leaves for good.
  virtual void invalidate() {}

 protected:
  // `value` is null when the default applies.
  virtual void applyProperty(std::string_view /*name*/, const Value& /*value*/) {}
  virtual void propsDidUpdate(const std::vector<std::string>& /*changed*/) {}

  // Sends event `eventName` ("loadingStart") to the handler prop "onLoadingStart".
  void emitEvent(std::string_view eventName, Value payload);
  ComponentContext& context() const { return context_; }

 private:
  ComponentContext& context_;
  int tag_;
  Value props_ = Value::object();
};

// "loadingStart" -> "onLoadingStart"
std::string eventHandlerName(std::string_view eventName);

// A plain component view backed by a UIView of its own (used for "View" and the
// registered-but-empty view classes).
class PlainComponentView : public ComponentView {
 public:
  PlainComponentView(ComponentContext& context, int tag, std::string className);
  UIView& view() override { return *view_; }

 protected:
  // The style the view's layer shows: backgroundColor, opacity, borderRadius and
  // overflow ("hidden" clips the children).
  void applyProperty(std::string_view name, const Value& value) override;

 private:
  std::shared_ptr<UIView> view_;
};

}  // namespace zol
