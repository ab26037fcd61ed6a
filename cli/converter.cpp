// The converter streams: each input is read in pieces of 512 KiB and its
// results go out as its lines complete (stream_convert.h), so memory stays
// bounded whatever the input's size. Nothing here uses iostreams or printf:
// the output must not depend on the locale, and the data path must be fast.
#include "cli/converter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "cli/shown_text.h"
#include "cli/stream_convert.h"
#include "convert/line_check.h"
#include "convert/line_conversion.h"
#include "convert/line_fields.h"
#include "convert/utf8_text.h"
#include "io/files.h"
#include "io/input_file.h"
#include "io/terminal.h"
#include "text/lines.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace velmora {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Output is handed to the system once this much has gathered.
constexpr std::size_t kFlushSize = std::size_t{1} << 20;
// Room for one more ordinary line behind the flush mark, so that the buffer
// does not grow while a chunk fills up.
constexpr std::size_t kBufferSlack = 4096;

constexpr std::string_view kUsage =
    "Usage: velmora-convert [OPTION...] [FILE...]\n"
    "       velmora-convert [-o PATH] [--from UNIT] [--to UNIT] [--places N] -a TEXT\n"
    "       velmora-convert --check [--from UNIT] [--field LIST [-d CHAR]] [FILE...]\n";

constexpr std::string_view kHelp =
    "Converts surveying angles between packed field-book angles (123 deg 45 min\n"
    "67.89 sec typed as 123.456789), radians and decimal degrees; by default\n"
    "packed angles to radians.\n"
    "\n"
    "Every line of every FILE (standard input when there is none, or for \"-\")\n"
    "is written as the line, \"------\", its converted value and CR LF: by\n"
    "default the same bytes as the results file of the desktop program (GBK,\n"
    "CR LF).\n"
    "\n"
    "A line ends at CR LF or at a lone LF; a lone CR stays in its line. A file's\n"
    "text ends at its first NUL byte; a UTF-8 byte-order mark at its start is\n"
    "skipped. A file (or TEXT) that is valid UTF-8 and holds a non-ASCII byte is\n"
    "read as UTF-8 and made GBK first (characters GBK lacks become \"?\",\n"
    "invisible ones such as a byte-order mark are dropped); any other is read\n"
    "as GBK. FILE names are opened as given.\n"
    "\n"
    "Units (UNIT is dms, rad or deg):\n"
    "      --from UNIT    what each value is: dms packed D.MMSS (the default),\n"
    "                     rad radians, deg decimal degrees\n"
    "      --to UNIT      what is written: rad (the default), deg or dms.\n"
    "                     dms to rad is the desktop program's conversion; every\n"
    "                     other pair is exact, with PI = 3.1415926535, so\n"
    "                     Velmora's radians come back as the angle they came from.\n"
    "                     Radians and degrees get 13 significant digits, rounded\n"
    "                     once; a packed input is read by the digits it was\n"
    "                     written with (12.59 is 12 deg 59 min)\n"
    "      --places N     decimals of seconds of --to dms, 0 to 6 (default 2),\n"
    "                     rounded to nearest, ties to even, carried into minutes\n"
    "                     and degrees (never 59 min 60 sec); 123 deg 46 min\n"
    "                     07.89 sec is written 123.460789\n"
    "\n"
    "Tables (a field book's export: point, target, angles, distance):\n"
    "      --field LIST   convert these fields of each line in place (numbered\n"
    "                     from 1: 3 or 3,4) and leave every other byte of the\n"
    "                     line as it is, with no \"------\"; a line with fewer\n"
    "                     fields, or blank, goes through unchanged, and so\n"
    "                     does an empty field\n"
    "  -d, --delimiter CHAR\n"
    "                     fields are cut at CHAR (one character, \"\\t\" for a\n"
    "                     tab), with CSV quotes: a field in double quotes may\n"
    "                     hold CHAR and doubled quotes; a converted value is\n"
    "                     written unquoted. Default: fields are runs of\n"
    "                     characters between blanks, tabs and ideographic spaces\n"
    "      --header       pass the first line of each FILE through unchanged\n"
    "\n"
    "Output:\n"
    "  -o PATH            write to PATH instead of standard output; PATH is\n"
    "                     replaced only once the whole output is written, and\n"
    "                     not at all when a FILE could not be read; \"-\" is\n"
    "                     standard output, and /dev/stdout or /dev/fd/N is\n"
    "                     written through that descriptor\n"
    "      --values       write only the converted value of each line (with\n"
    "                     --field: the converted fields in the line's order,\n"
    "                     joined by CHAR, or by a space; a line without them\n"
    "                     is an empty line)\n"
    "      --line-end lf|crlf\n"
    "                     the end of each output line (default crlf)\n"
    "      --encoding gbk|utf-8\n"
    "                     the output's encoding (and of the GBK lines --check\n"
    "                     quotes; a UTF-8 file's lines are quoted as they\n"
    "                     stand). Default: utf-8 when standard output is a\n"
    "                     terminal whose locale is UTF-8, else gbk; bytes that\n"
    "                     are no GBK character stay as they are\n"
    "  -a, --angle TEXT   convert TEXT alone and print only its value and a\n"
    "                     newline (may be repeated)\n"
    "      --check        convert nothing; list each line that is not exactly one\n"
    "                     value of --from (with --field: each chosen field that\n"
    "                     is not, and each line that lacks one) on standard\n"
    "                     output as FILE:LINE: why: 'line' or FILE:LINE: field\n"
    "                     N: why: 'line' (standard input is named \"standard\n"
    "                     input\"); control characters of lines and names show\n"
    "                     as escapes (\\033, \\r, \\n, \\x7f, \\u009b)\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "  --                 every later argument is a FILE\n"
    "\n"
    "Options that take a value also take it as --from=rad, and -d as -d,.\n"
    "\n"
    "Examples:\n"
    "  velmora-convert -a 123.456789                    2.160174089302\n"
    "  velmora-convert --from rad --to dms -a 2.160174089302     123.460789\n"
    "  velmora-convert --to deg --values book.txt\n"
    "  velmora-convert --field 3,4 -d , --header book.csv\n"
    "\n"
    "Exit status: 0 success, 1 a file could not be read, the output could not\n"
    "be written or memory ran out (with --check: also when anything was found),\n"
    "2 bad usage.\n";

// Messages are best effort: there is nobody left to tell when stderr fails.
void Complain(std::string_view message) {
    std::string line;
    line.append(kConverterName).append(": ").append(message).append("\n");
    (void)WriteAllToDescriptor(kStandardError, line);
}

int UsageError(std::string_view message) {
    Complain(message);
    std::string usage(kUsage);
    usage.append("Try 'velmora-convert --help' for more information.\n");
    (void)WriteAllToDescriptor(kStandardError, usage);
    return kExitUsage;
}

// The output, gathered in a buffer and handed on in chunks, either to
// standard output or, with -o, to an atomic writer that replaces the target
// only when everything has been written.
class Output : public ResultsOutput {
  public:
    // Standard output without a path, or for "-"; a path that names one of
    // the process's own descriptors (/dev/stdout, /dev/fd/N) is written
    // through that descriptor, as a redirection would be: replacing the file
    // behind it would destroy whatever the caller had written there before.
    // Any other path is replaced atomically.
    explicit Output(const std::optional<std::string>& path)
        : name_(path && *path != "-" ? ShownName(*path) : std::string("standard output")) {
        if (path && *path != "-") {
            descriptor_ = OwnDescriptorNamedBy(*path);
            if (descriptor_ < 0) {
                file_ = std::make_unique<AtomicFileWriter>(*path);
            }
        }
        buffer_.reserve(kFlushSize + kBufferSlack);
    }

    // Creates the temporary file behind -o; a descriptor is already open,
    // unless the program was started with standard output closed.
    bool Open() {
        if (file_ != nullptr) {
            return file_->Open() || Fail(file_->Error());
        }
        return !StartedClosed(descriptor_) ||
               Fail("is closed (the program was started without it)");
    }

    // Whether the output failed because its reader went away (a closed pipe:
    // `velmora-convert big.txt | head`), which ends a program quietly.
    bool ReaderGone() const { return reader_gone_; }

    std::string& Buffer() { return buffer_; }

    // Passes the buffer on once it is full; false when the write failed.
    bool FlushWhenFull() { return buffer_.size() < kFlushSize || Flush(); }

    bool PutResults(std::string_view results) override {
        Put(results);
        return !failed_ && FlushWhenFull();
    }

    bool Flush() override {
        const bool ok = Send(buffer_);
        buffer_.clear();
        return ok;
    }

    bool WritesToFile() const { return file_ != nullptr; }

    // Whether a person reads the output on a terminal that shows UTF-8.
    bool ShowsUtf8() const { return file_ == nullptr && IsUtf8Terminal(descriptor_); }

    // Writes what is left and, with -o, puts the file in place of the target.
    // When this fails, or is never called, the writer's destructor removes the
    // temporary file, so an existing target keeps its old contents.
    bool Finish() {
        return Flush() && (file_ == nullptr || file_->Commit() || Fail(file_->Error()));
    }

    // "PATH: reason" for the message of a failed output.
    std::string Failure() const { return name_ + ": " + error_; }

  private:
    // A piece too large for the buffer (a whole file without a line end) goes
    // straight out behind what is buffered instead of being copied into it.
    // A failure is remembered and ends the conversion at the line's end.
    void Put(std::string_view piece) {
        if (piece.size() < kFlushSize) {
            buffer_.append(piece);
        } else if (Flush()) {
            Send(piece);
        }
    }

    bool Send(std::string_view bytes) {
        if (failed_) {
            return false;
        }
        if (file_ != nullptr) {
            return file_->Write(bytes) || Fail(file_->Error());
        }
        if (WriteAllToDescriptor(descriptor_, bytes)) {
            return true;
        }
        reader_gone_ = errno == EPIPE;
        return Fail(SystemErrorText(errno));
    }

    bool Fail(std::string reason) {
        failed_ = true;
        error_ = std::move(reason);
        return false;
    }

    std::string name_;
    int descriptor_ = kStandardOutput;  // when there is no file_
    std::unique_ptr<AtomicFileWriter> file_;
    std::string buffer_;
    std::string error_;
    bool failed_ = false;
    bool reader_gone_ = false;
};

// Ends the program as standard tools end when the reader of their output
// goes away: by the broken-pipe signal, quietly, so the shell sees the
// status it expects (128 + SIGPIPE) and prints nothing. The converter
// ignores the signal while it writes, so that the failed write could be
// told apart from the other failures first.
int EndForGoneReader() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    return 128 + SIGPIPE;  // only if the signal is blocked
#else
    return kExitFailure;
#endif
}

// Reports a failed output, or ends quietly when its reader went away.
int OutputFailed(const Output& output) {
    if (output.ReaderGone()) {
        return EndForGoneReader();
    }
    Complain(output.Failure());
    return kExitFailure;
}

struct Options {
    std::vector<std::string> files;
    std::vector<std::string> angles;
    std::optional<std::string> output_path;
    bool check = false;
    // What each line becomes; the options that shape the output set it.
    LineConversion conversion;
    // Options whose absence means something of its own: the output's
    // encoding follows the terminal, -a ends its answers as a terminal's
    // lines end, and --places needs the packed output it refines.
    std::optional<OutputEncoding> encoding;
    bool line_end_given = false;
    bool places_given = false;
};

enum class Request { kConvert, kHelp, kVersion };

// The options that take a value.
constexpr std::string_view kValueOptions[] = {"-o",          "-a",         "--angle",   "--from",
                                              "--to",        "--places",   "--field",   "-d",
                                              "--delimiter", "--line-end", "--encoding"};

bool TakesValue(std::string_view option) {
    return std::find(std::begin(kValueOptions), std::end(kValueOptions), option) !=
           std::end(kValueOptions);
}

std::optional<AngleUnit> UnitNamed(std::string_view name) {
    if (name == "dms") {
        return AngleUnit::kDms;
    }
    if (name == "rad") {
        return AngleUnit::kRad;
    }
    if (name == "deg") {
        return AngleUnit::kDeg;
    }
    return std::nullopt;
}

// "3" or "3,4,1": the field numbers, ascending and each once; empty when
// the list is malformed.
std::vector<std::size_t> FieldsListed(std::string_view list) {
    // Far beyond any table's width, and small enough that no sum overflows.
    constexpr std::size_t kMostFields = 1'000'000;
    std::vector<std::size_t> fields;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = list.substr(start, comma - start);
        std::size_t number = 0;
        if (item.empty() || item.size() > 7) {
            return {};
        }
        for (const char digit : item) {
            if (digit < '0' || digit > '9') {
                return {};
            }
            number = number * 10 + static_cast<std::size_t>(digit - '0');
        }
        if (number == 0 || number > kMostFields) {
            return {};
        }
        fields.push_back(number);
        start = comma + 1;
    }
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    return fields;
}

// Whether a character may stand between fields: not one that a value's
// text holds (digits, letters of 1.#INF and exponents, the point and the
// signs), not the quote that encloses fields, not a line end.
bool MayDelimit(std::string_view character) {
    if (character.size() == 2) {
        return gbk_table::IsTwoByteCode(static_cast<unsigned char>(character[0]),
                                        static_cast<unsigned char>(character[1]));
    }
    if (character.size() != 1) {
        return false;
    }
    const auto byte = static_cast<unsigned char>(character[0]);
    const bool alphanumeric =
        (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
    return byte < 0x80 && !alphanumeric && byte != '.' && byte != '+' && byte != '-' &&
           byte != '#' && byte != '"' && byte != '\r' && byte != '\n';
}

// Sets what an option with its value says; false after reporting bad usage.
bool TakeOptionValue(std::string_view option, const std::string& value, Options& options) {
    LineConversion& conversion = options.conversion;
    const auto bad_value = [&](std::string_view expected) {
        UsageError("option '" + std::string(option) + "' takes " + std::string(expected) +
                   ", not '" + ShownName(value) + "'");
        return false;
    };
    if (option == "-o") {
        options.output_path = value;
    } else if (option == "-a" || option == "--angle") {
        options.angles.push_back(value);
    } else if (option == "--from" || option == "--to") {
        const std::optional<AngleUnit> unit = UnitNamed(value);
        if (!unit) {
            return bad_value("dms, rad or deg");
        }
        (option == "--from" ? conversion.from : conversion.to) = *unit;
    } else if (option == "--places") {
        if (value.size() != 1 || value[0] < '0' || value[0] > '0' + kMaxPackedPlaces) {
            return bad_value("a number of decimals from 0 to 6");
        }
        conversion.places = value[0] - '0';
        options.places_given = true;
    } else if (option == "--field") {
        conversion.fields = FieldsListed(value);
        if (conversion.fields.empty()) {
            return bad_value("field numbers from 1, separated by commas (3 or 3,4)");
        }
    } else if (option == "-d" || option == "--delimiter") {
        std::string storage;
        const std::string_view character = value == "\\t" ? "\t" : GbkTextOf(value, storage);
        // A character that GBK lacks (a euro sign) comes out of GbkTextOf as
        // "?", which would cut the lines at every question mark.
        const bool lost = character == "?" && value != "?";
        if (lost || !MayDelimit(character)) {
            return bad_value(
                "one GBK character that no value holds (not a digit, letter, point, sign, # or "
                "\")");
        }
        conversion.delimiter = character;
    } else if (option == "--line-end") {
        if (value != "lf" && value != "crlf") {
            return bad_value("lf or crlf");
        }
        conversion.line_end = value == "lf" ? kLf : kCrLf;
        options.line_end_given = true;
    } else if (option == "--encoding") {
        std::string lower;
        for (const char byte : value) {
            lower.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a')
                                                       : byte);
        }
        if (lower != "gbk" && lower != "utf-8" && lower != "utf8") {
            return bad_value("gbk or utf-8");
        }
        options.encoding = lower == "gbk" ? OutputEncoding::kGbk : OutputEncoding::kUtf8;
    }
    return true;
}

// The combinations that make no sense, each with its reason.
bool CheckCombinations(const Options& options) {
    const LineConversion& conversion = options.conversion;
    const auto refuse = [](std::string_view why) {
        UsageError(std::string(why));
        return false;
    };
    if (!options.angles.empty() && !options.files.empty()) {
        return refuse("-a converts its text alone; it takes no FILE");
    }
    if (options.check && (!options.angles.empty() || options.output_path)) {
        return refuse("--check reads FILEs and lists its findings on standard output");
    }
    if (options.check && (conversion.layout == LineLayout::kValueOnly || options.line_end_given)) {
        return refuse("--check lists findings; --values and --line-end shape converted lines");
    }
    if (!options.angles.empty() && (conversion.ConvertsFields() || conversion.header)) {
        return refuse("-a converts one value; --field and --header are for FILEs");
    }
    if (options.places_given && conversion.to != AngleUnit::kDms) {
        return refuse("--places sets the decimals of seconds of packed output: add --to dms");
    }
    if (!conversion.delimiter.empty() && !conversion.ConvertsFields()) {
        return refuse("-d cuts the fields of --field: add --field LIST");
    }
    return true;
}

// Parses the arguments; on bad usage reports it and returns nullopt.
std::optional<Request> ParseArguments(const std::vector<std::string>& args, Options& options) {
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_ended || arg == "-" || !arg.starts_with("-")) {
            options.files.push_back(arg);
            continue;
        }
        // --name=value and -dX carry their value in the argument itself.
        std::string_view option = arg;
        std::optional<std::string> attached;
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            option = std::string_view(arg).substr(0, equals);
            attached = arg.substr(equals + 1);
        } else if (arg.starts_with("-d") && arg.size() > 2) {
            option = "-d";
            attached = arg.substr(2);
        }
        if (TakesValue(option)) {
            if (!attached && i + 1 == args.size()) {
                UsageError("option '" + ShownName(option) + "' needs a value");
                return std::nullopt;
            }
            if (!TakeOptionValue(option, attached ? *attached : args[++i], options)) {
                return std::nullopt;
            }
        } else if (attached) {
            UsageError("option '" + ShownName(option) + "' takes no value");
            return std::nullopt;
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "-h" || arg == "--help") {
            return Request::kHelp;
        } else if (arg == "--version") {
            return Request::kVersion;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--header") {
            options.conversion.header = true;
        } else if (arg == "--values") {
            options.conversion.layout = LineLayout::kValueOnly;
        } else {
            UsageError("unknown option '" + ShownName(arg) + "'");
            return std::nullopt;
        }
    }
    if (!CheckCombinations(options)) {
        return std::nullopt;
    }
    if (options.angles.empty() && options.files.empty()) {
        options.files = {"-"};  // no FILE: standard input
    }
    return Request::kConvert;
}

// Opens a FILE argument ("-" is standard input); false with the reason.
bool OpenInput(const std::string& file, InputFile& input, std::string& error) {
    if (file == "-") {
        return input.UseStandardInput(error);
    }
    if (file.empty()) {
        error = "no file has an empty name";
        return false;
    }
    return input.Open(file, error);
}

// The name messages give a FILE argument, its control characters escaped
// (shown_text.h).
std::string InputName(const std::string& file) {
    return file == "-" ? std::string("standard input") : ShownName(file);
}

// Reports a FILE that could not be read.
void ReportUnreadable(const std::string& file, const std::string& error, bool& read_failed) {
    Complain(InputName(file) + ": " + (error.empty() ? std::string("read error") : error));
    read_failed = true;
}

// Runs stream on every FILE in turn ("-" is standard input); a file that
// cannot be opened or read is reported and the next one taken. Stops, and
// returns false, when what stream feeds stopped (its output failed).
template <class Stream>
bool StreamEachFile(const std::vector<std::string>& files, bool& read_failed, Stream&& stream) {
    bool standard_input_read = false;
    for (const std::string& file : files) {
        // Standard input holds one text, read to its end or its first NUL:
        // a second "-" finds nothing more, whatever stayed behind a NUL.
        if (file == "-" && std::exchange(standard_input_read, true)) {
            continue;
        }
        InputFile input;
        std::string error;
        if (!OpenInput(file, input, error)) {
            ReportUnreadable(file, error, read_failed);
            continue;
        }
        InputFileSource source(input);
        const StreamEnd end = stream(file, source);
        if (end == StreamEnd::kSinkStopped) {
            return false;
        }
        if (end == StreamEnd::kReadFailed) {
            ReportUnreadable(file, source.Error(), read_failed);
        }
    }
    return true;
}

// Converts every file in turn. Returns false only when the output failed.
bool ConvertFiles(const std::vector<std::string>& files, const LineConversion& conversion,
                  Output& output, bool& read_failed) {
    return StreamEachFile(files, read_failed,
                          [&](const std::string& file, InputFileSource& source) {
                              ConvertSettings settings;
                              settings.notice = [&file](const std::string& message) {
                                  Complain(InputName(file) + ": " + message);
                              };
                              return ConvertBatchStream(source, output, conversion, settings);
                          });
}

// An argument arrives in the terminal's encoding; it is read as the window
// reads the same characters typed. -a answers on a terminal: each value
// alone on a line of its own, ended as a terminal's lines are, unless
// --line-end says otherwise.
void ConvertAngles(const Options& options, Output& output) {
    const std::string_view line_end =
        options.line_end_given ? options.conversion.line_end : std::string_view("\n");
    std::string converted;
    for (const std::string& angle : options.angles) {
        AppendValueText(output.Buffer(), GbkTextOf(angle, converted), options.conversion);
        output.Buffer().append(line_end);
    }
}

// The encoding given, or the one a person reading standard output needs.
OutputEncoding EncodingFor(const Options& options, bool shows_utf8) {
    return options.encoding.value_or(shows_utf8 ? OutputEncoding::kUtf8 : OutputEncoding::kGbk);
}

int Convert(Options& options) {
    Output output(options.output_path);
    if (!output.Open()) {
        return OutputFailed(output);
    }
    options.conversion.encoding = EncodingFor(options, output.ShowsUtf8());
    bool read_failed = false;
    bool written = true;
    if (!options.angles.empty()) {
        ConvertAngles(options, output);
    } else {
        written = ConvertFiles(options.files, options.conversion, output, read_failed);
    }
    if (!written) {
        return OutputFailed(output);
    }
    if (read_failed && output.WritesToFile()) {
        // Results missing a file must not take the place of earlier, whole
        // results: a mistyped name would destroy them.
        Complain(ShownName(*options.output_path) +
                 ": left unchanged, since an input could not be read");
        return kExitFailure;
    }
    if (!output.Finish()) {
        return OutputFailed(output);
    }
    return read_failed ? kExitFailure : kExitOk;
}

// "FILE:LINE: why: 'line'", or "FILE:LINE: field N: why: 'line'" in a
// table, as compilers and GNU tools report a place in a file, so that
// editors can jump to it. The line is quoted as the file holds it, or in
// UTF-8 when it is GBK and the output's encoding is UTF-8. Its control
// characters are escaped like the name's: the terminal must show them, not
// obey them.
void AppendFinding(std::string& out, std::string_view name, const LineFinding& finding,
                   bool gbk_as_utf8, std::string& storage) {
    out.append(name).append(":").append(std::to_string(finding.line_number)).append(": ");
    if (finding.field != 0) {
        out.append("field ").append(std::to_string(finding.field)).append(": ");
    }
    out.append(ProblemText(finding.problem)).append(": '");
    std::string_view line = finding.line;
    if (gbk_as_utf8) {
        storage.clear();
        AppendGbkAsUtf8(storage, line);
        line = storage;
    }
    AppendShown(out, line);
    out.append("'\n");
}

// Lists the findings of one input on standard output as its lines come.
class CheckingSink : public BlockSink {
  public:
    CheckingSink(std::string name, const LineConversion& conversion)
        : name_(std::move(name)), conversion_(conversion) {}

    bool Lines(std::string_view block, BlockEncoding encoding) override {
        findings_.clear();
        const bool from_utf8 = encoding == BlockEncoding::kUtf8;
        const bool gbk_as_utf8 = !from_utf8 && conversion_.encoding == OutputEncoding::kUtf8;
        next_line_ += CheckLinesOfPart(
            block, from_utf8, next_line_, conversion_, [&](const LineFinding& finding) {
                AppendFinding(findings_, name_, finding, gbk_as_utf8, quoted_);
            });
        found_ = found_ || !findings_.empty();
        return WriteAllToDescriptor(kStandardOutput, findings_) || Fail();
    }

    bool Waiting() override { return true; }  // each block's findings are out already

    void Notice(const std::string& message) override { Complain(name_ + ": " + message); }

    bool Found() const { return found_; }
    bool ReaderGone() const { return reader_gone_; }

  private:
    bool Fail() {
        if (errno == EPIPE) {
            reader_gone_ = true;
        } else {
            Complain("standard output: " + SystemErrorText(errno));
        }
        return false;
    }

    std::string name_;
    const LineConversion& conversion_;  // how the conversion reads each line
    std::string findings_;
    std::string quoted_;  // a line made UTF-8 for quoting
    std::size_t next_line_ = 1;
    bool found_ = false;
    bool reader_gone_ = false;
};

// Lists the findings of every file on standard output, one file at a time.
// Exit status 1 when there was any, or when a file could not be read.
int Check(Options& options) {
    if (StartedClosed(kStandardOutput)) {
        Complain("standard output: is closed (the program was started without it)");
        return kExitFailure;
    }
    options.conversion.encoding = EncodingFor(options, IsUtf8Terminal(kStandardOutput));
    const LineConversion& conversion = options.conversion;
    bool found = false;
    bool read_failed = false;
    bool reader_gone = false;
    const bool listed = StreamEachFile(options.files, read_failed,
                                       [&](const std::string& file, InputFileSource& source) {
                                           CheckingSink sink(InputName(file), conversion);
                                           const StreamEnd end = StreamBatchText(source, sink);
                                           found = found || sink.Found();
                                           reader_gone = sink.ReaderGone();
                                           return end;
                                       });
    if (!listed) {
        return reader_gone ? EndForGoneReader() : kExitFailure;
    }
    return found || read_failed ? kExitFailure : kExitOk;
}

// Help and version go to standard output in one piece.
int PrintText(std::string_view text) {
    if (WriteAllToDescriptor(kStandardOutput, text)) {
        return kExitOk;
    }
    if (errno == EPIPE) {
        return EndForGoneReader();
    }
    Complain("standard output: " + SystemErrorText(errno));
    return kExitFailure;
}

int Run(const std::vector<std::string>& args);

}  // namespace

// Running out of memory, or any other failure the system reports by an
// exception, ends the conversion with a message instead of an abort: the
// output objects are unwound on the way here, so a temporary file is
// removed and the target of -o stays as it was.
int RunConverter(const std::vector<std::string>& args) {
    try {
        return Run(args);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
    } catch (const std::exception& failure) {
        Complain(failure.what());
    }
    return kExitFailure;
}

void ReportOutOfMemory() {
    // Without building a string: there may be no memory for one.
    (void)WriteAllToDescriptor(kStandardError, "velmora-convert: out of memory\n");
}

namespace {

int Run(const std::vector<std::string>& args) {
    Options options;
    const std::optional<Request> request = ParseArguments(args, options);
    if (!request) {
        return kExitUsage;
    }
    switch (*request) {
        case Request::kHelp:
            return PrintText(std::string(kUsage) + "\n" + std::string(kHelp));
        case Request::kVersion:
            return PrintText(std::string(kConverterName) + " " + VELMORA_VERSION + "\n");
        case Request::kConvert:
            break;
    }
    if (options.check) {
        return Check(options);
    }
    return Convert(options);
}

}  // namespace

}  // namespace velmora
