#include "participants/participant.h"

#include <utility>

namespace conference {

Participant::Participant() = default;

Participant::~Participant() = default;

void Participant::setFirstName(std::string name) { firstName = std::move(name); }

std::string Participant::getFirstName() const { return firstName; }

void Participant::setLastName(std::string name) { lastName = std::move(name); }

std::string Participant::getLastName() const { return lastName; }

void Participant::setSkipLetter(bool skip) { skipLetter = skip; }

bool Participant::getSkipLetter() const { return skipLetter; }

void Participant::setLetterWriter(LetterWriter* writer) { letterWriter = writer; }

LetterWriter* Participant::getLetterWriter() const { return letterWriter; }

}  // namespace conference
