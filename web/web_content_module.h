#pragma once
// WebContentModule: the script application's side of the navigation exchange.
// `answerNavigation` runs on the module's work queue and hands the answer to the
// navigation lock table; `canUploadFiles` always resolves true.

#include <string>

#include "platform/script/native_module.h"

namespace zol::web {

class WebContentModule final : public NativeModule {
 public:
  WebContentModule();
  std::string moduleName() const override { return "WebContentModule"; }
  const OperationTable& operations() const override { return operations_; }

  // Delivers `allow` for the navigation waiting under `lockIdentifier` (truncated to
  // an integer); logs "Lock not found" when none waits there.
  static void answerNavigation(bool allow, double lockIdentifier);

 private:
  OperationTable operations_;
};

}  // namespace zol::web
