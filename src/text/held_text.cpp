#include "text/held_text.h"

#include <cstring>

namespace conference {

void HeldText::assignOutside(std::string_view text) {
  // The text may lie in outside: it is copied before outside is replaced.
  if (text.size() <= kInline) {
    if (!text.empty()) std::memmove(inside, text.data(), text.size());
    outside.reset();
  } else {
    auto fresh = std::make_unique<char[]>(text.size());
    std::memcpy(fresh.get(), text.data(), text.size());
    outside = std::move(fresh);
  }
  size = text.size();
}

}  // namespace conference
