// What the broadcast-address list keeps between the calls (broadcast_list.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings_location.h"

// The INI file of the store list until PnxInitBroadcastAddr chooses one.
constexpr const char* kDefaultDiscoveryIni = "RW-ADMIN32.INI";

struct BroadcastState {
    qz::SettingsLocation store;
    std::string iniFile = kDefaultDiscoveryIni;  // the last INI store chosen
    std::vector<uint32_t> storeList;
    std::vector<uint32_t> memoryList;
    std::vector<uint32_t> remoteDesktopList;
    bool remoteDesktop = false;          // remoteDesktopList is in force
};
extern BroadcastState g_broadcast;  // library lock
