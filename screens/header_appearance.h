#pragma once
// The navigation-bar appearance a header's properties describe. Pure.

#include "platform/uikit/ui_bar_appearance.h"
#include "screens/header_properties.h"

namespace zol {

// The standard (and compact) appearance; `backIndicator` is the image of a "back"
// item, when the header has one.
UINavigationBarAppearance buildHeaderAppearance(const HeaderProperties& properties, UIImagePointer backIndicator);
// The appearance while the large title shows: a copy of `standard` with the large
// title background and shadow.
UINavigationBarAppearance buildScrollEdgeAppearance(const HeaderProperties& properties,
                                                    const UINavigationBarAppearance& standard);

}  // namespace zol
