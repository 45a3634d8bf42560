#include "report/reporter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ios>
#include <new>
#include <string>

namespace conference {

namespace {

constexpr bool isShownInHex(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

Reporter::Reporter(std::ostream& messages, std::ostream& errors)
    : messages(messages), errors(errors), line() {}

void Reporter::badRecord(std::uint64_t line) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, line);
  beginLine(messages);
  append("Error line #: ");
  append(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
  if (endLine() || messagesLost) return;
  messagesLost = true;
  errorLine("Cannot write to standard output");
}

void Reporter::registrationUnreadable(std::error_code reason) {
  errorLine("Cannot open participants.txt", {}, reason);
}

void Reporter::registrationTooLarge() { errorLine("Not enough memory to read participants.txt"); }

void Reporter::letterNotWritten(std::initializer_list<std::string_view> name,
                                std::error_code reason) {
  errorLine("Cannot write letter file: ", name, reason);
}

void Reporter::letterOverwrites(std::string_view name) {
  errorLine("Letter file overwrites an earlier participant's letter: ", {name});
}

void Reporter::errorLine(std::string_view text, std::initializer_list<std::string_view> name,
                         std::error_code reason) {
  beginLine(errors);
  append(text);
  for (const std::string_view piece : name) appendPrintable(piece);
  if (reason) {
    // The system's text comes as a string; without the memory for it, the
    // line goes out without it.
    try {
      const std::string why = reason.message();
      append(": ");
      appendPrintable(why);
    } catch (const std::bad_alloc&) {
    }
  }
  endLine();
}

void Reporter::appendPrintable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!isShownInHex(byte)) continue;
    append(text.substr(plain, i - plain));
    const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
    append(std::string_view(escaped, sizeof escaped));
    plain = i + 1;
  }
  append(text.substr(plain));
}

void Reporter::beginLine(std::ostream& stream) {
  lineStream = &stream;
  lineSize = 0;
  lineFailed = false;
  lineStarted = false;
  // A stream that failed stays failed until cleared: each line is tried on
  // its own.
  stream.clear();
}

void Reporter::append(std::string_view text) {
  while (!text.empty()) {
    if (lineSize == kLineCapacity) {
      writeOut();
      lineStarted = lineStarted || !lineFailed;
    }
    const std::size_t size = std::min(text.size(), kLineCapacity - lineSize);
    std::memcpy(line + lineSize, text.data(), size);
    lineSize += size;
    text.remove_prefix(size);
  }
}

bool Reporter::endLine() {
  append("\n");
  writeOut();
  if (!lineFailed) {
    try {
      lineStream->flush();
    } catch (const std::ios_base::failure&) {
    }
    lineFailed = !lineStream->good();
  }
  if (lineFailed && lineStarted) {
    // Part of a long line went out: it still gets its end, so that the next
    // line starts a line of its own.
    lineStream->clear();
    try {
      lineStream->write("\n", 1).flush();
    } catch (const std::ios_base::failure&) {
    }
  }
  return !lineFailed;
}

// Streams report failures through their state, unless a caller asked for
// exceptions; a report must never throw.
void Reporter::writeOut() {
  if (!lineFailed) {
    try {
      lineStream->write(line, static_cast<std::streamsize>(lineSize));
    } catch (const std::ios_base::failure&) {
    }
    lineFailed = !lineStream->good();
  }
  lineSize = 0;
}

}  // namespace conference
