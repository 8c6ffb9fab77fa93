#pragma once
// Foundation: main bundle, calendar, sandbox container, files, property lists, user defaults,
// notification centre, digests.

#include "platform/foundation/bundle.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/character_set.h"
#include "platform/foundation/container.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/file_system.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"
