// The least that this design's reading can cost: reads FILE twice with bare
// read into a 64 KiB buffer, counting tokens, and on the second reading
// builds one heap participant per A record with the program's layout (a
// virtual base, std::string fields), then releases them. Prints the number
// of tokens and of participants.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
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

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Calls onToken for every token of the file, in order.
template <typename OnToken>
bool forEachToken(const char* path, OnToken onToken) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  std::vector<char> buffer(64 * 1024);
  std::string token;
  bool inToken = false;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    const char* p = buffer.data();
    const char* const end = p + got;
    while (p != end) {
      if (isSpace(*p)) {
        if (inToken) onToken(token);
        inToken = false;
        ++p;
        continue;
      }
      const char* const start = p;
      while (p != end && !isSpace(*p)) ++p;
      if (!inToken) token.clear();
      token.append(start, p);
      inToken = true;
    }
  }
  if (inToken) onToken(token);
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reading_floor FILE\n");
    return 2;
  }
  std::size_t tokens = 0;
  std::size_t tags = 0;
  if (!forEachToken(argv[1], [&](const std::string& token) {
        ++tokens;
        if (token == "A") ++tags;
      })) {
    return 1;
  }
  std::vector<std::unique_ptr<Person>> people;
  people.reserve(tags);
  // Fields of the record being read: 0 is the tag, 1 to 3 the names and kind,
  // 4 a student's number.
  int field = 0;
  std::string first;
  std::string last;
  forEachToken(argv[1], [&](const std::string& token) {
    switch (field) {
      case 0:
        if (token == "A") field = 1;
        if (token == "S" && !people.empty()) people.back()->skipLetter = true;
        return;
      case 1:
        first = token;
        field = 2;
        return;
      case 2:
        last = token;
        field = 3;
        return;
      case 3:
        if (token == "S") {
          field = 4;
          return;
        } else {
          auto academic = std::make_unique<Academic>();
          academic->firstName = first;
          academic->lastName = last;
          academic->title = token;
          people.push_back(std::move(academic));
        }
        field = 0;
        return;
      default: {
        auto student = std::make_unique<Student>();
        student->firstName = first;
        student->lastName = last;
        student->studentNumber = static_cast<std::int32_t>(std::stol(token));
        people.push_back(std::move(student));
        field = 0;
      }
    }
  });
  const std::size_t count = people.size();
  people.clear();
  std::printf("%zu %zu\n", tokens, count);
  return 0;
}
