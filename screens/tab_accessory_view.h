#pragma once
// TabAccessoryView (a child of a TabBarHostView) and TabAccessoryContentView (its
// content): accepted and tracked by the host, with no visible effect on this device,
// which offers no bottom accessory for the tab bar. Main thread only.

#include "platform/script/component_view.h"

namespace zol {

class TabAccessoryView : public PlainComponentView {
 public:
  TabAccessoryView(ComponentContext& context, int tag) : PlainComponentView(context, tag, "TabAccessoryView") {}
};

class TabAccessoryContentView : public PlainComponentView {
 public:
  TabAccessoryContentView(ComponentContext& context, int tag)
      : PlainComponentView(context, tag, "TabAccessoryContentView") {}
};

}  // namespace zol
