#include "letters/letter_writer.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "letters/letter_file.h"
#include "letters/letter_name.h"

namespace conference {

namespace {

// Returns use(name), name the pieces of the letter name of firstName and
// lastName, as the name rule and the reporter take them.
template <typename Use>
auto withLetterName(std::string_view firstName, std::string_view lastName, Use use) {
  const std::array<std::string_view, 4> name = letterName(firstName, lastName);
  return use({name[0], name[1], name[2], name[3]});
}

}  // namespace

LetterWriter::LetterWriter(Reporter& reporter, std::size_t expectedLetters)
    : reporter(reporter), written(platform::folderIdentifiesFiles(), platform::identityOfName) {
  written.reserve(expectedLetters);
}

LetterWriter::~LetterWriter() {
  // An interruption still recorded ends the run with the guard.
  if (interruptions.interrupted()) reporter.payOwedNotice();
}

bool LetterWriter::refusesLongName(std::string_view firstName, std::string_view lastName) {
  return withLetterName(firstName, lastName, [this](std::initializer_list<std::string_view> name) {
    const std::error_code refused = platform::longNameRefusal(name, longestName);
    if (refused) reporter.letterNotWritten(name, refused);
    return static_cast<bool>(refused);
  });
}

void LetterWriter::write(std::string_view firstName, std::string_view lastName,
                         std::initializer_list<std::string_view> parts) {
  LetterFile letter(firstName, lastName);
  // Room made before its file is opened, so that a letter that cannot be
  // recorded for want of memory is one not written, never one that a later
  // letter replaces unsaid.
  written.makeRoom(letter.getName().size());
  endIfInterrupted();
  if (const std::error_code refused = letter.open(othersMakeNames)) {
    // Nothing was opened, so an interruption has nothing to remove.
    endIfInterrupted();
    reporter.letterNotWritten({letter.getName()}, refused);
    return;
  }
  // Said only of a file found under the name: one made new replaced
  // nothing, whatever file of this run had its identity before. A new
  // file's identity is asked only once the record needs it.
  const bool found = letter.foundExisting();
  const bool writtenBefore =
      written.record(letter.getName(), found,
                     written.needsIdentity(found) ? letter.identity() : platform::FileIdentity());
  const bool overwrites = writtenBefore && found;
  // From here until it is closed whole or removed, the letter is this run's
  // own.
  if (overwrites) reporter.letterOverwrites(letter.getName());
  for (const std::string_view part : parts) {
    if (letter.write(part) || interruptions.interrupted()) break;
  }
  if (interruptions.interrupted()) {
    const std::error_code failure = letter.abandon();
    // A letter left behind is said before the run ends.
    if (letter.wasKept()) reporter.letterMayBeIncomplete(letter.getName(), failure);
    endByInterruption();
  }
  const std::error_code failure = letter.close();
  // The letter is whole, kept or gone: an interruption now leaves it as it
  // is, once what became of it is said.
  if (failure && letter.wasKept()) {
    reporter.letterMayBeIncomplete(letter.getName(), failure);
  } else if (failure) {
    // Its file is gone, the earlier letter's with it if it replaced one.
    written.forgetLatest();
    reporter.letterNotWritten({letter.getName()}, failure);
  }
  endIfInterrupted();
}

void LetterWriter::reportNotWritten(std::string_view firstName, std::string_view lastName,
                                    std::error_code reason) {
  withLetterName(firstName, lastName, [this, reason](std::initializer_list<std::string_view> name) {
    reporter.letterNotWritten(name, reason);
  });
}

void LetterWriter::endIfInterrupted() {
  if (interruptions.interrupted()) endByInterruption();
}

void LetterWriter::endByInterruption() {
  // The run ends by the signal: no destructor will try the owed notice.
  reporter.payOwedNotice();
  interruptions.endByInterruption();
}

}  // namespace conference
