// The reading floor before reading_floor.cpp, its code kept as it was: a
// fixed yardstick that the benchmark also compares the program with. It is
// no floor any more, as it costs more instructions than the program: every
// name copied twice, through a std::string of its own, every tag compared
// through std::string_view, and the first reading's token count a step per
// byte. It reads FILE twice with bare read into a 64 KiB buffer, counting
// tokens on the first reading, and on the second building one heap
// participant per A record with the program's layout (a virtual base,
// std::string fields), then releases them. Prints the number of tokens and
// of participants.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Person {
  virtual ~Person() = default;
  std::string firstName;
  std::string lastName;
  bool skipLetter = false;
};
struct Academic final : Person {
  std::string title;
};
struct Student final : Person {
  std::int32_t studentNumber = -1;
};

struct SpaceTable {
  bool byByte[256] = {};
  constexpr SpaceTable() {
    for (const char c : {' ', '\t', '\n', '\r', '\v', '\f'})
      byByte[static_cast<unsigned char>(c)] = true;
  }
};
constexpr SpaceTable kSpaceTable;

bool isSpace(char c) { return kSpaceTable.byByte[static_cast<unsigned char>(c)]; }

constexpr std::size_t kBlock = std::size_t{64} * 1024;

std::size_t countTokens(int fd, char* buffer) {
  std::size_t tokens = 0;
  bool inToken = false;
  for (ssize_t got; (got = read(fd, buffer, kBlock)) > 0;) {
    for (ssize_t i = 0; i < got; ++i) {
      const bool space = isSpace(buffer[i]);
      tokens += (!space && !inToken) ? 1 : 0;
      inToken = !space;
    }
  }
  return tokens;
}

// Calls onToken with a view of every token, in order; a token split by a
// block boundary is gathered first.
template <typename OnToken>
void forEachToken(int fd, char* buffer, OnToken onToken) {
  std::string carry;
  for (ssize_t got; (got = read(fd, buffer, kBlock)) > 0;) {
    const char* p = buffer;
    const char* const end = buffer + got;
    while (p != end) {
      const char* const start = p;
      while (p != end && !isSpace(*p)) ++p;
      if (p == end) {
        carry.append(start, p);
        break;
      }
      if (!carry.empty()) {
        carry.append(start, p);
        onToken(std::string_view(carry));
        carry.clear();
      } else if (p != start) {
        onToken(std::string_view(start, static_cast<std::size_t>(p - start)));
      }
      while (p != end && isSpace(*p)) ++p;
    }
  }
  if (!carry.empty()) onToken(std::string_view(carry));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: old_reading_floor FILE\n");
    return 2;
  }
  std::vector<char> buffer(kBlock);
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  const std::size_t tokens = countTokens(fd, buffer.data());
  close(fd);

  std::vector<std::unique_ptr<Person>> people;
  people.reserve(tokens / 4);
  // The field of the record that the next token fills: 0 the tag, 1 to 3 the
  // names and kind, 4 a student's number.
  int field = 0;
  std::string first;
  std::string last;
  fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  forEachToken(fd, buffer.data(), [&](std::string_view token) {
    switch (field) {
      case 0:
        if (token == "A") {
          field = 1;
        } else if (token == "S" && !people.empty()) {
          people.back()->skipLetter = true;
        }
        return;
      case 1:
        first.assign(token);
        field = 2;
        return;
      case 2:
        last.assign(token);
        field = 3;
        return;
      case 3:
        if (token == "S") {
          field = 4;
          return;
        }
        {
          auto academic = std::make_unique<Academic>();
          academic->firstName = first;
          academic->lastName = last;
          academic->title.assign(token);
          people.push_back(std::move(academic));
        }
        field = 0;
        return;
      default: {
        auto student = std::make_unique<Student>();
        student->firstName = first;
        student->lastName = last;
        std::int32_t number = 0;
        for (const char c : token) number = number * 10 + (c - '0');
        student->studentNumber = number;
        people.push_back(std::move(student));
        field = 0;
      }
    }
  });
  close(fd);
  const std::size_t count = people.size();
  people.clear();
  std::printf("%zu %zu\n", tokens, count);
  return 0;
}
