/*
 * Works out, from the bytes of a registration file, the people, error lines and letters that a
 * correct program must produce. read() converts the file to UTF-8 with textOf(), then scans it
 * twice: once to count A tokens, once to build the records. Its Reading feeds messages() for
 * standard output and letters() for the files and standard error. letters() puts each unskipped
 * person's name through refusal() and a length limit before it stores the text from letterText().
 */
#include "support/registration_model.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace model {

namespace {

// Takes an unsigned char so that bytes from 0x80 up compare as large values and never count as
// space, whatever the locale.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Splits text into tokens and numbers from one shared position, so a number can end in the middle
// of a token and the next token starts right there. It keeps a reference to the bytes, which must
// outlive it.
class Scanner {
 public:
  explicit Scanner(const std::string& bytes) : bytes(bytes), lineOf(bytes.size() + 1) {
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      lineOf[i] = line;
      const bool crBeforeLf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
      if (bytes[i] == '\n' || (bytes[i] == '\r' && !crBeforeLf)) ++line;
    }
    lineOf[bytes.size()] = line;
    lines = line;
    // A leading UTF-8 byte order mark is stepped over, or it would become part of the first token
    // and spoil its tag.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  }

  std::optional<std::string> token() {
    skipSpace();
    if (pos == bytes.size()) return std::nullopt;
    start = pos;
    while (pos < bytes.size() && !isSpace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(start, pos - start);
  }

  // The line of the last token found. number() leaves start alone, but the next successful token()
  // moves it.
  std::uint64_t tokenLine() const { return lineOf[start]; }
  std::uint64_t lineCount() const { return lines; }

  // Reads as far as the digits go: "12ab" gives 12 and leaves "ab" for the next token. What was
  // consumed stays consumed on failure, so "-x" fails with the position at x.
  std::optional<std::int64_t> number() {
    skipSpace();
    bool negative = false;
    if (pos < bytes.size() && (bytes[pos] == '-' || bytes[pos] == '+')) {
      negative = bytes[pos] == '-';
      ++pos;
    }
    std::string digits;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') digits += bytes[pos++];
    if (digits.empty()) return std::nullopt;
    // When all digits are zeros the search finds nothing and the whole string is erased, which the
    // next line turns into 0; "007" becomes "7".
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.empty()) return 0;
    // The range is that of a signed 32-bit integer, so -2147483648 is accepted and 2147483648 is
    // not. Without leading zeros, strings of equal length compare as their numbers do, and the
    // check keeps stoll within its range.
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) {
      return std::nullopt;
    }
    const std::int64_t value = std::stoll(digits);
    return negative ? -value : value;
  }

 private:
  void skipSpace() {
    while (pos < bytes.size() && isSpace(static_cast<unsigned char>(bytes[pos]))) ++pos;
  }

  const std::string& bytes;
  std::vector<std::uint64_t> lineOf;
  std::uint64_t lines = 1;
  std::size_t pos = 0;
  std::size_t start = 0;
};

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return text;
}

}  // namespace

// The first offending byte decides the message: "a:b/c" is refused for the colon on Windows but
// for the slash elsewhere. Device names are considered only once every character has passed.
std::string refusal(const std::string& name, bool windows) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '/') return "the name holds \"/\", which would put the letter in another folder";
    if (c == '\0') return "the name holds a NUL byte";
    if (static_cast<unsigned char>(c) < 0x20) return "the name holds a control character";
    // U+0080 to U+009F, the C1 controls.
    if (c == '\xC2' && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) < 0xA0) {
      return "the name holds a control character";
    }
    if (!windows) continue;
    if (c == '\\') return "the name holds \"\\\", which would put the letter in another folder";
    if (std::string(":*?\"<>|").find(c) != std::string::npos) {
      return std::string("Windows file names cannot hold \"") + c + "\"";
    }
  }
  if (!windows) return "";
  constexpr const char* kDevice = "Windows reserves the name for a device";
  // Only the part before the first dot matters, in any ASCII case, so "COM1.Smith.txt" is refused
  // by its stem "com1".
  const std::string stem = lowerAscii(name.substr(0, name.find('.')));
  for (const char* reserved : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
    if (stem == reserved) return kDevice;
  }
  const std::string port = stem.substr(0, 3);
  if (port != "com" && port != "lpt") return "";
  const std::string number = stem.substr(3);
  // The whole rest of the stem must match, so "com" and "com10" are allowed. The last three
  // entries are the superscript digits one, two and three in UTF-8.
  for (const char* n :
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
    if (number == n) return kDevice;
  }
  return "";
}

namespace {

// The length of the well-formed UTF-8 character at name[i], or 0.
std::size_t characterAt(const std::string& name, std::size_t i) {
  // Reads past the end give 0, which is below every continuation range, so a sequence cut short is
  // rejected without a separate length check.
  const auto at = [&](std::size_t k) {
    return i + k < name.size() ? static_cast<unsigned char>(name[i + k]) : 0u;
  };
  const unsigned lead = at(0);
  if (lead < 0x80) return 1;
  // The second byte's range for each lead, as the Unicode standard's table
  // of well-formed sequences gives it.
  unsigned low = 0x80;
  // The narrowed ranges below shut out overlong forms (after E0 and F0), surrogates (after ED) and
  // values above U+10FFFF (after F4).
  unsigned high = 0xBF;
  std::size_t size = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t k = 2; k < size; ++k) {
    if (at(k) < 0x80 || at(k) > 0xBF) return 0;
  }
  return size;
}

std::string escaped(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const char* const hex = "0123456789ABCDEF";
    text += {'\\', 'x', hex[byte / 16], hex[byte % 16]};
  }
  return text;
}

// Control bytes, C1 controls, lone 0x80-0x9F bytes and the characters that
// reorder a line escaped; past 765 bytes, as many whole characters as show
// in 255 bytes, and the size.
std::string shown(const std::string& name, bool windows) {
  const bool cut = name.size() > 765;
  std::string text;
  for (std::size_t i = 0; i < name.size();) {
    // A byte that starts no well-formed character is taken alone, which keeps the loop moving.
    const std::size_t size = std::max<std::size_t>(characterAt(name, i), 1);
    const std::string character = name.substr(i, size);
    const auto byte = static_cast<unsigned char>(name[i]);
    // Outside UTF-8, Windows shows 0x80 to 0x9F as code page text.
    const bool lone = !windows && byte >= 0x80 && byte < 0xA0;
    // std::string compares bytes as unsigned, so this range of whole characters is exactly U+0080
    // to U+009F.
    const bool control =
        byte < 0x20 || byte == 0x7F || lone || (character >= "\xC2\x80" && character < "\xC2\xA0");
    const bool reordering = (character >= "\xE2\x80\xAA" && character <= "\xE2\x80\xAE") ||
                            (character >= "\xE2\x81\xA6" && character <= "\xE2\x81\xA9");
    const std::string shownCharacter = control || reordering ? escaped(character) : character;
    // The escaped form is what counts towards the limit, and it is added whole or not at all: with
    // 254 bytes shown, a three-byte character ends the text.
    if (cut && text.size() + shownCharacter.size() > 255) break;
    text += shownCharacter;
    i += size;
  }
  return cut ? text + "... (" + std::to_string(name.size()) + " bytes)" : text;
}

// The name's length as the file system counts it: bytes, or on Windows
// UTF-16 units (a name that is not UTF-8 counted by its bytes).
std::size_t nameLength(const std::string& name, bool windows) {
  if (!windows) return name.size();
  std::size_t units = 0;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t size = characterAt(name, i);
    if (size == 0) return name.size();
    // A four-byte character lies above U+FFFF and takes a surrogate pair in UTF-16, hence two
    // units.
    units += size == 4 ? 2 : 1;
    i += size;
  }
  return units;
}

}  // namespace

std::string letterText(const Person& p) {
  const std::string body =
      "On behalf of the organising committee, I would like to confirm your attendance to our "
      "conference. ";
  // A student whose number could not be read still gets a letter, with the -1 that read() stored.
  if (p.student) {
    return "To: Mr/Ms " + p.first + " " + p.last + ", Student No. " + std::to_string(p.number) +
           "\nDear Mr/Ms " + p.last + ",\n" + body +
           "We\nacknowledge the reception of the payment for your fees.\nThe organiser.\n";
  }
  return "To: " + p.title + " " + p.first + " " + p.last + ",\nDear " + p.title + " " + p.last +
         ",\n" + body + "I wish\nto kindly remind you the outstanding fee of $100.\n\n" +
         "The organiser.\n\n";
}

namespace {

// UTF-16 after its byte order mark, in UTF-8; each unit that does not
// decode (an unpaired surrogate, a final odd byte) as U+FFFD.
std::string decodeUtf16(const std::string& bytes, bool bigEndian) {
  std::vector<std::uint32_t> units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(bigEndian ? a * 256u + b : b * 256u + a);
  }
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint32_t u = units[i];
    const bool high = u >= 0xD800 && u < 0xDC00;
    const bool low = u >= 0xDC00 && u < 0xE000;
    // The next unit is consumed only if it completes a pair; otherwise it is decoded on its own in
    // the next round. D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      points.push_back(0x10000 + (u - 0xD800) * 0x400 + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(high || low ? 0xFFFD : u);
    }
  }
  if (bytes.size() % 2 == 1) points.push_back(0xFFFD);
  std::string text;
  for (const std::uint32_t p : points) text += utf8(p);
  return text;
}

}  // namespace

// Does not check its argument: surrogates and values above U+10FFFF are encoded like others, so
// callers must deal with them. For 0x20AC the three bytes are E2 82 AC.
std::string utf8(std::uint32_t point) {
  std::string text;
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += {static_cast<char>(0xC0 + point / 64), static_cast<char>(0x80 + point % 64)};
  } else if (point < 0x10000) {
    text += {static_cast<char>(0xE0 + point / 4096), static_cast<char>(0x80 + point / 64 % 64),
             static_cast<char>(0x80 + point % 64)};
  } else {
    text += {static_cast<char>(0xF0 + point / 262144), static_cast<char>(0x80 + point / 4096 % 64),
             static_cast<char>(0x80 + point / 64 % 64), static_cast<char>(0x80 + point % 64)};
  }
  return text;
}

std::optional<std::string> utf16File(const std::string& text, bool bigEndian) {
  std::string file = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  const auto unit = [&file, bigEndian](std::uint32_t u) {
    const char high = static_cast<char>(u >> 8);
    const char low = static_cast<char>(u & 0xFF);
    file += bigEndian ? std::string{high, low} : std::string{low, high};
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Only a guess from the lead byte; a stray continuation byte also gets length 2. The
    // comparison after decoding rejects wrong guesses.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > text.size()) return std::nullopt;
    // The shifted mask keeps the lead byte's payload bits: 0x1F, 0x0F and 0x07 for lengths 2, 3
    // and 4.
    std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      point = point * 64 + (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    // Encoding the point again exposes overlong forms and bad continuation bytes: C0 80 decodes to
    // 0, whose encoding is one byte. Surrogates and points past U+10FFFF survive that round trip,
    // so they are tested separately.
    if (utf8(point) != text.substr(i, length) || (point >= 0xD800 && point < 0xE000) ||
        point > 0x10FFFF) {
      return std::nullopt;
    }
    if (point >= 0x10000) {
      unit(0xD800 + ((point - 0x10000) >> 10));
      unit(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      unit(point);
    }
    i += length;
  }
  return file;
}

// A UTF-8 byte order mark is left in the result; Scanner steps over it.
std::string textOf(const std::string& file) {
  if (file.compare(0, 2, "\xFF\xFE") == 0) return decodeUtf16(file, false);
  if (file.compare(0, 2, "\xFE\xFF") == 0) return decodeUtf16(file, true);
  return file;
}

Reading read(const std::string& file) {
  const std::string bytes = textOf(file);
  Reading reading;
  Scanner all(bytes);
  // Counts whole tokens, names and titles included, so the total can differ from the number of
  // records found below.
  while (const std::optional<std::string> token = all.token()) {
    if (*token == "A") ++reading.aTokens;
  }
  Scanner scan(bytes);
  reading.lineCount = scan.lineCount();
  while (const std::optional<std::string> tag = scan.token()) {
    // Kept before the fields are read, since each token moves the scanner's line. A record spread
    // over several lines is thus reported at its A.
    const std::uint64_t line = scan.tokenLine();
    if (*tag == "P") continue;
    if (*tag == "S") {
      // The mark applies to the latest person, even one whose record was cut short; before the
      // first person it is an error.
      if (reading.people.empty()) {
        reading.badLines.push_back(line);
      } else {
        reading.people.back().skip = true;
      }
      continue;
    }
    // Only this token is dropped, so "x y" in place of a tag gives two errors.
    if (*tag != "A") {
      reading.badLines.push_back(line);
      continue;
    }
    Person person;
    // Line ends do not end a record: a missing field is filled by the next token, even if that was
    // meant as a tag.
    const std::optional<std::string> first = scan.token();
    const std::optional<std::string> last = scan.token();
    const std::optional<std::string> kind = scan.token();
    bool cut = !first || !last || !kind;
    person.first = first.value_or("");
    person.last = last.value_or("");
    if (kind && *kind == "S") {
      person.student = true;
      const std::optional<std::int64_t> number = scan.number();
      // Replacing cut loses nothing, because a kind can only be present when both names are.
      cut = !number;
      person.number = number.value_or(-1);
    } else {
      person.title = kind.value_or("");
    }
    // A cut record still adds a person, with empty strings or -1 for what is missing, and its
    // error follows those of earlier records.
    reading.people.push_back(person);
    if (cut) reading.badLines.push_back(line);
  }
  return reading;
}

Letters letters(const Reading& reading, bool windows) {
  Letters result;
  std::map<std::string, std::string> nameByKey;  // the name a file was created with
  for (const Person& p : reading.people) {
    if (p.skip) continue;
    const std::string name = p.first + "." + p.last + ".txt";
    std::string why = refusal(name, windows);
    // The length is judged only for a name that passed refusal(), so a name that fails both gets
    // the refusal's reason.
    if (why.empty() && nameLength(name, windows) > 255) {
      why = windows ? "File name is too long." : "File name too long";
    }
    if (!why.empty()) {
      result.errors += "Cannot write letter file: " + shown(name, windows) + ": " + why + "\n";
      continue;
    }
    const std::string key = windows ? lowerAscii(name) : name;
    // emplace keeps the earlier entry, so the file keeps the name it was created with. On Windows,
    // "Ann.Lee.txt" followed by "ANN.LEE.txt" leaves one file, Ann.Lee.txt, holding the second
    // person's letter, and an error line showing the second name.
    const auto [created, first] = nameByKey.emplace(key, name);
    if (!first)
      result.errors +=
          "Letter file overwrites an earlier participant's letter: " + shown(name, windows) + "\n";
    result.files[created->second] = letterText(p);
  }
  return result;
}

std::string describe(const Person& person) {
  const std::string text = (person.student ? "S " : "A ") + person.first + " " + person.last + " " +
                           (person.student ? std::to_string(person.number) : person.title);
  return person.skip ? text + " skip" : text;
}

// Line numbers are not merged: two bad records on one line give the same message twice.
std::string messages(const Reading& reading) {
  std::string text;
  for (const std::uint64_t line : reading.badLines) {
    text += "Error line #: " + std::to_string(line) + "\n";
  }
  return text;
}

}  // namespace model
