/*
 * Turns the insets of the enclosing source view into padding or margin for this component's layout
 * node. A window change leads to findSource, which swaps the observation if the source differs;
 * that call, a source report and a property update all end in update. update compares the insets
 * with applied_ and calls publish, which combines them with the component's own style and hands
 * the result to the context. applied_ holds the insets last accepted, published_ the edges last
 * sent.
 */
#include "screens/inset_edges_view.h"

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "screens/inset_source_view.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(InsetEdgesView, true);

namespace {
constexpr const char* kCategory = "InsetEdgesView";

class InsetEdgesNativeView : public UIView {
 public:
  std::function<void()> onWindowChange;
  std::string className() const override { return "InsetEdgesView"; }
  void didMoveToWindow() override {
    if (onWindowChange) onWindowChange();
  }
};

const char* kEdges[] = {"top", "right", "bottom", "left"};
}  // namespace

InsetEdgesView::InsetEdgesView(ComponentContext& context, int tag) : ComponentView(context, tag) {
  auto view = std::make_shared<InsetEdgesNativeView>();
  view->setTag(tag);
  view->onWindowChange = [this] { findSource(); };
  view_ = view;
}

InsetEdgesView::~InsetEdgesView() {
  // The native view is shared and may outlive this component, so the callback holding a raw this
  // is cleared first.
  static_cast<InsetEdgesNativeView&>(*view_).onWindowChange = nullptr;
  stopObserving();
}

// Goes from the weakly held view back to its component, as the search begins at that view itself.
// If the view is gone or its component has detached, there is nothing to unregister and only the
// local state is reset. An observation of 0 means none, because source ids start at 1.
void InsetEdgesView::stopObserving() {
  auto sourceView = sourceView_.lock();
  InsetSourceView* source = sourceView ? enclosingInsetSource(*sourceView) : nullptr;
  if (source && observation_) source->removeObserver(observation_);
  observation_ = 0;
  sourceView_.reset();
}

void InsetEdgesView::findSource() {
  // The search starts at the superview; without one there is no source, and sourceInsets falls
  // back to the view's own safe area.
  InsetSourceView* source = view_->superview() ? enclosingInsetSource(*view_->superview()) : nullptr;
  UIView* current = sourceView_.lock().get();
  UIView* next = source ? &source->view() : nullptr;
  if (current != next) {
    stopObserving();
    if (source) {
      sourceView_ = source->view().weak_from_this();
      observation_ = source->addObserver([this] { update(false); });
    }
  }
  // Runs even when the source stayed the same, since the insets may have changed with the window.
  update(false);
}

EdgeInsets InsetEdgesView::sourceInsets() const {
  auto sourceView = sourceView_.lock();
  if (InsetSourceView* source = sourceView ? enclosingInsetSource(*sourceView) : nullptr) return source->insets();
  return view_->safeAreaInsets();
}

void InsetEdgesView::update(bool styleChanged) {
  EdgeInsets insets = sourceInsets();
  double pixel = 1.0 / context().environment().device.screen.scale;
  // Compares with the insets last accepted, not the last reading, so small steps add up. At scale
  // 2 the limit is 0.5: a move of 0.3 is held back, but a second one makes 0.6 and passes.
  bool moved = insetsDifferBeyond(insets, applied_, pixel);
  if (moved) applied_ = insets;
  // Without published_ the first update publishes even if the insets are all zero, so the node
  // gets its own style edges.
  if (moved || styleChanged || !published_) publish();
}

void InsetEdgesView::publish() {
  const Value& properties = props();
  std::string mode = "padding";
  if (auto found = properties.find("mode"); found != properties.end() && !found->is_null()) {
    if (found->is_string() && (*found == "padding" || *found == "margin")) {
      mode = found->get<std::string>();
    } else {
      // A bad value is logged and the default stays in force, so layout goes on.
      log::error(kCategory, "Invalid value " + found->dump() + " for property \"mode\"; using \"padding\"");
    }
  }
  Value edges = Value::object();
  if (auto found = properties.find("edges"); found != properties.end() && !found->is_null()) {
    if (found->is_object()) {
      edges = *found;
    } else {
      log::error(kCategory, "Error while converting prop 'edges': expected an object, got " + found->dump());
    }
  }
  // An edge left out counts as the empty text, which adds like "additive".
  auto edgeMode = [&](const char* edge) { return insetEdgeModeFor(edges.contains(edge) ? edges[edge] : Value("")); };
  // Both sets start from the component's own style, and the insets go into just the one that
  // "mode" selects; the other is sent with its own values.
  LayoutEdges result{ownStyleEdges(properties, "padding"), ownStyleEdges(properties, "margin")};
  EdgeInsets& target = mode == "margin" ? result.margin : result.padding;
  target.top = applyInsetEdge(edgeMode(kEdges[0]), applied_.top, target.top);
  target.right = applyInsetEdge(edgeMode(kEdges[1]), applied_.right, target.right);
  target.bottom = applyInsetEdge(edgeMode(kEdges[2]), applied_.bottom, target.bottom);
  target.left = applyInsetEdge(edgeMode(kEdges[3]), applied_.left, target.left);
  // A style change that leaves the resulting edges equal causes no layout update.
  if (published_ == result) return;
  published_ = result;
  context().updateLayoutEdges(tag(), result);
}

// Passes true because "mode", "edges" or the own padding can alter the result while the insets
// stand still.
void InsetEdgesView::propsDidUpdate(const std::vector<std::string>& /*changed*/) { update(true); }

void InsetEdgesView::prepareForRecycle() {
  ComponentView::prepareForRecycle();
  stopObserving();
  applied_ = {};
  // Forgetting the last result makes the next use publish, even if its edges happen to equal the
  // old ones.
  published_.reset();
}

}  // namespace zol
