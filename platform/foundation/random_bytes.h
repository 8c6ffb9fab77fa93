#pragma once
// Random bytes from the kernel (getrandom), for keys, nonces, tokens and identifiers: no
// library to load, so what a run makes at start costs nothing more. Thread-safe.

#include <cstddef>
#include <span>
#include <string>

#include "platform/expected.h"

namespace zol::crypto {

// Fills all of `bytes`. Errors: domain "posix".
Expected<void> fillRandom(std::span<unsigned char> bytes);
// `count` random bytes. Without them there is no safe identifier, so this ends the
// process loudly rather than return a predictable one.
std::string randomBytes(std::size_t count);

}  // namespace zol::crypto
