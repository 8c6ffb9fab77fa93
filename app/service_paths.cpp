#include "app/service_paths.h"

#include "platform/environment.h"
#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"

namespace zol {

ZOL_REGISTER_MODULE_CLASS(ServicePaths);

const OperationTable& ServicePaths::operations() const {
  static const OperationTable none;
  return none;
}

Value ServicePaths::constants() {
  if (!context()) {
    log::error("ServicePaths", "constants requested before the module was attached");
    return Value::object();
  }
  return pathConstants(context()->environment());
}

Value ServicePaths::pathConstants(const Environment& environment) {
  const Container& container = environment.container;
  Value paths = Value::object();
  paths["MAIN_BUNDLE"] = environment.mainBundle.bundlePath().string();
  paths["CACHES_DIRECTORY"] = container.directory(SearchPathDirectory::Caches).string();
  paths["DOCUMENT_DIRECTORY"] = container.directory(SearchPathDirectory::Documents).string();
  paths["PICTURES_DIRECTORY"] = container.directory(SearchPathDirectory::Pictures).string();
  paths["MOVIES_DIRECTORY"] = container.directory(SearchPathDirectory::Movies).string();
  paths["TEMP_DIRECTORY"] = container.temporaryDirectory().string();
  paths["LIBRARY_DIRECTORY"] = container.directory(SearchPathDirectory::Library).string();
  return paths;
}

}  // namespace zol
