#pragma once
// The application module's version record, as what(1) and the loader see it.

namespace zol {

extern "C" const unsigned char ZOLMobileVersionString[];
extern "C" const double ZOLMobileVersionNumber;

}  // namespace zol
