/*
 * Checks the shape of an application identifier without looking anything up. The version before
 * the first colon decides how strict the check is: only "1" has its remaining parts examined.
 */
#include "messaging/app_identifier.h"

#include <cctype>
#include <vector>

namespace zol::messaging {
namespace {

// Empty text fails, so "1::ios:ab" is rejected for its missing number. The unsigned char keeps
// bytes above 127 from reaching the test as negative values, which is undefined for the <cctype>
// functions.
bool allOf(std::string_view text, int (*test)(int)) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!test(c)) return false;
  return true;
}

// Empty parts are kept, so n colons give n + 1 parts; the views point into the caller's text.
std::vector<std::string_view> splitAtColons(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) return parts;
    start = colon + 1;
  }
}

}  // namespace

bool isValidAppIdentifier(std::string_view identifier) {
  const auto firstColon = identifier.find(':');
  if (firstColon == std::string_view::npos) return false;
  const std::string_view version = identifier.substr(0, firstColon);
  if (!allOf(version, ::isdigit)) return false;
  // "2:anything" passes here, whereas "1:12:ios:3f" goes on to the four-part check.
  if (version != "1") return true;

  const auto parts = splitAtColons(identifier);
  return parts.size() == 4 && allOf(parts[1], ::isdigit) && parts[2] == "ios" && allOf(parts[3], ::isxdigit);
}

}  // namespace zol::messaging
