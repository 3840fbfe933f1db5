// The component steps of an install run: the drivers, older services and helper programs of
// each checked application before the copy, its services and programs after it, and their
// records for removal; the REGEX and PRESTART records; the status-monitor programs.
#pragma once

#include "component_runner.h"
#include "setup_context.h"

// 1 when every component ran; else 0 with failed naming the entry and its code.
int InstallComponentInfo(HWND page, SetupContext* context, ComponentError* failed);
// The services and programs, run again now that their files are installed; 0 when one failed
// (failed says which).
int InstallServiceFileCom(HWND page, SetupContext* context, ComponentError* failed);
void WriteComponentUninstallInfo(HWND page, SetupContext* context, ApplicationRecord* record);
// The REGEX values and the PRESTART programs the removal runs; 0 when a value was refused or
// not written.
int SpecialFunction(HWND page, SetupContext* context);
// Starts the status monitors and the programs of [<app>_INFO] MONITOR_nn; 0, with none of a
// list started, when an entry's program leaves its folder.
int ExecMonitorApplications(HWND page, SetupContext* context);
