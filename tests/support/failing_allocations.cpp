#include "support/failing_allocations.h"

#include <cstdlib>
#include <new>

namespace support {

bool& FailingAllocations::on() {
  static bool failing = false;
  return failing;
}

}  // namespace support

// The other forms of operator new and delete go through these.
void* operator new(std::size_t size) {
  if (support::FailingAllocations::on()) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;  // NOLINT(*-no-malloc)
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);  // NOLINT(*-no-malloc)
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);  // NOLINT(*-no-malloc)
}
