// The least work that reading a registration file costs any program that
// does this job, on UTF-8 files with LF line ends such as the benchmark's.
// It does the reading's whole job: it reads FILE twice through the calls
// that the program makes (open as the program opens, fstat, lseek to the
// end and back, reads of 64 KiB on that descriptor up to the size, close),
// skips a UTF-8 byte order mark and refuses a UTF-16 one, counts the "A"
// tokens to size the table, then reads the records, counting lines, makes
// one participant per A record with the program's sizes in one arena, marks
// them for S, writes "Error line #: N" for every unknown tag, and at the end
// destroys the participants in slot order and frees the arena at once.
//
// Why it is the least: each pass looks at every byte once, 64 at a time
// with SSE2 (the instruction set that the program is built for). The count
// pass compares them with "A" and looks at the neighbours of a hit only;
// the record pass lists a block's tokens from its mask of blanks, one bit
// scan for each start and end, and counts line feeds 16 bytes a step, only
// up to a line that it prints and before a block is read over. A field of
// up to 15 bytes is copied with one 16-byte move into storage of the form
// that std::string takes, a participant bumped from the arena into the
// next slot. Nothing less gives the same table and the same messages.
#include <emmintrin.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "participants/academic.h"
#include "participants/student.h"

namespace {

constexpr std::size_t kBlock = std::size_t{64} * 1024;
constexpr std::size_t kGroup = 64;  // bytes looked at together
// Blanks after the bytes read: a whole group past the last byte, and the
// 16 bytes that copying a field reads.
constexpr std::size_t kPadding = kGroup + 16;

// Text as std::string holds it (pointer, size, then 15 bytes and a NUL in
// place, or the capacity of heap storage), with the least copy into it.
class Text {
 public:
  // from must have 16 readable bytes even when size is smaller.
  Text(const char* from, std::size_t size) : length(size) {
    if (size < sizeof local) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(local),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
      local[size] = '\0';
      return;
    }
    data = std::allocator<char>().allocate(size + 1);
    capacity = size;
    std::memcpy(data, from, size);
    data[size] = '\0';
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() {
    if (data != local) std::allocator<char>().deallocate(data, capacity + 1);
  }

  std::size_t size() const { return length; }

 private:
  char* data = local;
  std::size_t length;
  union {
    char local[16];
    std::size_t capacity;
  };
};

struct Field {
  const char* data;
  std::size_t size;
};

struct Participant {
  Participant(Field first, Field last)
      : firstName(first.data, first.size), lastName(last.data, last.size) {}
  Participant(const Participant&) = delete;
  Participant& operator=(const Participant&) = delete;
  virtual ~Participant() = default;
  Text firstName;
  Text lastName;
  const void* letterWriter = nullptr;
  bool skipLetter = false;
};

struct Academic final : Participant {
  Academic(Field first, Field last, Field kind)
      : Participant(first, last), title(kind.data, kind.size) {}
  Text title;
};

struct Student final : Participant {
  Student(Field first, Field last) : Participant(first, last) {}
  std::int32_t studentNumber = -1;
};

// The program's sizes, so that the arena holds as much.
static_assert(sizeof(Academic) == sizeof(conference::Academic),
              "the floor's Academic must have the program's layout");
static_assert(sizeof(Student) == sizeof(conference::Student),
              "the floor's Student must have the program's layout");
static_assert(sizeof(Academic) % alignof(Academic) == 0 &&
                  sizeof(Student) % alignof(Student) == 0 && alignof(Academic) <= 16,
              "one participant after the other stays aligned");

// Memory taken in chunks that double, handed out by bumping a pointer, and
// given back all at once.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* allocate(std::size_t size) {
    if (static_cast<std::size_t>(end - next) < size) grow(size);
    void* const place = next;
    next += size;
    return place;
  }

 private:
  struct Free {
    void operator()(char* chunk) const { ::operator delete(chunk); }
  };

  void grow(std::size_t size) {
    chunkSize = std::max(chunkSize * 2, size);
    chunks.emplace_back(static_cast<char*>(::operator new(chunkSize)));
    next = chunks.back().get();
    end = next + chunkSize;
  }

  std::vector<std::unique_ptr<char, Free>> chunks;
  std::size_t chunkSize = std::size_t{32} * 1024;
  char* next = nullptr;
  char* end = nullptr;
};

// Destroys a participant made in the arena, leaving its memory to it.
struct DestroyOnly {
  void operator()(Participant* participant) const { participant->~Participant(); }
};
using Owned = std::unique_ptr<Participant, DestroyOnly>;

// One reading of the file. The buffer holds the bytes of the file from
// position start(): what of the block before is still needed, the last
// block read, and kPadding blanks.
class Reading {
 public:
  explicit Reading(const char* path)
      : descriptor(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)),
        buffer(2 * kBlock + kPadding, ' ') {
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      if (descriptor >= 0) close(descriptor);
      throw std::runtime_error("cannot open the file");
    }
    const off_t length = lseek(descriptor, 0, SEEK_END);
    if (length < 0 || lseek(descriptor, 0, SEEK_SET) != 0) {
      close(descriptor);
      throw std::runtime_error("cannot seek");
    }
    left = static_cast<std::uint64_t>(length);
    refill(0);
    const char* const head = buffer.data();
    if (used >= 2 &&
        ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF'))) {
      close(descriptor);
      throw std::runtime_error("a UTF-16 file, which this floor does not decode");
    }
  }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  ~Reading() { close(descriptor); }

  // Drops the bytes before file position keep and reads the next block
  // after the rest. Returns the number of bytes dropped.
  std::size_t refill(std::uint64_t keep) {
    const auto dropped = static_cast<std::size_t>(keep - begin);
    const std::size_t kept = used - dropped;
    std::memmove(buffer.data(), buffer.data() + dropped, kept);
    begin = keep;
    if (kept + kBlock + kPadding > buffer.size()) buffer.resize(kept + kBlock + kPadding);
    const ssize_t got =
        left == 0 ? 0
                  : read(descriptor, buffer.data() + kept, std::min<std::uint64_t>(kBlock, left));
    if (got < 0) throw std::runtime_error("cannot read");
    left = got == 0 ? 0 : left - static_cast<std::uint64_t>(got);
    used = kept + static_cast<std::size_t>(got);
    std::memset(buffer.data() + used, ' ', kPadding);
    return dropped;
  }

  // Where the first token may start: after a UTF-8 byte order mark.
  std::size_t textStart() const {
    return begin == 0 && used >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  }

  const char* data() const { return buffer.data(); }
  std::size_t size() const { return used; }
  std::uint64_t start() const { return begin; }
  bool atEnd() const { return left == 0; }

 private:
  int descriptor;
  std::vector<char> buffer;
  std::uint64_t begin = 0;  // the file position of buffer[0]
  std::size_t used = 0;
  std::uint64_t left = 0;  // bytes of the file not yet read
};

struct BlankTable {
  bool byByte[256] = {};
  constexpr BlankTable() {
    for (const char c : {' ', '\t', '\n', '\r', '\v', '\f'})
      byByte[static_cast<unsigned char>(c)] = true;
  }
};
constexpr BlankTable kBlank;

bool isBlank(char c) { return kBlank.byByte[static_cast<unsigned char>(c)]; }

std::uint64_t lowZeros(std::uint64_t bits) {
  return static_cast<std::uint64_t>(__builtin_ctzll(bits));
}

// The four 16-byte pieces of the group at p.
struct Group {
  explicit Group(const char* p) {
    for (int i = 0; i < 4; ++i) piece[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + i);
  }

  // One bit per byte equal to c, byte 0 in bit 0.
  std::uint64_t equalTo(char c) const {
    const __m128i wanted = _mm_set1_epi8(c);
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= static_cast<std::uint64_t>(
                  static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece[i], wanted))))
              << (16 * i);
    }
    return bits;
  }

  // One bit per blank: space, or tab to CR.
  std::uint64_t blanks() const {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i fromTab = _mm_sub_epi8(piece[i], _mm_set1_epi8('\t'));
      const __m128i control =
          _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8('\r' - '\t')), fromTab);
      const __m128i blank = _mm_or_si128(control, _mm_cmpeq_epi8(piece[i], _mm_set1_epi8(' ')));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(blank)))
              << (16 * i);
    }
    return bits;
  }

  __m128i piece[4];
};

// How many of the size bytes at p are LF, 16 at a time.
std::uint64_t lineFeedsIn(const char* p, std::size_t size) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  std::uint64_t total = 0;
  while (size >= 16) {
    // Each byte of each counts to at most 255.
    const std::size_t pieces = std::min<std::size_t>(size / 16, 255);
    __m128i each = _mm_setzero_si128();
    for (std::size_t i = 0; i < pieces; ++i) {
      const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + i);
      each = _mm_sub_epi8(each, _mm_cmpeq_epi8(piece, lineFeed));
    }
    const __m128i sums = _mm_sad_epu8(each, _mm_setzero_si128());
    total += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums) +
                                        _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    p += 16 * pieces;
    size -= 16 * pieces;
  }
  for (; size != 0; --size) total += *p++ == '\n' ? 1 : 0;
  return total;
}

// How many tokens of the file are the single byte "A".
std::uint64_t countRecords(const char* path) {
  Reading reading(path);
  std::uint64_t count = 0;
  bool blankBefore = true;  // before the block: the start, or a blank
  bool pending = false;     // an "A" that starts a token ended the last block
  std::size_t from = reading.textStart();
  for (;;) {
    const char* const data = reading.data();
    const std::size_t end = reading.size();
    if (from == end) break;
    if (pending && isBlank(data[from])) ++count;
    pending = false;
    // The padding holds no "A".
    for (std::size_t base = from; base < end; base += kGroup) {
      for (std::uint64_t bits = Group(data + base).equalTo('A'); bits != 0; bits &= bits - 1) {
        const std::size_t at = base + lowZeros(bits);
        if (!(at == from ? blankBefore : isBlank(data[at - 1]))) continue;
        if (at + 1 == end) {
          pending = !reading.atEnd();
          count += reading.atEnd() ? 1 : 0;
        } else if (isBlank(data[at + 1])) {
          ++count;
        }
      }
    }
    blankBefore = isBlank(data[end - 1]);
    if (reading.atEnd()) break;
    reading.refill(reading.start() + end);
    from = 0;
  }
  return pending ? count + 1 : count;
}

// The tokens of a buffer, as the buffer indices of their first byte and of
// the blank after them, in order.
class TokenList {
 public:
  // Empty tokens after the last, so that a record's four fields can be
  // looked at before knowing how many there are.
  static constexpr std::size_t kMissing = 4;

  // Finds the tokens of data from from to size, which kPadding blanks
  // follow; the byte before from is blank. A token that reaches size is
  // left out unless the data is whole. Returns the number of tokens found.
  std::size_t find(const char* data, std::size_t from, std::size_t size, bool whole) {
    const std::size_t most = (size - from) / 2 + 1 + kMissing;
    if (most > first.size()) {
      first.resize(most);
      after.resize(most);
    }
    std::uint32_t* const begins = first.data();
    std::uint32_t* const stops = after.data();
    std::size_t found = 0;
    std::size_t ended = 0;
    std::uint64_t blankBefore = 1;
    // Up to the group that holds the blank after the last byte.
    for (std::size_t base = from; base <= size; base += kGroup) {
      const std::uint64_t blanks = Group(data + base).blanks();
      const std::uint64_t blankAhead = blanks << 1 | blankBefore;
      blankBefore = blanks >> 63;
      for (std::uint64_t bits = ~blanks & blankAhead; bits != 0; bits &= bits - 1) {
        begins[found++] = static_cast<std::uint32_t>(base + lowZeros(bits));
      }
      for (std::uint64_t bits = blanks & ~blankAhead; bits != 0; bits &= bits - 1) {
        stops[ended++] = static_cast<std::uint32_t>(base + lowZeros(bits));
      }
    }
    cut = size;
    if (found != 0 && !whole && stops[found - 1] == size) cut = begins[--found];
    // Empty tokens on the blanks after the data stand for those missing
    // at the end of a record.
    for (std::size_t i = found; i < found + kMissing; ++i)
      begins[i] = stops[i] = static_cast<std::uint32_t>(size);
    return found;
  }

  // Where the token left out starts, or the size.
  std::size_t rest() const { return cut; }

  // Where each token found starts; a number read from the front of a
  // token may move its start, leaving the rest to be read.
  std::uint32_t* starts() { return first.data(); }
  // Where each ends.
  const std::uint32_t* ends() const { return after.data(); }

 private:
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> after;
  std::size_t cut = 0;
};

bool isByte(Field field, char c) { return field.size == 1 && field.data[0] == c; }

// The program's number: an optional sign, then decimal digits up to the
// first other byte, within 32 bits; *value is set only when there is one.
// Returns how many bytes it used up, the sign and every digit.
std::size_t readNumber(Field field, std::int32_t* value, bool* read) {
  std::size_t at = field.size != 0 && (field.data[0] == '-' || field.data[0] == '+') ? 1 : 0;
  const bool negative = at == 1 && field.data[0] == '-';
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  const std::size_t digits = at;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; at < field.size; ++at) {
    const auto digit = static_cast<unsigned char>(field.data[at] - '0');
    if (digit > 9) break;
    magnitude = overflow ? magnitude : magnitude * 10 + digit;
    overflow = magnitude > limit;
  }
  *read = at != digits && !overflow;
  if (*read) {
    *value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                                : static_cast<std::int64_t>(magnitude));
  }
  return at;
}

// The table: slots sized by the count, emptied in slot order.
class Table {
 public:
  explicit Table(std::uint64_t count)
      : capacity(static_cast<std::size_t>(count)), slots(std::make_unique<Owned[]>(capacity)) {}
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table() {
    for (std::size_t index = 0; index < capacity; ++index) slots[index].reset();
  }

  template <typename Kind, typename... Fields>
  Kind* make(Fields... fields) {
    if (stored == capacity) grow();
    void* const place = arena.allocate(sizeof(Kind));
    Kind* const made = new (place) Kind(fields...);
    slots[stored++] = Owned(made);
    return made;
  }

  Participant* last() const { return stored == 0 ? nullptr : slots[stored - 1].get(); }

 private:
  // A count that missed an "A" glued to a number.
  void grow() {
    const std::size_t larger = std::max<std::size_t>(1, capacity * 2);
    auto moved = std::make_unique<Owned[]>(larger);
    std::move(slots.get(), slots.get() + capacity, moved.get());
    slots = std::move(moved);
    capacity = larger;
  }

  Arena arena;  // outlives the slots
  std::size_t capacity;
  std::unique_ptr<Owned[]> slots;
  std::size_t stored = 0;
};

void badRecord(std::uint64_t line) {
  std::printf("Error line #: %llu\n", static_cast<unsigned long long>(line));
}

// Line feeds are counted only up to where a line is needed, and before
// each block is read over: each byte once.
class LineCount {
 public:
  // The line of the byte at index at, at or after every one asked before.
  std::uint64_t lineAt(const char* data, std::size_t at) {
    lines += lineFeedsIn(data + counted, at - counted);
    counted = at;
    return lines + 1;
  }
  // The buffer drops the bytes before index at.
  void dropBefore(const char* data, std::size_t at) {
    lineAt(data, at);
    counted = 0;
  }

 private:
  std::uint64_t lines = 0;  // before counted
  std::size_t counted = 0;
};

void readRecords(const char* path, Table* table) {
  Reading reading(path);
  TokenList tokens;
  LineCount lines;
  std::size_t from = reading.textStart();
  for (;;) {
    const char* const data = reading.data();
    const bool whole = reading.atEnd();
    const std::size_t count = tokens.find(data, from, reading.size(), whole);
    std::uint32_t* const starts = tokens.starts();
    const std::uint32_t* const ends = tokens.ends();
    const auto field = [&](std::size_t index) -> Field {
      return {data + starts[index], ends[index] - starts[index]};
    };
    // Where the next block goes on: the first record not read whole.
    std::size_t resume = tokens.rest();
    std::size_t index = 0;
    while (index < count) {
      const std::size_t at = starts[index];
      const char tag = ends[index] - at == 1 ? data[at] : '\0';
      if (tag == 'S') {
        Participant* const last = table->last();
        if (last == nullptr) {
          badRecord(lines.lineAt(data, at));
        } else {
          last->skipLetter = true;
        }
        ++index;
        continue;
      }
      if (tag != 'A') {
        if (tag != 'P') badRecord(lines.lineAt(data, at));
        ++index;
        continue;
      }
      const bool student = isByte(field(index + 3), 'S');
      if (!whole && index + (student ? 4 : 3) >= count) {
        resume = at;
        break;
      }
      if (student) {
        Student* const made = table->make<Student>(field(index + 1), field(index + 2));
        const Field digits = field(index + 4);
        bool read = false;
        const std::size_t used = readNumber(digits, &made->studentNumber, &read);
        if (!read) badRecord(lines.lineAt(data, at));
        // What follows the number in its token is read as the next tag.
        if (used < digits.size) {
          starts[index + 4] += static_cast<std::uint32_t>(used);
          index += 4;
        } else {
          index += 5;
        }
      } else {
        table->make<Academic>(field(index + 1), field(index + 2), field(index + 3));
        if (index + 3 >= count) badRecord(lines.lineAt(data, at));
        index += 4;
      }
    }
    if (whole) return;
    lines.dropBefore(data, resume);
    reading.refill(reading.start() + resume);
    from = 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reading_floor FILE\n");
    return 2;
  }
  try {
    Table table(countRecords(argv[1]));
    readRecords(argv[1], &table);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "reading_floor: %s\n", error.what());
    return 1;
  }
  return 0;
}
