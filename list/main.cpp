// korvel-list: the header and the contents of LVT tape images, as the machine shows them.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "console/terminal_text.h"
#include "list/list_arguments.h"
#include "list/list_text.h"
#include "list/lvt_view.h"

// Lists the files in order and goes on after one that fails, so a single bad path does not hide
// the others. Messages go to stderr, which keeps the JSON on stdout well formed.
int main(int argc, char** argv) {
    using namespace korvel::list;
    const ListArguments args = ParseListArguments(std::span<const char* const>(argv + 1, argv + argc));
    if (args.Help) {
        std::fputs(ListHelpText("korvel-list").c_str(), stdout);
        return kExitListed;
    }
    if (args.Version) {
        std::printf("korvel-list %s\n", KORVEL_VERSION);
        return kExitListed;
    }
    if (!args.Error.empty()) {
        std::fprintf(stderr, "korvel-list: %s\nПодробнее: korvel-list --help\n", args.Error.c_str());
        return kExitUsage;
    }
    int status = kExitListed;
    if (args.Json) std::fputs("{\"files\": [", stdout);
    for (std::size_t i = 0; i < args.Files.size(); ++i) {
        const std::string& path = args.Files[i];
        const LvtRead read = ReadLvt(path);
        // Comparing the optional with false is deliberate: an unknown type yields nothing, which
        // is not equal to false, so it counts as listed.
        const int file_status = !read.File ? kExitUnlistable
                                : !read.Error.empty() || Complete(*read.File) == false ? kExitIncomplete
                                                                                      : kExitListed;
        // Relies on the exit constants rising with severity: statuses 1, 3 and 0 end as 3.
        status = std::max(status, file_status);
        if (!read.Error.empty())
            std::fprintf(stderr, "korvel-list: %s: %s\n", korvel::console::EscapeUtf8(path).c_str(),
                         read.Error.c_str());
        if (args.Json) {
            // An unreadable file also gets an object, so the index alone decides where a comma
            // belongs.
            std::fputs(i == 0 ? "\n  " : ",\n  ", stdout);
            std::fputs(HeaderJson(path, read).c_str(), stdout);
            continue;
        }
        // The reason has already gone to stderr, and without a view there is nothing to print.
        if (!read.File) continue;
        if (i > 0) std::fputc('\n', stdout);
        std::fputs(HeaderText(path, *read.File).c_str(), stdout);
        std::fputc('\n', stdout);
        std::fputs(BodyText(*read.File, args.Hex).c_str(), stdout);
    }
    if (args.Json) std::fputs(args.Files.empty() ? "]}\n" : "\n]}\n", stdout);
    return status;
}
