#ifndef CONFERENCE_LETTERS_PARTICIPANTS_PARTICIPANT_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_PARTICIPANT_H_

#include <string>
#include <string_view>

#include "letters/letter_writer.h"
#include "text/held_text.h"

namespace conference {

// What every registration holds. Abstract: each kind writes its own letter.
// Participants are owned by the table and deleted through this class.
class Participant {
 public:
  Participant(const Participant&) = delete;
  Participant& operator=(const Participant&) = delete;
  virtual ~Participant();

  // Writes this participant's letter through the letter writer, into the
  // file first name "." last name ".txt" of the current directory. Replaces
  // any earlier file of that name. Does nothing without a letter writer.
  // May throw std::bad_alloc, leaving no letter behind.
  virtual void writeLetter() const = 0;

  // The setters copy name; the getters return a copy.
  void setFirstName(std::string_view name);
  std::string getFirstName() const;

  void setLastName(std::string_view name);
  std::string getLastName() const;

  // The names as held, for a caller that must not allocate, such as the
  // report of a letter lost for want of memory. Valid until the name is set
  // again or the participant goes.
  std::string_view firstNameView() const { return firstName.view(); }
  std::string_view lastNameView() const { return lastName.view(); }

  // A participant that skips its letter gets none from the letter pass.
  void setSkipLetter(bool skip);
  bool getSkipLetter() const;

  // While a scope lives, writeLetter() of its participant writes through
  // its writer; once it ends, through none, however the scope ends. The
  // writer is not owned and must outlive the scope.
  class LetterWriterScope {
   public:
    LetterWriterScope(Participant& participant, LetterWriter& writer);
    LetterWriterScope(const LetterWriterScope&) = delete;
    LetterWriterScope& operator=(const LetterWriterScope&) = delete;
    ~LetterWriterScope();

   private:
    Participant& participant;
  };

 protected:
  Participant();

  // Calls write(writer, first, last), writer the current scope's, first and
  // last copies of the names.
  // Does nothing without a scope.
  // Does nothing when the writer refuses the name before it is copied, and
  // reports it (LetterWriter::refusesBeforeComposing()).
  // Inline, as every letter asks. It asks of the fields themselves, so that
  // a name too long for any file costs nothing more.
  template <typename Write>
  void writeLetterWith(Write write) const {
    if (letterWriter == nullptr ||
        letterWriter->refusesBeforeComposing(firstName.view(), lastName.view())) {
      return;
    }
    write(*letterWriter, getFirstName(), getLastName());
  }

 private:
  HeldText firstName;
  HeldText lastName;
  LetterWriter* letterWriter = nullptr;
  bool skipLetter = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_PARTICIPANT_H_
