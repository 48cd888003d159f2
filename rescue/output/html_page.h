#pragma once
// What every report page shares: its head (the page forbids itself any load from outside, so
// it works from a file with no network), its style and small script, and the escaping of any
// text that goes into it.
#include <cstdio>
#include <string>
#include <string_view>

namespace korvel::rescue {

// UTF-8 text as HTML text or attribute value: & < > " ' escaped. Tape bytes and names are
// made terminal-safe first (console/terminal_text.h), so no control character comes in.
std::string Html(std::string_view utf8);

// The bytes of a path part in a link, percent-encoded but for A-Z a-z 0-9 . _ -.
std::string LinkPart(std::string_view bytes);

// A number or a few into a short text, as printf.
template <typename... Values>
std::string Format(const char* format, Values... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// A length on the page's plots: one decimal, by integer arithmetic (a page holds tens of
// thousands of them, and printf's floating point would cost a good part of writing it).
std::string Number(double value);

// "<!DOCTYPE html>..." up to the opening body, titled `title` (HTML text already).
std::string PageHead(const std::string& title);
// The page's script and its end.
std::string PageTail();

}  // namespace korvel::rescue
