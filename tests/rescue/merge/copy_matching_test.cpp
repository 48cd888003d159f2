/*
 * Checks how tape files are recognised as copies of one program and sorted into groups.
 * SameProgram is asked about pairs that differ in name, type, addresses, length or content, and
 * GroupCopies about a list where a very short copy would fit two different versions. Binary and
 * Basic build the clean files that the cases then damage.
 */
#include "rescue/merge/copy_matching.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/tape_copies.h"

namespace korvel::rescue {
namespace {

using testing::BinaryBody;
using testing::CleanCopy;
using testing::Cut;
using testing::Doubt;
using testing::DoubtName;

TapeFile Binary(std::string_view name = "PROG", std::uint16_t end = 0x40FF) {
    return CleanCopy(kBinaryType, name, BinaryBody(0x4000, end, 0x4000));
}

// A BASIC program of `lines` lines at 2401h, each "PRINT n".
TapeFile Basic(std::size_t lines, std::uint8_t text = '1') {
    std::vector<std::uint8_t> body;
    std::uint16_t address = 0x2401;
    for (std::size_t n = 0; n < lines; ++n) {
        // A link holds the address of the line after it, so the address moves on by the line's 8
        // bytes before it is written: the first link is 2409h. The last line's link leads to the
        // closing zero link.
        address = static_cast<std::uint16_t>(address + 8);
        // The line number has just its low byte filled in, which holds up to 25 lines (250). The
        // tests use at most 13.
        body.insert(body.end(), {static_cast<std::uint8_t>(address & 0xFF),
                                 static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(10 * (n + 1)), 0, 0x95, ' ', text, 0});
    }
    body.insert(body.end(), {0, 0});
    return CleanCopy(kBasicType, "GAME", body);
}

TEST(SameProgram, CopiesAndOtherPrograms) {
    // The default binary body is 6 + 256 = 262 bytes. Three sure misreadings in it still pass as
    // one program, while changing every third byte from index 6 on, 86 in all, does not. Starting
    // at 6 leaves the addresses equal, so the content alone tells the two apart.
    const struct {
        const char* name;
        std::function<TapeFile()> a, b;
        bool same;
    } cases[] = {
        {"two clean copies", [] { return Binary(); }, [] { return Binary(); }, true},
        {"a name that differs only in a byte doubtful in one", [] { return Binary(); },
         [] { auto b = Binary(); DoubtName(b, 2, 'X'); return b; }, true},
        {"a name that differs in a sure byte", [] { return Binary(); },
         [] { return Binary("PRIG"); }, false},
        {"a name that is longer", [] { return Binary("PROG"); },
         [] { return Binary("PROG2"); }, false},
        {"another type", [] { return Binary(); },
         [] { auto b = Binary(); b.Type = 0x42; return b; }, false},
        {"a binary file with other addresses", [] { return Binary(); },
         [] { return Binary("PROG", 0x40FE); }, false},
        {"an address byte doubtful in one", [] { return Binary(); },
         [] { auto b = Binary(); b.Body[2] ^= 1; Doubt(b, 2); return b; }, true},
        {"a copy cut short", [] { return Binary(); },
         [] { auto b = Binary(); Cut(b, 40); return b; }, true},
        {"a few sure bytes misread", [] { return Binary(); },
         [] { auto b = Binary(); for (int i : {30, 90, 150}) b.Body[i] ^= 4; return b; }, true},
        {"two programs under one name and addresses", [] { return Binary(); },
         [] { auto b = Binary(); for (std::size_t i = 6; i < b.Body.size(); i += 3) b.Body[i] ^= 0x21; return b; },
         false},
        {"BASIC: the same lines", [] { return Basic(12); }, [] { return Basic(12); }, true},
        {"BASIC: a later version with a line more", [] { return Basic(12); },
         [] { return Basic(13); }, false},
        {"BASIC: a later version with other text", [] { return Basic(12, '1'); },
         [] { return Basic(12, '2'); }, false},
        {"BASIC: a copy cut before its end", [] { return Basic(12); },
         [] { auto b = Basic(12); Cut(b, 50); return b; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TapeFile a = c.a(), b = c.b();
        EXPECT_EQ(SameProgram(a, b), c.same);
        // The answer must not depend on which file is given first.
        EXPECT_EQ(SameProgram(b, a), c.same);
    }
}

TEST(GroupCopies, EachFileWithTheCopiesOfEveryMember) {
    const TapeFile first = Binary(), other = Binary("OTHER"), again = Binary();
    TapeFile cut = Binary();
    Cut(cut, 3);  // agrees with both versions below on everything it holds
    TapeFile version = Binary();
    // Type, name and addresses stay equal to those of the first file; the data alone differs.
    for (std::size_t i = 6; i < version.Body.size(); ++i) version.Body[i] ^= 0x10;
    const std::vector<const TapeFile*> files = {&first, &other, &cut, &again, &version};
    const std::vector<std::vector<std::size_t>> groups = GroupCopies(files);
    // Numbers are indices into `files`. The cut copy joins the first group; the version agrees
    // with it but not with files 0 and 3, so it must stand alone. Matching a single member would
    // have let it in.
    const std::vector<std::vector<std::size_t>> expected = {{0, 2, 3}, {1}, {4}};
    EXPECT_EQ(groups, expected);
}

}  // namespace
}  // namespace korvel::rescue
