/*
 * Fills buffers from the kernel's random generator. fillRandom reports a failure to its caller,
 * while randomBytes ends the process, so its callers never receive a partly filled string.
 */
#include "platform/foundation/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace zol::crypto {

Expected<void> fillRandom(std::span<unsigned char> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // Large requests may come back short, and a signal may interrupt a wait for entropy.
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return unexpected(Error::posix(errno, "getrandom"));
    }
    // If 1000 bytes are wanted and 256 arrive, the next call asks for the remaining 744 at offset
    // 256.
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

std::string randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  auto filled = fillRandom({reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()});
  if (!filled) {
    std::fprintf(stderr, "zol: no random bytes: %s\n", filled.error().describe().c_str());
    std::abort();
  }
  return bytes;
}

}  // namespace zol::crypto
