// End-to-end tests of velmora-convert: the built program is run on small
// files written here, and its exact output bytes, messages and exit codes are
// checked.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "convert/line_conversion.h"
#include "support/converter_process.h"
#include "support/line_end_cases.h"
#include "text/lines.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const std::string kTwoLines = "123.456789\r\n30.6\r\n";
const std::string kTwoLinesOut = "123.456789------2.160174089302\r\n30.6------0.5410520681028\r\n";

using testing::ReadFile;
using testing::ScratchDirectory;
using testing::Sink;
using testing::WriteFile;
using Result = testing::ChildResult;

class ConverterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        ASSERT_FALSE(io_.path().empty());
    }

    fs::path Fixture(const std::string& name, const std::string& bytes) {
        WriteFile(dir_ / name, bytes);
        return dir_ / name;
    }

    // Runs the program in the test's folder with these arguments and standard
    // input, read from a file of another folder.
    Result Run(const std::vector<std::string>& args, const std::string& input = "",
               Sink sink = Sink::kFile) {
        WriteFile(io_ / "in", input);
        return testing::RunConverter(args, {.working_directory = dir_.string(),
                                            .stdin_path = (io_ / "in").string(),
                                            .sink = sink});
    }

    std::vector<std::string> DirectoryNames() const { return scratch_.Entries(); }

    ScratchDirectory scratch_;
    ScratchDirectory io_;  // standard input, apart from what the test looks at
    const fs::path& dir_ = scratch_.path();
};

TEST_F(ConverterTest, TwoLineFileGivesTheResultsFileBytes) {
    const Result r = Run({Fixture("a.txt", kTwoLines).string()});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kTwoLinesOut);
    EXPECT_EQ(r.err, "");
}

struct LinesCase {
    const char* what;
    std::string file;
    std::string expected;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.what;
}

class ConverterLinesTest : public ConverterTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ConverterLinesTest, CutsLinesAsTheBatchConversionDoes) {
    const Result r = Run({Fixture("in.txt", GetParam().file).string()});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterLinesTest,
    ::testing::Values(
        LinesCase{"column 0 stays untrimmed", "  123.456789  \r\n\t30.6\r\n",
                  "  123.456789  ------2.160174089302\r\n\t30.6------0.5410520681028\r\n"},
        LinesCase{"empty line is a line", "30.6\r\n\r\n30.6",
                  "30.6------0.5410520681028\r\n------0\r\n30.6------0.5410520681028\r\n"},
        LinesCase{"byte-order mark skipped", "\xEF\xBB\xBF" + kTwoLines, kTwoLinesOut},
        LinesCase{"text ends at the first NUL", kTwoLines + std::string(1, '\0') + "7\r\n",
                  kTwoLinesOut},
        LinesCase{"CR as second byte of a character", "\xB0\r\n30.6", "\xB0\r\n30.6------0\r\n"},
        LinesCase{"not a number", "abc\r\n", "abc------0\r\n"}, LinesCase{"empty file", "", ""}),
    [](const ::testing::TestParamInfo<LinesCase>& info) {
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST_F(ConverterTest, LineEndsAndEncodingsGiveTheWindowsRows) {
    for (const testing::LineEndCase& c : testing::kLineEndCases) {
        SCOPED_TRACE(c.name);
        const std::string expected = testing::ResultsOfRows(c.rows);
        // A file name is opened as the bytes it arrives as.
        const Result on_file = Run({Fixture("测站 in.txt", std::string(c.file)).string()});
        EXPECT_EQ(on_file.exit_code, 0);
        EXPECT_EQ(on_file.out, expected);
        const Result on_input = Run({}, std::string(c.file));
        EXPECT_EQ(on_input.exit_code, 0);
        EXPECT_EQ(on_input.out, expected);
    }
}

TEST_F(ConverterTest, ConvertsFilesAndStandardInputInOrder) {
    const std::string a = Fixture("a.txt", "30.6\r\n").string();
    // Each file's own mark is skipped, not just the first file's.
    const std::string b = Fixture("b.txt",
                                  "\xEF\xBB\xBF"
                                  "123.456789")
                              .string();
    const Result r = Run({a, "-", b},
                         "\xEF\xBB\xBF"
                         "1\r\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out,
              "30.6------0.5410520681028\r\n"
              "1------0.01745329251944\r\n"
              "123.456789------2.160174089302\r\n");

    const Result from_stdin = Run({}, kTwoLines);
    EXPECT_EQ(from_stdin.exit_code, 0);
    EXPECT_EQ(from_stdin.out, kTwoLinesOut);
}

// Output several chunks long, and a line longer than a chunk, come out as the
// in-process pipeline builds them.
TEST_F(ConverterTest, LongOutputMatchesThePipeline) {
    std::string input;
    for (int i = 0; i < 120000; ++i) {
        input += std::to_string(i % 360) + "." + std::to_string(1000 + i % 9000) + "\r\n";
    }
    input += std::string(3 << 20, '7') + "\n1.5\r\n2";
    std::string expected;
    LineSplitter splitter = LineSplitter::Lines(input);
    std::string_view line;
    while (splitter.Next(line)) {
        AppendOutputLine(expected, line, ValueText(line, LineConversion{}), LineConversion{});
    }
    const Result r = Run({Fixture("big.txt", input).string()});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
}

TEST_F(ConverterTest, OutputOptionReplacesTheTargetWhole) {
    const std::string input = Fixture("a.txt", kTwoLines).string();
    const std::string target =
        Fixture("out.txt", "old results, longer than the new ones\r\n" + std::string(500, 'x'))
            .string();
    const Result r = Run({"-o", target, input});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(target), kTwoLinesOut);
    // No temporary file is left beside the target.
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"a.txt", "out.txt"}));

    // The input is read before the target is replaced, so a file can be
    // converted in place.
    const Result in_place = Run({"-o", input, input});
    EXPECT_EQ(in_place.exit_code, 0);
    EXPECT_EQ(ReadFile(input), kTwoLinesOut);
}

TEST_F(ConverterTest, OutputOptionThatCannotBeWrittenChangesNothing) {
    const std::string input = Fixture("a.txt", kTwoLines).string();
    // A regular file used as a directory: the path cannot exist, even for root.
    const std::string impossible = input + "/out.txt";
    const Result r = Run({"-o", impossible, input});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("velmora-convert: " + impossible + ": "), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(input), kTwoLines);

    // An existing target that cannot be replaced keeps what it holds.
    fs::create_directory(dir_ / "results");
    Fixture("results/kept.txt", "kept");
    const Result on_directory = Run({"-o", (dir_ / "results").string(), input});
    EXPECT_EQ(on_directory.exit_code, 1);
    EXPECT_NE(on_directory.err.find((dir_ / "results").string()), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "results" / "kept.txt"), "kept");
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"a.txt", "results"}));
}

TEST_F(ConverterTest, AngleOptionPrintsOnlyTheRadians) {
    const Result r =
        Run({"-a", "123.456789", "--angle", " 30.6 ", "-a", "-1", "-a", "260.46", "-a", "-944.06"});
    EXPECT_EQ(r.exit_code, 0);
    // 260 deg 46' and 944 deg 06', as written (not 46' 40" and 05').
    EXPECT_EQ(r.out,
              "2.160174089302\n0.5410520681028\n-0.01745329251944\n4.551236912376\n"
              "-16.47765346763\n");
    EXPECT_EQ(r.err, "");

    // Typed in a UTF-8 terminal, the characters read as the window reads
    // them: full-width digits, an ideographic space, a zero-width space that
    // the window's encoder drops; GBK bytes stay GBK.
    const Result typed =
        Run({"-a", "１２３．４５６７８９", "-a", "\u3000１", "-a", "\u200B30.6", "-a", "\xA3\xB1"});
    EXPECT_EQ(typed.exit_code, 0);
    EXPECT_EQ(typed.out, "2.160174089302\n0.01745329251944\n0.5410520681028\n0.01745329251944\n");

    const std::string target = (dir_ / "angle.txt").string();
    EXPECT_EQ(Run({"-o", target, "-a", "30.6"}).exit_code, 0);
    EXPECT_EQ(ReadFile(target), "0.5410520681028\n");
}

TEST_F(ConverterTest, UnreadableFileIsReportedAndTheOthersConverted) {
    const std::string missing = (dir_ / "missing.txt").string();
    const std::string good = Fixture("a.txt", kTwoLines).string();
    const Result r = Run({missing, dir_.string(), good});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, kTwoLinesOut);
    EXPECT_NE(r.err.find("velmora-convert: " + missing + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("velmora-convert: " + dir_.string() + ": "), std::string::npos) << r.err;
}

TEST_F(ConverterTest, BadUsageShowsTheUsageAndExitsWith2) {
    const std::vector<std::vector<std::string>> bad_usages = {
        {"-x"},
        {"--bogus", "a.txt"},
        {"-o"},
        {"a.txt", "-a"},
        {"--angle"},
        {"-a", "1", "a.txt"},
        {"--check", "-a", "1"},
        {"--check", "-o", "out.txt", "a.txt"}};
    for (const auto& args : bad_usages) {
        const Result r = Run(args);
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_NE(r.err.find("Usage: velmora-convert"), std::string::npos) << args[0];
    }
    EXPECT_NE(Run({"-x"}).err.find("unknown option '-x'"), std::string::npos);
    EXPECT_NE(Run({"-o"}).err.find("option '-o' needs a value"), std::string::npos);
}

// The typing mistakes of a field book, in a file saved by a Linux editor.
const std::string kMistakes =
    "123.4559\n"
    "123°45′59.89″\n"
    "123,4559\n"
    "\n"
    "abc\n"
    "30.6\n"
    "1e400\n";
const std::string kMistakeFindings =
    ":2: text after the number is ignored: '123°45′59.89″'\n"
    ":3: text after the number is ignored: '123,4559'\n"
    ":4: empty line, read as 0: ''\n"
    ":5: no number, read as 0: 'abc'\n"
    ":6: minutes of 60 or more, carried into the degrees: '30.6'\n"
    ":7: value too large, read as infinity: '1e400'\n";

// Prefixes each finding line with the file's name.
std::string Named(const std::string& name, const std::string& findings) {
    std::string named;
    std::size_t pos = 0;
    while (pos < findings.size()) {
        const std::size_t end = findings.find('\n', pos) + 1;
        named += name + findings.substr(pos, end - pos);
        pos = end;
    }
    return named;
}

TEST_F(ConverterTest, CheckListsTheLinesThatAreNoPackedAngle) {
    const std::string file = Fixture("book.txt", kMistakes).string();
    const Result r = Run({"--check", file});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, Named(file, kMistakeFindings));
    EXPECT_EQ(r.err, "");

    const Result from_stdin = Run({"--check"}, kMistakes);
    EXPECT_EQ(from_stdin.exit_code, 1);
    EXPECT_EQ(from_stdin.out, Named("standard input", kMistakeFindings));

    const std::string clean = Fixture("clean.txt", "123.4559\r\n-30.5959\n").string();
    const Result none = Run({"--check", clean, "-"}, "1\r\n");
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_EQ(none.out, "");

    // Without the option the same file converts as it always has.
    EXPECT_EQ(Run({file}).exit_code, 0);

    const Result missing = Run({"--check", clean, (dir_ / "missing.txt").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("missing.txt: "), std::string::npos) << missing.err;
}

// A line that the check quotes, and a file name in any message, reach a
// terminal: their control characters are shown, not obeyed, so a line can
// neither clear the screen, set the title, write the clipboard, nor move
// back over its finding, and a name cannot forge one. The conversion's own
// output stays the file's bytes.
TEST_F(ConverterTest, ControlCharactersOfLinesAndNamesAreShownAsEscapes) {
    const std::string line =
        "30.6\x1B]52;c;cHduZWQ=\x07\x1B[2J\r123.456789 is fine\x7F\t\x01 \xC2\x9B"
        "1m";
    const std::string name = "book\x1B]0;title\x07\n:9: forged.txt";
    Fixture(name, line + "\n");
    const Result check = Run({"--check", name});
    EXPECT_EQ(check.exit_code, 1);
    const std::string shown_name = "book\\033]0;title\\007\\n:9: forged.txt";
    const std::string shown_line =
        "30.6\\033]52;c;cHduZWQ=\\007\\033[2J\\r123.456789 is fine\\x7f\\t\\001 "
        "\\u009b1m";
    EXPECT_EQ(check.out, shown_name + ":1: text after the number is ignored: '" + shown_line +
                             "'\n" + shown_name +
                             ":1: minutes of 60 or more, carried into the degrees: '" + shown_line +
                             "'\n");

    const Result missing = Run({name + "\r"});
    EXPECT_EQ(missing.err, "velmora-convert: " + shown_name + "\\r: no such file or directory\n");
    const Result converted = Run({name});
    EXPECT_EQ(converted.exit_code, 0);
    // The line as read, in GBK, where U+009B has become "?".
    EXPECT_EQ(converted.out.substr(0, line.size() - 1), line.substr(0, line.size() - 4) + "?1m");
}

TEST_F(ConverterTest, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"-h", "--help"}) {
        const Result r = Run({option, "-x"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.rfind("Usage: velmora-convert", 0), 0u);
        EXPECT_EQ(r.err, "");
    }
    const Result version = Run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("velmora-convert ", 0), 0u);
}

TEST_F(ConverterTest, DoubleDashEndsTheOptions) {
    Fixture("-h", kTwoLines);
    Fixture("-", "30.6");
    const Result r = Run({"--", "-h", "-"}, "1");
    EXPECT_EQ(r.exit_code, 0);
    // "-" stays standard input, as everywhere else.
    EXPECT_EQ(r.out, kTwoLinesOut + "1------0.01745329251944\r\n");
}

TEST_F(ConverterTest, FailedWriteIsReportedWithExit1) {
    const std::string input = Fixture("a.txt", kTwoLines).string();
    const Result full = Run({input}, "", Sink::kDevFull);
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err, "velmora-convert: standard output: no space left on device\n");
}

// `velmora-convert big.txt | head -1`: once the reader has gone, the converter
// ends as standard tools do, by the broken-pipe signal and without a word, in
// every mode that writes to standard output.
TEST_F(ConverterTest, GoneReaderEndsTheConverterQuietlyAsStandardToolsEnd) {
    const std::string input = Fixture("a.txt", kTwoLines).string();
    for (const std::vector<std::string>& args : {std::vector<std::string>{input},
                                                 {"--check", input},
                                                 {"-a", "1"},
                                                 {"-o", "-", input},
                                                 {"--version"}}) {
        const Result closed = Run(args, "", Sink::kClosedPipe);
        EXPECT_EQ(closed.exit_code, -1) << args.front();
        EXPECT_EQ(closed.signal, SIGPIPE) << args.front();
        EXPECT_EQ(closed.err, "") << args.front();
    }
}

// The descriptors a caller hands over, and the names that stand for them.
TEST_F(ConverterTest, OutputNamesOfOwnDescriptorsWriteThroughThem) {
    // "-" is standard output, not a file named "-".
    const Result dash = Run({"-o", "-", "-a", "1"}, "", Sink::kFile);
    EXPECT_EQ(dash.exit_code, 0);
    EXPECT_EQ(dash.out, "0.01745329251944\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "-"));

    // { echo pre; velmora-convert -o /dev/stdout ...; echo post; } >> log
    // appends to the log as a redirection would, instead of replacing it
    // with the converter's output alone.
    for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        const std::string log = (dir_ / "log.txt").string();
        WriteFile(log, "pre\n");
        const std::string shell = "{ " + std::string(VELMORA_CONVERT_EXE) + " -o " + name +
                                  " -a 1; echo post; } >> '" + log + "'";
        EXPECT_EQ(std::system(shell.c_str()), 0) << name;
        EXPECT_EQ(ReadFile(log), "pre\n0.01745329251944\npost\n") << name;
    }
}

// What happened, in words: a closed standard input or output, an empty name.
TEST_F(ConverterTest, ClosedStreamsAndEmptyNamesAreReportedAsSuch) {
    const std::string input = Fixture("a.txt", kTwoLines).string();
    const struct {
        const char* shell;
        const char* message;
    } cases[] = {
        {" < /dev/null <&-",
         "velmora-convert: standard input: is closed (the program was started "
         "without it)\n"},
        {" - <&-",
         "velmora-convert: standard input: is closed (the program was started without "
         "it)\n"},
        {" -a 1 >&-",
         "velmora-convert: standard output: is closed (the program was started "
         "without it)\n"},
        {" ''", "velmora-convert: '': no file has an empty name\n"},
        {" -o '' -a 1", "velmora-convert: '': no file name\n"},
    };
    const std::string err = (dir_ / "err.txt").string();
    for (const auto& c : cases) {
        const std::string shell = std::string(VELMORA_CONVERT_EXE) + c.shell + " 2> '" + err + "'";
        const int status = std::system(shell.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.shell;
        EXPECT_EQ(ReadFile(err), c.message) << c.shell;
    }
}

}  // namespace
}  // namespace velmora
