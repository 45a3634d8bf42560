// Feeds arbitrary bytes to both reading passes and the letter-name check,
// and stops at the first disagreement with the model. Each input is read in
// the usual blocks, and in tiny ones chosen by its first byte, so that the
// fuzzer reaches the block boundaries too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "reading/token_reader.h"
#include "support/registration_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t tiny = conference::TokenReader::kMinBlockSize + (size == 0 ? 0 : data[0] % 8);
  for (const std::size_t blockSize : {conference::TokenReader::kDefaultBlockSize, tiny}) {
    if (const auto disagreement = support::checkRegistration(bytes, blockSize)) {
      std::ostringstream text;
      text << *disagreement;
      std::fprintf(stderr, "in blocks of %zu: %s\n", blockSize, text.str().c_str());
      std::abort();
    }
  }
  return 0;
}
