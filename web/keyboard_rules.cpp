/*
 * Tracks two facts about class names: which base classes have the forced focus handler, and which
 * derived name belongs to which base. Both focus methods first resolve a derived name to its base,
 * so patching either one affects both, including a class derived later.
 */
#include "web/keyboard_rules.h"

namespace zol::web {

namespace {
constexpr std::string_view kDerivedSuffix = "_NoInputAccessoryView";
}  // namespace

WebContentClasses& WebContentClasses::shared() {
  static WebContentClasses classes;
  return classes;
}

void WebContentClasses::forceUserInteractionOnFocus(std::string_view contentClass) {
  // A derived class inherits the handler of its base; the base is what gets patched.
  std::string base(baseOfAccessoryHidingClass(contentClass).value_or(std::string(contentClass)));
  patchedFocusClasses_.insert(base);
}

bool WebContentClasses::focusForcesUserInteraction(std::string_view contentClass) const {
  std::string base(baseOfAccessoryHidingClass(contentClass).value_or(std::string(contentClass)));
  return patchedFocusClasses_.contains(base);
}

std::string WebContentClasses::accessoryHidingClass(std::string_view baseClass) {
  auto& derived = derivedByBase_;
  auto found = derived.find(baseClass);
  if (found != derived.end()) return found->second;
  // "WKContentView" becomes "WKContentView_NoInputAccessoryView"; the stored name is returned on
  // later requests.
  std::string name = std::string(baseClass) + std::string(kDerivedSuffix);
  derived.emplace(std::string(baseClass), name);
  return name;
}

// Searches by value, so only names made by accessoryHidingClass match; another name that merely
// ends in the suffix gives none.
std::optional<std::string> WebContentClasses::baseOfAccessoryHidingClass(std::string_view contentClass) const {
  for (const auto& [base, derived] : derivedByBase_) {
    if (derived == contentClass) return base;
  }
  return std::nullopt;
}

int WebContentClasses::derivedClassCount() const { return static_cast<int>(derivedByBase_.size()); }

}  // namespace zol::web
