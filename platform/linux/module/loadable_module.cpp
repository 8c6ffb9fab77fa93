/*
 * Finds a shared module by file name in an ordered list of directories, maps it and looks up its
 * symbols. Each object owns one loader handle: a move hands it on and leaves null behind, and the
 * destructor closes what is still held. The error codes tell the stages apart: 1 for not found, 2
 * for a failed load, 3 for a missing symbol.
 */
#include "platform/linux/module/loadable_module.h"

#include <dlfcn.h>

#include <system_error>
#include <utility>

namespace zol {

std::vector<std::filesystem::path> LoadableModule::moduleDirectories() {
  std::vector<std::filesystem::path> directories;
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // An executable at /opt/zol/bin/tool gives /opt/zol/lib/zolhost. If the link cannot be read,
  // this directory is simply left out.
  if (!error) directories.push_back(executable.parent_path().parent_path() / "lib" / "zolhost");
#ifdef ZOL_MODULE_BUILD_DIR
  directories.emplace_back(ZOL_MODULE_BUILD_DIR);
#endif
  return directories;
}

Expected<LoadableModule> LoadableModule::open(std::string_view fileName) { return open(fileName, moduleDirectories()); }

Expected<LoadableModule> LoadableModule::open(std::string_view fileName,
                                              const std::vector<std::filesystem::path>& directories) {
  std::string searched;
  for (const auto& directory : directories) {
    auto path = directory / fileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
      searched += (searched.empty() ? "" : ", ") + directory.string();
      continue;
    }
    // RTLD_LOCAL keeps the module's libraries out of the symbols later lookups see;
    // RTLD_NODELETE because toolkits register types that cannot be unregistered.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // A file that exists but does not load ends the search; later directories are not tried.
    if (!handle) {
      const char* reason = dlerror();
      return unexpected(Error::make("module", 2, "cannot load " + path.string() + ": " + (reason ? reason : "?")));
    }
    return LoadableModule(handle, path.string());
  }
  return unexpected(Error::make("module", 1, "the module " + std::string(fileName) + " was not found in " + searched));
}

LoadableModule::LoadableModule(LoadableModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

LoadableModule& LoadableModule::operator=(LoadableModule&& other) noexcept {
  if (this != &other) {
    // The handle held so far is released before the new one replaces it. The self-assignment test
    // above keeps an object from closing the handle it is about to keep.
    if (handle_) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

LoadableModule::~LoadableModule() {
  if (handle_) dlclose(handle_);
}

Expected<void*> LoadableModule::symbol(const char* name) const {
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) {
    return unexpected(Error::make("module", 3, path_ + " does not export " + name));
  }
  return address;
}

}  // namespace zol
