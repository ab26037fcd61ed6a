#include "convert/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "convert/gbk_table.h"

namespace velmora {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// What a lead byte allows: the character's length and the range of its
// second byte, which excludes the overlong forms (E0 80-9F, F0 80-8F), the
// surrogates (ED A0-BF) and everything above U+10FFFF (F4 90-BF). Length 0
// for a byte that begins no character.
struct LeadRule {
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

LeadRule RuleOfLead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

// Whether the bytes from pos to the end of text, fewer than the character
// at pos needs, could still become that character once more bytes follow.
bool IsCutCharacter(std::string_view text, std::size_t pos) {
    const LeadRule rule = RuleOfLead(static_cast<unsigned char>(text[pos]));
    const std::size_t present = text.size() - pos;
    if (rule.length == 0 || present >= rule.length) {
        return false;
    }
    for (std::size_t i = 1; i < present; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        const bool fits = i == 1 ? byte >= rule.low && byte <= rule.high : IsContinuation(byte);
        if (!fits) {
            return false;
        }
    }
    return true;
}

// Reads the UTF-8 character at pos (its first byte above 0x7F) into
// code_point and returns its length, or 0 when it is not valid UTF-8.
std::size_t DecodeCharacter(std::string_view text, std::size_t pos, char32_t& code_point) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const LeadRule rule = RuleOfLead(lead);
    const std::size_t length = rule.length;
    if (length == 0 || text.size() - pos < length) {
        return 0;
    }
    // The lead's own bits: 5 of a two-byte lead, 4 of three, 3 of four.
    code_point = lead & (0x7F >> length);
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if (second < rule.low || second > rule.high) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) {
            return 0;
        }
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return length;
}

// The GBK code of a character above ASCII (gbk_table::kDroppedCharacter for
// one that is dropped), or nothing when GBK lacks it.
std::optional<std::uint16_t> GbkCodeOf(char32_t code_point) {
    const auto runs = gbk_table::Runs();
    // The last run that starts at or before the code point.
    const auto after =
        std::upper_bound(runs.begin(), runs.end(), code_point,
                         [](char32_t c, const gbk_table::CodeRun& run) { return c < run.first; });
    if (after == runs.begin()) {
        return std::nullopt;
    }
    const gbk_table::CodeRun& run = *(after - 1);
    if (code_point - run.first >= run.count) {
        return std::nullopt;
    }
    return gbk_table::Codes()[run.offset + (code_point - run.first)];
}

// The UTF-8 bytes of a character of the Basic Multilingual Plane above ASCII.
void AppendUtf8Character(std::string& out, char32_t code_point) {
    if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
}

}  // namespace

// 32 bytes at a time: ASCII files are the common case, and this scan runs
// over every file the batch converts.
std::size_t FirstHighByte(std::string_view text) {
    std::size_t i = 0;
    for (; i + 32 <= text.size(); i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, text.data() + i, sizeof words);
        if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0) {
            break;
        }
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return i;
        }
    }
    return text.size();
}

Utf8Prefix ValidUtf8Prefix(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos += FirstHighByte(text.substr(pos));
        if (pos == text.size()) {
            break;
        }
        char32_t code_point = 0;
        const std::size_t length = DecodeCharacter(text, pos, code_point);
        if (length == 0) {
            return {pos, !IsCutCharacter(text, pos)};
        }
        pos += length;
    }
    return {text.size(), false};
}

bool IsUtf8WithHighByte(std::string_view text) {
    const Utf8Prefix prefix = ValidUtf8Prefix(text);
    return prefix.valid == text.size() && FirstHighByte(text) < text.size();
}

bool Utf8Validity::Feed(std::string_view piece) {
    if (broken_) {
        return false;
    }
    if (cut_size_ > 0) {
        // The cut character needs at most three more bytes: judge it (and
        // whatever else fits) in a small copy, then go on behind it.
        char joined[sizeof cut_ + 3];
        const std::size_t taken = std::min<std::size_t>(piece.size(), 3);
        std::memcpy(joined, cut_, cut_size_);
        std::memcpy(joined + cut_size_, piece.data(), taken);
        const std::string_view small(joined, cut_size_ + taken);
        const Utf8Prefix prefix = ValidUtf8Prefix(small);
        if (prefix.broken) {
            broken_ = true;
            return false;
        }
        if (prefix.valid < cut_size_) {
            // The piece was too short to finish the character.
            std::memcpy(cut_, small.data(), small.size());
            cut_size_ = small.size();
            return true;
        }
        piece.remove_prefix(prefix.valid - cut_size_);
        cut_size_ = 0;
    }
    const Utf8Prefix prefix = ValidUtf8Prefix(piece);
    if (prefix.broken) {
        broken_ = true;
        return false;
    }
    cut_size_ = piece.size() - prefix.valid;
    std::memcpy(cut_, piece.data() + prefix.valid, cut_size_);
    return true;
}

void AppendUtf8AsGbk(std::string& out, std::string_view utf8) {
    out.reserve(out.size() + utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // The ASCII run up to the next character above it goes over whole.
        const std::size_t high = pos + FirstHighByte(utf8.substr(pos));
        out.append(utf8, pos, high - pos);
        if (high == utf8.size()) {
            return;
        }
        char32_t code_point = 0;
        const std::size_t length = DecodeCharacter(utf8, high, code_point);
        // Invalid bytes are not expected here; each one that comes anyway
        // shows as a replacement instead of vanishing.
        const std::optional<std::uint16_t> code =
            length == 0 ? std::nullopt : GbkCodeOf(code_point);
        if (!code) {
            out.push_back(kGbkReplacement);
        } else if (*code != gbk_table::kDroppedCharacter) {
            out.push_back(static_cast<char>(*code >> 8));
            out.push_back(static_cast<char>(*code & 0xFF));
        }
        pos = high + std::max<std::size_t>(length, 1);
    }
}

void AppendGbkAsUtf8(std::string& out, std::string_view gbk) {
    // A two-byte character takes at most three bytes in UTF-8.
    out.reserve(out.size() + gbk.size() + gbk.size() / 2);
    const auto characters = gbk_table::CharactersOfCodes();
    std::size_t pos = 0;
    while (pos < gbk.size()) {
        const std::size_t high = pos + FirstHighByte(gbk.substr(pos));
        out.append(gbk, pos, high - pos);
        if (high + 1 >= gbk.size()) {
            out.append(gbk, high);  // nothing, or a lone last byte
            return;
        }
        const auto lead = static_cast<unsigned char>(gbk[high]);
        const auto trail = static_cast<unsigned char>(gbk[high + 1]);
        if (!gbk_table::IsTwoByteCode(lead, trail)) {
            out.push_back(gbk[high]);  // a stray byte: the next may begin a character
            pos = high + 1;
            continue;
        }
        const char32_t code_point =
            characters[(lead - gbk_table::kFirstLead) * gbk_table::kTrailCount +
                       (trail - gbk_table::kFirstTrail)];
        if (code_point == 0) {
            out.append(gbk, high, 2);
        } else {
            AppendUtf8Character(out, code_point);
        }
        pos = high + 2;
    }
}

std::string_view GbkTextOf(std::string_view text, std::string& storage) {
    if (!IsUtf8WithHighByte(text)) {
        return text;
    }
    storage.clear();
    AppendUtf8AsGbk(storage, text);
    return storage;
}

}  // namespace velmora
