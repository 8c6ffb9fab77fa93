/*
 * Holds module classes, view classes and view registrations in three lists of one process-wide
 * registry, appended to by registration and searched by class name from the front.
 */
#include "platform/script/class_registry.h"

#include <algorithm>

namespace zol {

ClassRegistry& ClassRegistry::shared() {
  // Built on first use, so a static initialiser in another source file can register whatever order
  // the files are initialised in.
  static ClassRegistry registry;
  return registry;
}

bool ClassRegistry::registerModuleClass(ModuleClass moduleClass) {
  modules_.push_back(std::move(moduleClass));
  return true;
}

bool ClassRegistry::registerViewClass(ViewClass viewClass) {
  views_.push_back(std::move(viewClass));
  return true;
}

bool ClassRegistry::registerViewRegistration(ViewRegistration registration) {
  viewRegistrations_.push_back(std::move(registration));
  return true;
}

const ModuleClass* ClassRegistry::moduleClass(std::string_view className) const {
  auto found = std::find_if(modules_.begin(), modules_.end(),
                            [&](const ModuleClass& entry) { return entry.className == className; });
  // Points into the vector, so a later registration may invalidate it.
  return found == modules_.end() ? nullptr : &*found;
}

const ViewClass* ClassRegistry::viewClass(std::string_view className) const {
  auto found = std::find_if(views_.begin(), views_.end(),
                            [&](const ViewClass& entry) { return entry.className == className; });
  return found == views_.end() ? nullptr : &*found;
}

}  // namespace zol
