/*
 * Builds errors from errno values and formats them for logs, as in "a.txt: No such file or
 * directory (posix 2)".
 */
#include "platform/expected.h"

#include <cstring>

namespace zol {

Error Error::posix(int errnoValue, std::string context) {
  std::string message = std::strerror(errnoValue);
  if (!context.empty()) message = context + ": " + message;
  return Error{"posix", errnoValue, std::move(message)};
}

std::string Error::describe() const {
  return message + " (" + domain + " " + std::to_string(code) + ")";
}

}  // namespace zol
