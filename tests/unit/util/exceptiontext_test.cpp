/*
 * Checks that CurrentExceptionText formats the message of the exception being handled, including a
 * non-standard exception, and names an unknown one.
 */
#include <gtest/gtest.h>

#include "util/exceptiontext.h"
#include "connect/conn.h"

namespace {
template <class F>
wxString TextOf(F throwIt) {
    try {
        throwIt();
    } catch (...) {
        return CurrentExceptionText("[%s]");
    }
    return "nothing thrown";
}
}  // namespace

TEST(CurrentExceptionText, FormatsTheTextOfWhatIsBeingHandled) {
    EXPECT_EQ(TextOf([] { throw std::runtime_error("abc"); }), "[abc]");
    EXPECT_EQ(TextOf([] { throw Connection::Timeout(wxString::FromUTF8("Zeitüberschreitung")); }),
              wxString::FromUTF8("[Zeitüberschreitung]"));
    // A thrown non-exception value still yields text.
    EXPECT_EQ(TextOf([] { throw 42; }), "[Unknown C++ exception]");
}
