#pragma once
// A part of the platform layer built as its own shared module and loaded on first use,
// so that a run which never needs it does not pay for mapping its libraries at start.
// Modules are found in <executable>/../lib/zolhost (the installed layout and the build
// tree's zolhost) and then in the build tree's module directory. Loaded modules stay
// mapped until the process ends. Thread-safe.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"

namespace zol {

class LoadableModule {
 public:
  // Errors: domain "module", naming the file and the loader's reason.
  static Expected<LoadableModule> open(std::string_view fileName);
  // The first of `directories` that holds `fileName`.
  static Expected<LoadableModule> open(std::string_view fileName, const std::vector<std::filesystem::path>& directories);
  // Where open(fileName) looks, in order.
  static std::vector<std::filesystem::path> moduleDirectories();

  LoadableModule(LoadableModule&& other) noexcept;
  LoadableModule& operator=(LoadableModule&& other) noexcept;
  LoadableModule(const LoadableModule&) = delete;
  LoadableModule& operator=(const LoadableModule&) = delete;
  ~LoadableModule();

  // A function the module exports with C linkage.
  template <typename Function>
  Expected<Function*> function(const char* name) const {
    auto address = symbol(name);
    if (!address) return unexpected(std::move(address).error());
    return reinterpret_cast<Function*>(*address);
  }

  // The function `name` of the module `fileName`, which then stays loaded until the
  // process ends: what the function makes runs the module's code.
  template <typename Function>
  static Expected<Function*> openEntry(std::string_view fileName, const char* name) {
    return openEntry<Function>(fileName, name, moduleDirectories());
  }
  // The same from the first of `directories` that holds `fileName`.
  template <typename Function>
  static Expected<Function*> openEntry(std::string_view fileName, const char* name,
                                       const std::vector<std::filesystem::path>& directories) {
    auto module = open(fileName, directories);
    if (!module) return unexpected(std::move(module).error());
    auto entry = module->function<Function>(name);
    module->handle_ = nullptr;
    return entry;
  }

 private:
  LoadableModule(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  Expected<void*> symbol(const char* name) const;

  void* handle_ = nullptr;
  std::string path_;
};

}  // namespace zol
