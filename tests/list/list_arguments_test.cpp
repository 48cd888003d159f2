#include "list/list_arguments.h"

#include <gtest/gtest.h>

namespace korvel::list {
namespace {

// Which arguments are files, which are options, and which command lines cannot be used.
TEST(ParseListArguments, FilesOptionsAndWhatCannotBeUsed) {
    const struct {
        std::vector<const char*> args;
        std::vector<std::string> files;
        bool usable;
        bool hex;
    } cases[] = {
        {{"a.lvt", "-x", "b.lvt"}, {"a.lvt", "b.lvt"}, true, true},
        {{"--hex", "--json", "a.lvt"}, {"a.lvt"}, true, true},
        {{"-", "a.lvt"}, {"-", "a.lvt"}, true, false},              // "-" alone is a name
        {{"--", "-x", "--json"}, {"-x", "--json"}, true, false},    // names after "--"
        {{}, {}, false, false},
        {{"--hex"}, {}, false, true},
        {{"a.lvt", ""}, {"a.lvt", ""}, false, false},
        {{"--what", "a.lvt"}, {"a.lvt"}, false, false},
    };
    for (const auto& c : cases) {
        const ListArguments a = ParseListArguments(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(a.Files, c.files) << what;
        EXPECT_EQ(a.Error.empty(), c.usable) << what << ": " << a.Error;
        EXPECT_EQ(a.Hex, c.hex) << what;
    }
    EXPECT_NE(ParseListArguments(std::vector<const char*>{"--bad\x1b]0;x\x07", "a.lvt"}).Error.find("\\x1B"),
              std::string::npos)
        << "an unknown option is shown escaped";
}

// --help and --version stand even on a command line that could not be used otherwise.
TEST(ParseListArguments, HelpAndVersionOverrideErrors) {
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"--help"}, {"--bogus", "-h"}, {"", "--version"}}) {
        const ListArguments a = ParseListArguments(args);
        EXPECT_TRUE(a.Error.empty()) << args[0] << ": " << a.Error;
        EXPECT_TRUE(a.Help || a.Version) << args[0];
    }
}

}  // namespace
}  // namespace korvel::list
