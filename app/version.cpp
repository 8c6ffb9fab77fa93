#include "app/version.h"

namespace zol {

extern "C" const unsigned char ZOLMobileVersionString[] = "@(#)PROGRAM:ZOLMobile  PROJECT:ZOLMobile-1\n";
extern "C" const double ZOLMobileVersionNumber = 1.0;

}  // namespace zol
