#pragma once
// The one value type for data that crosses the script boundary: texts, numbers,
// booleans, arrays, null and nested dictionaries, with key order preserved.
// Dictionary lookups are linear; keep large indexes in their own containers.

#include <nlohmann/json.hpp>

namespace zol {

using Value = nlohmann::ordered_json;
using ValueList = std::vector<Value>;

}  // namespace zol
