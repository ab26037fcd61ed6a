// The converter's other shapes, bytes in to bytes out: any units and
// decimals, the fields of a table (runs of blanks, or a delimiter with CSV
// quotes), values alone, a header, LF and UTF-8 output.
//
// The input's first three bytes choose the options, the rest is the file.
// The converter (in this process, on a file and on standard input, with the
// options as a user types them) and its streaming path in tiny pieces on one
// and two threads must give exactly the bytes of a slow reference written
// apart from the program's own cutting: it cuts each line into characters
// first and walks them with a small state machine, builds the output in GBK
// and makes the whole of it UTF-8 at the end with a decoder of its own, the
// GBK table read backwards. The converted values come from the exact engine
// (fuzz_units holds it to fractions of big integers). --check must report
// what the reference finds in the same fields.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/angle_conversion.h"
#include "convert/batch_text.h"
#include "convert/gbk_table.h"
#include "convert/line_check.h"
#include "convert/line_conversion.h"
#include "convert/utf8_text.h"
#include "fuzz/converter_in_process.h"
#include "text/lines.h"
#include "text/number_text.h"

namespace {

using velmora::AngleUnit;
using velmora::LineConversion;
using velmora::fuzzing::Fail;

// The delimiters tried: none (runs of blanks), ASCII ones, a tab and a
// space (blanks otherwise), '@' (a possible second byte of a character), a
// full-width semicolon and the ideographic space (two-byte characters).
const char* const kDelimiters[] = {"", ",", ";", "\t", " ", "@", "|", "\xA3\xBB", "\xA1\xA1"};

struct Options {
    LineConversion conversion;
    std::vector<std::string> args;  // the same, as typed
};

const char* UnitName(AngleUnit unit) {
    switch (unit) {
        case AngleUnit::kDms:
            return "dms";
        case AngleUnit::kRad:
            return "rad";
        case AngleUnit::kDeg:
            break;
    }
    return "deg";
}

// byte 0: the units and the places; byte 1: values, header, LF, UTF-8 and
// the delimiter; byte 2: the fields 1 to 8 as bits (none: the whole line).
Options OptionsOf(std::uint8_t units, std::uint8_t shape, std::uint8_t field_bits) {
    Options options;
    LineConversion& c = options.conversion;
    c.from = static_cast<AngleUnit>(units % 3);
    c.to = static_cast<AngleUnit>(units / 3 % 3);
    options.args = {"--from", UnitName(c.from), "--to", UnitName(c.to)};
    if (c.to == AngleUnit::kDms) {
        c.places = units / 9 % 7;
        options.args.insert(options.args.end(), {"--places", std::to_string(c.places)});
    }
    if (shape & 1) {
        c.layout = velmora::LineLayout::kValueOnly;
        options.args.push_back("--values");
    }
    if (shape & 2) {
        c.header = true;
        options.args.push_back("--header");
    }
    c.line_end = shape & 4 ? velmora::kLf : velmora::kCrLf;
    options.args.insert(options.args.end(), {"--line-end", shape & 4 ? "lf" : "crlf"});
    c.encoding = shape & 8 ? velmora::OutputEncoding::kUtf8 : velmora::OutputEncoding::kGbk;
    options.args.insert(options.args.end(), {"--encoding", shape & 8 ? "utf-8" : "gbk"});
    std::string list;
    for (std::size_t field = 1; field <= 8; ++field) {
        if (field_bits & (1u << (field - 1))) {
            c.fields.push_back(field);
            list += (list.empty() ? "" : ",") + std::to_string(field);
        }
    }
    if (!list.empty()) {
        options.args.insert(options.args.end(), {"--field", list});
        c.delimiter = kDelimiters[(shape >> 4) % std::size(kDelimiters)];
        if (!c.delimiter.empty()) {
            // The full-width characters as a UTF-8 terminal types them.
            const std::string typed = c.delimiter == "\xA3\xBB"   ? "\xEF\xBC\x9B"
                                      : c.delimiter == "\xA1\xA1" ? "\xE3\x80\x80"
                                                                  : c.delimiter;
            options.args.insert(options.args.end(), {"-d", typed});
        }
    }
    return options;
}

// --- The reference ---------------------------------------------------------

// A line as its characters: a GBK lead byte (0x81-0xFE) takes the next byte
// with it when that is a trail byte (0x40-0xFE but 0x7F); every other byte
// stands alone.
std::vector<std::string_view> Characters(std::string_view line) {
    std::vector<std::string_view> characters;
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const auto trail = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        const bool pair =
            lead >= 0x81 && lead != 0xFF && trail >= 0x40 && trail != 0x7F && trail != 0xFF;
        const std::size_t size = pair ? 2 : 1;
        characters.push_back(line.substr(i, size));
        i += size;
    }
    return characters;
}

bool IsBlank(std::string_view character, std::string_view delimiter) {
    return (character == " " || character == "\t" || character == "\xA1\xA1") &&
           character != delimiter;
}

struct Field {
    std::size_t begin;  // in characters
    std::size_t end;
    std::string value;  // the text the number is read from
};

std::string Join(const std::vector<std::string_view>& characters, std::size_t begin,
                 std::size_t end) {
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
        text += characters[i];
    }
    return text;
}

std::vector<Field> RunsOfNonBlanks(const std::vector<std::string_view>& characters) {
    std::vector<Field> fields;
    for (std::size_t i = 0; i < characters.size();) {
        if (IsBlank(characters[i], "")) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < characters.size() && !IsBlank(characters[end], "")) {
            ++end;
        }
        fields.push_back({i, end, Join(characters, i, end)});
        i = end;
    }
    return fields;
}

// The CSV cut as a state machine over the characters.
std::vector<Field> DelimitedFields(const std::vector<std::string_view>& characters,
                                   std::string_view delimiter) {
    enum class State { kLeadingBlanks, kPlain, kQuoted, kQuoteSeen, kAfterQuote };
    std::vector<Field> fields;
    State state = State::kLeadingBlanks;
    std::size_t first = 0;     // the field's first character that is no blank
    std::size_t last_end = 0;  // the end of its last character that is no blank
    std::size_t close = 0;     // the closing quote of a quoted field
    const auto finish = [&](std::size_t at) {
        if (state == State::kLeadingBlanks) {
            fields.push_back({at, at, ""});
        } else if (state == State::kPlain) {
            fields.push_back({first, last_end, Join(characters, first, last_end)});
        } else if (state == State::kQuoted) {
            fields.push_back({first, at, Join(characters, first + 1, at)});  // never closed
        } else {
            fields.push_back({first, close + 1, Join(characters, first + 1, close)});
        }
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string_view ch = characters[i];
        switch (state) {
            case State::kLeadingBlanks:
                if (ch == delimiter) {
                    finish(i);
                } else if (ch == "\"") {
                    first = i;
                    state = State::kQuoted;
                } else if (!IsBlank(ch, delimiter)) {
                    first = i;
                    last_end = i + 1;
                    state = State::kPlain;
                }
                break;
            case State::kPlain:
                if (ch == delimiter) {
                    finish(i);
                    state = State::kLeadingBlanks;
                } else if (!IsBlank(ch, delimiter)) {
                    last_end = i + 1;
                }
                break;
            case State::kQuoted:
                if (ch == "\"") {
                    state = State::kQuoteSeen;
                    close = i;
                }
                break;
            case State::kQuoteSeen:
                if (ch == "\"") {
                    state = State::kQuoted;  // a doubled quote
                    break;
                }
                state = State::kAfterQuote;
                [[fallthrough]];
            case State::kAfterQuote:
                if (ch == delimiter) {
                    finish(i);
                    state = State::kLeadingBlanks;
                }
                break;
        }
    }
    finish(characters.size());
    return fields;
}

std::vector<Field> ReferenceFields(const std::vector<std::string_view>& characters,
                                   std::string_view delimiter) {
    return delimiter.empty() ? RunsOfNonBlanks(characters) : DelimitedFields(characters, delimiter);
}

std::string Value(std::string_view text, const LineConversion& c) {
    std::string value;
    velmora::AppendConvertedAngle(value, velmora::TextToNumber(velmora::TrimSpaces(text)), c.from,
                                  c.to, c.places);
    return value;
}

bool IsBlankLine(const std::vector<std::string_view>& characters) {
    for (const std::string_view ch : characters) {
        if (!IsBlank(ch, "")) {
            return false;
        }
    }
    return true;
}

// A field of nothing or blanks only is left as it stands.
bool IsEmpty(const Field& field) {
    return IsBlankLine(Characters(field.value));
}

// The GBK output line of one line of a table.
std::string TableLine(std::string_view line, const LineConversion& c) {
    const std::vector<std::string_view> characters = Characters(line);
    const std::vector<Field> fields = ReferenceFields(characters, c.delimiter);
    const bool values_only = c.layout == velmora::LineLayout::kValueOnly;
    if (IsBlankLine(characters) || fields.size() < c.fields.back()) {
        return values_only ? std::string() : std::string(line);
    }
    std::string out;
    if (values_only) {
        for (std::size_t k = 0; k < c.fields.size(); ++k) {
            if (k > 0) {
                out += c.delimiter.empty() ? " " : c.delimiter;
            }
            const Field& field = fields[c.fields[k] - 1];
            out += IsEmpty(field) ? std::string() : Value(field.value, c);
        }
        return out;
    }
    // The chosen fields that take a value, in the line's order.
    std::vector<const Field*> replaced;
    for (const std::size_t chosen : c.fields) {
        if (!IsEmpty(fields[chosen - 1])) {
            replaced.push_back(&fields[chosen - 1]);
        }
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < characters.size();) {
        if (next < replaced.size() && replaced[next]->begin == i) {
            out += Value(replaced[next]->value, c);
            i = replaced[next++]->end;
            continue;
        }
        out += characters[i++];
    }
    return out;
}

// The reference's own UTF-8: the GBK table read backwards.
const std::map<std::uint16_t, char32_t>& CharacterOfCode() {
    static const std::map<std::uint16_t, char32_t> characters = [] {
        std::map<std::uint16_t, char32_t> map;
        const auto codes = velmora::gbk_table::Codes();
        for (const auto& run : velmora::gbk_table::Runs()) {
            for (std::uint16_t i = 0; i < run.count; ++i) {
                const std::uint16_t code = codes[run.offset + i];
                if (code != velmora::gbk_table::kDroppedCharacter) {
                    map[code] = static_cast<char32_t>(run.first + i);
                }
            }
        }
        return map;
    }();
    return characters;
}

std::string ReferenceUtf8(std::string_view gbk) {
    std::string out;
    for (const std::string_view ch : Characters(gbk)) {
        const auto found =
            ch.size() == 2
                ? CharacterOfCode().find(static_cast<std::uint16_t>(
                      static_cast<unsigned char>(ch[0]) << 8 | static_cast<unsigned char>(ch[1])))
                : CharacterOfCode().end();
        if (found == CharacterOfCode().end()) {
            out += ch;
            continue;
        }
        const char32_t cp = found->second;
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
        } else {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        }
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::vector<std::string> ReferenceLines(std::string_view bytes) {
    const std::string text = velmora::BytesToText(bytes);
    std::string converted;
    return velmora::SplitLines(velmora::GbkTextOf(velmora::SkipByteOrderMark(text), converted));
}

std::string ReferenceOutput(const std::vector<std::string>& lines, const LineConversion& c) {
    std::string gbk;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (i == 0 && c.header) {
            gbk += line;
        } else if (c.ConvertsFields()) {
            gbk += TableLine(line, c);
        } else if (c.layout == velmora::LineLayout::kValueOnly) {
            gbk += Value(line, c);
        } else {
            gbk += line + std::string(c.separator) + Value(line, c);
        }
        gbk += c.line_end;
    }
    return c.encoding == velmora::OutputEncoding::kUtf8 ? ReferenceUtf8(gbk) : gbk;
}

// The check's findings, as (line number, field, problem).
struct Finding {
    std::size_t line;
    std::size_t field;
    velmora::LineProblem problem;
    bool operator==(const Finding&) const = default;
};

std::vector<Finding> ReferenceFindings(const std::vector<std::string>& lines,
                                       const LineConversion& c) {
    std::vector<Finding> findings;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 && c.header) {
            continue;
        }
        const auto add = [&](std::string_view value, std::size_t field) {
            for (const velmora::LineProblem problem : velmora::ProblemsOfValue(value, c)) {
                findings.push_back({i + 1, field, problem});
            }
        };
        if (!c.ConvertsFields()) {
            add(lines[i], 0);
            continue;
        }
        const std::vector<std::string_view> characters = Characters(lines[i]);
        if (IsBlankLine(characters)) {
            continue;
        }
        const std::vector<Field> fields = ReferenceFields(characters, c.delimiter);
        if (fields.size() < c.fields.back()) {
            std::size_t missing = 0;
            for (const std::size_t chosen : c.fields) {
                if (chosen > fields.size()) {
                    missing = chosen;
                    break;
                }
            }
            findings.push_back({i + 1, missing, velmora::LineProblem::kMissingField});
            continue;
        }
        for (const std::size_t chosen : c.fields) {
            if (IsEmpty(fields[chosen - 1])) {
                findings.push_back({i + 1, chosen, velmora::LineProblem::kEmptyField});
            } else {
                add(fields[chosen - 1].value, chosen);
            }
        }
    }
    return findings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const Options options = OptionsOf(data[0], data[1], data[2]);
    const LineConversion& conversion = options.conversion;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::vector<std::string> lines = ReferenceLines(bytes);
    const std::string expected = ReferenceOutput(lines, conversion);

    using velmora::fuzzing::RunConverterInProcess;
    using velmora::fuzzing::StreamedInTinyPieces;
    if (RunConverterInProcess(bytes, false, options.args) != expected) {
        Fail("velmora-convert FILE differs from the reference");
    }
    if (RunConverterInProcess(bytes, true, options.args) != expected) {
        Fail("velmora-convert < FILE differs from the reference");
    }
    if (StreamedInTinyPieces(bytes, false, conversion) != expected) {
        Fail("streamed on one thread, differs from the reference");
    }
    if (StreamedInTinyPieces(bytes, true, conversion) != expected) {
        Fail("streamed on two threads, differs from the reference");
    }

    const std::vector<Finding> reference = ReferenceFindings(lines, conversion);
    std::vector<Finding> found;
    velmora::CheckBatchText(velmora::BatchTextOfFile(bytes), conversion,
                            [&](const velmora::LineFinding& f) {
                                found.push_back({f.line_number, f.field, f.problem});
                            });
    if (found != reference) {
        Fail("the check's findings differ from the reference's");
    }
    return 0;
}
