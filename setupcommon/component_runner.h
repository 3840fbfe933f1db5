// The component runner: the drivers, services and helper programs of an application, listed
// in the component INI, installed or removed in the order the script names.
#pragma once

#include <windows.h>

#include "driver_inf.h"

#include <cstdint>
#include <string>

struct ComponentEntry {
    char name[64];          // names the [DRIVER_<name>], [SERVICE_<name>] or [FILE_<name>] section
    char registryName[64];  // the name the driver's use is counted under, such as "Zkuptp Driver"
    char componentIni[260];
    uint32_t result;        // SetupResult
    uint32_t done;          // 1 when the entry ran without failure
    uint16_t mode;          // ComponentMode
    char programPath[260];  // services and programs, filled by the caller
};

struct ComponentError {
    char name[64];
    uint32_t code;  // non-zero: the run stopped at this entry
};
static_assert(sizeof(ComponentError) == 68);

struct ComponentSet {
    char application[260];  // REGISTKEY: names the use-count sub-key
    char order[260];        // ORDER or UNINST_ORDER
    uint32_t driverCount;
    ComponentEntry* drivers;
    uint32_t serviceCount;
    ComponentEntry* services;
    uint32_t fileCount;
    ComponentEntry* files;
    uint32_t size;
    ComponentError* error;
};
#if defined(_WIN64)
static_assert(sizeof(ComponentSet) == 584);
#endif

constexpr int kRunDrivers = 1;
constexpr int kRunServices = 2;
constexpr int kRunFiles = 4;
// A failing entry is passed over and the run goes on (set->error names the first; each entry
// left undone keeps its result): a removal takes away all it can. A connected device still ends it.
constexpr int kRunPastFailures = 8;
// The uninstall list's [COMPONENT] key, followed by a service entry's name, that keeps the
// name the service is registered under.
constexpr char kServiceNameKey[] = "SERVICENAME_";
// The same for a driver entry: "<class>;<hardware id>;<decoration>" of its package, by which the
// removal finds the installed copy of the package's INF when the install folder's is gone.
constexpr char kDriverIdKey[] = "DRIVERID_";

// 1 when the run ended (all done, or stopped at the entry named in set->error); 0 for no set.
int RunComponents(HWND window, ComponentSet* set, int kinds);
int ParseComponentEntry(const char* value, char* name, char* registryName, uint16_t* mode);
// Fills the three lists from DRIVER_nn, SERVICE_nn and FILE_nn of [section]; arrays are
// LocalAlloc'ed and freed with FreeComponentLists.
int ReadComponentLists(HWND window, ComponentSet* set, const char* section, const char* iniPath,
                       const char* componentIniPath);
void FreeComponentLists(ComponentSet* set);
// One entry each, giving its SetupResult. An entry whose component INI is not there gives
// kSetupComponentIniMissing, one whose section has no NAME kSetupBadArgument; either did nothing.
uint32_t RunDriverEntry(HWND window, ComponentEntry* entry);
// Where a driver entry's package lies, below its component INI's folder.
struct DriverEntryPaths {
    std::string inf;         // empty when the entry names none
    std::string library;     // the package installer's library, may be empty
    std::string decoration;  // of the models section, may be empty
};
// kSetupSuccess with the entry's NAME; kSetupFileMissing for a name that leaves that folder;
// kSetupComponentIniMissing or kSetupBadArgument as RunDriverEntry gives them.
uint32_t DriverEntryFiles(const ComponentEntry* entry, DriverEntryPaths& paths, std::string& name);
uint32_t RunServiceEntry(HWND window, ComponentEntry* entry);
uint32_t RunServiceUninstallEntry(HWND window, ComponentEntry* entry);
uint32_t RunFileEntry(HWND window, ComponentEntry* entry);
