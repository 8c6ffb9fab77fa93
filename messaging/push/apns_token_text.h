#pragma once
// The APNs device token as the script application reads and writes it. Pure; any
// thread.

#include <string>
#include <string_view>

namespace zol::messaging {

// Each byte as two upper-case hexadecimal digits, no separators.
std::string apnsTokenText(std::string_view bytes);

// Lenient reading of a token text: case does not matter, characters that are not hex
// digits are skipped, a digit and the character after it make one byte, and a lone
// trailing digit is ignored.
std::string apnsTokenBytes(std::string_view text);

}  // namespace zol::messaging
