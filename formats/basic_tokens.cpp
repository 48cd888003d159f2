/*
 * Looks up a keyword by plain indexing, so an entry's place in the table is its token value and
 * moving one changes how programs are both listed and tokenised. The array size follows from the
 * first and last token: an entry too many does not compile, but one too few leaves an empty string
 * at the end, which KeywordAt would match anywhere with length zero, without advancing.
 */
#include "formats/basic_tokens.h"

#include <array>

namespace korvel::formats {
namespace {

// In the ROM's order; "@@" and "@" are placeholders that list as written.
constexpr std::array<std::string_view, kLastToken - kFirstToken + 1> kKeywords = {
    "END",   "FOR",    "NEXT",   "DATA",  "INPUT",  "DIM",    "READ",   "LET",
    "GOTO",  "RUN",    "IF",     "RESTORE", "GOSUB", "RETURN", "REM",   "STOP",
    "CLS",   "ON",     "PLOT",   "DRAW",  "POKE",   "PRINT",  "DEF",    "CONT",
    "LIST",  "CLEAR",  "CLOAD",  "CSAVE", "NEW",    "LOAD",   "MERGE",  "SAVE",
    "OUT",   "WAIT",   "SLOAD",  "BSAVE", "BLOAD",  "BAUD",   "LOCATE", "COLOR",
    "LINE",  "PSET",   "PRESET", "CIRCLE", "PAINT", "GET",    "PUT",    "BEEP",
    "SOUND", "DELETE", "RENUM",  "EDIT",  "VPOKE",  "@@",     "@@",     "@@",
    "@@",    "@@",     "@@",     "@",     "TAB(",   "TO",     "SPC(",   "FN",
    "THEN",  "NOT",    "STEP",   "+",     "-",      "*",      "/",      "^",
    "AND",   "OR",     ">",      "=",     "<",      "@@",     "@@",     "@@",
    "SGN",   "INT",    "ABS",    "USR",   "FRE",    "INP",    "POS",    "SQR",
    "RND",   "LOG",    "EXP",    "COS",   "SIN",    "TAN",    "ATN",    "PEEK",
    "LEN",   "STR$",   "VAL",    "ASC",   "CHR$",   "LEFT$",  "RIGHT$", "MID$",
    "INKEY$", "HEX$",  "POINT",  "VARPTR", "CSRLIN", "VPEEK",
};

}  // namespace

std::string_view BasicKeyword(std::uint8_t byte) {
    // Both bounds are tested before the subtraction, so the index stays within the table: 8Eh
    // gives 14, which is REM.
    if (byte < kFirstToken || byte > kLastToken) return {};
    return kKeywords[byte - kFirstToken];
}

}  // namespace korvel::formats
