// The Unicode characters GBK holds and their GBK codes, both ways, generated
// from a GBK codec by make_gbk_table.py (see there). Only characters of the
// Basic Multilingual Plane above ASCII appear; ASCII is GBK as it is.
#pragma once

#include <cstdint>
#include <span>

namespace velmora::gbk_table {

// The code points first .. first + count - 1 have the GBK codes
// Codes()[offset] .. Codes()[offset + count - 1] (lead byte in the high
// eight bits).
struct CodeRun {
    std::uint16_t first;
    std::uint16_t count;
    std::uint16_t offset;
};

// The code of a character that is dropped rather than replaced: an invisible
// format character, which the window's encoder drops as well.
inline constexpr std::uint16_t kDroppedCharacter = 0;

// Ordered by first code point; runs neither overlap nor touch.
std::span<const CodeRun> Runs();
std::span<const std::uint16_t> Codes();

// The other way (gbk_decode_table.cpp): the character of the two-byte code
// lead, trail is CharactersOfCodes()[(lead - kFirstLead) * kTrailCount +
// (trail - kFirstTrail)] for a lead kFirstLead..kLastLead and a trail
// kFirstTrail..kLastTrail, 0 where the code is no character.
inline constexpr unsigned kFirstLead = 0x81;
inline constexpr unsigned kLastLead = 0xFE;
inline constexpr unsigned kFirstTrail = 0x40;
inline constexpr unsigned kLastTrail = 0xFE;
inline constexpr unsigned kTrailCount = kLastTrail - kFirstTrail + 1;

// Whether lead, trail is a two-byte GBK code: a lead kFirstLead..kLastLead
// and a trail kFirstTrail..kLastTrail other than DEL (0x7F). Every other
// high byte is a byte of its own, not the start of a character, so a stray
// one (a Latin-1 letter in a file that is neither UTF-8 nor GBK) takes no
// blank, delimiter, quote or following character with it.
constexpr bool IsTwoByteCode(unsigned char lead, unsigned char trail) {
    return lead >= kFirstLead && lead <= kLastLead && trail >= kFirstTrail && trail <= kLastTrail &&
           trail != 0x7F;
}
std::span<const std::uint16_t> CharactersOfCodes();

}  // namespace velmora::gbk_table
