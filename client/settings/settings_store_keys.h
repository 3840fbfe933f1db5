// Where the per-device settings store keeps a device: the store (the client's settings
// location) and the name and path of each device's key in it.
#pragma once

#include <windows.h>

#include <string>

#include "settings_location.h"

// The sub-key of the store path that holds the device keys.
constexpr const char* kStoreDeviceKey = "Device";

// The store is the client's settings location.
using SettingsStore = qz::SettingsLocation;

// The store that a settings location names: a registry location ("HCU\Software\...") or else
// the path of an INI file; an empty or null location is no store.
SettingsStore SettingsStoreFromLocation(const char* location);

// The store of the client that registered (its settings location).
SettingsStore CurrentSettingsStore();

// The name of a device's key in the store: the device key itself, or in the registry, when
// the whole path would not fit the narrow calls, the key shortened to fit (qz::FitStoreName).
std::string StoreDeviceKeyName(const SettingsStore& store, const char* deviceKey);

// Opens a device's key in a registry store ("<path>\Device\<device key>"; with create made
// when missing). False for any other store, an empty device key or a key that cannot be had.
bool OpenDeviceStoreKey(const SettingsStore& store, const char* deviceKey, bool create, qz::RegKey* key,
                        REGSAM access = 0);

// The registry path of a device's key: "<path>\Device\<its key name>".
std::string DeviceKeyPath(const SettingsStore& store, const char* deviceKey);
