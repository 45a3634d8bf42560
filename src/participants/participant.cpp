#include "participants/participant.h"

namespace conference {

Participant::Participant() = default;

Participant::~Participant() = default;

void Participant::replaceText(std::string* field, std::string_view text) {
  // A new participant's field is empty, and appending to it costs less than
  // replacing it; text that may be the field's own goes through assign,
  // which allows that.
  if (field->empty()) {
    field->append(text);
  } else {
    field->assign(text);
  }
}

void Participant::setFirstName(std::string_view name) { replaceText(&firstName, name); }

std::string Participant::getFirstName() const { return firstName; }

void Participant::setLastName(std::string_view name) { replaceText(&lastName, name); }

std::string Participant::getLastName() const { return lastName; }

void Participant::setSkipLetter(bool skip) { skipLetter = skip; }

bool Participant::getSkipLetter() const { return skipLetter; }

Participant::LetterWriterScope::LetterWriterScope(Participant& participant, LetterWriter& writer)
    : participant(participant) {
  participant.letterWriter = &writer;
}

Participant::LetterWriterScope::~LetterWriterScope() { participant.letterWriter = nullptr; }

}  // namespace conference
