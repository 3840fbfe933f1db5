// The checks before the wizard starts: the first stage before the application records are
// read (Windows, framework, rights, sessions, running programs, versions, installed state),
// the second after (an old product removed by our uninstaller).
#pragma once

#include "setup_context.h"

#include <string>
#include <vector>

// 1 go on, 0 stop.
int CheckApplication(HWND frame, SetupContext* context);
int CheckApplication2(HWND frame, SetupContext* context);

struct FrameworkVersion {
    int major;
    int minor;
    int build;
    bool installed;
};
// "major.minor.build"; missing parts are 0.
FrameworkVersion ParseFrameworkVersion(const std::string& text);
// Some installed release at least the required one in each of its three parts.
bool FrameworkSatisfied(const std::vector<FrameworkVersion>& installed, const FrameworkVersion& need);


