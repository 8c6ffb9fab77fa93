#pragma once
// The headless UIKit model.

#include "platform/uikit/geometry.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_screen.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit/ui_window.h"
