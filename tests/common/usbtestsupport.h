#pragma once

#include <string>
#include <vector>

#include "util/wruntimeerror.h"

// A connection class with its byte-level operations opened up for tests.
template <class C>
class Exposed : public C {
public:
    using C::C;
    using C::DiscardInput;
    using C::DoRead;
    using C::DoWrite;
};

// The text of the exception of type E that f throws; "<no exception>" when it
// returns, "<other exception>" for an exception of another type.
template <class E, class F>
std::string ThrownText(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return wruntime_error::FromWhat(e).utf8_string();
    } catch (...) {
        return "<other exception>";
    }
    return "<no exception>";
}

// A 65-byte HID report: report id 0, the text, zeros.
inline std::vector<uint8_t> Report(const std::string& text) {
    std::vector<uint8_t> r(65, 0);
    for (size_t i = 0; i < text.size() && i < 64; ++i)
        r[i + 1] = static_cast<uint8_t>(text[i]);
    return r;
}

inline std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}
