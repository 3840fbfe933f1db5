// The names the utility shows for a USB device and for a storage entry, read through the
// library: the list, the tree, the tray menu, the progress text and the questions all name an
// item the same way.
#pragma once

#include <cstdint>
#include <string>

#include "../../client/nas_info.h"

// The device's favourite name, else its own name (OEM code page); empty when unknown.
std::wstring DeviceFavouriteName(uint64_t device);
// A storage entry's share as shown: the share's display name (the first wide string of its
// record), not the name of the storage that holds it (two shares of one storage differ).
std::wstring StorageLabelOf(const NasInfo& info);
// The same for an entry's handle; empty when unknown.
std::wstring StorageShareName(uint64_t entry);
