#include <cstring>

#include "util/atomicfile.h"

// The same on both systems: the C library's text for an errno value.
namespace {

constexpr const char* kNotOpened = "XML_ERROR_FILE_COULD_NOT_BE_OPENED";

std::string SystemReason(int error) {
    return error ? std::strerror(error) : std::string();
}

}  // namespace

AtomicFileError::AtomicFileError(Stage stage, int error)
    : std::runtime_error(stage == Stage::Open ? std::string(kNotOpened) : SystemReason(error)),
      stage_(stage),
      error_(error) {}

wxString AtomicFileError::Reason() const {
    return wxString(SystemReason(error_).c_str(), wxConvLibc);
}
