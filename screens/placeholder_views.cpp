// Registered names whose views accept no properties, send no events and show nothing.

#include "platform/script/class_registry.h"

namespace zol {

namespace {
// Name serves twice: as the C++ class and, through #Name, as the class name handed to
// PlainComponentView, so the two stay equal. ZOL_PLACEHOLDER_VIEW(StackPageView) passes
// "StackPageView". The last line has no semicolon because each use supplies its own.
#define ZOL_PLACEHOLDER_VIEW(Name)                                                          \
  class Name : public PlainComponentView {                                                  \
   public:                                                                                  \
    Name(ComponentContext& context, int tag) : PlainComponentView(context, tag, #Name) {}   \
  };                                                                                        \
  ZOL_REGISTER_VIEW_CLASS(Name, false)

ZOL_PLACEHOLDER_VIEW(StackPageView);
ZOL_PLACEHOLDER_VIEW(StackPageHostView);
ZOL_PLACEHOLDER_VIEW(SplitLayoutHostView);
ZOL_PLACEHOLDER_VIEW(SplitLayoutPaneView);
ZOL_PLACEHOLDER_VIEW(ScrollEdgeMarkerView);

#undef ZOL_PLACEHOLDER_VIEW
}  // namespace

}  // namespace zol
