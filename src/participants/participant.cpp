#include "participants/participant.h"

#include "letters/letter_writer.h"

namespace conference {

Participant::Participant() = default;

Participant::~Participant() = default;

void Participant::replaceText(std::string* field, std::string_view text) {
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

LetterWriter* Participant::getWriterForLetter() const {
  // The fields themselves, not the getters' copies: a name too long for any
  // file costs nothing more.
  if (letterWriter == nullptr || letterWriter->refusesBeforeComposing(firstName, lastName)) {
    return nullptr;
  }
  return letterWriter;
}

}  // namespace conference
