// Parameter files as a user may hand them over: any bytes.
#include <stdexcept>
#include <string>

#include "params/parameterfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const OpParameters parameters = ParameterFile::Parse(std::string(reinterpret_cast<const char*>(data), size));
        // What was accepted can be written again.
        ParameterFile::Format(parameters);
    } catch (const std::exception&) {
    }
    return 0;
}
