// Listing and naming files the way the file dialog does, on a real directory.
#include "twin/file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp866.h"
#include "twin/support/scratch_dir.h"

namespace {

using twin::NameChoice;
using twin_test::ScratchDir;

// The pattern has to cover the whole name: "a*b*c" fails on "aXXbYYcd" because of the last 'd'. A
// star may stand for nothing, a question mark stands for exactly one character, and a dot is an
// ordinary character except in "*.*". Both arguments are in code page 866, so the Cyrillic rows
// are converted first.
TEST(WildcardMatch, MatchesRegardlessOfCase) {
    struct Case {
        std::string wildcard;  // code page 866
        std::string name;
        bool matches;
    };
    const Case cases[] = {
        {"*.WAV", "tape.wav", true},
        {"*.WAV", "TAPE.WAV", true},
        {"*.wav", "Tape.WaV", true},
        {"*.WAV", "tape.wavx", false},
        {"*.WAV", "wav", false},
        {"*.*", "README", true},  // the DOS meaning: every name
        {"*", "", true},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYYcd", false},
        {"*ab", "aab", true},  // the star gives back what the tail needs
        {"", "x", false},
        {cp866::FromUtf8("*.ЛЕНТА"), cp866::FromUtf8("запись.лента"), true},
        {cp866::FromUtf8("Ё*"), cp866::FromUtf8("ёлка"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(twin::WildcardMatch(c.wildcard, c.name), c.matches) << c.wildcard << " ~ " << c.name;
}

// Converts back to UTF-8, so that the result compares directly with the literals in this source.
// The shown form of a directory ends in a slash, while its name field does not.
std::vector<std::string> Shown(const std::vector<twin::FileEntry>& entries) {
    std::vector<std::string> shown;
    for (const auto& e : entries) shown.push_back(cp866::ToUtf8(e.shown));
    return shown;
}

TEST(ListDirectory, FilesThatMatchThenDirectoriesThenParent) {
    ScratchDir dir;
    dir.file("tape.wav", 3);
    dir.file("Other.WAV");
    dir.file("b.Wav");
    dir.file("notes.txt");
    // This name fits the wildcard and is still absent from the expected list: names that begin
    // with a dot are left out.
    dir.file(".hidden.wav");
    dir.dir("Zeta");
    dir.dir("alpha");
    dir.dir("sounds.wav");  // a directory is listed as one, whatever its name
    std::vector<twin::FileEntry> entries;
    ASSERT_TRUE(twin::ListDirectory(dir.path(), "*.WAV", entries));
    // Case is ignored in the order too: by plain byte values "Other.WAV" would come before
    // "b.Wav", and "Zeta" before "alpha". The parent entry stays last instead of being sorted
    // among the directories.
    EXPECT_EQ(Shown(entries), (std::vector<std::string>{"b.Wav", "Other.WAV", "tape.wav", "alpha/",
                                                        "sounds.wav/", "Zeta/", "../"}));
    EXPECT_EQ(entries[2].size, 3u);
    EXPECT_EQ(entries[2].name, "tape.wav");
    EXPECT_FALSE(entries[2].directory);
    EXPECT_TRUE(entries[3].directory);
    EXPECT_EQ(entries[3].name, "alpha");
}

TEST(ListDirectory, MarksNamesTheCodePageCannotShow) {
    ScratchDir dir;
    dir.file("日本.wav");
    dir.file("запись.wav");
    std::vector<twin::FileEntry> entries;
    ASSERT_TRUE(twin::ListDirectory(dir.path(), "*.wav", entries));
    // Two files and the parent entry. The count is asserted because the checks below index the
    // list.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "запись.wav");
    EXPECT_TRUE(entries[0].exact);
    EXPECT_EQ(entries[0].shown, cp866::FromUtf8("запись.wav"));
    EXPECT_EQ(entries[1].name, "日本.wav");
    EXPECT_FALSE(entries[1].exact);
    EXPECT_EQ(entries[1].shown, "??.wav");
}

TEST(ListDirectory, RootHasNoParentAndAMissingDirectoryFails) {
    std::vector<twin::FileEntry> entries;
    // The wildcard is meant to match no file, which leaves the directories of the root to look
    // through.
    ASSERT_TRUE(twin::ListDirectory("/", "*.nothing-has-this", entries));
    for (const auto& e : entries) EXPECT_NE(e.name, "..");
    ScratchDir dir;
    EXPECT_FALSE(twin::ListDirectory(dir / "missing", "*", entries));
}

class ResolveNameTest : public ::testing::Test {
protected:
    // The two spellings of "Both" need a file system that tells case apart; elsewhere they would
    // be one file and the "Both" row below would lose its meaning.
    void SetUp() override {
        dir.file("tape.wav");
        dir.file("Both.wav");
        dir.file("Both.WAV");
        dir.dir("sub");
    }
    // Typed text reaches ResolveName in code page 866, while the directory is passed in UTF-8.
    NameChoice resolve(const std::string& typedUtf8, const std::string& wildcard = "*.WAV") {
        return twin::ResolveName(cp866::FromUtf8(typedUtf8), dir.path(), wildcard);
    }
    std::string cp(const std::string& utf8) { return cp866::FromUtf8(utf8); }
    ScratchDir dir;
};

TEST_F(ResolveNameTest, FileNames) {
    struct Case {
        const char* typed;
        std::string path;  // UTF-8, relative to the scratch directory
    };
    const Case cases[] = {
        {"new", "new.WAV"},         // the wildcard's extension
        {"tape", "tape.wav"},       // ... in the case of the one file that has it
        {"Both", "Both.WAV"},       // both cases exist: the wildcard's
        {"Tape.Wav", "Tape.Wav"},   // typed as it is: the case is kept
        {"notes.txt", "notes.txt"},
        {"  tape.wav  ", "tape.wav"},
        {"sub/inner", "sub/inner.WAV"},
        {"sub/../x.wav", "x.wav"},
        {"запись", "запись.WAV"},
    };
    // The resulting path is in code page 866 and is converted before comparing. The file need not
    // exist: "new" resolves to "new.WAV" though nothing has that name.
    for (const Case& c : cases) {
        const NameChoice r = resolve(c.typed);
        EXPECT_EQ(r.kind, NameChoice::File) << c.typed;
        EXPECT_EQ(cp866::ToUtf8(r.path), dir / c.path) << c.typed;
    }
    // The scratch directory appears only in the typed text, so an absolute name is resolved
    // without help from the directory argument. Its own extension is kept.
    const NameChoice absolute = twin::ResolveName(cp(dir / "sub/abs.lvt"), "/", "*.WAV");
    EXPECT_EQ(absolute.kind, NameChoice::File);
    EXPECT_EQ(cp866::ToUtf8(absolute.path), dir / "sub/abs.lvt");
}

TEST_F(ResolveNameTest, DirectoriesAndWildcardsList) {
    // A bare directory name keeps the wildcard in use; a wildcard typed as the last part, as
    // below, replaces it.
    NameChoice r = resolve("sub");
    EXPECT_EQ(r.kind, NameChoice::Listing);
    EXPECT_EQ(r.directory, dir / "sub");
    EXPECT_EQ(r.wildcard, "*.WAV");

    r = resolve("sub/*.txt");
    EXPECT_EQ(r.kind, NameChoice::Listing);
    EXPECT_EQ(r.directory, dir / "sub");
    EXPECT_EQ(r.wildcard, "*.txt");

    r = resolve("*.LVT");
    EXPECT_EQ(r.kind, NameChoice::Listing);
    EXPECT_EQ(r.directory, dir.path());
    EXPECT_EQ(r.wildcard, "*.LVT");

    // One step up leaves "sub" and the second leaves the scratch directory, so its parent is
    // listed, without the trailing slash.
    r = resolve("sub/../../");
    EXPECT_EQ(r.kind, NameChoice::Listing);
    EXPECT_EQ(r.directory, std::filesystem::path(dir.path()).parent_path().string());
}

TEST_F(ResolveNameTest, InvalidNames) {
    EXPECT_EQ(resolve("").kind, NameChoice::InvalidName);
    EXPECT_EQ(resolve("   ").kind, NameChoice::InvalidName);
    // What the last part asks for picks the error. A file in a missing directory is an invalid
    // name, while a wildcard or a trailing slash asks for a listing and so gives an invalid
    // directory.
    EXPECT_EQ(resolve("missing/x.wav").kind, NameChoice::InvalidName);
    EXPECT_EQ(resolve("missing/*.wav").kind, NameChoice::InvalidDirectory);
    EXPECT_EQ(resolve("missing/").kind, NameChoice::InvalidDirectory);
    // Wildcards are accepted in the last part only.
    EXPECT_EQ(resolve("s*/x.wav").kind, NameChoice::InvalidName);
    EXPECT_EQ(resolve(std::string(256, 'n') + ".wav").kind, NameChoice::InvalidName);
}

TEST_F(ResolveNameTest, APathIsAtMost255Characters) {
    // Nested so that the whole path passes 255 while each name stays short.
    std::string deep = "d";
    while ((dir / deep).size() < 220) deep += "/" + std::string(20, 'd');
    dir.dir(deep);
    // One character is left for the slash: a directory of 230 takes 24 letters, and 230 + 1 + 24 =
    // 255. The wildcard "*" has no extension to add, so the length stays exact.
    const std::string fits(254 - (dir / deep).size(), 'f');
    const NameChoice ok = twin::ResolveName(fits, dir / deep, "*");
    ASSERT_EQ(ok.kind, NameChoice::File);
    EXPECT_EQ(ok.path.size(), 255u);
    EXPECT_EQ(twin::ResolveName(fits + "f", dir / deep, "*").kind, NameChoice::InvalidName);
}

TEST_F(ResolveNameTest, InACurrentDirectoryTheCodePageCannotNameThePathIsRelative) {
    dir.dir("日本/sub");
    {
        // The block limits how long the process stays in this directory; the last check of the
        // test must run from outside it.
        twin_test::InDirectory inside(dir / "日本");
        const NameChoice r = twin::ResolveName("tape.wav", twin::CurrentDirectory(), "*.WAV");
        ASSERT_EQ(r.kind, NameChoice::File);
        EXPECT_EQ(r.path, "tape.wav");
        // The directory listed may also lie below the current one: the path then starts at "sub",
        // and the part that code page 866 lacks never appears in it.
        const NameChoice below = twin::ResolveName("x", dir / "日本/sub", "*.WAV");
        ASSERT_EQ(below.kind, NameChoice::File);
        EXPECT_EQ(below.path, "sub/x.WAV");
    }
    // From anywhere else there is no such way round.
    EXPECT_EQ(twin::ResolveName("x.wav", dir / "日本", "*").kind, NameChoice::InvalidName);
}

}  // namespace
