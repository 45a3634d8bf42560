/*
 * Turns events of a run into lines on two borrowed streams. Bad records go to messages until that
 * stream first fails; the notice of that failure and the other reports pass through errorLine(),
 * which sends its fixed text as it is and the pieces of a name through writePrintable().
 */
#include "participants/reporter.h"

#include <ios>

namespace conference {

namespace {

constexpr bool isShownInHex(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Streams report failures through their state, unless a caller asked for
// exceptions; a report must never throw.
void write(std::ostream& stream, std::string_view text) {
  try {
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  } catch (const std::ios_base::failure&) {
  }
}

}  // namespace

Reporter::Reporter(std::ostream& messages, std::ostream& errors)
    : messages(messages), errors(errors) {}

void Reporter::badRecord(std::uint64_t line) {
  if (messagesLost) return;
  char digits[24];
  // Division yields the lowest digit first, so the buffer fills backwards: 305 stores 5, 0, 3. The
  // largest 64-bit value has 20 digits, so 24 bytes suffice, and the do-while gives "0" for zero.
  char* start = digits + sizeof digits;
  do {
    *--start = static_cast<char>('0' + line % 10);
    line /= 10;
  } while (line != 0);
  try {
    messages << "Error line #: ";
    messages.write(start, digits + sizeof digits - start);
    // The flush makes a failing stream show it now, before good() is asked, not at a later record.
    messages << std::endl;
  } catch (const std::ios_base::failure&) {
  }
  if (messages.good()) return;
  messagesLost = true;
  errorLine("Cannot write to standard output");
}

void Reporter::registrationUnreadable() { errorLine("Cannot open participants.txt"); }

void Reporter::registrationTooLarge() { errorLine("Not enough memory to read participants.txt"); }

void Reporter::letterNotWritten(std::string_view name) {
  errorLine("Cannot write letter file: ", {name});
}

void Reporter::letterNotWritten(std::string_view firstName, std::string_view lastName) {
  errorLine("Cannot write letter file: ", {firstName, ".", lastName, ".txt"});
}

void Reporter::letterOverwrites(std::string_view name) {
  errorLine("Letter file overwrites an earlier participant's letter: ", {name});
}

void Reporter::errorLine(std::string_view text, std::initializer_list<std::string_view> name) {
  write(errors, text);
  for (const std::string_view piece : name) writePrintable(piece);
  try {
    errors << '\n' << std::flush;
  } catch (const std::ios_base::failure&) {
  }
}

// Runs of plain bytes go out whole; nothing is allocated, so that a letter
// that failed for want of memory can still be named.
void Reporter::writePrintable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!isShownInHex(byte)) continue;
    write(errors, text.substr(plain, i - plain));
    const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
    write(errors, std::string_view(escaped, sizeof escaped));
    // For "Jo", a newline, "hn", i is 2 at the newline: "Jo" and \x0A go out, plain becomes 3, and
    // the write after the loop sends "hn".
    plain = i + 1;
  }
  write(errors, text.substr(plain));
}

}  // namespace conference
