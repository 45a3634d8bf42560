#include "text/text_joiner.h"

namespace conference {

char* TextJoiner::prepare(std::size_t size) {
  // Grows only: a shorter result leaves the old tail in place, unread.
  if (storage.size() <= size) storage.resize(size + 1);
  storage[size] = '\0';
  return storage.data();
}

}  // namespace conference
