#pragma once
// Wraps a system completion handed to outside code so that only its first call counts:
// a second call is logged and ignored instead of answering twice. Thread-safe.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/log.h"

namespace zol {

template <typename... Args>
std::function<void(Args...)> onceCallback(std::type_identity_t<std::function<void(Args...)>> callback,
                                          std::string description) {
  auto called = std::make_shared<std::atomic<bool>>(false);
  return [callback = std::move(callback), called, description = std::move(description)](Args... arguments) {
    if (called->exchange(true)) {
      log::warning("UIKit", description + " was called more than once; the later call is ignored");
      return;
    }
    if (callback) callback(std::forward<Args>(arguments)...);
  };
}

}  // namespace zol
