#include "platform/refusal.h"

#include <string>

namespace conference {

namespace {

class RefusalCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "refusal"; }

  std::string message(int code) const override {
    switch (static_cast<Refusal>(code)) {
      case Refusal::kForbiddenCharacter:
        return "the name holds a character that file names cannot hold";
      case Refusal::kDeviceName:
        return "Windows reserves the name for a device";
      case Refusal::kNotRegularFile:
        return "not a regular file";
    }
    return "refused";
  }
};

}  // namespace

const std::error_category& refusalCategory() {
  static const RefusalCategory category;
  return category;
}

}  // namespace conference
