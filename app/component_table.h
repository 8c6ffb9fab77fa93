#pragma once
// The native view components the host offers, in the order the script runtime
// receives them. Each subsystem's view class is registered under the class name
// given here; this is the one place the list is declared.

#include <span>
#include <string_view>

namespace zol {

struct ComponentTableEntry {
  std::string_view componentName;
  std::string_view viewClassName;
};

std::span<const ComponentTableEntry> componentTableEntries();

}  // namespace zol
