#pragma once
// Form bodies ("name=value&name=value") and the "key=value" line answers of the
// messaging service's token and topic endpoints. Pure; any thread.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zol::messaging {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes a query value. Besides the unreserved characters only "!$'()*,/:?@"
// stay as they are: "&", "=", "+", ";" and "#" are always encoded, so no value can add
// or end a field.
std::string encodeFormValue(std::string_view value);
// Fields in the given order, each value encoded.
std::string formBody(const FormFields& fields);

// Each line "key=value", the value ending at any further "="; later lines win. Lines
// without "=" are skipped.
std::map<std::string, std::string> parseKeyValueLines(std::string_view body);

// Peer text for an error message: bytes outside printable ASCII become "?".
std::string printableText(std::string_view text);
// Text a token may be: printable ASCII without blanks.
bool isPlainToken(std::string_view text);

}  // namespace zol::messaging
