// One record per application of the setup script that fits the running Windows, and the look-up of a file's folder in an application's file lists.
#pragma once

#include "path_macros.h"
#include "setup_context.h"

#include <string>

// 0 when there is nothing to install, or an application's names cannot be held whole (no
// records are left then).
int ReadApplicationInfo(SetupContext* context);
void FreeApplicationInfo(SetupContext* context);
constexpr int kInstalledForm = 1;
constexpr int kSourceForm = 0;
int GetInstalledFilePath(const char* fileName, const char* application, const char* osWord, const char* baseFolder,
                         const char* copyFileIni, char* outFolder, int form);
// The record of an application name (any case), or null.
ApplicationRecord* FindApplicationRecord(SetupContext* context, const char* name);
