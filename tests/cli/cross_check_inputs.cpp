// Writes the input files of the converter's cross-target check into a
// folder: field-book angles as surveyors type them, with the slips they make
// (notes after the number, stray blanks, empty lines, minutes of 60 or more,
// exponents, text that is no number) and numbers at the edges, in four
// files:
//
//   angles_lf.txt       LF line ends
//   angles_crlf.txt     CR LF line ends, a few lone CRs inside lines
//   fullwidth_utf8.txt  full-width digits, points, minus signs and blanks
//                       of a Chinese input method, and notes, in UTF-8
//   fullwidth_gbk.txt   the same kind of lines in GBK, with a few lead bytes
//                       right before a CR LF or an LF
//   radians.txt         radians as the converter writes them and as they
//                       come from a computation, for the other directions
//   field_book.csv      a field book's export in GBK: a header, point and
//                       target names in quotes (holding commas and doubled
//                       quotes), angles, distances, short and empty lines
//
// Usage: cross_check_inputs FOLDER [angles per ASCII file]; the full-width
// files, the radians and the field book get a third as many. The same count
// gives the same bytes.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace {

using Random = std::mt19937_64;

int Below(Random& random, int limit) {
    return static_cast<int>(random() % static_cast<unsigned>(limit));
}

std::string Digits(Random& random, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) {
        digits.push_back(static_cast<char>('0' + Below(random, 10)));
    }
    return digits;
}

std::string TwoDigits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// One packed angle: sign, degrees, then minutes and seconds run together.
std::string PackedAngle(Random& random) {
    std::string angle = Below(random, 8) == 0 ? "-" : "";
    const int degrees_kind = Below(random, 10);
    angle += std::to_string(degrees_kind < 8 ? Below(random, 360) : Below(random, 1000000));
    if (Below(random, 12) == 0) {
        return angle;  // whole degrees
    }
    angle += '.';
    // Minutes of 60 or more now and then: the conversion carries them over.
    angle += TwoDigits(Below(random, 10) == 0 ? 60 + Below(random, 40) : Below(random, 60));
    const int second_digits = Below(random, 9);
    angle += Digits(random, second_digits);
    if (Below(random, 40) == 0) {
        angle += Below(random, 2) == 0 ? 'e' : 'E';
        angle += std::to_string(Below(random, 12) - 4);
    }
    return angle;
}

// Numbers at the edges of the doubles (subnormals, one written with a
// Fortran exponent, the largest, beyond it), past the 32-bit whole parts,
// and angles whose digits depend on one particular rounding: a minute read
// as written, a product that a fused multiply-add would change.
constexpr std::string_view kEdgeNumbers[] = {"-.6102D-320",
                                             "4.9e-324",
                                             "1e-310",
                                             "2.2250738585072011e-308",
                                             "1.7976931348623157e308",
                                             "16777216.5",
                                             "3e9",
                                             "21474836.47",
                                             "21474836.48",
                                             "260.46",
                                             "164.14",
                                             "224.7",
                                             "48.5127",
                                             "219.103917",
                                             "0.03",
                                             "21.28"};

// A line of a field book: mostly a bare angle, sometimes with what a person
// types around it, and now and then a number at an edge.
std::string AsciiLine(Random& random) {
    switch (Below(random, 40)) {
        case 0:
            return "";
        case 1:
            return "  " + PackedAngle(random) + "\t";
        case 2:
            return PackedAngle(random) + " station " + std::to_string(Below(random, 100));
        case 3:
            return PackedAngle(random) + ",5";
        case 4:
            return "abc";
        case 5:
            return "1e400";
        case 6:
            return "-0";
        case 7:
            return std::string(kEdgeNumbers[Below(random, std::size(kEdgeNumbers))]);
        default:
            return PackedAngle(random);
    }
}

// The characters of a Chinese input method, for ASCII digits, point, minus
// and blank, in one of the two encodings.
struct WideForms {
    std::string_view digit_lead;  // the digit's bytes but its last
    unsigned char digit_zero;     // the last byte of the full-width 0
    std::string_view point, minus, blank, note;
};

constexpr WideForms kUtf8{"\xEF\xBC",     0x90,
                          "\xEF\xBC\x8E", "\xEF\xBC\x8D",
                          "\xE3\x80\x80", "\xE6\xB0\xB4\xE5\xB9\xB3\xE8\xA7\x92"};  // 水平角
constexpr WideForms kGbk{"\xA3",     0xB0,       "\xA3\xAE",
                         "\xA3\xAD", "\xA1\xA1", "\xCB\xAE\xC6\xBD\xBD\xC7"};  // 水平角

// The angle with some of its characters typed full-width.
std::string FullWidth(std::string_view ascii, const WideForms& forms, Random& random) {
    std::string out;
    for (const char c : ascii) {
        if (Below(random, 3) == 0) {
            out += c;
        } else if (c >= '0' && c <= '9') {
            out += forms.digit_lead;
            out += static_cast<char>(forms.digit_zero + (c - '0'));
        } else if (c == '.') {
            out += forms.point;
        } else if (c == '-') {
            out += forms.minus;
        } else {
            out += c;
        }
    }
    return out;
}

std::string FullWidthLine(const WideForms& forms, Random& random) {
    std::string line = FullWidth(PackedAngle(random), forms, random);
    switch (Below(random, 10)) {
        case 0:
            return std::string(forms.blank) + line + std::string(forms.blank);
        case 1:
            return line + std::string(forms.note);
        case 2:
            return std::string(forms.note);
        default:
            return line;
    }
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string AsciiFile(long count, std::string_view line_end, Random& random) {
    std::string text;
    for (long i = 0; i < count; ++i) {
        text += AsciiLine(random);
        // A lone CR stays inside its line.
        if (line_end == "\r\n" && Below(random, 500) == 0) {
            text += "\r7";
        }
        text += line_end;
    }
    return text;
}

std::string Utf8File(long count, Random& random) {
    std::string text = "\xEF\xBB\xBF";  // a byte-order mark, skipped
    for (long i = 0; i < count; ++i) {
        text += FullWidthLine(kUtf8, random);
        text += Below(random, 2) == 0 ? "\r\n" : "\n";
    }
    return text;
}

// A lead byte before CR LF takes the CR as its second byte, so the line goes
// on; before a lone LF, the LF still ends the line.
std::string GbkFile(long count, Random& random) {
    std::string text;
    for (long i = 0; i < count; ++i) {
        text += FullWidthLine(kGbk, random);
        if (Below(random, 300) == 0) {
            text += '\xB0';
        }
        text += Below(random, 2) == 0 ? "\r\n" : "\n";
    }
    return text;
}

// A value in radians: mostly 13 significant digits of an angle below a
// turn or two, as the converter writes them; some with more digits or an
// exponent, as a computation prints them; and the edges.
std::string RadiansLine(Random& random) {
    const std::string sign = Below(random, 6) == 0 ? "-" : "";
    switch (Below(random, 30)) {
        case 0:
            return sign + Digits(random, 1) + "." + Digits(random, 16) + "e" +
                   std::to_string(Below(random, 40) - 20);
        case 1:
            return std::string(kEdgeNumbers[Below(random, std::size(kEdgeNumbers))]);
        case 2:
            return sign + "3.1415926535";
        case 3:
            return sign + std::to_string(Below(random, 100000)) + "." + Digits(random, 9);
        default:
            return sign + std::to_string(Below(random, 7)) + "." + Digits(random, 12);
    }
}

std::string RadiansFile(long count, Random& random) {
    std::string text;
    for (long i = 0; i < count; ++i) {
        text += RadiansLine(random) + (Below(random, 2) == 0 ? "\r\n" : "\n");
    }
    return text;
}

// A name of a point or target: plain, in quotes, or in quotes holding a
// comma, a doubled quote or Chinese.
std::string Name(const char* kind, Random& random) {
    const std::string plain = kind + std::to_string(Below(random, 500));
    switch (Below(random, 6)) {
        case 0:
            return "\"" + plain + "\"";
        case 1:
            return "\"" + plain + ", " + std::string(kGbk.note) + "\"";
        case 2:
            return "\"" + plain + " \"\"old\"\"\"";
        default:
            return plain;
    }
}

// One record: point, target, horizontal angle, vertical angle, distance;
// now and then quoted angles, blanks around them, a short or empty line.
std::string FieldBookLine(Random& random) {
    switch (Below(random, 50)) {
        case 0:
            return "";
        case 1:
            return Name("P", random) + "," + Name("T", random);
        case 2:
            return Name("P", random) + ",\"" + PackedAngle(random) + "\", " + PackedAngle(random) +
                   " ,1.5";
        default:
            return Name("P", random) + "," + Name("T", random) + "," + PackedAngle(random) + "," +
                   PackedAngle(random) + "," + std::to_string(Below(random, 2000)) + "." +
                   Digits(random, 3);
    }
}

std::string FieldBookFile(long count, Random& random) {
    std::string text = "point,target,hz,v,distance\r\n";
    for (long i = 0; i < count; ++i) {
        text += FieldBookLine(random) + "\r\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: cross_check_inputs FOLDER [angles per ASCII file]\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 150'000;
    Random random(20261212);
    const bool written = WriteFile(folder + "/angles_lf.txt", AsciiFile(count, "\n", random)) &&
                         WriteFile(folder + "/angles_crlf.txt", AsciiFile(count, "\r\n", random)) &&
                         WriteFile(folder + "/fullwidth_utf8.txt", Utf8File(count / 3, random)) &&
                         WriteFile(folder + "/fullwidth_gbk.txt", GbkFile(count / 3, random)) &&
                         WriteFile(folder + "/radians.txt", RadiansFile(count / 3, random)) &&
                         WriteFile(folder + "/field_book.csv", FieldBookFile(count / 3, random));
    if (!written) {
        std::fputs("cross_check_inputs: cannot write the files\n", stderr);
        return 1;
    }
    return 0;
}
