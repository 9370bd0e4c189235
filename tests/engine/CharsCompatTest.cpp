// The number conversions the browser build uses in place of the standard library's missing
// floating-point forms must read and write exactly as the standard forms do here.
#include "engine/CharsCompat.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(CharsCompatTest, ReadingStopsAndFailsWhereTheStandardReadingDoes) {
    // The second row starts with well-formed numbers and goes on to partial ones: "1e+" reads as 1
    // with one character taken, because an exponent without digits is left unread, and "0x10"
    // reads as 0 up to the x. A leading plus or space is refused, and "1e400" is out of range.
    const char* const inputs[] = {
        "0", "-0.5", "12.25e3", "1E-3", ".5", "5.",   "-.25", "0.1",   "3.14abc", "1e",       "1e+",    "2e-x",
        "",  "-",    ".",       "+1",   " 1", "0x10", "e5",   "1e400", "-1e400",  "12.5e+07", "007.50",
    };
    for (const char* in : inputs) {
        SCOPED_TRACE(std::string("\"") + in + "\"");
        const char* end = in + std::strlen(in);
        double expected = -99, got = -99;
        const auto want = std::from_chars(in, end, expected, std::chars_format::general);
        const auto have = chars_detail::ScanDouble(in, end, got);
        EXPECT_EQ(have.ec, want.ec);
        EXPECT_EQ(have.ptr - in, want.ptr - in) << "characters taken";
        // The value is compared only on success; for refused input the error and the characters
        // taken are what must agree.
        if (want.ec == std::errc()) {
            EXPECT_EQ(got, expected);
        }
    }
}

// Kept out of the table above because std::from_chars accepts these words, so here the two readers
// differ on purpose.
TEST(CharsCompatTest, InfinitiesAndNansAreRefused) {
    for (const char* in : {"inf", "-infinity", "nan", "NaN"}) {
        double v = 7;
        const auto r = chars_detail::ScanDouble(in, in + std::strlen(in), v);
        EXPECT_EQ(r.ec, std::errc::invalid_argument) << in;
        EXPECT_EQ(v, 7) << in;
    }
}

TEST(CharsCompatTest, WritingGivesTheStandardShortestText) {
    for (const double d :
         {0.0, -2.5, 0.012, 1e-05, 100.0, 1e21, 123456789.0, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 0.3}) {
        char buf[64];
        // to_chars writes no terminating zero, so the text ends at r.ptr.
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        EXPECT_EQ(chars_detail::ShortestByPrecision(d), std::string(buf, r.ptr)) << d;
    }
    // Floats need their own shortest form: 0.1f must give "0.1", not the longer digits it has once
    // widened to double.
    for (const float f : {0.1f, 1.0f / 3.0f, 123456.7f, 1e30f, -0.75f, 16777216.0f, 3.4028235e38f, 1e-45f}) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, f);
        EXPECT_EQ(chars_detail::ShortestByPrecision(f), std::string(buf, r.ptr)) << f;
    }
}

} // namespace
} // namespace engine
