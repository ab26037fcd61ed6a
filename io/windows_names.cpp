/*
 * Converts text between UTF-8 and UTF-16 using the Win32 code-page calls. Each direction makes two
 * passes: one call measures the result's length, and a second fills a string of exactly that size.
 */
#include "io/windows_names.h"

#include <windows.h>

#include <climits>

namespace velmora {

std::optional<std::wstring> WideFromUtf8(std::string_view utf8) {
    if (utf8.empty()) {
        return std::wstring();
    }
    // The Win32 calls take an int length, so a longer text is refused rather than cut.
    if (utf8.size() > INT_MAX) {
        return std::nullopt;
    }
    const int length = static_cast<int>(utf8.size());
    const int wide_length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    // With MB_ERR_INVALID_CHARS, bytes that are not UTF-8 make the measuring call return 0.
    if (wide_length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(),
                        wide_length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
    // Here the empty string stands for empty input, too-long input and failure alike.
    if (wide.empty() || wide.size() > INT_MAX) {
        return std::string();
    }
    const int length = static_cast<int>(wide.size());
    const int utf8_length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (utf8_length <= 0) {
        return std::string();
    }
    std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8_length, nullptr,
                        nullptr);
    return utf8;
}

}  // namespace velmora
