/*
 * Pure functions that number selection changes and use the numbers to tell whether a request was
 * based on an outdated selection.
 */
#include "screens/tab_selection.h"

namespace zol {

// The strings are fixed names rather than the enumerators' spelling; a value outside the enum
// gives an empty string.
const char* actionOriginName(TabActionOrigin origin) {
  switch (origin) {
    case TabActionOrigin::User: return "user";
    case TabActionOrigin::ScriptRequest: return "programmatic-js";
    case TabActionOrigin::NativeRequest: return "programmatic-native";
    case TabActionOrigin::Implicit: return "implicit";
  }
  return "";
}

const char* rejectionReasonName(TabRejectionReason reason) {
  switch (reason) {
    case TabRejectionReason::Stale: return "stale";
    case TabRejectionReason::Repeated: return "repeated";
  }
  return "";
}

TabSelectionState advanceState(const std::optional<TabSelectionState>& current, std::optional<std::string> key) {
  // The first selection gets 0; a change from provenance 4 gives 5.
  if (!current) return TabSelectionState{std::move(key), 0};
  // Wraps instead of overflowing after 2^31 changes.
  return TabSelectionState{std::move(key), static_cast<std::int32_t>(static_cast<std::uint32_t>(current->provenance) + 1u)};
}

bool isStale(const TabSelectionRequest& request, const std::optional<TabSelectionState>& state,
             const std::optional<TabSelectionState>& lastNative) {
  // With a last native provenance of 5, a request based on 4 is stale and one based on 5 is not.
  return state && lastNative && request.baseProvenance < lastNative->provenance;
}

}  // namespace zol
