// Writes what the number text conversions give for a fixed series of
// generated inputs, one line each, so that the output of builds for
// different targets can be compared byte for byte. On the way it checks
// every fast result against its general twin and exits with status 1 at
// the first difference.
//
// Usage: number_cross_check [inputs per kind]   (default 100000)
//
// Three kinds of input: doubles from random bits (every kind of double),
// random decimal texts in the shapes a field book holds and beyond, and the
// same texts partly in GBK full-width forms. Each written text is read back
// as well, which brings in the exponent forms "1e-005". Only the raw output of
// std::mt19937_64, which the C++ standard fixes, and integer arithmetic
// decide the inputs, so they are the same on every target.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "text/number_text.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using velmora::NumberToText;
using velmora::TextToNumber;

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, std::uint64_t value) {
    for (int shift = 60; shift >= 0; shift -= 4) {
        out += kHexDigits[(value >> shift) & 0xF];
    }
}

// The text with every byte outside printable ASCII as \xHH, so that each
// output line stays one line.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        }
    }
}

[[noreturn]] void FailOn(const std::string& line, const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, line.c_str());
    std::exit(1);
}

// "w <bits> <text>", after checking the fast writer and the appending form
// against the general writer. Returns the text.
//
// The line shows the generated bits, not those of the double the writer
// received: on 32-bit x86 a signalling NaN that passes through an x87
// register arrives quieted (same text, other bits).
std::string WriteLine(std::string& out, std::uint64_t bits) {
    const double value = std::bit_cast<double>(bits);
    const std::string text = NumberToText(value);
    std::string line = "w ";
    AppendHex(line, bits);
    line += ' ';
    line += text;
    if (text != velmora::detail::NumberToTextGeneral(value)) {
        FailOn(line, "NumberToText differs from NumberToTextGeneral");
    }
    std::string appended = "x";
    velmora::AppendNumberText(appended, value);
    if (appended != "x" + text) {
        FailOn(line, "AppendNumberText differs from NumberToText");
    }
    out += line;
    out += '\n';
    return text;
}

// "r <text> <bits>", after checking the fast reader against the general one.
void ReadLine(std::string& out, std::string_view text) {
    const auto bits = std::bit_cast<std::uint64_t>(TextToNumber(text));
    std::string line = "r ";
    AppendEscaped(line, text);
    line += ' ';
    AppendHex(line, bits);
    if (bits != std::bit_cast<std::uint64_t>(velmora::detail::TextToNumberGeneral(text))) {
        FailOn(line, "TextToNumber differs from TextToNumberGeneral");
    }
    out += line;
    out += '\n';
}

// Half of the doubles have random bits throughout; the other half lie in
// about 1e-12 to 1e20, where the fast writer works and its edges are.
std::uint64_t RandomDoubleBits(std::mt19937_64& random) {
    const std::uint64_t bits = random();
    if (bits % 2 == 0) {
        return bits;
    }
    const std::uint64_t biased_exponent = 983 + random() % (1090 - 983);
    return (bits & 0x800FFFFFFFFFFFFF) | (biased_exponent << 52);
}

std::string RandomDigits(std::mt19937_64& random, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + random() % 10);
    }
    return digits;
}

// Mostly packed angles and other short decimals; sometimes long digit
// strings, exponents with any marker, blanks before and junk after.
std::string RandomDecimalText(std::mt19937_64& random) {
    std::string text;
    if (random() % 8 == 0) {
        text += random() % 2 == 0 ? " " : "\t";
    }
    switch (random() % 4) {
        case 0:
            text += '-';
            break;
        case 1:
            text += random() % 4 == 0 ? "+" : "";
            break;
        default:
            break;
    }
    const bool long_digits = random() % 4 == 0;
    const int count = 1 + static_cast<int>(random() % (long_digits ? 30 : 12));
    const std::string digits = RandomDigits(random, count);
    const auto point = static_cast<std::size_t>(random() % (count + 1));
    text.append(digits, 0, point);
    if (point < digits.size() || random() % 2 == 0) {
        text += '.';
    }
    text.append(digits, point);
    if (random() % 5 == 0) {
        text += "eEdD"[random() % 4];
        const int exponent = static_cast<int>(random() % 700) - 350;
        text += std::to_string(exponent);
    }
    if (random() % 8 == 0) {
        text += "x.9e 5"[random() % 6];
    }
    return text;
}

// The same text with each character turned into its GBK full-width form
// (A3 A1..FE for 0x21..0x7E, A1 A1 for a space) with probability one half,
// and now and then a character that is not folded.
std::string ToFullWidth(std::string_view text, std::mt19937_64& random) {
    std::string wide;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (random() % 2 == 0 || byte < 0x20 || byte > 0x7E) {
            wide += c;
        } else if (byte == ' ') {
            wide += "\xA1\xA1";
        } else {
            wide += '\xA3';
            wide += static_cast<char>(byte + 0x80);
        }
        if (random() % 64 == 0) {
            wide += "\xA1\xE3";  // a degree sign, which ends the number
        }
    }
    return wide;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // No "\r\n" on Windows: the output must match byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const long per_kind = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100'000;
    std::mt19937_64 random(20260501);
    std::string out;
    for (long i = 0; i < per_kind; ++i) {
        out.clear();
        // The written text is read back too: it brings the exponent forms.
        ReadLine(out, WriteLine(out, RandomDoubleBits(random)));
        ReadLine(out, RandomDecimalText(random));
        ReadLine(out, ToFullWidth(RandomDecimalText(random), random));
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
