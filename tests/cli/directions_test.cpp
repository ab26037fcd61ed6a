// End-to-end tests of the converter's other directions and shapes: the
// units, the fields of tables, values alone, the line end and the output's
// encoding, run through the built program on small files written here, and
// the round trip of packed angles through the radians it writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert/line_conversion.h"
#include "support/converter_process.h"
#include "support/forked_child.h"
#include "support/packed_angles.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using testing::ScratchDirectory;
using testing::WriteFile;
using Result = testing::ChildResult;

class DirectionsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    std::string Fixture(const std::string& name, std::string_view bytes) {
        WriteFile(dir_ / name, bytes);
        return (dir_ / name).string();
    }

    // Runs the converter with these arguments on standard input.
    Result Run(const std::vector<std::string>& args, std::string_view input = "") {
        const std::string in = Fixture(".stdin", input);
        return testing::RunConverter(args, {.working_directory = dir_.path().string(),
                                            .stdin_path = in,
                                            .sink = testing::Sink::kFile});
    }

    ScratchDirectory dir_;
};

struct AngleCase {
    std::vector<std::string> args;
    std::string out;
};

// One value typed: every direction, the decimals of packed output, and the
// answer's line end.
TEST_F(DirectionsTest, AngleOptionConvertsInTheUnitsChosen) {
    const AngleCase cases[] = {
        {{"-a", "123.456789"}, "2.160174089302\n"},
        {{"--from", "rad", "--to", "dms", "-a", "2.160174089302"}, "123.460789\n"},
        {{"--from=rad", "--to=dms", "--places=0", "-a", "2.160174089302"}, "123.4608\n"},
        {{"--from", "rad", "--to", "dms", "--places", "6", "-a", "-2.160174089302"},
         "-123.4607890003\n"},
        {{"--to", "deg", "-a", "123.456789"}, "123.7688583333\n"},
        {{"--to", "dms", "-a", "123.456789", "-a", "30.6"}, "123.460789\n31.000000\n"},
        {{"--from", "deg", "-a", "180"}, "3.1415926535\n"},
        {{"--from", "deg", "--to", "dms", "-a", "１２．５"}, "12.300000\n"},
        {{"--from", "rad", "--to", "deg", "--line-end", "crlf", "-a", "3.1415926535"}, "180\r\n"},
    };
    for (const AngleCase& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exit_code, 0) << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.err, "");
    }
}

struct FileCase {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string out;
};

// clang-format off
const FileCase kFiles[] = {
    {"radians back to packed angles", {"--from", "rad", "--to", "dms"},
     "2.160174089302\r\n0.5410520681028\n-0\n",
     "2.160174089302------123.460789\r\n0.5410520681028------31.000000\r\n-0------0.000000\r\n"},
    {"values alone, LF", {"--to", "deg", "--values", "--line-end", "lf"}, "123.456789\n30.6\r\n",
     "123.7688583333\n31\n"},
    {"a header", {"--header", "--to", "deg"}, "hz\r\n90\r\n", "hz\r\n90------90\r\n"},
    {"UTF-8 output of a GBK file", {"--encoding", "utf-8"}, "1 \xB2\xE2\xD5\xBE\r\n",
     "1 \xE6\xB5\x8B\xE7\xAB\x99------0.01745329251944\r\n"},
    {"UTF-8 output of a UTF-8 file", {"--encoding", "UTF8"}, "1 \xE6\xB0\xB4\xE5\xB9\xB3\n",
     "1 \xE6\xB0\xB4\xE5\xB9\xB3------0.01745329251944\r\n"},
    {"GBK output of a UTF-8 file", {"--encoding", "gbk"}, "1 \xE6\xB0\xB4\xE5\xB9\xB3\n",
     "1 \xCB\xAE\xC6\xBD------0.01745329251944\r\n"},
    {"the field book's columns", {"--field", "3,4"},
     "P1 T2  123.4559\t90.0012 12.345\r\nP2 T3\r\n\r\n",
     "P1 T2  2.160130989362\t1.570854504393 12.345\r\nP2 T3\r\n\r\n"},
    {"a CSV export with quotes and a header", {"--field", "4,3", "-d", ",", "--header"},
     "point,target,hz,v\r\n\"P,1\",\"T \"\"2\"\"\",\"123.4559\", 90.0012 \r\n",
     "point,target,hz,v\r\n\"P,1\",\"T \"\"2\"\"\",2.160130989362, 1.570854504393 \r\n"},
    {"a table's values alone", {"--field", "2,3", "-d;", "--values", "--to", "dms", "--from", "deg"},
     "a;12.5;-0.5\n", "12.300000;-0.300000\r\n"},
    {"tab-separated", {"--field", "2", "-d", "\\t", "--line-end", "lf"}, "a\t1\tb\n",
     "a\t0.01745329251944\tb\n"},
    {"a full-width delimiter typed in UTF-8", {"--field", "2", "-d", "；"}, "a；1\n",
     "a\xA3\xBB" "0.01745329251944\r\n"},
};
// clang-format on

TEST_F(DirectionsTest, FilesComeOutInTheShapeChosen) {
    for (const FileCase& c : kFiles) {
        std::vector<std::string> args = c.args;
        args.push_back(Fixture("in.txt", c.input));
        const Result r = Run(args);
        EXPECT_EQ(r.exit_code, 0) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        // Standard input gives the same, and so does -o.
        args.pop_back();
        EXPECT_EQ(Run(args, c.input).out, c.out) << c.what;
        args.insert(args.end(), {"-o", (dir_ / "out.txt").string(), (dir_ / "in.txt").string()});
        EXPECT_EQ(Run(args).exit_code, 0) << c.what;
        EXPECT_EQ(testing::ReadFile(dir_ / "out.txt"), c.out) << c.what;
    }
}

TEST_F(DirectionsTest, CheckKnowsTheUnitsAndTheFields) {
    const std::string book = Fixture("book.txt", "30.6\n0.5x\n\n");
    const Result packed = Run({"--check", "--to", "dms", book});
    EXPECT_EQ(packed.exit_code, 1);
    EXPECT_EQ(packed.out, book + ":1: minutes of 60 or more, carried into the degrees: '30.6'\n" +
                              book + ":2: text after the number is ignored: '0.5x'\n" + book +
                              ":3: empty line, read as 0: ''\n");
    // Radians have no minutes.
    const Result radians = Run({"--check", "--from", "rad", book});
    EXPECT_EQ(radians.out, book + ":2: text after the number is ignored: '0.5x'\n" + book +
                               ":3: empty line, read as 0: ''\n");

    const std::string table = Fixture("table.csv", "hz,v\na,30.6,1\nb,\"1\",\"x\"\nc\n\nd,1,2\n");
    const Result fields = Run({"--check", "--header", "--field", "2,3", "-d", ",", table});
    EXPECT_EQ(fields.exit_code, 1);
    EXPECT_EQ(fields.out,
              table + ":2: field 2: minutes of 60 or more, carried into the degrees: 'a,30.6,1'\n" +
                  table + ":3: field 3: no number, read as 0: 'b,\"1\",\"x\"'\n" + table +
                  ":4: field 2: no such field, the line is passed through unchanged: 'c'\n");
    EXPECT_EQ(Run({"--check", "--field", "2", "-d", ",", table}).out.substr(0, table.size() + 9),
              table + ":1: field");  // without --header the titles are checked too
}

// What a user who mistypes an option hears, and that nothing is converted.
TEST_F(DirectionsTest, BadOptionsAreRefusedWithTheReason) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--from", "grad"}, "option '--from' takes dms, rad or deg, not 'grad'"},
        {{"--to"}, "option '--to' needs a value"},
        {{"--to", "dms", "--places", "7"}, "takes a number of decimals from 0 to 6"},
        {{"--places", "3"}, "add --to dms"},
        {{"--field", "0"}, "field numbers from 1"},
        {{"--field", "3,,4"}, "field numbers from 1"},
        {{"--field", "3", "-d", "ab"}, "one GBK character that no value holds"},
        {{"--field", "3", "-d", "."}, "one GBK character that no value holds"},
        {{"--field", "3", "-d", "\""}, "one GBK character that no value holds"},
        {{"--field", "3", "-d", "\xE2\x82\xAC"}, "one GBK character that no value holds"},  // €
        {{"-d", ","}, "add --field LIST"},
        {{"--line-end", "cr"}, "takes lf or crlf"},
        {{"--encoding", "latin1"}, "takes gbk or utf-8"},
        {{"--field", "2", "-a", "1"}, "-a converts one value"},
        {{"--check", "--values"}, "--check lists findings"},
        {{"--header=yes"}, "option '--header' takes no value"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args, "1\n");
        EXPECT_EQ(r.exit_code, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Usage: velmora-convert"), std::string::npos) << c.message;
    }
}

using testing::PackedThousandths;

// Every whole-second angle of a circle and a million random angles below
// 1000 deg with three decimals of seconds, converted to radians as the
// window converts them and back with --from rad --to dms --places 3, come
// back as they were: the radians Velmora writes keep the angle.
TEST_F(DirectionsTest, PackedAnglesComeBackFromTheirRadians) {
    std::vector<std::string> angles;
    for (long long second = 0; second < 360 * 3600; ++second) {
        angles.push_back(PackedThousandths(second * 1000));
    }
    std::mt19937_64 random(20261214);
    std::uniform_int_distribution<long long> thousandths(0, 1000LL * 3600 * 1000 - 1);
    for (int i = 0; i < 1'000'000; ++i) {
        angles.push_back(PackedThousandths(thousandths(random)));
    }
    std::string packed;
    for (const std::string& angle : angles) {
        packed.append(angle).push_back('\n');
    }
    const std::string packed_file = Fixture("packed.txt", packed);
    const std::string radians_file = (dir_ / "radians.txt").string();
    ASSERT_EQ(Run({"--values", "-o", radians_file, packed_file}).exit_code, 0);
    const Result back = Run({"--from", "rad", "--to", "dms", "--places", "3", "--values",
                             "--line-end", "lf", radians_file});
    ASSERT_EQ(back.exit_code, 0);
    ASSERT_EQ(back.out.size(), packed.size());
    std::size_t differing = 0;
    std::size_t pos = 0;
    for (const std::string& angle : angles) {
        const std::size_t end = back.out.find('\n', pos);
        if (back.out.compare(pos, end - pos, angle) != 0 && ++differing <= 10) {
            ADD_FAILURE() << angle << " came back as " << back.out.substr(pos, end - pos);
        }
        pos = end + 1;
    }
    EXPECT_EQ(differing, 0u);
}

// A large table goes through the worker threads in blocks: the header is
// the text's first line alone, and every line comes out as the in-process
// description makes it.
TEST_F(DirectionsTest, ALargeTableStreamsAsTheDescriptionConvertsIt) {
    std::string table = "point,hz,v\r\n";
    for (int i = 0; i < 300'000; ++i) {
        table += "\"P " + std::to_string(i) + "\"," + std::to_string(i % 360) + "." +
                 std::to_string(1000 + i % 9000) + ",\xB2\xE2" + std::to_string(i % 7) + "\r\n";
    }
    LineConversion conversion;
    conversion.fields = {2, 3};
    conversion.delimiter = ",";
    conversion.header = true;
    conversion.from = AngleUnit::kDms;
    conversion.to = AngleUnit::kDms;
    conversion.encoding = OutputEncoding::kUtf8;
    std::string expected;
    AppendOutputLinesOf(expected, table, true, conversion);
    const Result r = Run({"--field", "2,3", "-d", ",", "--header", "--to", "dms", "--encoding",
                          "utf-8", Fixture("big.csv", table)});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
}

// Runs the converter with standard output on a terminal of the locale
// given (a pseudo-terminal in raw mode, so no byte is changed on the way)
// and returns what it wrote there.
std::string OnTerminal(const std::vector<std::string>& args, const char* locale) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    const std::string slave_name = ::ptsname(master);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
            ::_exit(127);
        }
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        ::dup2(slave, STDOUT_FILENO);
        ::setenv("LC_ALL", locale, 1);
        std::vector<std::string> strings = args;
        std::vector<char*> argv{const_cast<char*>(VELMORA_CONVERT_EXE)};
        for (std::string& arg : strings) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const testing::ChildEnd end = testing::WaitForChild(pid);
    EXPECT_TRUE(end.exit_code == 0 || end.exit_code == 1) << end.exit_code;
    // What the program wrote waits in the terminal; the master reads it
    // without blocking.
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::string out;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(master, chunk, sizeof chunk)) > 0) {
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(master);
    return out;
}

// A person at a UTF-8 terminal reads the lines in UTF-8; a terminal of
// another locale, a file or a pipe gets the results file's GBK.
TEST_F(DirectionsTest, AUtf8TerminalGetsUtf8UnlessTheEncodingIsGiven) {
    // 测站 and 测 in GBK (no valid UTF-8), and in UTF-8.
    const std::string file = Fixture("gbk.txt", "1 \xB2\xE2\xD5\xBE\r\n30.6 \xB2\xE2\n");
    const std::string utf8 = "1 \xE6\xB5\x8B\xE7\xAB\x99------0.01745329251944\r\n";
    const std::string gbk = "1 \xB2\xE2\xD5\xBE------0.01745329251944\r\n";
    EXPECT_EQ(OnTerminal({"--field", "1", "--line-end", "lf", file}, "C.UTF-8"),
              "0.01745329251944 \xE6\xB5\x8B\xE7\xAB\x99\n0.5410520681028 \xE6\xB5\x8B\n");
    EXPECT_EQ(OnTerminal({file}, "C.UTF-8").substr(0, utf8.size()), utf8);
    EXPECT_EQ(OnTerminal({file}, "C").substr(0, gbk.size()), gbk);
    EXPECT_EQ(OnTerminal({"--encoding", "gbk", file}, "C.UTF-8").substr(0, gbk.size()), gbk);
    // A locale that is named but not installed is judged by its name.
    EXPECT_EQ(OnTerminal({file}, "xx_XX.UTF-8").substr(0, utf8.size()), utf8);
    // --check quotes the line as the terminal shows it.
    EXPECT_EQ(OnTerminal({"--check", file}, "C.UTF-8"),
              file + ":1: text after the number is ignored: '1 \xE6\xB5\x8B\xE7\xAB\x99'\n" + file +
                  ":2: text after the number is ignored: '30.6 \xE6\xB5\x8B'\n" + file +
                  ":2: minutes of 60 or more, carried into the degrees: '30.6 \xE6\xB5\x8B'\n");
    EXPECT_EQ(Run({file}).out.substr(0, gbk.size()), gbk);  // a file
}

}  // namespace
}  // namespace velmora
