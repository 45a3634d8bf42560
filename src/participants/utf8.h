#ifndef CONFERENCE_LETTERS_PARTICIPANTS_UTF8_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_UTF8_H_

#include <string>
#include <string_view>

namespace conference {

// Decodes bytes as UTF-8 into UTF-16 in *text. Returns false, leaving *text
// unspecified, when bytes are not well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
bool utf8ToUtf16(std::string_view bytes, std::u16string* text);

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_UTF8_H_
