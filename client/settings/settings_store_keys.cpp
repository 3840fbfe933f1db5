#include "settings_store_keys.h"

#include "lib_state.h"
#include "store_text.h"

SettingsStore SettingsStoreFromLocation(const char* location) {
    return qz::SettingsLocation::Parse(location);
}

SettingsStore CurrentSettingsStore() {
    // The location is written only while the client registers, before any device exists.
    return SettingsStoreFromLocation(g_lib.location);
}

std::string StoreDeviceKeyName(const SettingsStore& store, const char* deviceKey) {
    std::string name = deviceKey ? deviceKey : "";
    if (!store.registry()) return name;
    size_t prefix = store.KeyOf(kStoreDeviceKey).size() + 1;
    if (prefix >= qz::SettingsLocation::kMaxNarrowKeyPath) return name;
    return qz::FitStoreName(name, qz::SettingsLocation::kMaxNarrowKeyPath - prefix);
}

std::string DeviceKeyPath(const SettingsStore& store, const char* deviceKey) {
    return store.keyPath + "\\" + kStoreDeviceKey + "\\" + StoreDeviceKeyName(store, deviceKey);
}

bool OpenDeviceStoreKey(const SettingsStore& store, const char* deviceKey, bool create, qz::RegKey* key,
                        REGSAM access) {
    if (!store.registry() || !deviceKey || !*deviceKey) return false;
    std::string section = std::string(kStoreDeviceKey) + "\\" + StoreDeviceKeyName(store, deviceKey);
    return store.OpenKey(section.c_str(), create, key, access);
}
