#include "report/reporter.h"

#include <algorithm>
#include <cstring>
#include <ios>
#include <new>
#include <string>

#include "report/shown_text.h"
#include "text/decimal.h"

namespace conference {

namespace {

// A name shows whole up to the longest that a letter can have anywhere: 255
// UTF-16 units on Windows, each at most three bytes of UTF-8. A longer one
// shows by as much of its start as shows in 255 bytes, and its size, so
// that a damaged file's token of any size gives a line that a person can
// read.
constexpr std::size_t kLongestShownWhole = std::size_t{255} * 3;
constexpr std::size_t kShownStart = 255;

}  // namespace

Reporter::Reporter(std::ostream& messages, std::ostream& errors, ReportTarget target)
    : codePageNames(target.codePageNames),
      messages{messages, midLine[0]},
      errors{errors, midLine[target.oneFile ? 0 : 1]},
      line() {}

Reporter::~Reporter() { payOwedNotice(); }

void Reporter::badRecord(std::uint64_t lineNumber) {
  beginLine(messages);
  append("Error line #: ");
  append(Decimal(lineNumber).view());
  if (!endLine() && lostMessages == LostMessages::kNone) lostMessages = LostMessages::kNoticeOwed;
  payOwedNotice();
}

void Reporter::payOwedNotice() {
  if (lostMessages != LostMessages::kNoticeOwed) return;
  beginLine(errors);
  append("Cannot write to standard output");
  if (endLine()) lostMessages = LostMessages::kNoticeWritten;
}

void Reporter::registrationUnreadable(std::error_code reason, std::string_view folder,
                                      std::string_view lookAlike) {
  beginErrorLine("Cannot open participants.txt", {}, reason);
  if (!folder.empty()) {
    append(" (in ");
    appendName({folder});
  }
  if (!lookAlike.empty()) {
    append(folder.empty() ? " (the folder holds " : ", which holds ");
    appendName({lookAlike});
  }
  if (!folder.empty() || !lookAlike.empty()) append(")");
  endLine();
}

void Reporter::registrationTooLarge() { errorLine("Not enough memory to read participants.txt"); }

void Reporter::letterNotWritten(std::initializer_list<std::string_view> name,
                                std::error_code reason) {
  errorLine("Cannot write letter file: ", name, reason);
}

void Reporter::letterMayBeIncomplete(std::string_view name, std::error_code reason) {
  beginErrorLine("Cannot write letter file: ", {name}, reason);
  append("; the file is kept and may be incomplete");
  endLine();
}

void Reporter::letterOverwrites(std::string_view name) {
  errorLine("Letter file overwrites an earlier participant's letter: ", {name});
}

void Reporter::errorLine(std::string_view text, std::initializer_list<std::string_view> name,
                         std::error_code reason) {
  beginErrorLine(text, name, reason);
  endLine();
}

void Reporter::beginErrorLine(std::string_view text, std::initializer_list<std::string_view> name,
                              std::error_code reason) {
  payOwedNotice();
  beginLine(errors);
  append(text);
  if (name.size() != 0) appendName(name);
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
}

void Reporter::appendName(std::initializer_list<std::string_view> name) {
  std::size_t size = 0;
  for (const std::string_view piece : name) size += piece.size();
  if (size <= kLongestShownWhole) {
    for (const std::string_view piece : name) appendPrintable(piece);
    return;
  }
  std::size_t room = kShownStart;
  for (const std::string_view piece : name) {
    const std::size_t cut = startThatFits(piece, &room, codePageNames);
    appendPrintable(piece.substr(0, cut));
    if (cut < piece.size()) break;
  }
  append("... (");
  append(Decimal(size).view());
  append(" bytes)");
}

void Reporter::appendPrintable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++i;
      continue;
    }
    const ShownPiece piece = shownPieceAt(text, i, codePageNames);
    if (!piece.escaped) {
      i += piece.size;
      continue;
    }
    append(text.substr(plain, i - plain));
    for (const std::size_t end = i + piece.size; i < end; ++i) {
      const auto escapedByte = static_cast<unsigned char>(text[i]);
      const char escaped[] = {'\\', 'x', kHex[escapedByte >> 4], kHex[escapedByte & 0x0F]};
      append(std::string_view(escaped, sizeof escaped));
    }
    plain = i;
  }
  append(text.substr(plain));
}

void Reporter::beginLine(Output& output) {
  lineOutput = &output;
  lineSize = 0;
  lineFailed = false;
  if (output.midLine) append("\n");
}

void Reporter::append(std::string_view text) {
  while (!text.empty()) {
    if (lineSize == kLineCapacity) writeOut();
    const std::size_t size = std::min(text.size(), kLineCapacity - lineSize);
    std::memcpy(line + lineSize, text.data(), size);
    lineSize += size;
    text.remove_prefix(size);
  }
}

bool Reporter::endLine() {
  append("\n");
  writeOut();
  std::streambuf* const buffer = lineOutput->stream.rdbuf();
  if (!lineFailed) {
    try {
      lineFailed = buffer->pubsync() == -1;
    } catch (...) {
      lineFailed = true;
    }
  }
  // A line cut short gets its end now if the stream takes it; else the next
  // line on this stream begins with it.
  if (lineFailed && lineOutput->midLine && put("\n", 1) == 1) {
    try {
      buffer->pubsync();
    } catch (...) {
    }
  }
  return !lineFailed;
}

void Reporter::writeOut() {
  if (!lineFailed && put(line, lineSize) != lineSize) lineFailed = true;
  lineSize = 0;
}

// Straight to the stream's buffer, which says how much it took, so that a
// line cut short is known to be; and a report must never throw, whatever a
// buffer does.
std::size_t Reporter::put(const char* text, std::size_t size) {
  std::streambuf* const buffer = lineOutput->stream.rdbuf();
  if (buffer == nullptr || size == 0) return 0;
  std::streamsize written = 0;
  try {
    written = buffer->sputn(text, static_cast<std::streamsize>(size));
  } catch (...) {
  }
  if (written <= 0) return 0;
  const auto taken = static_cast<std::size_t>(written);
  lineOutput->midLine = text[taken - 1] != '\n';
  return taken;
}

}  // namespace conference
