#pragma once
// Module and component contexts for tests that create modules or views by hand: they
// record emitted events, installed host objects and committed layout states and do
// nothing else.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/script/component_view.h"
#include "platform/script/module_context.h"

namespace zol {

class RecordingModuleContext : public ModuleContext {
 public:
  explicit RecordingModuleContext(Environment& environment) : environment_(environment) {}
  Environment& environment() override { return environment_; }
  void emitDeviceEvent(std::string name, Value body) override { events.emplace_back(std::move(name), std::move(body)); }
  void installHostObject(std::string objectName, std::vector<std::pair<std::string, HostFunction>> functions) override {
    for (auto& [name, function] : functions) hostFunctions[objectName][name] = std::move(function);
    hostObjects.push_back(std::move(objectName));
  }
  ComponentView* componentForTag(int tag) override { return findComponent ? findComponent(tag) : nullptr; }

  std::vector<std::pair<std::string, Value>> events;
  std::vector<std::string> hostObjects;
  // The installed functions by object and function name, to be called by the test.
  std::map<std::string, std::map<std::string, HostFunction>> hostFunctions;
  // Answers componentForTag (the component context's registry, when a test sets it).
  std::function<ComponentView*(int)> findComponent;

 private:
  Environment& environment_;
};

struct RecordedEvent {
  int tag;
  std::string handler;  // "onAppear"
  Value payload;
};

struct RecordedLayoutState {
  int tag;
  LayoutState state;
  LayoutStateCommit commit;
};

class RecordingComponentContext : public ComponentContext {
 public:
  explicit RecordingComponentContext(Environment& environment) : environment_(environment), module_(environment) {}
  Environment& environment() override { return environment_; }
  ModuleContext& moduleContext() override { return module_; }
  void dispatchEvent(int tag, std::string handlerName, Value payload) override {
    events.push_back({tag, std::move(handlerName), std::move(payload)});
  }
  ComponentView* componentForTag(int tag) override {
    auto found = components.find(tag);
    return found == components.end() ? nullptr : found->second;
  }
  void updateLayoutState(int tag, LayoutState state, LayoutStateCommit commit) override {
    layoutStates.push_back({tag, state, commit});
  }
  void updateLayoutEdges(int tag, const LayoutEdges& edges) override { layoutEdges[tag] = edges; }

  std::vector<RecordedEvent> events;
  // Every updateLayoutState call, in order.
  std::vector<RecordedLayoutState> layoutStates;
  // The last padding and margin each view gave its layout node.
  std::map<int, LayoutEdges> layoutEdges;
  // Views a test registers so components can find each other by tag.
  std::map<int, ComponentView*> components;

 private:
  Environment& environment_;
  RecordingModuleContext module_;
};

}  // namespace zol
