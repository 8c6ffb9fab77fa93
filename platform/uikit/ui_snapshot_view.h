#pragma once
// snapshotViewAfterScreenUpdates:NO of the model: a still copy of what a view and its
// subviews draw right now, to stand in for a view that is going away. Main thread only.

#include <memory>

#include "platform/uikit/ui_view.h"

namespace zol {

// A "UISnapshotView" at `view`'s frame, alpha and transform, holding inert copies of
// its subviews as they show now (presented frame, alpha and transform, background,
// corners, clipping, scroll offset). Later changes to `view` do not reach it. What
// only a live view can draw (system controls, a web page's picture) is left out.
std::shared_ptr<UIView> snapshotView(const UIView& view);

}  // namespace zol
