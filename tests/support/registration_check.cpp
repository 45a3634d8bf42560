/*
 * Checks the participant table against an independent model of the same registration bytes. The
 * model reads the bytes once, the table reads them in a count pass and then a record pass, and the
 * results are compared from the coarse to the fine: token count, standard error, messages, then
 * each slot and the letter name made from it. The first difference is returned as text for what
 * was compared, the actual value and the expected one, so later checks can rely on the earlier
 * ones having passed.
 */
#include "support/registration_check.h"

#include <cstdint>
#include <sstream>
#include <string>

#include "participants/academic.h"
#include "participants/student.h"
#include "platform/file_names.h"
#include "registration/participant_table.h"
#include "support/captured_reporter.h"
#include "support/hex_bytes.h"
#include "support/registration_model.h"
#include "support/view_source.h"
#include "text/unicode.h"

namespace support {

namespace {

using conference::Participant;

// Every message must be "Error line #: N" with N on a line of the file.
std::optional<Disagreement> checkMessageLines(const std::string& messages,
                                              std::uint64_t lineCount) {
  // No messages at all pass here; whether some were due is left to the comparison with the model's
  // full text.
  std::istringstream lines(messages);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string prefix = "Error line #: ";
    const std::string digits =
        line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : std::string();
    // At most 19 digits keeps std::stoull from throwing: 9999999999999999999 still fits in 64
    // bits, whose largest value, 18446744073709551615, has 20. A line without the prefix arrives
    // here with empty digits and is refused too.
    if (digits.empty() || digits.size() > 19 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return Disagreement{"a message line", line, "Error line #: N"};
    }
    const std::uint64_t number = std::stoull(digits);
    if (number < 1 || number > lineCount) {
      return Disagreement{"a message's line number", digits, "1 to " + std::to_string(lineCount)};
    }
  }
  return std::nullopt;
}

// The POSIX rule on the bytes; the Windows rule on the characters wherever
// the name has a UTF-16 form without a code page, that is, when it is
// UTF-8.
std::optional<Disagreement> checkNameRules(const std::string& name) {
  const std::error_code refusedHere = conference::platform::nameRefusal(name);
  const std::string expectedHere = model::refusal(name, false);
  const std::string actualHere = refusedHere ? refusedHere.message() : "";
  if (actualHere != expectedHere) {
    return Disagreement{"letter name " + hexBytes(name) + " on POSIX", actualHere, expectedHere};
  }
  std::u16string wide;
  // A name that is not UTF-8 has been checked by the POSIX rule alone, as there are no characters
  // to give the Windows rule.
  if (!conference::utf8ToUtf16(name, &wide)) return std::nullopt;
  const std::string expected = model::refusal(name, true);
  // As Windows opens it, and on its bytes, as a name too long for any
  // folder is judged.
  for (const std::error_code refused : {conference::platform::windowsNameRefusal(wide),
                                        conference::platform::windowsNameRefusal({name})}) {
    const std::string actual = refused ? refused.message() : "";
    if (actual != expected) {
      return Disagreement{"letter name " + hexBytes(name) + " on Windows", actual, expected};
    }
  }
  return std::nullopt;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Disagreement& disagreement) {
  return os << disagreement.what << "\n  actual:   " << disagreement.actual
            << "\n  expected: " << disagreement.expected;
}

// Goes through the model's own describe(), so that both sides are formatted alike and a plain
// string comparison is enough.
std::string describe(const Participant* participant) {
  if (participant == nullptr) return "-";
  model::Person person;
  person.first = participant->getFirstName();
  person.last = participant->getLastName();
  person.skip = participant->getSkipLetter();
  if (const auto* academic = dynamic_cast<const conference::Academic*>(participant)) {
    person.title = academic->getTitle();
  } else {
    person.student = true;
    // The cast is to a reference, so a participant that is neither an academic nor a student
    // throws std::bad_cast instead of being described wrongly.
    person.number = dynamic_cast<const conference::Student&>(*participant).getStudentNumber();
  }
  return model::describe(person);
}

// Each pass gets its own source, so the record pass starts at the first byte again although the
// count pass has moved its source on. A failed count pass skips the record pass.
std::error_code readBothPasses(conference::ParticipantTable& table, std::string_view bytes) {
  ViewSource countSource(bytes);
  if (const std::error_code error = table.countParticipants(countSource)) return error;
  ViewSource recordSource(bytes);
  return table.readRecords(recordSource);
}

std::optional<Disagreement> checkRegistration(const std::string& bytes, std::size_t blockSize) {
  const model::Reading expected = model::read(bytes);
  CapturedReporter captured;
  const std::ostringstream& messages = captured.messages;
  const std::ostringstream& errors = captured.errors;
  conference::ParticipantTable table(captured.reporter, blockSize);
  ViewSource countSource(bytes);
  ViewSource recordSource(bytes);
  if (table.countParticipants(countSource)) return Disagreement{"count pass", "failed", "read"};
  if (static_cast<std::uint64_t>(table.getSlotCount()) != expected.aTokens) {
    return Disagreement{"A tokens counted", std::to_string(table.getSlotCount()),
                        std::to_string(expected.aTokens)};
  }
  if (table.readRecords(recordSource)) return Disagreement{"record pass", "failed", "read"};
  if (!errors.str().empty()) return Disagreement{"standard error", errors.str(), ""};
  // Comes before the comparison of the whole text, so that a malformed line or a number outside
  // the file is reported by itself.
  if (auto lines = checkMessageLines(messages.str(), expected.lineCount)) return lines;
  if (messages.str() != model::messages(expected)) {
    return Disagreement{"messages", messages.str(), model::messages(expected)};
  }
  const auto people = static_cast<std::int64_t>(expected.people.size());
  // There may be more slots than people, because the count takes in each "A" token wherever it
  // stands, not just those that begin a record.
  if (table.getSlotCount() < people) {
    return Disagreement{"slots", std::to_string(table.getSlotCount()),
                        "at least " + std::to_string(people)};
  }
  for (std::int32_t slot = 0; slot < table.getSlotCount(); ++slot) {
    const std::string actual = describe(table.getParticipant(slot));
    // Slots past the last person must be empty. With 5 slots and 3 people, slots 0 to 2 are
    // compared with the model's people and slots 3 and 4 must give "-".
    const std::string wanted =
        slot < people ? model::describe(expected.people[static_cast<std::size_t>(slot)]) : "-";
    if (actual != wanted) return Disagreement{"slot " + std::to_string(slot), actual, wanted};
    if (slot >= people) continue;
    const model::Person& person = expected.people[static_cast<std::size_t>(slot)];
    if (auto names = checkNameRules(person.first + "." + person.last + ".txt")) return names;
  }
  return std::nullopt;
}

}  // namespace support
