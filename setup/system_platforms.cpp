// What the setup program works on outside the support library: the system's version service
// and restart. Only the program compiles this file.
#include "local_users.h"
#include "restart.h"
#include "version_install.h"

namespace {

class SystemRestart final : public RestartPlatform {
public:
    bool EnablePrivilege(const char* name) override { return SetTokenPrivilege(name, TRUE) != 0; }
    bool Restart() override {
        return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                             SHTDN_REASON_FLAG_PLANNED) != FALSE;
    }
};

SystemRestart g_restart;
SystemVersionInstallService g_versionInstall;

}  // namespace

RestartPlatform& Restarter() { return g_restart; }
VersionInstallService& VersionInstaller() { return g_versionInstall; }
