#pragma once
// Terminal input as events: a pure function from the bytes a terminal sent to key and mouse
// events, so the whole of it can be tested with a table of byte strings.
//
// Keys carry PC key codes (scan code high, character low). Control characters always carry
// their scan code, and printable text arrives converted from UTF-8 to code page 866, so no key
// event's word is ever below 0x20. Mouse input is xterm's SGR reporting (ESC [ < b ; x ; y M/m),
// or the older X10 form (ESC [ M and three bytes) from terminals that lack it.
#include <cstddef>
#include <deque>
#include <string_view>

#include "../event.h"

namespace twin::terminal {

// Decodes as many whole inputs from `bytes` as it can, appends their events to `out` and
// returns the number of bytes used. An incomplete sequence at the end (a lone Esc, part of an
// escape sequence or of a UTF-8 character) is left unused unless `final` is set, which says
// no more bytes followed in time: a lone Esc is then the Esc key, and a broken sequence gives
// Esc followed by its bytes as typed. Esc before a key is Alt with that key, as a PC reports
// it whatever the keyboard layout (Esc then "ч" is Alt-X); it never leaves a lone Esc behind,
// which would cancel a dialog. Bytes that mean nothing are dropped.
std::size_t DecodeInput(std::string_view bytes, bool final, std::deque<Event>& out);

// The PC key code of a printable character (code page 866): the US keyboard's scan code of
// the key for ASCII, 0 for everything else.
std::uint16_t KeyOfChar(unsigned char ch);

}  // namespace twin::terminal
