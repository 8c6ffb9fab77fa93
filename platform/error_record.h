#pragma once
// The error-record facility: a dictionary describing one failure, built from a
// message text, the offending value (described after the text) and extra entries.
//   {"message": "<text><description of value>", <extra entries...>}

#include <string_view>

#include "platform/expected.h"
#include "platform/value.h"

namespace zol {

// Texts describe themselves as is, numbers in their shortest form, anything else as
// compact JSON; a null offending value adds nothing.
std::string describeValue(const Value& value);

Value makeErrorRecord(std::string_view message, const Value& offending = nullptr,
                      const Value& extraEntries = Value::object());

// A system error as an error record: its description as the message, plus "code"
// and "domain" entries.
Value errorRecordFromError(const Error& error);

}  // namespace zol
