#ifndef CONFERENCE_LETTERS_REPORT_SHOWN_TEXT_H_
#define CONFERENCE_LETTERS_REPORT_SHOWN_TEXT_H_

#include <cstddef>
#include <string_view>

// How the bytes of a name, or of a system's text, show in a message: a
// terminal must neither take them for a command nor reorder the line by
// them. Pure rules, the same on every platform.
namespace conference {

// The bytes that start at text[at], which must exist, as one piece that a
// message shows either as it is or each byte as \xHH.
struct ShownPiece {
  std::size_t size;  // 1 to 4
  bool escaped;
};

// Escaped are: a byte below 0x20 and 0x7F; a C1 control in UTF-8 (C2 80 to
// C2 9F), which a terminal obeys as it does a control byte; a byte 0x80 to
// 0x9F that no UTF-8 sequence holds, which a terminal may take for a C1
// control, unless codePageText says that such bytes are characters of the
// ANSI code page, or their first bytes, as Windows shows them; and the
// characters that reorder a line (U+202A to U+202E, U+2066 to U+2069). Any
// other well-formed UTF-8 character is one piece shown as it is, and any
// other byte a piece of its own.
ShownPiece shownPieceAt(std::string_view text, std::size_t at, bool codePageText);

// The size of the longest start of text that ends between characters (a
// byte that is no part of a character counting as one) and whose shown form
// takes at most *room bytes, each escaped byte four; takes that form's size
// from *room. codePageText as for shownPieceAt().
std::size_t startThatFits(std::string_view text, std::size_t* room, bool codePageText);

}  // namespace conference

#endif  // CONFERENCE_LETTERS_REPORT_SHOWN_TEXT_H_
