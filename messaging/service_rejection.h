#pragma once
// The three ways a messaging operation rejects. Every rejection carries an error of
// the messaging layer's domain with code 666; its user information is what reaches the
// script application. Pure; any thread.

#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/script/completion.h"
#include "platform/value.h"

namespace zol::messaging {

inline constexpr std::string_view kServiceErrorDomain = "com.zol.messaging";
inline constexpr long kServiceErrorCode = 666;

// A failure raised inside configuration: a fixed name and a reason.
struct ServiceException {
  std::string name;
  std::string reason;
};

struct ServiceRejection {
  std::string code;
  std::string message;
  std::string domain = std::string(kServiceErrorDomain);
  long errorCode = kServiceErrorCode;
  Value userInfo;

  // A failure the operation names itself.
  static ServiceRejection explicitFailure(std::string code, std::string message);
  // A failure the platform (or a client below) reported as an error.
  static ServiceRejection fromError(const Error& error);
  static ServiceRejection fromException(const ServiceException& exception);

  void rejectInto(PendingResult& pending) const { pending.reject(code, message, userInfo); }
};

}  // namespace zol::messaging
