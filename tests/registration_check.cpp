/*
 * Reads the same bytes with the real table and with a model, and returns the first difference as
 * text, or an empty string when there is none. The checks go from the count pass to the record
 * pass, then the two streams, then the slots one by one. The two describe overloads turn both
 * sides into strings, so participants are compared as text.
 */
#include "registration_check.h"

#include <cstdint>
#include <sstream>
#include <string>

#include "e2e/registration_model.h"
#include "participants/academic.h"
#include "participants/letter_file.h"
#include "participants/student.h"
#include "registration/participant_table.h"

namespace conference {

namespace {

#ifdef _WIN32
// Only the model takes the platform as an argument; this makes it apply the name rules of the
// system the check was built for.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Must give, character for character, what the overload for model::Person gives, for example
// "student [Bob] [Tan] 7 skip". The brackets keep empty names visible.
std::string describe(const Participant& participant) {
  if (const auto* academic = dynamic_cast<const Academic*>(&participant)) {
    return "academic [" + academic->getFirstName() + "] [" + academic->getLastName() + "] [" +
           academic->getTitle() + "]" + (participant.getSkipLetter() ? " skip" : "");
  }
  // A cast to a reference throws std::bad_cast when it fails, so a participant of a third type
  // cannot pass as a student.
  const auto& student = dynamic_cast<const Student&>(participant);
  return "student [" + student.getFirstName() + "] [" + student.getLastName() + "] " +
         std::to_string(student.getStudentNumber()) + (participant.getSkipLetter() ? " skip" : "");
}

std::string describe(const model::Person& person) {
  return (person.student ? "student [" : "academic [") + person.first + "] [" + person.last + "] " +
         (person.student ? std::to_string(person.number) : "[" + person.title + "]") +
         (person.skip ? " skip" : "");
}

// Every message must be "Error line #: N" with N on a line of the file.
std::string checkMessageLines(const std::string& messages, std::uint64_t lineCount) {
  std::istringstream lines(messages);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string prefix = "Error line #: ";
    if (line.compare(0, prefix.size(), prefix) != 0) return "not a message: " + line;
    const std::string digits = line.substr(prefix.size());
    // Numbers of at most 19 digits stay below 2^64, about 1.8e19, so std::stoull cannot throw.
    if (digits.empty() || digits.size() > 19 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return "no line number: " + line;
    }
    const std::uint64_t number = std::stoull(digits);
    if (number < 1 || number > lineCount) {
      return "line " + digits + " outside the file's " + std::to_string(lineCount) + " lines";
    }
  }
  return "";
}

}  // namespace

std::string checkRegistration(const std::string& bytes, std::size_t blockSize) {
  const model::Reading expected = model::read(bytes);
  std::ostringstream messages;
  std::ostringstream errors;
  ParticipantTable table(messages, errors, blockSize);
  std::stringbuf countSource(bytes);
  std::stringbuf recordSource(bytes);
  if (!table.countParticipants(countSource)) return "the count pass failed";
  // Slots are made for A tokens, not for records: in "A A Lee Dr" the first name is a second token
  // A, so two slots serve one person.
  if (static_cast<std::uint64_t>(table.getSlotCount()) != expected.aTokens) {
    return "counted " + std::to_string(table.getSlotCount()) + " A tokens, expected " +
           std::to_string(expected.aTokens);
  }
  if (!table.readRecords(recordSource)) return "the record pass failed";
  if (!errors.str().empty()) return "errors: " + errors.str();
  std::string lineFailure = checkMessageLines(messages.str(), expected.lineCount);
  if (!lineFailure.empty()) return lineFailure;
  if (messages.str() != model::messages(expected)) {
    return "messages\n" + messages.str() + "expected\n" + model::messages(expected);
  }
  const auto people = static_cast<std::int64_t>(expected.people.size());
  if (table.getSlotCount() < people) return "fewer slots than A records";
  for (std::int32_t slot = 0; slot < table.getSlotCount(); ++slot) {
    const Participant* const participant = table.getParticipant(slot);
    // Records fill the slots from 0 without gaps, so the spare ones come last and must be null.
    if (slot >= people) {
      if (participant != nullptr) return "a participant after the last A record";
      continue;
    }
    if (participant == nullptr) return "slot " + std::to_string(slot) + " is empty";
    const model::Person& person = expected.people[static_cast<std::size_t>(slot)];
    if (describe(*participant) != describe(person)) {
      return "slot " + std::to_string(slot) + ": " + describe(*participant) + ", expected " +
             describe(person);
    }
    const std::string name = person.first + "." + person.last + ".txt";
    // One function answers allowed and the other refused, so equal answers are the disagreement.
    if (LetterFile::isAllowedName(name) == model::refusedName(name, kWindows)) {
      return "letter name check disagrees on " + LetterFile::printableName(name);
    }
  }
  return "";
}

}  // namespace conference
