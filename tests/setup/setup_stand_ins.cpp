#include "setup_stand_ins.h"

#include "restart.h"

namespace {

// No test restarts the session it runs in: the privilege and the restart are refused.
class NoRestart final : public RestartPlatform {
public:
    bool EnablePrivilege(const char*) override { return false; }
    bool Restart() override { return false; }
};

NoRestart g_noRestart;
SystemVersionInstallService g_systemVersionInstall;
VersionInstallService* g_versionInstall = nullptr;

}  // namespace

RestartPlatform& Restarter() { return g_noRestart; }
VersionInstallService& VersionInstaller() { return g_versionInstall ? *g_versionInstall : g_systemVersionInstall; }

void UseVersionInstaller(VersionInstallService* service) { g_versionInstall = service; }
