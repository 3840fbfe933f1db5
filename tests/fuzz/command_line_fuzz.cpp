// Feeds arbitrary command lines, as any caller may start the programs with, through the
// command-line readers of the utility, the setup and the uninstaller. Every field they fill
// stays terminated within its size and holds only what the line gave it: the utility's MAC
// filter keeps at most seven entries of 17 characters of the line and a zero end slot; the
// setup's server address is twelve hexadecimal digits or nothing; the uninstaller's arguments
// lose only their quotes and blanks, its INI lies beside the program, and its second stage gets
// only its own switches.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../../uninstall/command_line.h"
#include "fuzz_check.h"
#include "../../utility/app/command_line.h"

// In its own file: the setup's records and the uninstaller's share names.
void CheckSetupCommandLine(const std::string& line);

namespace {

template <size_t N>
bool Terminated(const char (&field)[N]) {
    return strnlen(field, N) < N;
}

void CheckUtility(const std::string& line) {
    CommandLineOptions options;
    ParseCommandLine(line.c_str(), &options);
    Check(options.macCount <= kFilterMaxEntries);
    for (size_t i = 0; i < options.macCount; ++i) {
        std::string slot(options.macBlock + i * kFilterSlotBytes, 17);
        Check(options.macBlock[i * kFilterSlotBytes + 17] == 0 && line.find(slot) != std::string::npos);
    }
    for (size_t at = options.macCount * kFilterSlotBytes; at < kFilterBlockBytes; ++at) Check(options.macBlock[at] == 0);
    Check(options.filterInUse == (options.macCount > 0 || options.hasFilterAddress));
}

void CheckUninstaller(const std::string& line) {
    std::vector<std::string> tokens = SplitCommandLine(line.c_str());
    std::string letters;
    for (char c : line) {
        if (c != '"' && c != ' ' && c != '\t') letters += c;
    }
    std::string joined;
    for (const std::string& token : tokens) {
        Check(!token.empty() || line.find('"') != std::string::npos);
        Check(token.find('"') == std::string::npos);
        for (char c : token) {
            if (c != ' ' && c != '\t') joined += c;
        }
    }
    Check(joined == letters);
    static UninstallContext context;
    context = UninstallContext{};
    ApplySwitches(&context, tokens);
    std::string arguments = StageTwoArguments(context);
    Check(arguments.rfind("-u", 0) == 0 && arguments.find_first_not_of("-urst ") == std::string::npos);
    std::string ini = UninstallerIniPath(line);
    size_t slash = line.find_last_of('\\');
    std::string folder = slash == std::string::npos ? std::string() : line.substr(0, slash + 1);
    Check(ini.size() >= 4 && ini.compare(ini.size() - 4, 4, ".ini") == 0 && ini.compare(0, folder.size(), folder) == 0);
    Check(ini.find('\\', folder.size()) == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\0'));
    CheckUtility(line);
    CheckSetupCommandLine(line);
    CheckUninstaller(line);
    return 0;
}
