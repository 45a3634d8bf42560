#ifndef CONFERENCE_LETTERS_REPORT_SHOWN_TEXT_H_
#define CONFERENCE_LETTERS_REPORT_SHOWN_TEXT_H_

#include <cstddef>
#include <string_view>

// How the bytes of a name, or of a system's text, show in a message: a
// terminal must neither take them for a command nor reorder the line by
// them. Pure rules, the same on every platform.
namespace conference {

// A piece of text that a message shows either as it is or each byte as \xHH.
struct ShownPiece {
  std::size_t size;  // 1 to 4
  bool escaped;
};

// Returns the piece that starts at text[at]: a well-formed UTF-8 character,
// or else one byte. Requires that text[at] exists.
// Escapes a byte below 0x20, and 0x7F.
// Escapes a C1 control in UTF-8 (C2 80 to C2 9F): a terminal obeys it.
// Escapes a byte 0x80 to 0x9F outside UTF-8, which a terminal may take for
// a C1 control, unless codePageText: then it is code page text, as Windows
// shows it.
// Escapes the characters that reorder a line, U+202A to U+202E and U+2066
// to U+2069.
// Shows every other piece as it is.
ShownPiece shownPieceAt(std::string_view text, std::size_t at, bool codePageText);

// Returns the size of the longest start of text that ends between pieces
// and whose shown form takes at most *room bytes, an escaped byte four.
// Takes that form's size from *room. codePageText as for shownPieceAt().
std::size_t startThatFits(std::string_view text, std::size_t* room, bool codePageText);

}  // namespace conference

#endif  // CONFERENCE_LETTERS_REPORT_SHOWN_TEXT_H_
