// Feeds arbitrary device and server texts through what the settings stores write from them:
// the device name as the parser normalises it, the device key, the cleaned values and the
// shortened key names. The texts are written as an INI file lays them out and read back the
// way its reader splits lines: the file must hold exactly the one section of the device with
// exactly the keys written, each with its cleaned value.
//
// Input: one byte of set-up (the room left for a registry key name, 0 to 255), then the
// name, location list, serial number, host name and favorite name, separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "store_text.h"
#include "usb_device_info.h"

namespace {


std::string Trim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// Sections and their (key, value) lines, split as an INI reader does: at CR or LF, a line
// whose first non-blank is '[' starts a section, others are key=value.
std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> ReadIni(
    const std::string& file) {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections;
    size_t at = 0;
    while (at <= file.size()) {
        size_t end = file.find_first_of("\r\n", at);
        if (end == std::string::npos) end = file.size();
        std::string line = Trim(file.substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            sections.push_back({line.substr(1, close == std::string::npos ? std::string::npos : close - 1), {}});
            continue;
        }
        Check(!sections.empty());
        size_t equal = line.find('=');
        Check(equal != std::string::npos);
        sections.back().second.push_back({Trim(line.substr(0, equal)), Trim(line.substr(equal + 1))});
    }
    return sections;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t room = data[0];
    std::vector<std::string> fields(1);
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0 && fields.size() < 5) fields.emplace_back();
        else fields.back().push_back(static_cast<char>(data[i]));
    }
    fields.resize(5);
    const std::string name = NormalizeDeviceName(fields[0]);
    for (char c : name) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);

    UsbDeviceInfo info = {};
    info.name = const_cast<char*>(name.c_str());
    info.locations = const_cast<char*>(fields[1].c_str());
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const std::string key = FormatDeviceKey(mac, info);
    Check(key.size() <= 255 && FormatDeviceKey(mac, info) == key);
    for (char c : key) Check(!qz::IsStoreNameBreak(c));

    const std::string fitted = qz::FitStoreName(key, room);
    Check(room < 9 ? fitted == key : fitted.size() <= room);
    if (key.size() <= room) Check(fitted == key);

    const char* names[5] = {"DEVICENAME", "LOCATION", "SERIALNUMBER", "HOSTNAME", "FAVORITE_NAME"};
    std::vector<std::pair<std::string, std::string>> written;
    std::string file = "[" + key + "]\r\n";
    for (int i = 0; i < 5; ++i) {
        std::string value = qz::StoreValueText(i == 0 ? name : fields[i]);
        Check(value.size() == (i == 0 ? name : fields[i]).size());
        file += std::string(names[i]) + "=" + value + "\r\n";
        written.push_back({names[i], Trim(value)});
    }
    auto sections = ReadIni(file);
    Check(sections.size() == 1 && sections[0].first == Trim(key) && sections[0].second == written);
    return 0;
}
