// Components whose names the script application may use but which carry no props,
// events or behaviour of their own on this host: each is a plain view.

#include "platform/script/class_registry.h"
#include "platform/script/component_view.h"

namespace zol {
namespace {

#define ZOL_DECLARE_EMPTY_VIEW_CLASS(Class)                                                        \
  class Class final : public PlainComponentView {                                                  \
   public:                                                                                         \
    Class(ComponentContext& context, int tag) : PlainComponentView(context, tag, #Class) {}        \
  };                                                                                               \
  ZOL_REGISTER_VIEW_CLASS(Class, false)

ZOL_DECLARE_EMPTY_VIEW_CLASS(StackPageView);
ZOL_DECLARE_EMPTY_VIEW_CLASS(StackPageHostView);
ZOL_DECLARE_EMPTY_VIEW_CLASS(SplitLayoutHostView);
ZOL_DECLARE_EMPTY_VIEW_CLASS(SplitLayoutPaneView);
ZOL_DECLARE_EMPTY_VIEW_CLASS(ScrollEdgeMarkerView);

#undef ZOL_DECLARE_EMPTY_VIEW_CLASS

}  // namespace
}  // namespace zol
