// File names on Windows. The io layer takes names as UTF-8 bytes there, and
// hands them to the wide (UTF-16) Win32 calls: the narrow calls would go
// through the ANSI code page, which cannot hold every name (a Chinese name
// on a Western system, say). Windows only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The UTF-16 form of a UTF-8 text; nullopt for bytes that are not UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view utf8);

// The UTF-8 form of a UTF-16 text. A surrogate without its partner (which
// NTFS allows in a name) becomes U+FFFD, so such a name cannot be reopened.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace velmora
