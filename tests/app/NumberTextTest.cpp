// Number text for scripts and options: the strtod / printf forms that the web build uses must read and write
// exactly what from_chars / to_chars do here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/NumberText.h"

namespace {

// Both readers get the same text, and the test holds only that they agree, on acceptance and on
// the value. It does not say which texts are valid, so a new case needs no expected result.
TEST(NumberText, TheStrtodFormReadsWhatFromCharsReads) {
  const char* cases[] = {"0",    "1",     "-1",   "1.5",   ".5",    "5.",     "1e3",   "1E-3", "-0",
                         "",     " 1",    "1 ",   "+1",    "--1",   "- 1",    "0x10",  "1e",   "abc",
                         "1.2.3", "inf",  "-inf", "nan",   "1e400", "-1e400", "1e-400", "4.9e-324", "123456789012345678901234"};
  for (const char* text : cases) {
    double a = -7, b = -7;
    const bool okA = app::parseDouble(text, a), okB = app::detail::parseDoubleStrtod(text, b);
    EXPECT_EQ(okA, okB) << "'" << text << "'";
    // A refused text has no value to compare. NaN is skipped because it never equals itself, so
    // two readers that both gave NaN would still fail.
    if (okA && okB && !std::isnan(a)) {
      EXPECT_EQ(a, b) << "'" << text << "'";
    }
  }
}

TEST(NumberText, ThePrintfFormWritesTheShortestTextThatReadsBack) {
  // The lengths needed vary: 0.1 reads back from one digit, while 1.0 / 3.0 and 6.300000000000001
  // need sixteen.
  const double values[] = {0.0, 1.0, -1.5, 0.1, 1.0 / 3.0, 1e-7, 123456.789, 1.8, 6.300000000000001,
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
  for (double v : values) {
    const std::string text = app::detail::shortestTextPrintf(v);
    double back = 0;
    ASSERT_TRUE(app::parseDouble(text, back)) << text;
    EXPECT_EQ(back, v) << text;
    // The size is only an upper bound, so the two forms may spell a number differently.
    EXPECT_LE(text.size(), app::shortestText(v).size()) << text << " against " << app::shortestText(v);
  }
}

}  // namespace
