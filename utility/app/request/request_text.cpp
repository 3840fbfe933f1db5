// Composing and fitting the request toast texts.
#include "request_text.h"

#include "safe_format.h"

namespace {
constexpr uint32_t kSecondsShownUpTo = 30;
constexpr size_t kFitStep = 8;
}  // namespace

const wchar_t* CountdownTextKey(uint32_t seconds, uint32_t* number) {
    if (seconds > kSecondsShownUpTo) {
        if (number) *number = seconds / 60 + (seconds % 60 != 0);  // rounded up, without overflow near 2^32
        return L"MSG11";
    }
    if (number) *number = seconds;
    return L"MSG12";
}

std::wstring CountdownText(const std::wstring& format11, const std::wstring& format12, uint32_t seconds) {
    uint32_t number = 0;
    const bool minutes = CountdownTextKey(seconds, &number)[4] == L'1';
    const std::wstring value = std::to_wstring(number);
    return qz::FormatTexts((minutes ? format11 : format12).c_str(), {value.c_str()});
}

std::wstring FormatRequestText(const std::wstring& format, const std::wstring& first, const std::wstring* second) {
    if (second) return qz::FormatTexts(format.c_str(), {second->c_str(), first.c_str()});
    return qz::FormatTexts(format.c_str(), {first.c_str()});
}

namespace {

// Cuts `name` (to its length minus 1, then 8 shorter each try, "..." appended) until `fits`
// takes the text `compose` makes of it; the last try when nothing of the name is left.
std::wstring ShortenName(const std::wstring& name, const std::function<std::wstring(const std::wstring&)>& compose,
                         const std::function<bool(const std::wstring&)>& fits, bool* fitted) {
    std::wstring text = compose(name);
    *fitted = fits(text);
    if (*fitted || name.empty()) return text;
    size_t keep = name.size() - 1;
    for (;;) {
        text = compose(name.substr(0, keep) + L"...");
        *fitted = fits(text);
        if (*fitted || keep == 0) return text;
        keep = keep > kFitStep ? keep - kFitStep : 0;
    }
}

}  // namespace

std::wstring FitRequestText(const std::wstring& format, const std::wstring& first, const std::wstring* second,
                            const std::function<bool(const std::wstring&)>& fits) {
    bool fitted = false;
    std::wstring text = ShortenName(
        first, [&](const std::wstring& name) { return FormatRequestText(format, name, second); }, fits, &fitted);
    if (fitted || !second) return text;
    // The first name is used up and the other (another PC's, up to 255 characters) is still too
    // long: it is cut the same way.
    const std::wstring none = first.empty() ? first : L"...";
    return ShortenName(
        *second, [&](const std::wstring& name) { return FormatRequestText(format, none, &name); }, fits, &fitted);
}
