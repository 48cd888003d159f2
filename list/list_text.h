#pragma once
// What korvel-list prints of an LVT file: the header (type, the name both ways, addresses or
// length, bytes, the KC as the machine prints it, completeness by the type's rule), then the
// body as a BASIC listing, a SAVE text or a hex dump; and the header fields as JSON. No byte of
// a file reaches the terminal as a control character.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "list/lvt_view.h"

namespace korvel::list {

// The header, one "label: value" line each.
std::string HeaderText(const std::string& path, const LvtView& file);

// The body: the listing of a BASIC file, the text of a SAVE, else (or with `hex`) a hex dump.
std::string BodyText(const LvtView& file, bool hex);

// 16 bytes a line: the address of the first (at least four hexadecimal digits), the bytes,
// and the machine's characters for them ("." for bytes without a glyph).
std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t first_address);

// The header fields of one file as a JSON object; a file that cannot be read gives its path
// and its error only.
std::string HeaderJson(const std::string& path, const LvtRead& read);

}  // namespace korvel::list
