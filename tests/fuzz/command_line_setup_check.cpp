// The setup's half of command_line_fuzz.cpp: its switches fill only their own fields, each
// terminated; the server address is twelve hexadecimal digits or nothing.
#include <cctype>
#include <string>

#include "fuzz_check.h"
#include "setup_settings.h"

namespace {

template <size_t N>
bool Terminated(const char (&field)[N]) {
    return strnlen(field, N) < N;
}

}  // namespace

void CheckSetupCommandLine(const std::string& line) {
    static SetupContext context;
    context = SetupContext{};
    ParseFirstCommandLine(&context, line.c_str());
    ParseCommandLine(&context, line.c_str());
    Check(Terminated(context.language) && Terminated(context.hostAddress) && Terminated(context.serverAddress));
    std::string server = context.serverAddress;
    Check(server.empty() || server.size() == 12);
    for (char c : server) Check(std::isxdigit(static_cast<unsigned char>(c)));
    Check(!context.serverAddressGiven == server.empty());
    Check(line.find(context.language) != std::string::npos && line.find(context.hostAddress) != std::string::npos);
}

