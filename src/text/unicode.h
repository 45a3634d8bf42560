#ifndef CONFERENCE_LETTERS_TEXT_UNICODE_H_
#define CONFERENCE_LETTERS_TEXT_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between the Unicode forms that files and Windows use.
namespace conference {

// Writes the UTF-8 form of point (at most U+10FFFF; 1 to 4 bytes) at out and
// returns the end of what it wrote.
char* appendUtf8(char32_t point, char* out);

// Decodes the well-formed UTF-8 sequence that starts at bytes[at] into
// *point. Requires that bytes[at] exists.
// Returns its length, 1 to 4.
// Returns 0, *point then unspecified, when no such sequence starts there:
// overlong forms, surrogates and values past U+10FFFF are none.
std::size_t decodeUtf8(std::string_view bytes, std::size_t at, char32_t* point);

// Decodes bytes as UTF-8 into UTF-16 in *text. Returns false, leaving *text
// unspecified, when bytes are not well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
bool utf8ToUtf16(std::string_view bytes, std::u16string* text);

// Adds to *units the UTF-16 code units of bytes decoded as UTF-8, without
// making them. Returns false, *units then unspecified, when bytes are not
// well-formed UTF-8.
bool utf16Length(std::string_view bytes, std::size_t* units);

}  // namespace conference

#endif  // CONFERENCE_LETTERS_TEXT_UNICODE_H_
