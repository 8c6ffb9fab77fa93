#pragma once
// Small URL helpers for texts the script application hands over. Pure functions.

#include <string>

namespace zol::web {

// The lower-cased host of an absolute URL; empty when it has none (file URLs).
std::string urlHost(const std::string& url);
// An absolute URL for a text: URLs stay as they are, absolute paths become file
// URLs; empty when the text is neither.
std::string urlFromText(const std::string& text);

}  // namespace zol::web
