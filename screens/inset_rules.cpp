/*
 * Works out how much padding or margin a node gets from its own style and the insets.
 * ownStyleEdges looks up the style value of an edge, insetEdgeModeFor reads how the edge should
 * combine, and applyInsetEdge does the arithmetic. insetsDifferBeyond is the change test shared by
 * the source and edges views, and the last two functions build the values sent to the script. The
 * functions keep no state.
 */
#include "screens/inset_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace zol {

namespace {
std::optional<double> styleNumber(const Value& props, const std::string& key) {
  auto read = [&](const Value& from) -> std::optional<double> {
    if (!from.is_object()) return std::nullopt;
    auto found = from.find(key);
    if (found == from.end()) return std::nullopt;
    if (found->is_number()) return found->get<double>();
    if (found->is_string()) {
      // "10%": percent values are not supported and count as the plain number.
      const std::string& text = found->get_ref<const std::string&>();
      char* end = nullptr;
      double number = std::strtod(text.c_str(), &end);
      // strtod stops at the first character it cannot use: "10%" gives 10, while "auto" consumes
      // nothing and counts as absent, so the lookup goes on.
      if (end != text.c_str()) return number;
    }
    return std::nullopt;
  };
  // A flattened property wins over the same key under "style".
  if (auto flat = read(props)) return flat;
  if (props.is_object() && props.contains("style")) return read(props["style"]);
  return std::nullopt;
}

// The most specific key wins. With padding 8 and paddingVertical 12, the top edge gets 12 and the
// left edge 8. An explicit 0 counts as found, so paddingTop 0 is not replaced by padding 8.
double resolveEdge(const Value& props, const std::string& kind, const char* edge, const char* axis) {
  if (auto own = styleNumber(props, kind + edge)) return *own;
  if (auto both = styleNumber(props, kind + axis)) return *both;
  return styleNumber(props, kind).value_or(0);
}
}  // namespace

InsetEdgeMode insetEdgeModeFor(const Value& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "off") return InsetEdgeMode::Off;
    if (text == "maximum") return InsetEdgeMode::Maximum;
  }
  return InsetEdgeMode::Additive;
}

// With an inset of 47 and an own value of 10, Off gives 10, Maximum 47 and Additive 57.
double applyInsetEdge(InsetEdgeMode mode, double inset, double own) {
  switch (mode) {
    case InsetEdgeMode::Off:
      return own;
    case InsetEdgeMode::Maximum:
      return std::max(inset, own);
    case InsetEdgeMode::Additive:
      return inset + own;
  }
  return own;
}

EdgeInsets ownStyleEdges(const Value& props, std::string_view kind) {
  std::string k(kind);
  EdgeInsets edges;
  edges.top = resolveEdge(props, k, "Top", "Vertical");
  edges.bottom = resolveEdge(props, k, "Bottom", "Vertical");
  edges.left = resolveEdge(props, k, "Left", "Horizontal");
  edges.right = resolveEdge(props, k, "Right", "Horizontal");
  return edges;
}

bool insetsDifferBeyond(const EdgeInsets& a, const EdgeInsets& b, double threshold) {
  // The comparison is strict: a move of exactly the threshold does not count, and one edge beyond
  // it is enough.
  return std::abs(a.top - b.top) > threshold || std::abs(a.left - b.left) > threshold ||
         std::abs(a.bottom - b.bottom) > threshold || std::abs(a.right - b.right) > threshold;
}

Value insetsValue(const EdgeInsets& insets) {
  return Value{{"top", insets.top}, {"right", insets.right}, {"bottom", insets.bottom}, {"left", insets.left}};
}

Value frameValue(const Rect& frame) {
  return Value{{"x", frame.origin.x}, {"y", frame.origin.y}, {"width", frame.size.width}, {"height", frame.size.height}};
}

}  // namespace zol
