// The file dialog over a real directory, driven by keys and the mouse through its modal loop.
#include "twin/file_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/cp866.h"
#include "twin/file_names.h"
#include "twin/support/headless_app.h"
#include "twin/support/scratch_dir.h"

namespace {

using twin::Event;
using twin_test::Cp;

// On an 80x25 screen the 49x19 dialog stands at (15,3)-(64,22): the name line's text starts
// at (19,6), the list's two columns at (19,9) and (35,9), the information pane's rows are 19
// and 20, the Open button is at (50,6) and Cancel at (50,9).
constexpr int kListX = 19, kListY = 9, kPaneY = 19;

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        twin::HistoryClear();
        dir.file("tape.wav", 3);
        dir.file("Other.WAV", 1234);
        dir.file("notes.txt");
        dir.file("日本.wav");
        dir.dir("sub");
        dir.file("sub/inner.wav");
        dir.dir("Deep");
    }

    struct Result {
        std::uint16_t command;
        std::string path;  // UTF-8
    };
    // Executes an Open dialog on a record holding "*.WAV", as the settings dialog does.
    Result run(const std::string& recordText = "*.WAV") {
        unsigned char record[256] = {};
        record[0] = static_cast<unsigned char>(recordText.size());
        std::copy(recordText.begin(), recordText.end(), record + 1);
        auto dialog = std::make_unique<twin::FileDialog>("*.WAV", Cp("Открыть файл"), Cp("Имя"),
                                                         twin::fdOpenButton, 0);
        const std::uint16_t command = ui.app->executeDialog(std::move(dialog), record, sizeof record);
        EXPECT_TRUE(ui.backend.scriptEmpty());
        EXPECT_FALSE(ui.stepsLeft());
        return {command, cp866::ToUtf8(std::string(reinterpret_cast<char*>(record + 1), record[0]))};
    }
    void keys(std::initializer_list<std::uint16_t> codes) {
        for (std::uint16_t c : codes) ui.backend.pushKey(c);
    }
    void type(const std::string& utf8) { ui.backend.pushText(utf8); }
    void click(twin::Point p, bool dbl = false) {
        ui.backend.pushEvent(Event::Mouse(twin::evMouseDown, p, twin::mbLeftButton, dbl));
        ui.backend.pushEvent(Event::Mouse(twin::evMouseUp, p, 0));
    }
    std::string listCell(int column, int row) { return ui.text(kListX + 16 * column, kListY + row, 14); }
    static std::string padded(const std::string& s) {
        std::string out = s;
        while (cp866::FromUtf8(out).size() < 14) out += ' ';
        return out;
    }

    twin_test::ScratchDir dir;
    twin_test::InDirectory inside{dir.path()};
    twin_test::HeadlessApp ui;
};

TEST_F(FileDialogTest, ListsMatchingFilesRegardlessOfCaseThenDirectories) {
    ui.then([&] {
        EXPECT_EQ(ui.text(16, 3, 48).find("Открыть файл") != std::string::npos, true) << ui.text(15, 3, 49);
        EXPECT_EQ(ui.text(18, 5, 3), "Имя");
        EXPECT_EQ(ui.text(19, 6, 8), "*.WAV   ");
        EXPECT_EQ(ui.text(46, 6, 3), "▐↓▌");
        EXPECT_EQ(ui.text(18, 8, 5), "Files");
        EXPECT_EQ(listCell(0, 0), padded("Other.WAV"));
        EXPECT_EQ(listCell(0, 1), padded("tape.wav"));
        EXPECT_EQ(listCell(0, 2), padded("??.wav"));
        EXPECT_EQ(listCell(0, 3), padded("Deep/"));
        EXPECT_EQ(listCell(0, 4), padded("sub/"));
        EXPECT_EQ(listCell(0, 5), padded("../"));
        EXPECT_FALSE(ui.shows("notes.txt"));
        EXPECT_NE(ui.text(16, kPaneY, 47).find("/*.WAV"), std::string::npos);
        EXPECT_EQ(ui.text(51, 6, 9), "  Open   ");
        EXPECT_EQ(ui.text(51, 9, 9), " Cancel  ");
        keys({twin::kbEsc});
    });
    const Result r = run();
    EXPECT_EQ(r.command, twin::cmCancel);
    EXPECT_EQ(r.path, "*.WAV");  // the record is left as it was
}

TEST_F(FileDialogTest, ColoursOfTheListPaneAndIcon) {
    ui.then([&] {
        // The list without the focus: its focused entry in the selected colour.
        EXPECT_EQ(ui.cell(kListX, kListY).attr, 0x3E);
        EXPECT_EQ(ui.cell(kListX, kListY + 1).attr, 0x30);
        EXPECT_EQ(ui.cell(kListX + 14, kListY + 1).ch, '\xB3');
        EXPECT_EQ(ui.cell(kListX + 14, kListY + 1).attr, 0x31);
        EXPECT_EQ(ui.cell(20, kPaneY).attr, 0x13);
        EXPECT_EQ(ui.cell(46, 6).attr, 0x72);
        EXPECT_EQ(ui.cell(47, 6).attr, 0x20);
        keys({twin::kbTab});
    });
    ui.then([&] {
        EXPECT_EQ(ui.cell(kListX, kListY).attr, 0x2F);
        keys({twin::kbEsc});
    });
    run();
}

TEST_F(FileDialogTest, TypedNameWithoutExtensionGetsTheWildcards) {
    type("newfile");
    keys({twin::kbEnter});
    const Result r = run();
    EXPECT_EQ(r.command, twin::cmFileOpen);
    EXPECT_EQ(r.path, dir / "newfile.WAV");
    // Chosen names go into the history list.
    ASSERT_EQ(twin::HistoryEntries(0).size(), 1u);
    EXPECT_EQ(twin::HistoryEntries(0)[0], Cp(dir / "newfile.WAV"));
}

TEST_F(FileDialogTest, TypedDirectoryIsEnteredAndNamesAreRelativeToIt) {
    type("sub");
    keys({twin::kbEnter});
    ui.then([&] {
        EXPECT_EQ(listCell(0, 0), padded("inner.wav"));
        EXPECT_EQ(listCell(0, 1), padded("../"));
        EXPECT_EQ(ui.text(19, 6, 8), "*.WAV   ");
        EXPECT_NE(ui.text(16, kPaneY, 47).find("/sub/*.WAV"), std::string::npos);
        type("inner");
        keys({twin::kbEnter});
    });
    const Result r = run();
    EXPECT_EQ(r.command, twin::cmFileOpen);
    EXPECT_EQ(r.path, dir / "sub/inner.wav");
}

TEST_F(FileDialogTest, TypedWildcardRelists) {
    type("*.TXT");
    keys({twin::kbEnter});
    ui.then([&] {
        EXPECT_EQ(listCell(0, 0), padded("notes.txt"));
        EXPECT_FALSE(ui.shows("tape.wav"));
        EXPECT_NE(ui.text(16, kPaneY, 47).find("/*.TXT"), std::string::npos);
        type("notes");
        keys({twin::kbEnter});
    });
    // The wildcard's extension, in the case of the one file that has it.
    EXPECT_EQ(run().path, dir / "notes.txt");
}

TEST_F(FileDialogTest, MovingInTheListShowsTheEntryAndEnterOnADirectoryEntersIt) {
    keys({twin::kbTab});  // to the list: its first entry shows in the name line
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 9), "Other.WAV");
        EXPECT_NE(ui.text(16, kPaneY + 1, 47).find("Other.WAV"), std::string::npos);
        EXPECT_NE(ui.text(16, kPaneY + 1, 47).find("1234"), std::string::npos);
        keys({twin::kbDown, twin::kbDown, twin::kbDown});
    });
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 10), "Deep/*.WAV");
        EXPECT_NE(ui.text(16, kPaneY + 1, 47).find("Directory"), std::string::npos);
        keys({twin::kbEnter});
    });
    ui.then([&] {
        // Deep holds nothing but the way back, which now has the focus.
        EXPECT_EQ(listCell(0, 0), padded("../"));
        EXPECT_EQ(ui.text(19, 6, 8), "../*.WAV");
        keys({twin::kbEnter});
    });
    ui.then([&] {
        EXPECT_EQ(listCell(0, 1), padded("tape.wav"));
        keys({twin::kbDown, twin::kbEnter});
    });
    const Result r = run();
    EXPECT_EQ(r.command, twin::cmFileOpen);
    EXPECT_EQ(r.path, dir / "tape.wav");
}

TEST_F(FileDialogTest, TypingInTheListSearchesItAndPressesNoButton) {
    // The list: Other.WAV, tape.wav, ??.wav, Deep/, sub/, ../. The Open button's hot letter is
    // 'O', which typed into the list searches instead of taking the focused entry.
    keys({twin::kbTab});
    type("s");
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 9), "sub/*.WAV") << "the first entry that begins with 's'";
        type("O");  // "so" begins nothing: the focus stays
    });
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 9), "sub/*.WAV");
        keys({twin::kbBack});
        type("T");
    });
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 8), "tape.wav");
        keys({twin::kbHome});  // moving otherwise starts a new search
        type("o");
    });
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 9), "Other.WAV");
        keys({twin::AltKey('O')});  // Alt and the hot letter still press the button
    });
    const Result r = run();
    EXPECT_EQ(r.command, twin::cmFileOpen);
    EXPECT_EQ(r.path, dir / "Other.WAV");
}

TEST_F(FileDialogTest, DoubleClickOnAnEntryTakesIt) {
    click({kListX + 2, kListY + 4}, false);
    click({kListX + 2, kListY + 4}, true);  // sub/
    ui.then([&] {
        EXPECT_EQ(listCell(0, 0), padded("inner.wav"));
        click({kListX + 2, kListY}, false);
        click({kListX + 2, kListY}, true);
    });
    EXPECT_EQ(run().path, dir / "sub/inner.wav");
}

TEST_F(FileDialogTest, NameTheCodePageCannotShowCannotBeChosen) {
    keys({twin::kbTab, twin::kbDown, twin::kbDown, twin::kbEnter});
    ui.then([&] {
        EXPECT_TRUE(ui.shows("Invalid file name."));
        EXPECT_TRUE(ui.shows(" Error "));
        keys({twin::kbEnter});  // closes the box; the dialog stays
    });
    ui.then([&] {
        EXPECT_FALSE(ui.shows("Invalid file name."));
        EXPECT_EQ(ui.text(19, 6, 6), "??.wav");
        keys({twin::kbEsc});
    });
    EXPECT_EQ(run().command, twin::cmCancel);

    // Nor can a directory of such a name be entered.
    dir.dir("日本");
    keys({twin::kbTab, twin::kbEnd, twin::kbUp, twin::kbEnter});
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 8), "?\?/*.WAV");
        EXPECT_TRUE(ui.shows("Invalid drive or directory."));
        keys({twin::kbEnter, twin::kbEsc});
    });
    EXPECT_EQ(run().command, twin::cmCancel);
}

TEST_F(FileDialogTest, InvalidNamesShowAnErrorAndTheDialogStays) {
    type("missing/x");
    keys({twin::kbEnter});
    ui.then([&] {
        EXPECT_TRUE(ui.shows("Invalid file name."));
        keys({twin::kbEsc});
    });
    ui.then([&] {
        type("missing/*.wav");
        keys({twin::kbEnter});
    });
    ui.then([&] {
        EXPECT_TRUE(ui.shows("Invalid drive or directory."));
        keys({twin::kbEnter});
    });
    ui.then([&] {
        // The listing is untouched.
        EXPECT_EQ(listCell(0, 1), padded("tape.wav"));
        keys({twin::kbEsc});
    });
    EXPECT_EQ(run().command, twin::cmCancel);
}

TEST_F(FileDialogTest, ManyEntriesScrollByColumns) {
    // f00..f17 first, then the other three files, the two directories and "..": 24 entries,
    // 16 in view (two columns of eight).
    for (int i = 0; i < 18; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.wav", i);
        dir.file(name);
    }
    keys({twin::kbTab});
    ui.then([&] {
        EXPECT_EQ(listCell(0, 0), padded("f00.wav"));
        EXPECT_EQ(listCell(1, 0), padded("f08.wav"));
        keys({twin::kbEnd});
    });
    ui.then([&] {
        // The last entry ends the second column in view.
        EXPECT_EQ(ui.text(19, 6, 8), "../*.WAV");
        EXPECT_EQ(listCell(0, 0), padded("f08.wav"));
        EXPECT_EQ(listCell(1, 6), padded("sub/"));
        EXPECT_EQ(listCell(1, 7), padded("../"));
        keys({twin::kbHome, twin::kbRight, twin::kbRight});
    });
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 7), "f16.wav");
        EXPECT_EQ(listCell(0, 0), padded("f08.wav"));
        // The scroll bar's left arrow moves the focus back by a column.
        click({18, 17});
    });
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 7), "f08.wav");
        keys({twin::kbEsc});
    });
    EXPECT_EQ(run().command, twin::cmCancel);
}

TEST_F(FileDialogTest, DraggingPastTheListsEdgeScrollsIt) {
    for (int i = 0; i < 18; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.wav", i);
        dir.file(name);
    }
    // Pressed on the second column's last row (f15), then held below the list twice.
    const twin::Point last{kListX + 17, kListY + 7}, below{kListX + 17, kListY + 9};
    ui.backend.pushEvent(Event::Mouse(twin::evMouseDown, last));
    ui.backend.pushEvent(Event::Mouse(twin::evMouseMove, below));
    ui.backend.pushEvent(Event::Mouse(twin::evMouseMove, below));
    ui.backend.pushEvent(Event::Mouse(twin::evMouseUp, below, 0));
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 7), "f17.wav");
        EXPECT_EQ(listCell(0, 0), padded("f08.wav"));
        keys({twin::kbEsc});
    });
    EXPECT_EQ(run().command, twin::cmCancel);
}

TEST_F(FileDialogTest, CancelButtonAndCloseIconCancel) {
    click({52, 9});
    EXPECT_EQ(run().command, twin::cmCancel);
    click({18, 3});  // the close icon [■] at columns 2-4 of the top row
    EXPECT_EQ(run().command, twin::cmCancel);
}

TEST_F(FileDialogTest, HistoryListPutsAnEarlierNameIntoTheLine) {
    type("tape");
    keys({twin::kbEnter});
    ASSERT_EQ(run().path, dir / "tape.wav");

    keys({twin::kbDown});
    ui.then([&] {
        // The list opens over the name line, as wide as the line.
        EXPECT_EQ(ui.text(19, 6, 26), (dir / "tape.wav").substr(0, 26));
        EXPECT_EQ(ui.text(17, 5, 1), "╔");
        keys({twin::kbEnter});
    });
    ui.then([&] {
        const std::string shown = ui.text(19, 6, 26);
        EXPECT_EQ(shown, (dir / "tape.wav").substr(0, 26));
        keys({twin::kbEnter});
    });
    EXPECT_EQ(run().path, dir / "tape.wav");

    // A click on the icon opens it too; Esc leaves the line as it was.
    click({47, 6});
    ui.then([&] {
        EXPECT_EQ(ui.text(17, 5, 1), "╔");
        keys({twin::kbEsc});
    });
    ui.then([&] {
        EXPECT_EQ(ui.text(19, 6, 8), "*.WAV   ");
        keys({twin::kbEsc});
    });
    EXPECT_EQ(run().command, twin::cmCancel);
}

TEST_F(FileDialogTest, ListedDirectoryIsTheCurrentOneAndStaysSo) {
    type("sub");
    keys({twin::kbEnter});
    ui.then([&] { keys({twin::kbEsc}); });
    run();
    // The dialog never moves the process, and the next one starts from it again.
    EXPECT_EQ(twin::CurrentDirectory(), dir.path());
    ui.then([&] {
        EXPECT_EQ(listCell(0, 1), padded("tape.wav"));
        keys({twin::kbEsc});
    });
    run();
}

}  // namespace
