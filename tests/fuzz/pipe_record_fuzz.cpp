// Feeds arbitrary bytes, as any local user may write them to the helper service's pipe, through
// the service's record parser: fewer bytes than a record give nothing; otherwise the code is
// the first two bytes, each text ends within its field and holds no zero byte, and bytes after
// the first record change nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "pipe_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<PipeRequest> request = ParsePipeRecord(data, size);
    Check(request.has_value() == (size >= sizeof(HelperPipeRecord)));
    if (!request) return 0;
    Check(request->code == static_cast<uint16_t>(data[0] | (data[1] << 8)));
    Check(request->driver.size() < sizeof HelperPipeRecord::driver);
    Check(request->port.size() < sizeof HelperPipeRecord::port);
    Check(request->driver.find('\0') == std::string::npos && request->port.find('\0') == std::string::npos);
    Check(std::memcmp(request->driver.data(), data + offsetof(HelperPipeRecord, driver), request->driver.size()) == 0);
    Check(std::memcmp(request->port.data(), data + offsetof(HelperPipeRecord, port), request->port.size()) == 0);
    std::optional<PipeRequest> first = ParsePipeRecord(data, sizeof(HelperPipeRecord));
    Check(first && first->code == request->code && first->driver == request->driver && first->port == request->port);
    return 0;
}
