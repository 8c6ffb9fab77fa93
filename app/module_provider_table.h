#pragma once
// Modules whose provider is made by the host itself: module name -> provider class
// name, in enumeration order.

#include <string>
#include <utility>
#include <vector>

namespace zol {

using ModuleProviderConstants = std::vector<std::pair<std::string, std::string>>;

const ModuleProviderConstants& moduleProviderConstants();

}  // namespace zol
