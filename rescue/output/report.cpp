#include "rescue/output/report.h"

#include <cstdio>
#include <string_view>

#include "console/terminal_text.h"
#include "engine/checksum.h"

namespace korvel::rescue {
namespace {

constexpr std::size_t kOffsetsShown = 3;

}  // namespace

std::string_view ShownName(const TapeFile& file) {
    std::size_t length = 0;
    while (length < 6 && file.Name[length] != 0) ++length;
    return {reinterpret_cast<const char*>(file.Name), length};
}

std::string Padded(const std::string& text, std::size_t width) {
    const std::size_t length = console::Utf8Length(text);
    return length >= width ? text : text + std::string(width - length, ' ');
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* ChannelName(ChannelUsed channel) {
    switch (channel) {
    case ChannelUsed::Mono: return "mono";
    case ChannelUsed::Left: return "left";
    case ChannelUsed::Right: return "right";
    case ChannelUsed::Mix: return "mix";
    }
    return "mono";
}

const char* ChannelNameRu(ChannelUsed channel) {
    switch (channel) {
    case ChannelUsed::Mono: return "моно";
    case ChannelUsed::Left: return "левый";
    case ChannelUsed::Right: return "правый";
    case ChannelUsed::Mix: return "смесь";
    }
    return "моно";
}

std::string PositionText(std::uint64_t position, int rate) {
    const std::uint64_t tenths = rate > 0 ? position * 10 / static_cast<std::uint64_t>(rate) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu.%llu",
                  static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60),
                  static_cast<unsigned long long>(tenths % 10));
    return text;
}

std::string ChecksumText(const TapeFile& file) {
    const std::size_t first = 22 - kBodyOffset;  // LVT offset 22 within the body
    std::size_t count = file.Body.size() > first ? file.Body.size() - first : 0;
    if (const std::optional<BinaryAddresses> words = file.Addresses()) {
        const std::size_t announced = static_cast<std::uint16_t>(words->End - words->Start) + 1u;
        if (announced < count) count = announced;
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += file.Body[first + i];
    // The window's text: four digits, and the carries in front (counted in a byte, as the
    // window counts them) once there are any.
    const auto carries = static_cast<std::uint8_t>(sum >> 16);
    std::string text = carries != 0 ? Hex2(carries) : std::string();
    return text + Hex4(static_cast<std::uint16_t>(sum));
}

char TypeLetter(std::uint8_t type) { return type == 0xD0 ? 'B' : type == 0xD3 ? 'C' : '?'; }

std::string AddressesText(const TapeFile& file) {
    if (const std::optional<BinaryAddresses> words = file.Addresses())
        return Hex4(words->Start) + ',' + Hex4(words->End) + ',' + Hex4(words->Run);
    return std::to_string(file.Body.size());
}

std::string StatusText(const TapeFile& file) {
    std::string text = file.Complete ? "полный" : "неполный";
    const auto offsets = [&text](const char* what, const std::vector<std::uint32_t>& list) {
        if (list.empty()) return;
        text += std::string(", ") + what + ": " + std::to_string(list.size()) + " (";
        for (std::size_t i = 0; i < list.size() && i < kOffsetsShown; ++i) {
            if (i > 0) text += ", ";
            text += std::to_string(list[i]);
        }
        text += list.size() > kOffsetsShown ? ", ...)" : ")";
    };
    offsets("ошибки кадра", file.FramingErrors);
    offsets("сомнительные байты", file.Doubtful);
    return text;
}

std::string PilotText(const TapeFile& file, int rate) {
    if (file.ShortHalf16 == 0 || rate <= 0) return "-";
    // A period is two short halves: rate / (2 * ShortHalf16 / 16), rounded.
    const std::uint64_t hz = (std::uint64_t{static_cast<unsigned>(rate)} * 8 + file.ShortHalf16 / 2) /
                             file.ShortHalf16;
    return std::to_string(hz);
}

const char* PolarityText(const TapeFile& file) { return file.Inverted ? "-" : "+"; }

std::string ReportTable(const RecordingReport& report) {
    const Extraction& result = report.Result;
    std::string out = "Запись: " + console::EscapeUtf8(report.Path);
    if (result.Result == Extraction::Outcome::CannotOpen)
        return out + ": не открывается (" + console::EscapeUtf8(result.Error) + ")\n";
    char info[96];
    std::snprintf(info, sizeof info, ", %d Гц, каналов: %d, канал: %s\n", result.Info.Rate,
                  result.Info.Channels, ChannelNameRu(result.Channel));
    out += info;
    if (result.Files.empty()) return out + "Файлов на ленте не найдено.\n";
    out += " N  Место     Пилот П  Имя     Т  Адреса/длина    Байт    KC      Состояние\n";
    for (std::size_t i = 0; i < result.Files.size(); ++i) {
        const TapeFile& file = result.Files[i];
        char index[24];
        std::snprintf(index, sizeof index, "%02zu", i + 1);
        std::string row = Padded(index, 4) + Padded(PositionText(file.Position, result.Info.Rate), 10) +
                          Padded(PilotText(file, result.Info.Rate), 6) +
                          Padded(PolarityText(file), 3) +
                          Padded(console::EscapeCp866(ShownName(file)), 8) +
                          Padded(std::string(1, TypeLetter(file.Type)), 3) +
                          Padded(AddressesText(file), 16) +
                          Padded(std::to_string(file.LvtSize()), 8) + Padded(ChecksumText(file), 8) +
                          StatusText(file);
        if (i < report.WriteErrors.size() && !report.WriteErrors[i].empty())
            row += "; " + report.WriteErrors[i];
        out += row + "\n";
    }
    if (result.Result == Extraction::Outcome::ReadFailed)
        out += "Ошибка чтения записи: " + console::EscapeUtf8(result.Error) + "\n";
    return out;
}

std::string ReportJson(std::span<const RecordingReport> reports, std::string_view more) {
    std::string out = "{\"recordings\": [";
    for (std::size_t r = 0; r < reports.size(); ++r) {
        const RecordingReport& report = reports[r];
        const Extraction& result = report.Result;
        out += r == 0 ? "\n  {" : ",\n  {";
        out += "\"recording\": " + JsonString(console::EscapeUtf8(report.Path));
        const char* outcome = result.Result == Extraction::Outcome::Read         ? "read"
                              : result.Result == Extraction::Outcome::CannotOpen ? "cannot_open"
                                                                                 : "read_failed";
        out += ", \"outcome\": \"" + std::string(outcome) + "\"";
        if (!result.Error.empty()) out += ", \"error\": " + JsonString(console::EscapeUtf8(result.Error));
        out += ", \"rate\": " + std::to_string(result.Info.Rate);
        out += ", \"channels\": " + std::to_string(result.Info.Channels);
        out += ", \"channel\": \"" + std::string(ChannelName(result.Channel)) + "\"";
        out += ", \"files\": [";
        for (std::size_t i = 0; i < result.Files.size(); ++i) {
            const TapeFile& file = result.Files[i];
            out += i == 0 ? "\n    {" : ",\n    {";
            out += "\"index\": " + std::to_string(i + 1);
            out += ", \"position\": \"" + PositionText(file.Position, result.Info.Rate) + "\"";
            out += ", \"sample\": " + std::to_string(file.Position);
            char speed[32];
            std::snprintf(speed, sizeof speed, ", \"short_half\": %.2f", file.ShortHalf16 / 16.0);
            out += speed;
            out += ", \"name\": " + JsonString(console::EscapeCp866(ShownName(file)));
            out += ", \"type\": \"" + Hex2(file.Type) + "\"";
            out += ", \"letter\": \"" + std::string(1, TypeLetter(file.Type)) + "\"";
            if (const std::optional<BinaryAddresses> words = file.Addresses()) {
                out += ", \"start\": \"" + Hex4(words->Start) + "\", \"end\": \"" +
                       Hex4(words->End) + "\", \"run\": \"" + Hex4(words->Run) + "\"";
            }
            out += ", \"body_length\": " + std::to_string(file.Body.size());
            out += ", \"bytes\": " + std::to_string(file.LvtSize());
            out += ", \"kc\": \"" + ChecksumText(file) + "\"";
            out += std::string(", \"status\": \"") + (file.Complete ? "complete" : "incomplete") + "\"";
            out += ", \"framing_errors\": [";
            for (std::size_t k = 0; k < file.FramingErrors.size(); ++k)
                out += (k == 0 ? "" : ", ") + std::to_string(file.FramingErrors[k]);
            out += "], \"doubtful\": [";
            for (std::size_t k = 0; k < file.Doubtful.size(); ++k)
                out += (k == 0 ? "" : ", ") + std::to_string(file.Doubtful[k]);
            out += "]";
            out += ", \"pilot_hz\": " + (file.ShortHalf16 != 0 ? PilotText(file, result.Info.Rate) : "null");
            out += std::string(", \"polarity\": \"") + (file.Inverted ? "inverse" : "normal") + "\"";
            if (i < report.LvtNames.size())
                out += ", \"file\": " + JsonString(report.LvtNames[i]);
            if (i < report.WriteErrors.size() && !report.WriteErrors[i].empty())
                out += ", \"write_error\": " + JsonString(report.WriteErrors[i]);
            out += "}";
        }
        out += result.Files.empty() ? "]}" : "\n  ]}";
    }
    out += reports.empty() ? "]" : "\n]";
    return out + std::string(more) + "}\n";
}

}  // namespace korvel::rescue
