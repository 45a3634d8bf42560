/*
 * Keeps the names and the skip mark common to all participants, and lends a participant its letter
 * writer for the life of a scope, whose constructor stores the pointer and whose destructor clears
 * it.
 */
#include "participants/participant.h"

namespace conference {

Participant::Participant() = default;

Participant::~Participant() = default;

void Participant::setFirstName(std::string_view name) { firstName.assign(name); }

std::string Participant::getFirstName() const { return std::string(firstName.view()); }

void Participant::setLastName(std::string_view name) { lastName.assign(name); }

std::string Participant::getLastName() const { return std::string(lastName.view()); }

void Participant::setSkipLetter(bool skip) { skipLetter = skip; }

bool Participant::getSkipLetter() const { return skipLetter; }

Participant::LetterWriterScope::LetterWriterScope(Participant& participant, LetterWriter& writer)
    : participant(participant) {
  participant.letterWriter = &writer;
}

// Resets to null, not to an earlier writer, so scopes on one participant must not nest.
Participant::LetterWriterScope::~LetterWriterScope() { participant.letterWriter = nullptr; }

}  // namespace conference
