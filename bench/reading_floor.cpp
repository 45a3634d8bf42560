// The least work that reading a registration file costs any program that
// does this job, on the benchmark's files (UTF-8, well formed). It reads
// FILE twice through the calls that the program makes: open as the program
// opens, fstat, lseek to the end and back, then reads of 64 KiB on that
// descriptor up to the size, and close. The first reading counts the "A"
// tokens, with memchr, to size the table; the second finds every token by a
// plain scan of the bytes and makes one participant per A record, with the
// program's layout (a virtual base, std::string fields), in one arena, as
// the least a program must allocate, copying each field once from the
// token's bytes. Then it destroys them in order and frees the arena at
// once. It does nothing that the
// benchmark's files do not need: no line count, no message, no check of a
// record beyond its kind, no look for a byte order mark (the program reads
// the first two bytes on their own for it). Prints the number of A tokens
// and of participants.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "participants/academic.h"
#include "participants/student.h"

namespace {

struct Participant {
  Participant(std::string_view first, std::string_view last) : firstName(first), lastName(last) {}
  Participant(const Participant&) = delete;
  Participant& operator=(const Participant&) = delete;
  virtual ~Participant() = default;
  std::string firstName;
  std::string lastName;
  const void* letterWriter = nullptr;
  bool skipLetter = false;
};

struct Academic final : Participant {
  Academic(std::string_view first, std::string_view last, std::string_view kind)
      : Participant(first, last), title(kind) {}
  std::string title;
};

struct Student final : Participant {
  Student(std::string_view first, std::string_view last, std::int32_t number)
      : Participant(first, last), studentNumber(number) {}
  std::int32_t studentNumber;
};

// The program's sizes, so that the arena holds as much.
static_assert(sizeof(Academic) == sizeof(conference::Academic),
              "the floor's Academic must have the program's layout");
static_assert(sizeof(Student) == sizeof(conference::Student),
              "the floor's Student must have the program's layout");

struct BlankTable {
  bool byByte[256] = {};
  constexpr BlankTable() {
    for (const char c : {' ', '\t', '\n', '\r', '\v', '\f'})
      byByte[static_cast<unsigned char>(c)] = true;
  }
};
constexpr BlankTable kBlank;

bool isBlank(char c) { return kBlank.byByte[static_cast<unsigned char>(c)]; }

constexpr std::size_t kBlock = std::size_t{64} * 1024;

// One reading of the file. The buffer holds the bytes of the file from
// position start(), the last block read after what of the one before is
// still needed, and a blank after them.
class Reading {
 public:
  explicit Reading(const char* path)
      : descriptor(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)),
        buffer(2 * kBlock + 1, ' ') {
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      throw std::runtime_error("cannot open the file");
    }
    const off_t length = lseek(descriptor, 0, SEEK_END);
    if (length < 0 || lseek(descriptor, 0, SEEK_SET) != 0) throw std::runtime_error("cannot seek");
    left = static_cast<std::uint64_t>(length);
  }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  ~Reading() { close(descriptor); }

  // Drops the bytes before file position keep and reads the next block
  // after the rest. Returns false at the end of the file.
  bool refill(std::uint64_t keep) {
    if (left == 0) return false;
    const auto dropped = static_cast<std::size_t>(keep - begin);
    const std::size_t kept = used - dropped;
    std::memmove(buffer.data(), buffer.data() + dropped, kept);
    begin = keep;
    if (kept + kBlock + 1 > buffer.size()) buffer.resize(kept + kBlock + 1);
    const ssize_t got =
        read(descriptor, buffer.data() + kept, std::min<std::uint64_t>(kBlock, left));
    if (got < 0) throw std::runtime_error("cannot read");
    left = got == 0 ? 0 : left - static_cast<std::uint64_t>(got);
    used = kept + static_cast<std::size_t>(got);
    buffer[used] = ' ';
    return got > 0;
  }

  const char* data() const { return buffer.data(); }
  std::size_t size() const { return used; }
  std::uint64_t start() const { return begin; }
  std::uint64_t end() const { return begin + used; }
  bool atEnd() const { return left == 0; }

 private:
  int descriptor;
  std::vector<char> buffer;
  std::uint64_t begin = 0;  // the file position of buffer[0]
  std::size_t used = 0;
  std::uint64_t left = 0;  // bytes of the file not yet read
};

// How many tokens of the file are the single byte "A".
std::uint64_t countRecords(const char* path) {
  Reading reading(path);
  std::uint64_t count = 0;
  char before = ' ';     // the byte before the block
  bool pending = false;  // an "A" that starts a token ended the last block
  while (reading.refill(reading.end())) {
    const char* const first = reading.data();
    const char* const last = first + reading.size();
    if (pending && isBlank(*first)) ++count;
    pending = false;
    for (const char* p = first;
         (p = static_cast<const char*>(std::memchr(p, 'A', static_cast<std::size_t>(last - p))));
         ++p) {
      if (!isBlank(p == first ? before : p[-1])) continue;
      if (p + 1 == last) {
        pending = true;
      } else if (isBlank(p[1])) {
        ++count;
      }
    }
    before = last[-1];
  }
  return pending ? count + 1 : count;
}

struct Token {
  std::uint64_t at;  // file position
  std::size_t size;
};

// The tokens of one reading, in order.
class Tokens {
 public:
  explicit Tokens(const char* path) : reading(path) {}

  // Sets *token to the next token and returns true, or returns false at the
  // end of the file. The bytes from file position keep on, and those of
  // *token, stay readable through view() until the next call.
  bool next(std::uint64_t keep, Token* token) {
    for (;;) {
      const char* const data = reading.data();
      const std::size_t end = reading.size();
      std::size_t at = scanFrom;
      while (at != end && isBlank(data[at])) ++at;
      std::size_t stop = at;
      while (!isBlank(data[stop])) ++stop;  // the blank after the block ends it
      const std::uint64_t position = reading.start() + at;
      if (stop != end || (at != end && reading.atEnd())) {
        scanFrom = stop;
        *token = {position, stop - at};
        return true;
      }
      // The token, if any, goes on in the next block.
      if (!reading.refill(std::min(keep, position))) return false;
      scanFrom = static_cast<std::size_t>(position - reading.start());
    }
  }

  std::string_view view(const Token& token) const {
    return {reading.data() + (token.at - reading.start()), token.size};
  }

 private:
  Reading reading;
  std::size_t scanFrom = 0;  // where the scan goes on in the buffer
};

bool isByte(std::string_view text, char c) { return text.size() == 1 && text[0] == c; }

std::int32_t number(std::string_view digits) {
  std::int32_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Destroys a participant made in the arena, leaving its memory to it.
struct DestroyOnly {
  void operator()(Participant* participant) const { participant->~Participant(); }
};
using Owned = std::unique_ptr<Participant, DestroyOnly>;

template <typename Kind, typename... Fields>
Owned make(std::pmr::monotonic_buffer_resource* arena, const Fields&... fields) {
  return Owned(::new (arena->allocate(sizeof(Kind), alignof(Kind))) Kind(fields...));
}

std::vector<Owned> readRecords(const char* path, std::uint64_t slots,
                               std::pmr::monotonic_buffer_resource* arena) {
  std::vector<Owned> people;
  people.reserve(slots);
  Tokens tokens(path);
  constexpr std::uint64_t kNothing = ~std::uint64_t{0};
  Token tag{};
  Token first{};
  Token last{};
  Token kind{};
  Token digits{};
  while (tokens.next(kNothing, &tag)) {
    const std::string_view text = tokens.view(tag);
    if (isByte(text, 'S')) {
      if (!people.empty()) people.back()->skipLetter = true;
      continue;
    }
    if (!isByte(text, 'A')) continue;
    // The names stay in the buffer until the participant has them.
    if (!tokens.next(kNothing, &first) || !tokens.next(first.at, &last) ||
        !tokens.next(first.at, &kind)) {
      break;
    }
    if (!isByte(tokens.view(kind), 'S')) {
      people.push_back(
          make<Academic>(arena, tokens.view(first), tokens.view(last), tokens.view(kind)));
    } else if (tokens.next(first.at, &digits)) {
      people.push_back(
          make<Student>(arena, tokens.view(first), tokens.view(last), number(tokens.view(digits))));
    }
  }
  return people;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reading_floor FILE\n");
    return 2;
  }
  try {
    const std::uint64_t records = countRecords(argv[1]);
    std::pmr::monotonic_buffer_resource arena;
    std::vector<Owned> people = readRecords(argv[1], records, &arena);
    // Printed first: stdout's first buffer, allocated after the release,
    // would have the heap sort out every freed participant at once.
    std::printf("%llu %zu\n", static_cast<unsigned long long>(records), people.size());
    people.clear();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "reading_floor: %s\n", error.what());
    return 1;
  }
  return 0;
}
