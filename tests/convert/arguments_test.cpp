/*
 * Feeds argument lists to ParseArguments and compares the parsed fields with tables of expected
 * values. The lists carry no program name: the first entry is already an option or a file name. A
 * non-empty Error marks a faulty command line, while Help and Version are flags that suppress such
 * faults.
 */
#include "convert/arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::convert {
namespace {

// The inverse, source and target columns count just for rows that parse without fault and ask for
// no help.
struct Case {
    std::vector<const char*> args;
    bool ok;
    bool inverse;
    bool help;
    const char* source;
    const char* target;
};

// A bare "--" ends the options, so in the row with "--inverse" behind it that word becomes the
// target and the inverse flag stays false. Before it, options may stand between the names.
TEST(Arguments, CommandLines) {
    const Case cases[] = {
        {{"in.wav", "out.lvt"}, true, false, false, "in.wav", "out.lvt"},
        {{"--inverse", "in.wav", "out.lvt"}, true, true, false, "in.wav", "out.lvt"},
        {{"in.wav", "-i", "out.lvt"}, true, true, false, "in.wav", "out.lvt"},
        {{"--", "-in.wav", "--inverse"}, true, false, false, "-in.wav", "--inverse"},
        {{"-", "out.lvt"}, true, false, false, "-", "out.lvt"},  // a file named "-"
        {{"--help"}, true, false, true, "", ""},
        {{"-h", "--bogus", "x"}, true, false, true, "", ""},  // help wins over any fault
        {{}, false, false, false, "", ""},
        {{"in.wav"}, false, false, false, "", ""},
        {{"a", "b", "c"}, false, false, false, "", ""},
        {{"--inverted", "a", "b"}, false, false, false, "", ""},
        {{"", "out.lvt"}, false, false, false, "", ""},
    };
    for (const Case& c : cases) {
        std::string line;
        // The quotes make an empty argument visible in the trace, as ''.
        for (const char* a : c.args) line += std::string("'") + a + "' ";
        SCOPED_TRACE(line);
        const Arguments parsed = ParseArguments(c.args);
        EXPECT_EQ(parsed.Error.empty(), c.ok) << parsed.Error;
        EXPECT_EQ(parsed.Help, c.help);
        // After a fault or a help request the remaining fields carry no promise, so they are not
        // compared.
        if (!c.ok || c.help) continue;
        EXPECT_EQ(parsed.Inverse, c.inverse);
        EXPECT_EQ(parsed.Source, c.source);
        EXPECT_EQ(parsed.Target, c.target);
    }
}

TEST(Arguments, VersionWinsOverAllButHelp) {
    struct VersionCase {
        std::vector<const char*> args;
        bool version;
        bool help;
    };
    const VersionCase cases[] = {
        {{"--version"}, true, false},
        {{"in.wav", "--version", "out.lvt"}, true, false},
        {{"--bogus", "--version"}, true, false},  // no fault reported
        {{"--version", "--help"}, false, true},
        {{"--help", "--version"}, false, true},
        {{"--", "--version", "out.lvt"}, false, false},  // a file named "--version"
    };
    // Error must be empty in all these rows, even beside "--bogus", and help clears the version
    // flag in either order.
    for (const VersionCase& c : cases) {
        std::string line;
        for (const char* a : c.args) line += std::string("'") + a + "' ";
        SCOPED_TRACE(line);
        const Arguments parsed = ParseArguments(c.args);
        EXPECT_TRUE(parsed.Error.empty()) << parsed.Error;
        EXPECT_EQ(parsed.Version, c.version);
        EXPECT_EQ(parsed.Help, c.help);
    }
}

TEST(Arguments, AnUnknownOptionIsNamedEscaped) {
    // The message is printed on the terminal: an option of control bytes must not act there.
    const std::vector<const char*> args = {"--\x1b]0;X\x07", "a.wav", "b.lvt"};
    const Arguments parsed = ParseArguments(args);
    EXPECT_NE(parsed.Error.find("--\\x1B]0;X\\x07"), std::string::npos) << parsed.Error;
    // The cast matters where char is signed: the bytes of UTF-8 letters would be negative there
    // and fail the comparison.
    for (char c : parsed.Error) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << parsed.Error;
}

}  // namespace
}  // namespace korvel::convert
