#pragma once
// Character classes of Unicode text (NSCharacterSet). Thread-safe.

#include <string_view>

namespace zol::characters {

// True when every character of the UTF-8 `text` is a letter, a mark or a number of any
// script (alphanumericCharacterSet) or one of the ASCII characters in `alsoAllowed`.
// Text that is not valid UTF-8 is false; empty text is true.
bool onlyAlphanumericsOr(std::string_view text, std::string_view alsoAllowed);

}  // namespace zol::characters
