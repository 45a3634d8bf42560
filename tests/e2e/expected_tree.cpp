/*
 * Generates registrations and predicts the folder a run leaves, by passing the same bytes through
 * the model and dropping letters that err reports as failed.
 */
#include "expected_tree.h"

#include "support/registration_model.h"

namespace e2e {

std::string participants(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    // The index keeps names unique: 2 gives "A Ann Lee2 S 2", 3 gives "A Ann Lee3 Dr".
    text += "A Ann Lee" + std::to_string(i) + (i % 3 == 2 ? " S " + std::to_string(i) : " Dr");
    text += "\n";
  }
  return text;
}

std::map<std::string, std::string> expectedTree(const std::string& bytes, const std::string& err,
                                                const ProgramUnderTest& program) {
  std::map<std::string, std::string> tree{{"participants.txt", bytes}};
  const model::Letters letters = model::letters(model::read(bytes), program.targetsWindows());
  for (const auto& [name, text] : letters.files) {
    const std::string reported = "Cannot write letter file: " + name;
    // A report may end without a reason, so both endings are tried; matching the bare name would
    // also hit longer names that begin with it.
    if (err.find(reported + ": ") == std::string::npos &&
        err.find(reported + program.lineEnd()) == std::string::npos) {
      tree[name] = program.withLineEnds(text);
    }
  }
  return tree;
}

}  // namespace e2e
