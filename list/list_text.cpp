/*
 * Builds the printable forms of a parsed tape image: header lines, body text or dump, and a JSON
 * object. The text and JSON headers share the same helpers for name, addresses, KC and
 * completeness, so the two outputs agree. The functions only return strings and keep no state
 * between calls.
 */
#include "list/list_text.h"

#include <cstdio>

#include "common/cp866.h"
#include "console/json_text.h"
#include "console/terminal_text.h"
#include "formats/basic_program.h"
#include "formats/basic_tokeniser.h"
#include "formats/koi7_text.h"
#include "formats/listing.h"
#include "formats/lvt.h"

namespace korvel::list {
namespace {

using namespace formats;

// The width is a minimum: Hex(0x1F, 4) gives 001F, while a larger value takes as many digits as it
// needs.
std::string Hex(std::size_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*zX", digits, value);
    return text;
}

// Has no length check of its own; callers test HasAddresses before they ask for the words at 0, 2
// and 4.
std::uint16_t Word(const LvtView& file, std::size_t at) { return ReadWord(file.Body, at); }

const char* TypeName(std::uint8_t type) {
    switch (type) {
    case kBinaryType: return "машинный код (BSAVE)";
    case kBasicType: return "программа на Бейсике (CSAVE)";
    case kTextType: return "текст (SAVE)";
    default: return "неизвестный";
    }
}

// The name's bytes up to the first zero, escaped as korvel-extract's report shows them.
std::string RawName(const LvtView& file) {
    // A name that fills the whole field has no zero after it, so the field length must bound the
    // search as well.
    std::size_t length = 0;
    while (length < kNameBytes && file.Name[length] != 0) ++length;
    return console::EscapeCp866(std::string_view(reinterpret_cast<const char*>(file.Name), length));
}

// Passes on the whole field, including whatever follows a zero, unlike RawName; the span's length
// of 6 must match the array in LvtView.
std::string NameText(const LvtView& file) { return TapeNameText(std::span<const std::uint8_t, 6>(file.Name)); }

// A binary body cut inside its address words fails this test, so it is then reported by its length
// and dumped by file offset.
bool HasAddresses(const LvtView& file) { return file.Type == kBinaryType && file.Body.size() >= kAddressBytes; }

// The sum for a SAVE text is taken over the program its text converts to, not over the text bytes.
// An empty result means there is no KC to show, and both headers then leave the field out.
std::string Kc(const LvtView& file) {
    if (file.Type == kBasicType) return KcText(BasicKc(file.Body));
    if (file.Type == kBinaryType) return KcText(BinaryKc(file.Body));
    if (file.Type == kTextType)
        if (const auto program = ProgramFromText(file.Body)) return KcText(BasicKc(*program));
    return "";
}

}  // namespace

std::string HeaderText(const std::string& path, const LvtView& file) {
    std::string out = "Файл: " + console::EscapeUtf8(path) + "\n";
    out += "Тип: " + Hex(file.Type, 2) + ", " + TypeName(file.Type) + "\n";
    out += "Имя: " + RawName(file) + " (на экране машины: " + NameText(file) + ")\n";
    if (HasAddresses(file))
        out += "Адреса: " + Hex(Word(file, 0), 4) + "-" + Hex(Word(file, 2), 4) + ", запуск " +
               Hex(Word(file, 4), 4) + "\n";
    else
        out += "Длина тела: " + std::to_string(file.Body.size()) + "\n";
    out += "Байт: " + std::to_string(file.Size()) + "\n";
    if (const std::string kc = Kc(file); !kc.empty()) out += "KC: " + kc + "\n";
    if (file.Type == kBasicType) out += "Строк: " + LinesSummary(ReadBasicProgram(file.Body)) + "\n";
    // Three answers are possible: nothing means the type has no rule, which must not be printed as
    // incomplete.
    const std::optional<bool> complete = Complete(file);
    out += std::string("Полный: ") + (!complete ? "правило для этого типа неизвестно" : *complete ? "да" : "нет") + "\n";
    return out;
}

std::string BodyText(const LvtView& file, bool hex) {
    if (!hex && file.Type == kBasicType) return BasicListing(file.Body, ListingForm::Unicode).Text;
    if (!hex && file.Type == kTextType) return SavedTextListing(file.Body, ListingForm::Unicode).Text;
    // Binary data at the addresses it loads to, a BASIC program at its place in memory, any
    // other body by its offsets in the file.
    if (HasAddresses(file)) return HexDump(std::span(file.Body).subspan(kAddressBytes), Word(file, 0));
    if (file.Type == kBasicType) return HexDump(file.Body, kBasicTextAddress);
    return HexDump(file.Body, kBodyOffset);
}

std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t first_address) {
    constexpr std::size_t kPerLine = 16;
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += kPerLine) {
        out += Hex(first_address + at, 4) + " ";
        std::string text;
        for (std::size_t i = 0; i < kPerLine; ++i) {
            // Three blanks match the width of a space and two digits, so the character column
            // stays aligned on a short last line. With 20 bytes, the second line has 4 bytes and
            // 12 such gaps.
            if (at + i >= bytes.size()) {
                out += "   ";
                continue;
            }
            const std::uint8_t byte = bytes[at + i];
            out += ' ';
            out += Hex(byte, 2);
            const std::optional<char32_t> ch = Koi7Char(byte);
            cp866::AppendUtf8(text, ch ? *ch : U'.');
        }
        out += "  " + text + "\n";
    }
    return out;
}

// Fields that do not apply are left out, whereas an unknown completeness is written as null. An
// image with a false claim gives both its fields and its error.
std::string HeaderJson(const std::string& path, const LvtRead& read) {
    // The path is escaped for display first and for JSON second, so the value is its printable
    // form.
    std::string out = "{\"file\": " + console::JsonString(console::EscapeUtf8(path));
    if (read.File) {
        const LvtView& file = *read.File;
        out += ", \"type\": \"" + Hex(file.Type, 2) + "\"";
        out += ", \"name\": " + console::JsonString(RawName(file));
        out += ", \"name_text\": " + console::JsonString(NameText(file));
        if (HasAddresses(file))
            out += ", \"start\": \"" + Hex(Word(file, 0), 4) + "\", \"end\": \"" + Hex(Word(file, 2), 4) +
                   "\", \"run\": \"" + Hex(Word(file, 4), 4) + "\"";
        out += ", \"body_length\": " + std::to_string(file.Body.size());
        out += ", \"bytes\": " + std::to_string(file.Size());
        if (const std::string kc = Kc(file); !kc.empty()) out += ", \"kc\": \"" + kc + "\"";
        if (file.Type == kBasicType) {
            const BasicProgram program = ReadBasicProgram(file.Body);
            out += ", \"lines\": " + std::to_string(program.Lines.size());
            // A program without lines has no first or last element to take a number from.
            if (!program.Lines.empty())
                out += ", \"first_line\": " + std::to_string(program.Lines.front().Number) +
                       ", \"last_line\": " + std::to_string(program.Lines.back().Number);
        }
        if (file.Type == kBasicType || file.Type == kTextType) {
            // The whole listing is produced here just to learn which lines it marks; its text is
            // dropped.
            const Listing listing = file.Type == kBasicType ? BasicListing(file.Body, ListingForm::Unicode)
                                                            : SavedTextListing(file.Body, ListingForm::Unicode);
            out += ", \"marked_lines\": " + console::JsonStringArray(listing.Marked);
        }
        const std::optional<bool> complete = Complete(file);
        out += ", \"complete\": " + std::string(!complete ? "null" : *complete ? "true" : "false");
    }
    if (!read.Error.empty()) out += ", \"error\": " + console::JsonString(read.Error);
    return out + "}";
}

}  // namespace korvel::list
