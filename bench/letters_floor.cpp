// The least that writing the letters can cost: loads every letter in
// SOURCE into memory, then recreates them in the empty folder TARGET with
// bare open, write and close, one write per flush point of the letter (two
// for an academic's, one for a student's). Prints the CPU time of the
// recreation alone, in seconds.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Letter {
  std::string name;
  std::string bytes;
  std::size_t firstWrite;  // the academic letter flushes after the fee line
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: letters_floor SOURCE TARGET\n");
    return 2;
  }
  std::vector<Letter> letters;
  const std::string feeLine = "$100.\n\n";
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "participants.txt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Letter letter{name, std::string(std::istreambuf_iterator<char>(in), {}), 0};
    const std::size_t fee = letter.bytes.find(feeLine);
    letter.firstWrite = fee == std::string::npos ? letter.bytes.size() : fee + feeLine.size();
    letters.push_back(std::move(letter));
  }
  if (chdir(argv[2]) != 0) {
    std::perror("chdir");
    return 1;
  }
  const double start = cpuSeconds();
  for (const Letter& letter : letters) {
    const int fd = open(letter.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return 1;
    const char* data = letter.bytes.data();
    if (write(fd, data, letter.firstWrite) < 0) return 1;
    const std::size_t rest = letter.bytes.size() - letter.firstWrite;
    if (rest != 0 && write(fd, data + letter.firstWrite, rest) < 0) return 1;
    if (close(fd) != 0) return 1;
  }
  std::printf("%.6f %zu\n", cpuSeconds() - start, letters.size());
  return 0;
}
