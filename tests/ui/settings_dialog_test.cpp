// The settings dialog executed on a real record in the application, driven with keys and
// clicks the way a user drives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/settings.h"
#include "support/app_harness.h"
#include "support/recording.h"
#include "twin/button.h"
#include "twin/check_boxes.h"
#include "twin/input_line.h"
#include "twin/label.h"
#include "ui/settings_dialog.h"

namespace korvel::testing {
namespace {

using twin::Event;
using twin::Point;

// The dialog's views in insertion order (the frame, which is the window's, left out).
std::vector<twin::View*> DialogViews(const TSettingsDialog& d) {
    std::vector<twin::View*> views;
    for (twin::View* v : d.subviews())
        if (dynamic_cast<twin::Frame*>(v) == nullptr) views.push_back(v);
    return views;
}

SettingsRecord Record(const char* source, const char* target, std::uint16_t inverse) {
    SettingsRecord r{};
    r.SourceName.assign(source);
    r.TargetName.assign(target);
    r.InverseSignal = inverse;
    return r;
}

bool SameRecord(const SettingsRecord& a, const SettingsRecord& b) {
    return a.SourceName.view() == b.SourceName.view() && a.TargetName.view() == b.TargetName.view() &&
           a.InverseSignal == b.InverseSignal;
}

class SettingsDialogTest : public ::testing::Test {
protected:
    // Executes a fresh dialog on `data`; the steps given run while it waits for input.
    std::uint16_t execute(SettingsRecord& data) {
        auto made = std::make_unique<TSettingsDialog>();
        dialog = made.get();
        views = DialogViews(*dialog);
        const std::uint16_t result = h.app.executeDialog(std::move(made), &data, sizeof data);
        dialog = nullptr;
        EXPECT_EQ(h.stepsLeft(), 0u);
        return result;
    }
    // A point of the dialog on the screen.
    Point at(int x, int y) const { return dialog->makeGlobal({x, y}); }
    void click(Point where) { h.terminal.pushClick(where); }
    twin::Button* button(int index) const { return dynamic_cast<twin::Button*>(views.at(index)); }

    WorkDir dir;
    AppHarness h;
    TSettingsDialog* dialog = nullptr;
    std::vector<twin::View*> views;
    SettingsRecord record = Record("SOUND001.WAV", "OUT.LVT", 0);
};

// The nine views, their kinds and bounds in insertion order, and the record they transfer.
TEST_F(SettingsDialogTest, OpensCentredWithItsNineViewsAndTheFocusInTheSourceLine) {
    h.whenWaiting([this] {
        EXPECT_EQ(dialog->size.x, 41);
        EXPECT_EQ(dialog->size.y, 15);
        // Centred in the desktop of 80 by 23 below the menu bar.
        EXPECT_EQ(dialog->origin.x, 19);
        EXPECT_EQ(dialog->origin.y, 4);
        EXPECT_NE(ScreenRow(h.app, 5).find("Начальные данные"), std::string::npos) << ScreenRow(h.app, 5);
        EXPECT_EQ(dialog->dataSize(), 514u);
        EXPECT_TRUE(dialog->SourceLine->getState(twin::sfFocused));
        EXPECT_EQ(dialog->current(), dialog->SourceLine);
        EXPECT_NE(ScreenRow(h.app, 8).find("SOUND001.WAV"), std::string::npos) << ScreenRow(h.app, 8);
        EXPECT_NE(ScreenRow(h.app, 11).find("OUT.LVT"), std::string::npos) << ScreenRow(h.app, 11);
        EXPECT_NE(ScreenRow(h.app, 14).find("[ ] Инверсный сигнал"), std::string::npos) << ScreenRow(h.app, 14);
        EXPECT_NE(ScreenRow(h.app, 7).find("Исходный файл (WAV)"), std::string::npos);
        EXPECT_NE(ScreenRow(h.app, 10).find("Файл-результат (LVT)"), std::string::npos);
        h.terminal.pushKey(twin::kbEsc);
    });
    ASSERT_EQ(execute(record), twin::cmCancel);

    struct Expected {
        const char* kind;
        twin::Rect bounds;
    };
    const Expected expected[] = {
        {"line", {2, 3, 30, 4}},   {"label", {2, 2, 30, 3}},  {"button", {30, 3, 39, 5}},
        {"line", {2, 6, 30, 7}},   {"label", {2, 5, 30, 6}},  {"button", {30, 6, 39, 8}},
        {"boxes", {2, 9, 30, 10}}, {"button", {7, 12, 19, 14}}, {"button", {20, 12, 32, 14}},
    };
    auto fresh = std::make_unique<TSettingsDialog>();
    const auto all = DialogViews(*fresh);
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string kind = dynamic_cast<twin::InputLine*>(all[i])  ? "line"
                                 : dynamic_cast<twin::Label*>(all[i])    ? "label"
                                 : dynamic_cast<twin::Button*>(all[i])   ? "button"
                                 : dynamic_cast<twin::CheckBoxes*>(all[i]) ? "boxes"
                                                                           : "other";
        EXPECT_EQ(kind, expected[i].kind) << "view " << i + 1;
        EXPECT_TRUE(all[i]->getBounds() == expected[i].bounds) << "view " << i + 1;
    }
    EXPECT_EQ(fresh->SourceLine, all[0]);
    EXPECT_EQ(fresh->TargetLine, all[3]);
    EXPECT_EQ(static_cast<twin::Label*>(all[1])->link(), all[0]);
    EXPECT_EQ(static_cast<twin::Label*>(all[4])->link(), all[3]);
    const std::uint16_t commands[] = {103, 104, 10, 11};
    const int buttons[] = {2, 5, 7, 8};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<twin::Button*>(all[buttons[i]])->command(), commands[i]);
    EXPECT_TRUE(fresh->options & twin::ofCenterX);
    EXPECT_TRUE(fresh->options & twin::ofCenterY);
    EXPECT_EQ(fresh->SourceLine->maxLen(), 255);
    EXPECT_EQ(fresh->TargetLine->maxLen(), 255);
}

// Tab visits the selectable views in insertion order and wraps; Shift-Tab goes back.
TEST_F(SettingsDialogTest, TabAndShiftTabVisitTheSelectableViewsInOrder) {
    const int forward[] = {2, 3, 5, 6, 7, 8, 0};  // from the source line (0)
    const int backward[] = {8, 7, 6, 5, 3, 2, 0};
    for (int to : forward) {
        h.whenWaiting([this] { h.terminal.pushKey(twin::kbTab); });
        h.whenWaiting([this, to] { EXPECT_EQ(dialog->current(), views.at(to)) << "Tab to view " << to + 1; });
    }
    for (int to : backward) {
        h.whenWaiting([this] { h.terminal.pushKey(twin::kbShiftTab); });
        h.whenWaiting([this, to] { EXPECT_EQ(dialog->current(), views.at(to)) << "Shift-Tab to view " << to + 1; });
    }
    h.whenWaiting([this] { h.terminal.pushKey(twin::kbEsc); });
    EXPECT_EQ(execute(record), twin::cmCancel);
}

// A focused "Выбор" takes the default role: Enter (or Space) opens its file dialog and the
// settings dialog stays; a focused "Нет" takes it too, and Enter there cancels.
TEST_F(SettingsDialogTest, TheDefaultRoleMovesToAFocusedBrowseOrNoButton) {
    h.whenWaiting([this] {
        EXPECT_TRUE(button(7)->isDefault());
        h.terminal.pushKey(twin::kbTab);
    });
    h.whenWaiting([this] {
        EXPECT_TRUE(button(2)->isDefault());
        EXPECT_FALSE(button(7)->isDefault());
        h.terminal.pushKey(twin::kbEnter);
    });
    h.whenWaiting([this] {
        EXPECT_TRUE(ScreenHas(h.app, "Открыть файл"));
        EXPECT_TRUE(ScreenHas(h.app, "*.WAV"));
        h.terminal.pushKey(twin::kbEsc);
    });
    h.whenWaiting([this] {
        EXPECT_FALSE(ScreenHas(h.app, "Открыть файл"));
        EXPECT_EQ(dialog->SourceLine->text(), "SOUND001.WAV");
        h.terminal.pushKey(twin::kbSpace);  // presses the focused button as well
    });
    h.whenWaiting([this] {
        EXPECT_TRUE(ScreenHas(h.app, "Открыть файл"));
        h.terminal.pushKey(twin::kbEsc);
    });
    h.whenWaiting([this] {
        EXPECT_EQ(dialog->current(), views.at(2));
        h.terminal.pushKey(twin::kbShiftTab);
        h.terminal.pushKey(twin::kbShiftTab);
    });
    h.whenWaiting([this] {
        EXPECT_EQ(dialog->current(), views.at(8));
        EXPECT_TRUE(button(8)->isDefault());
        h.terminal.pushKey(twin::kbEnter);
    });
    const SettingsRecord before = record;
    EXPECT_EQ(execute(record), twin::cmCancel);
    EXPECT_TRUE(SameRecord(record, before));
}

// Enter in either line accepts with the lines' text as typed, an empty text included.
TEST_F(SettingsDialogTest, EnterInALineAcceptsTheTextAsTyped) {
    struct Case {
        int tabs;           // 0: the source line, 2: the target line
        const char* typed;  // over the selected default; "" erases it
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {0, "TAPE.WAV", "TAPE.WAV", "OUT.LVT"},
        {2, "GAME.LVT", "SOUND001.WAV", "GAME.LVT"},
        {0, "", "", "OUT.LVT"},
        {2, "", "SOUND001.WAV", ""},
    };
    for (const Case& c : cases) {
        SettingsRecord r = Record("SOUND001.WAV", "OUT.LVT", 0);
        h.whenWaiting([this, c] {
            for (int i = 0; i < c.tabs; ++i) h.terminal.pushKey(twin::kbTab);
            if (*c.typed) h.terminal.pushText(c.typed);
            else h.terminal.pushKey(twin::kbBack);
            h.terminal.pushKey(twin::kbEnter);
        });
        EXPECT_EQ(execute(r), twin::cmOK) << c.typed;
        EXPECT_EQ(r.SourceName.view(), c.source);
        EXPECT_EQ(r.TargetName.view(), c.target);
        EXPECT_EQ(r.InverseSignal, 0);
    }
}

// Esc, "Нет" and the close icon cancel, and the record keeps what it had, whatever was typed.
TEST_F(SettingsDialogTest, EscNoAndTheCloseIconCancelAndLeaveTheRecord) {
    const std::function<void()> cancels[] = {
        [this] { h.terminal.pushKey(twin::kbEsc); },
        [this] { click(at(25, 12)); },  // "Нет"
        [this] { click(at(3, 0)); },    // the close icon
    };
    for (const auto& cancel : cancels) {
        SettingsRecord r = Record("A.WAV", "B.LVT", 1);
        const SettingsRecord before = r;
        h.whenWaiting([this] {
            h.terminal.pushText("CHANGED");
            h.terminal.pushKey(twin::kbSpace);
        });
        h.whenWaiting(cancel);
        EXPECT_EQ(execute(r), twin::cmCancel);
        EXPECT_TRUE(SameRecord(r, before));
    }
}

// The box sets bit 0 and leaves the other bits; "Да" clicked accepts.
TEST_F(SettingsDialogTest, SpaceTogglesTheInversionBoxAndYesAccepts) {
    const std::uint16_t starts[] = {0x0000, 0x8000, 0x0001};
    const std::uint16_t results[] = {0x0001, 0x8001, 0x0000};
    for (int i = 0; i < 3; ++i) {
        SettingsRecord r = Record("SOUND001.WAV", "OUT.LVT", starts[i]);
        h.whenWaiting([this] {
            for (int t = 0; t < 4; ++t) h.terminal.pushKey(twin::kbTab);
            h.terminal.pushKey(twin::kbSpace);
        });
        h.whenWaiting([this] { click(at(12, 12)); });  // "Да"
        EXPECT_EQ(execute(r), twin::cmOK);
        EXPECT_EQ(r.InverseSignal, results[i]);
    }
}

// Clicking a label focuses its line; clicking a button presses it and leaves the focus.
TEST_F(SettingsDialogTest, ClicksFocusThroughLabelsAndPressButtonsWithoutMovingTheFocus) {
    h.whenWaiting([this] { click(at(6, 5)); });  // the target's label
    h.whenWaiting([this] {
        EXPECT_EQ(dialog->current(), dialog->TargetLine);
        click(at(33, 3));  // the source's "Выбор"
    });
    h.whenWaiting([this] {
        EXPECT_TRUE(ScreenHas(h.app, "Открыть файл"));
        h.terminal.pushKey(twin::kbEsc);
    });
    h.whenWaiting([this] {
        EXPECT_EQ(dialog->current(), dialog->TargetLine);
        EXPECT_EQ(dialog->SourceLine->text(), "SOUND001.WAV");
        h.terminal.pushKey(twin::kbEsc);
    });
    EXPECT_EQ(execute(record), twin::cmCancel);
}

// Both browses open the file dialog with its name line labelled "Имя" and the two buttons of
// options word 2: "Open", the default, and "Cancel" (no OK, Replace or Clear button).
void ExpectBrowseDialogParts(twin::Application& app) {
    EXPECT_TRUE(ScreenHas(app, "Имя")) << ScreenText(app);
    EXPECT_TRUE(ScreenHas(app, " Open ")) << ScreenText(app);
    EXPECT_TRUE(ScreenHas(app, " Cancel ")) << ScreenText(app);
    for (const char* other : {" OK ", "Replace", "Clear"}) EXPECT_FALSE(ScreenHas(app, other)) << other;
}

// A file named in the browse arrives in its line as a full path, selected whole; only the
// browse's own line changes, and the record only when the dialog is accepted.
TEST_F(SettingsDialogTest, BrowsesPutTheNamedFileIntoTheirOwnLine) {
    WriteBytes(dir.path() / "TAPE.WAV", {1, 2, 3});
    WriteBytes(dir.path() / "old.lvt", {4});
    const std::string cwd = std::filesystem::current_path().string();
    h.whenWaiting([this] { click(at(33, 6)); });  // the target's "Выбор"
    h.whenWaiting([this] {
        EXPECT_TRUE(ScreenHas(h.app, "Сохранить файл"));
        ExpectBrowseDialogParts(h.app);
        EXPECT_TRUE(ScreenHas(h.app, "old.lvt")) << ScreenText(h.app);
        EXPECT_FALSE(ScreenHas(h.app, "TAPE.WAV"));
        h.terminal.pushText("NEW");
        h.terminal.pushKey(twin::kbEnter);
    });
    h.whenWaiting([this, cwd] {
        EXPECT_EQ(dialog->TargetLine->text(), cwd + "/NEW.LVT");
        EXPECT_EQ(dialog->SourceLine->text(), "SOUND001.WAV");
        EXPECT_EQ(dialog->current(), dialog->SourceLine);
        click(at(33, 3));  // the source's "Выбор"
    });
    h.whenWaiting([this] {
        EXPECT_TRUE(ScreenHas(h.app, "Открыть файл"));
        ExpectBrowseDialogParts(h.app);
        EXPECT_TRUE(ScreenHas(h.app, "TAPE.WAV")) << ScreenText(h.app);
        EXPECT_FALSE(ScreenHas(h.app, "old.lvt"));
        h.terminal.pushText("TAPE.WAV");
        h.terminal.pushKey(twin::kbEnter);
    });
    h.whenWaiting([this, cwd] {
        EXPECT_EQ(dialog->SourceLine->text(), cwd + "/TAPE.WAV");
        // Selected whole: the first character typed replaces the path.
        h.terminal.pushText("X");
        h.terminal.pushKey(twin::kbEnter);
    });
    EXPECT_EQ(execute(record), twin::cmOK);
    EXPECT_EQ(record.SourceName.view(), "X");
    EXPECT_EQ(record.TargetName.view(), cwd + "/NEW.LVT");
}

// The status line's keys reach the modal dialog as commands that it ignores.
TEST_F(SettingsDialogTest, F1AltXAndF10AreIgnoredWhileItIsOpen) {
    h.whenWaiting([this] {
        h.terminal.pushKey(twin::kbF1);
        h.terminal.pushKey(twin::kbAltX);
        h.terminal.pushKey(twin::kbF10);
    });
    h.whenWaiting([this] {
        EXPECT_FALSE(ScreenHas(h.app, "KORVEL 0.11"));
        EXPECT_NE(ScreenAttr(h.app, 2, 0), 0x20) << "the menu is open";
        EXPECT_FALSE(h.app.quitRequested());
        EXPECT_EQ(dialog->current(), dialog->SourceLine);
        h.terminal.pushKey(twin::kbEsc);
    });
    EXPECT_EQ(execute(record), twin::cmCancel);
    EXPECT_FALSE(h.app.quitRequested());
}

}  // namespace
}  // namespace korvel::testing
