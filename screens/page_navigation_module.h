#pragma once
// PageNavigationModule: no operations and no constants of its own; it installs the
// host object PageTransitionHost, through which the script application drives a pop
// of a PageStackView frame by frame:
//   beginManualPop(stackTag) -> {topScreenTag, belowTopScreenTag, canStartTransition}
//   setManualPopProgress(stackTag, progress), finishManualPop(stackTag, canceled),
//   blockSwipeBack(stackTag).
// The functions are called on the JS thread and run on the main thread while the
// caller waits. Too few arguments throw a script error; a tag that is not a
// PageStackView is logged and does nothing. One pop at a time per process: the
// *transition in progress* flag is atomic (acquire load, release store).

#include <atomic>

#include "platform/script/native_module.h"

namespace zol {

class PageStackView;

class PageNavigationModule : public NativeModule {
 public:
  std::string moduleName() const override { return "PageNavigationModule"; }
  const OperationTable& operations() const override;
  Value constants() override;
  ModuleQueue queue() const override { return ModuleQueue::Main; }
  void attach(ModuleContext& context) override;

  // The host object's functions, on the main thread (exposed for tests and tools).
  Value beginManualPop(int stackTag);
  void setManualPopProgress(int stackTag, double progress);
  void finishManualPop(int stackTag, bool canceled);
  void blockSwipeBack(int stackTag);
  bool isTransitionInProgress() const { return transitionInProgress_.load(std::memory_order_acquire); }

 private:
  void installHostObject();
  PageStackView* stackForTag(int tag, std::string_view operation) const;

  std::atomic<bool> transitionInProgress_{false};
  bool installed_ = false;
};

}  // namespace zol
