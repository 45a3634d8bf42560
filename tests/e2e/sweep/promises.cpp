/*
 * Judges one finished run by its exit, its output lines and the folder it left, and returns a
 * sentence for each promise found broken. A Judge first sorts the lines into messages and errors,
 * then tells from the errors whether the registration was given up, and so which letters may
 * exist. The checks of status, streams and folder then add to one shared list. As failing writes
 * can also lose reports, a missing line counts against the run only where it was sure to be said.
 */
#include "sweep/promises.h"

#include <csignal>
#include <sstream>

#include "support/registration_model.h"

namespace sweep {

namespace {

// The order matters: readingFailed() takes entries 0 and 1 as a reading given up and 2 and 3 as
// talk of a letter, while streams() accepts every entry as the start of a line.
const char* const kForms[] = {
    "Cannot open participants.txt: ",  "Not enough memory to read participants.txt",
    "Cannot write letter file: ",      "Letter file overwrites an earlier participant's letter: ",
    "Cannot write to standard output",
};
const std::string kKept = "; the file is kept and may be incomplete";
const std::string kLostOutput = "Cannot write to standard output";

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
  // The size check comes first: with a longer end the unsigned difference would wrap and compare()
  // would throw std::out_of_range.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The lines of text, strace's own notes left out; the last one even when
// it has no end.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!startsWith(line, "strace: ")) lines.push_back(line);
  }
  return lines;
}

std::string shortened(const std::string& line) {
  return line.size() <= 60 ? line : line.substr(0, 60) + "...";
}

// Whether the registration was given up, as said or, when the saying was
// lost too, as seen: no letter was touched and none reported.
bool readingFailed(const std::vector<std::string>& errors, const Setting& setting,
                   const Outcome& outcome) {
  bool letterSaid = false;
  for (const std::string& line : errors) {
    if (startsWith(line, kForms[0]) || line == kForms[1]) return true;
    letterSaid = letterSaid || startsWith(line, kForms[2]) || startsWith(line, kForms[3]);
  }
  return setting.writesFail && !letterSaid && outcome.tree == setting.before;
}

// The texts that the letter of each name holds in turn, the last one the
// one that must remain.
std::map<std::string, std::vector<std::string>> letterTexts(const std::string& registration) {
  std::map<std::string, std::vector<std::string>> texts;
  for (const model::Person& person : model::read(registration).people) {
    const std::string name = person.first + "." + person.last + ".txt";
    if (!person.skip && model::refusal(name, false).empty()) {
      // A name gets its entry together with a first text, so no vector is empty and folder() may
      // call back() on it.
      texts[name].push_back(model::letterText(person));
    }
  }
  return texts;
}

class Judge {
 public:
  Judge(const Setting& setting, const Outcome& outcome) : setting(setting), outcome(outcome) {
    const std::vector<std::string> outLines = linesOf(outcome.out);
    for (const std::string& line : linesOf(outcome.err)) errors.push_back(line);
    for (const std::string& line : outLines) {
      // In a joined run both streams arrive in out, so the start of a line tells them apart: what
      // does not begin as a message is judged as an error line.
      if (setting.joined && !startsWith(line, "Error line #: ")) {
        errors.push_back(line);
      } else {
        messages.push_back(line);
      }
    }
    // readingFailed() needs errors complete. After a failed or missing registration textsByName
    // stays empty, so folder() treats every file as no letter.
    failed = readingFailed(errors, setting, outcome);
    if (setting.registration && !failed) textsByName = letterTexts(*setting.registration);
  }

  std::vector<std::string> verdict() {
    status();
    if (setting.streamsSeen) streams();
    folder();
    return broken;
  }

 private:
  void status() {
    // Status 0 is asked even of a run whose writes failed: such failures are judged by the lines
    // and the folder.
    if (setting.signalled ? outcome.signal != SIGINT
                          : outcome.exitStatus != 0 || outcome.signal != 0) {
      broken.push_back("the run ended with status " + std::to_string(outcome.exitStatus) +
                       " and signal " + std::to_string(outcome.signal));
    }
  }

  void streams() {
    for (const std::string* text : {&outcome.out, &outcome.err}) {
      if (!text->empty() && text->back() != '\n') broken.emplace_back("a last line is not ended");
      if (text->find("organis") != std::string::npos)
        broken.emplace_back("letter text on a stream");
    }
    for (const std::string& line : errors) {
      bool known = false;
      for (const char* form : kForms) known = known || startsWith(line, form);
      if (!known) broken.push_back("standard error line of no form: " + shortened(line));
    }
    if (!setting.registration && !failed && !setting.signalled) {
      broken.emplace_back("the missing registration was not said");
    }
    const std::string expected =
        setting.registration ? model::messages(model::read(*setting.registration)) : "";
    const std::vector<std::string> wanted = linesOf(expected);
    // The messages must be a subsequence of the wanted lines, as failed writes may lose some. With
    // a, b, c wanted, the messages a, c pass: next goes to 1, skips b and ends at 3. The messages
    // c, a do not, since nothing is left after c.
    std::size_t next = 0;
    for (const std::string& line : messages) {
      while (next < wanted.size() && wanted[next] != line) ++next;
      if (next == wanted.size()) {
        broken.push_back("standard output line the model has not: " + shortened(line));
        return;
      }
      ++next;
    }
    // In a subsequence, equal counts mean that no line was lost.
    if (messages.size() == wanted.size() || failed || setting.signalled || said(kLostOutput)) {
      return;
    }
    // The notice is owed as long as standard error takes lines: a later
    // line on it shows that it did.
    if (said("Cannot write letter file: a/b.c.txt: ")) {
      broken.push_back("standard output lost a line and no \"" + kLostOutput + "\" was said");
    }
  }

  void folder() {
    for (const auto& [name, bytes] : outcome.tree) {
      const auto texts = textsByName.find(name);
      const auto old = setting.before.find(name);
      // This covers participants.txt too: a file outside textsByName must have been there before
      // with the same bytes.
      if (texts == textsByName.end()) {
        if (old == setting.before.end()) {
          broken.push_back("a file that is no letter: " + name);
        } else if (old->second != bytes) {
          broken.push_back("a file that is no letter changed: " + name);
        }
        continue;
      }
      const bool kept = said("Cannot write letter file: " + name + ": ", kKept);
      // Once closing failed, the file may lack what the system never
      // stored, whatever it holds now.
      if (setting.closeFailed.count(name) != 0 && setting.streamsSeen &&
          !setting.reportsMayBeLost && !kept) {
        broken.push_back("letter whose close failed not said to be kept: " + name);
        continue;
      }
      if (bytes == texts->second.back()) continue;
      // Without the final text, the file may hold an earlier letter of that name, the old file or
      // the start of one of these. A whole text passes if a failure was said or the run was
      // interrupted; a mere part, even an empty file, must be said to be kept. Where reports
      // cannot be relied on, the bytes alone are judged.
      std::vector<std::string> candidates = texts->second;
      if (old != setting.before.end()) candidates.push_back(old->second);
      const bool whole = isAmong(bytes, candidates, false);
      if (!isAmong(bytes, candidates, true)) {
        broken.push_back("letter holds bytes of no letter: " + name);
      } else if (setting.streamsSeen && !setting.reportsMayBeLost && !kept &&
                 !(whole &&
                   (said("Cannot write letter file: " + name + ": ") || setting.signalled))) {
        broken.push_back("letter neither whole nor said to be kept: " + name);
      }
    }
    // An interrupted run may stop before it begins a letter, so a missing one proves nothing
    // there.
    if (!setting.streamsSeen || setting.signalled || setting.reportsMayBeLost) return;
    for (const auto& [name, text] : textsByName) {
      if (outcome.tree.count(name) == 0 && !said("Cannot write letter file: " + name + ": ")) {
        broken.push_back("letter missing and not said: " + name);
      }
    }
  }

  // Whether bytes is one of candidates, or with prefixes set the start of
  // one.
  static bool isAmong(const std::string& bytes, const std::vector<std::string>& candidates,
                      bool prefixes) {
    for (const std::string& candidate : candidates) {
      if (bytes == candidate || (prefixes && startsWith(candidate, bytes))) return true;
    }
    return false;
  }

  // Whether a line on standard error begins with start (and ends with end).
  bool said(const std::string& start, const std::string& end = "") const {
    for (const std::string& line : errors) {
      if (startsWith(line, start) && endsWith(line, end)) return true;
    }
    return false;
  }

  // Both are references, so a Judge must not outlive its arguments; brokenPromises() uses it
  // within one expression.
  const Setting& setting;
  const Outcome& outcome;
  std::vector<std::string> messages;  // the standard output lines
  std::vector<std::string> errors;    // the standard error lines
  bool failed = false;
  std::map<std::string, std::vector<std::string>> textsByName;
  std::vector<std::string> broken;
};

}  // namespace

std::vector<std::string> brokenPromises(const Setting& setting, const Outcome& outcome) {
  return Judge(setting, outcome).verdict();
}

}  // namespace sweep
