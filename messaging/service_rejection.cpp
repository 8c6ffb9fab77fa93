/*
 * Turns a named failure, an Error or a ServiceException into one rejection shape by filling code,
 * message and userInfo; domain and errorCode keep their defaults.
 */
#include "messaging/service_rejection.h"

namespace zol::messaging {

ServiceRejection ServiceRejection::explicitFailure(std::string code, std::string message) {
  ServiceRejection rejection;
  // Copies both texts, so it must run before the moves below, which leave the parameters
  // unspecified.
  rejection.userInfo = Value{{"code", code}, {"message", message}};
  rejection.code = std::move(code);
  rejection.message = std::move(message);
  return rejection;
}

ServiceRejection ServiceRejection::fromError(const Error& error) {
  ServiceRejection rejection;
  rejection.code = "unknown";
  rejection.message = error.message;
  rejection.userInfo = Value{{"fatal", false},
                             {"code", "unknown"},
                             {"message", error.message},
                             {"nativeErrorCode", error.code},
                             {"nativeErrorMessage", error.message}};
  return rejection;
}

// The exception's name becomes the rejection's own code, while the code entry in userInfo stays
// "unknown" and the name goes under nativeErrorCode.
ServiceRejection ServiceRejection::fromException(const ServiceException& exception) {
  ServiceRejection rejection;
  rejection.code = exception.name;
  rejection.message = exception.reason;
  rejection.userInfo = Value{{"fatal", true},
                             {"code", "unknown"},
                             {"message", exception.reason},
                             {"nativeErrorCode", exception.name},
                             {"nativeErrorMessage", exception.reason}};
  return rejection;
}

}  // namespace zol::messaging
