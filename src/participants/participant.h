#ifndef CONFERENCE_LETTERS_PARTICIPANTS_PARTICIPANT_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_PARTICIPANT_H_

#include <string>

namespace conference {

// What every registration holds. Abstract: each kind writes its own letter.
// Participants are owned by the table and deleted through this class.
class Participant {
 public:
  Participant(const Participant&) = delete;
  Participant& operator=(const Participant&) = delete;
  virtual ~Participant();

  // Writes this participant's letter into a file of its own in the current
  // directory, named first name "." last name ".txt", replacing any earlier
  // file of that name. Reports a letter that cannot be written on standard
  // error; never throws.
  virtual void writeLetter() const = 0;

  void setFirstName(std::string name);
  std::string getFirstName() const;

  void setLastName(std::string name);
  std::string getLastName() const;

  // A participant that skips its letter gets none from the letter pass.
  void setSkipLetter(bool skip);
  bool getSkipLetter() const;

 protected:
  Participant();

 private:
  std::string firstName;
  std::string lastName;
  bool skipLetter = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_PARTICIPANT_H_
