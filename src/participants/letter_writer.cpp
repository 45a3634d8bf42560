#include "participants/letter_writer.h"

#include <string>
#include <utility>

#include "participants/letter_file.h"

namespace conference {

LetterWriter::LetterWriter(Reporter& reporter, WrittenLetters::KeyFunction keyOf)
    : reporter(reporter), written(keyOf), fileBuffer() {}

LetterWriter::~LetterWriter() = default;

void LetterWriter::write(std::string_view firstName, std::string_view lastName,
                         std::initializer_list<std::string_view> parts) {
  LetterFile letter(firstName, lastName);
  interruptions.beginLetter(letter.getName());
  std::string key;
  if (letter.open(fileBuffer, sizeof fileBuffer)) {
    key = written.key(letter.getName());
    if (written.contains(key)) reporter.letterOverwrites(letter.getName());
  }
  for (const std::string_view part : parts) {
    if (!letter.write(part)) break;
  }
  if (interruptions.interrupted()) {
    letter.abandon();
    interruptions.endByInterruption();
  }
  // Every byte has reached the file: an interruption from here on leaves it.
  interruptions.endLetter();
  const bool whole = letter.close();
  if (whole) {
    written.add(std::move(key));
  } else {
    reporter.letterNotWritten(letter.getName());
  }
}

}  // namespace conference
