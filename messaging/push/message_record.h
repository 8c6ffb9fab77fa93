#pragma once
// The message record: the dictionary the script application sees for a remote
// notification's payload. Top-level keys are taken in the payload's own order; known
// keys get their record names, "aps" fills "notification" and the flags, other "gcm."
// and "google." keys are dropped, everything else lands in "data" unchanged.
// Pure; any thread.

#include "platform/value.h"

namespace zol::messaging {

// A payload that is not a dictionary (or none) gives {"data": {}}.
Value messageRecord(const Value& payload);

// The truth value of a payload entry: booleans as they are, numbers when not zero,
// texts that read as a true number or "true"/"yes" (any case).
bool payloadTruth(const Value& value);

// The payload's non-empty text under `key`; empty when absent or not a text.
std::string payloadText(const Value& payload, std::string_view key);

}  // namespace zol::messaging
