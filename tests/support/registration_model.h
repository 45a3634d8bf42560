#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_REGISTRATION_MODEL_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_REGISTRATION_MODEL_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A model of what the program must make of a registration file, written
// apart from the program's own code so that tests can check one against the
// other.
namespace model {

struct Person {
  bool student = false;
  std::string first;
  std::string last;
  std::string title;         // an academic's
  std::int64_t number = -1;  // a student's
  bool skip = false;
};

struct Reading {
  std::vector<Person> people;           // one per A record, in order
  std::vector<std::uint64_t> badLines;  // one per "Error line #" message, in order
  std::uint64_t lineCount = 1;          // line ends in the file, plus one
  std::uint64_t aTokens = 0;            // tokens equal to "A", wherever they stand
};

// Reads the bytes of a registration file as the program must.
Reading read(const std::string& file);

// The text of a registration file: after a UTF-16 byte order mark (FF FE
// little endian, FE FF big endian) its text in UTF-8, else its bytes.
std::string textOf(const std::string& file);

// The UTF-16 file, byte order mark first, of text in UTF-8, or nothing
// when text is not well-formed UTF-8.
std::optional<std::string> utf16File(const std::string& text, bool bigEndian);

// The UTF-8 form of a code point.
std::string utf8(std::uint32_t point);

struct Letters {
  std::map<std::string, std::string> files;  // name -> text, "\n" line ends
  std::string errors;                        // the standard error lines, "\n" line ends
};

// The text of the letter that p gets, with "\n" line ends.
std::string letterText(const Person& p);

// The letters the people of a reading get, on Windows when windows is set
// (device names refused, names compared without regard to ASCII case).
Letters letters(const Reading& reading, bool windows);

// Why the program must refuse to create a letter of this name by its bytes
// or characters, in the words of its message; empty when it must not. The
// letters add the length: past 255 bytes, on Windows 255 UTF-16 units.
std::string refusal(const std::string& name, bool windows);

// Text for standard output: one "Error line #: N" line per bad record.
std::string messages(const Reading& reading);

// A person in one line: "A first last title" or "S first last number",
// with " skip" when marked.
std::string describe(const Person& person);

}  // namespace model

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_REGISTRATION_MODEL_H_
