#pragma once
// Percent-escaping of values that travel inside a request's address or form body.

#include <string>
#include <string_view>

namespace zol::messaging {

// Letters, digits and the characters of `kept` stay; every other byte becomes "%XX".
std::string percentEscape(std::string_view text, std::string_view kept);

}  // namespace zol::messaging
