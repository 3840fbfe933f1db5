#include "version_install.h"

DWORD SystemVersionInstallService::FindFile(const char* fileName, const char* windowsFolder, const char* appFolder,
                                            char* current, UINT* currentLength, char* destination,
                                            UINT* destinationLength) {
    return VerFindFileA(0, const_cast<char*>(fileName), const_cast<char*>(windowsFolder), const_cast<char*>(appFolder),
                        current, currentLength, destination, destinationLength);
}

DWORD SystemVersionInstallService::InstallFile(DWORD flags, const char* sourceName, const char* destinationName,
                                               const char* sourceFolder, const char* destinationFolder,
                                               const char* currentFolder, char* tempFile, UINT* tempLength) {
    return VerInstallFileA(flags, const_cast<char*>(sourceName), const_cast<char*>(destinationName),
                           const_cast<char*>(sourceFolder), const_cast<char*>(destinationFolder),
                           const_cast<char*>(currentFolder), tempFile, tempLength);
}

BOOL SystemVersionInstallService::MoveAtRestart(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
}
