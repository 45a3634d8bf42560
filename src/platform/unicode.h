#ifndef CONFERENCE_LETTERS_PLATFORM_UNICODE_H_
#define CONFERENCE_LETTERS_PLATFORM_UNICODE_H_

#include <string>
#include <string_view>

// Conversions between the Unicode forms that files and Windows use.
namespace conference::platform {

// Writes the UTF-8 form of point (at most U+10FFFF; 1 to 4 bytes) at out and
// returns the end of what it wrote.
char* appendUtf8(char32_t point, char* out);

// Decodes bytes as UTF-8 into UTF-16 in *text. Returns false, leaving *text
// unspecified, when bytes are not well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
bool utf8ToUtf16(std::string_view bytes, std::u16string* text);

}  // namespace conference::platform

#endif  // CONFERENCE_LETTERS_PLATFORM_UNICODE_H_
