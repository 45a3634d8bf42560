#include "participants/letter_writer.h"

#include "participants/letter_file.h"

namespace conference {

LetterWriter::LetterWriter(Reporter& reporter, WrittenLetters::KeyFunction keyOf)
    : reporter(reporter), written(keyOf), fileBuffer() {}

LetterWriter::~LetterWriter() = default;

void LetterWriter::write(std::string_view firstName, std::string_view lastName,
                         std::initializer_list<std::string_view> parts) {
  LetterFile letter(firstName, lastName, file);
  interruptions.beginLetter(letter.getName());
  // Recorded at once, so that its key is made and looked up once; a letter
  // that then fails is taken out again.
  bool added = false;
  if (letter.open(fileBuffer, sizeof fileBuffer)) {
    added = !written.add(letter.getName());
    if (!added) reporter.letterOverwrites(letter.getName());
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
  if (whole) return;
  if (added) written.remove(letter.getName());
  reporter.letterNotWritten(letter.getName());
}

}  // namespace conference
