#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_FAILING_ALLOCATIONS_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_FAILING_ALLOCATIONS_H_

namespace support {

// While one lives, every allocation of the unit tests through operator new
// throws std::bad_alloc, as when memory has run out. The replacement of
// operator new that does so is in the source file, so that no caller sees
// it inlined.
class FailingAllocations {
 public:
  FailingAllocations() { on() = true; }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  ~FailingAllocations() { on() = false; }

  // Whether one lives: operator new can reach nothing else.
  static bool& on();
};

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_FAILING_ALLOCATIONS_H_
