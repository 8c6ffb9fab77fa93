#pragma once
// Load-time registration: native module classes and view classes announce themselves
// by class name before main() runs, and are looked up by name later
// (NSClassFromString). Registration happens during static initialisation only;
// lookups afterwards need no lock.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/component_view.h"
#include "platform/script/native_module.h"

namespace zol {

struct ModuleClass {
  std::string className;
  std::function<std::shared_ptr<NativeModule>()> create;  // the plain initialiser
};

struct ViewClass {
  std::string className;
  std::function<std::unique_ptr<ComponentView>(ComponentContext&, int tag)> create;
  bool recyclable = false;
};

// An older-style view registration: the exported properties and tag-addressed
// commands of one component (NativeModules.<registrationName>.<command>(tag, ...)).
struct ViewRegistration {
  std::string registrationName;
  std::string componentName;
  std::vector<std::string> properties;
  std::vector<std::string> commands;
};

class ClassRegistry {
 public:
  static ClassRegistry& shared();

  bool registerModuleClass(ModuleClass moduleClass);
  bool registerViewClass(ViewClass viewClass);
  bool registerViewRegistration(ViewRegistration registration);

  const ModuleClass* moduleClass(std::string_view className) const;
  const ViewClass* viewClass(std::string_view className) const;
  // In registration order.
  const std::vector<ModuleClass>& moduleClasses() const { return modules_; }
  const std::vector<ViewRegistration>& viewRegistrations() const { return viewRegistrations_; }

 private:
  std::vector<ModuleClass> modules_;
  std::vector<ViewClass> views_;
  std::vector<ViewRegistration> viewRegistrations_;
};

}  // namespace zol

#ifndef ZOL_CONCAT
#define ZOL_CONCAT_INNER(a, b) a##b
#define ZOL_CONCAT(a, b) ZOL_CONCAT_INNER(a, b)
#endif

// ZOL_REGISTER_MODULE_CLASS(KeyValueStore): registers class KeyValueStore under its name.
#define ZOL_REGISTER_MODULE_CLASS(Class)                                                  \
  [[maybe_unused]] static const bool ZOL_CONCAT(zolModuleRegistered_, Class) =            \
      ::zol::ClassRegistry::shared().registerModuleClass(                                 \
          {#Class, [] { return std::static_pointer_cast<::zol::NativeModule>(std::make_shared<Class>()); }})

// ZOL_REGISTER_VIEW_CLASS(PageStackView, recyclable): Class(ComponentContext&, int tag).
#define ZOL_REGISTER_VIEW_CLASS(Class, isRecyclable)                                       \
  [[maybe_unused]] static const bool ZOL_CONCAT(zolViewRegistered_, Class) =               \
      ::zol::ClassRegistry::shared().registerViewClass(                                    \
          {#Class,                                                                         \
           [](::zol::ComponentContext& context, int tag) -> std::unique_ptr<::zol::ComponentView> { \
             return std::make_unique<Class>(context, tag);                                 \
           },                                                                              \
           isRecyclable})
