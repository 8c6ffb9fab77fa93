#pragma once
// The selection state both sides of a tab bar reason about, the requests made against
// it and how a change came about. Immutable values.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/value.h"

namespace zol {

enum class TabActionOrigin { User, ScriptRequest, NativeRequest, Implicit };
enum class TabRejectionReason { Stale, Repeated };

struct TabSelectionState {
  std::optional<std::string> selectedScreenKey;
  std::int32_t provenance = 0;
};

struct TabSelectionRequest {
  std::optional<std::string> selectedScreenKey;
  std::int32_t baseProvenance = 0;
  TabActionOrigin origin = TabActionOrigin::ScriptRequest;
};

struct TabSelectionContext {
  TabSelectionState state;
  bool isRepeated = false;
  bool hasTriggeredSpecialEffect = false;
  TabActionOrigin origin = TabActionOrigin::User;
};

// "user", "programmatic-js", "programmatic-native", "implicit".
const char* actionOriginName(TabActionOrigin origin);
const char* rejectionReasonName(TabRejectionReason reason);

// The next state for key `key`: provenance 0 without a previous state, else one more.
TabSelectionState advanceState(const std::optional<TabSelectionState>& current, std::optional<std::string> key);

// A request is stale when there is a state and a last native state and its base
// provenance is older than the latter.
bool isStale(const TabSelectionRequest& request, const std::optional<TabSelectionState>& state,
             const std::optional<TabSelectionState>& lastNative);

}  // namespace zol
