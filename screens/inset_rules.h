#pragma once
// The rules by which safe-area insets become padding or margin of a layout node.
// Main thread only.

#include <string_view>

#include "platform/device_profile.h"
#include "platform/uikit/geometry.h"
#include "platform/value.h"

namespace zol {

enum class InsetEdgeMode { Off, Maximum, Additive };
// "off", "maximum"; anything else (the script application sends "additive") adds.
InsetEdgeMode insetEdgeModeFor(const Value& value);
// "off" keeps the own value, "maximum" takes the larger, "additive" adds.
double applyInsetEdge(InsetEdgeMode mode, double inset, double own);

// A component's own padding or margin (`kind` "padding" or "margin") from its style
// props, flattened or under "style": per edge its own value, else its axis
// ("...Vertical", "...Horizontal"), else the all-edges value; anything undefined is 0.
// Percent texts count as plain numbers.
EdgeInsets ownStyleEdges(const Value& props, std::string_view kind);

// Whether some edge moved by more than `threshold` (one physical pixel: 1 ÷ scale).
bool insetsDifferBeyond(const EdgeInsets& a, const EdgeInsets& b, double threshold);

Value insetsValue(const EdgeInsets& insets);
Value frameValue(const Rect& frame);

}  // namespace zol
