#pragma once
// The service's application identifier: "<version>:<project number>:ios:<hex>" for
// version 1; any other version is taken on trust. Pure; any thread.

#include <string_view>

namespace zol::messaging {

bool isValidAppIdentifier(std::string_view identifier);

}  // namespace zol::messaging
