#pragma once
// Moves data left by older releases of the store into the current data directory:
// Documents/LegacyStoreA or Documents/LegacyStoreB_V1 (the newer one wins) moves to
// Documents/KeyValueStore_V1, which is then copied to the data directory unless that
// already exists. Which copy is newer is decided by the modification dates of the
// "manifest.json" files. Failures are only logged (as warnings).
//
// Threading: runs synchronously on the thread that creates the module instance.

#include "storage/store_locations.h"

namespace zol::storage {

void migrateLegacyStores(const StoreLocations& locations);

}  // namespace zol::storage
