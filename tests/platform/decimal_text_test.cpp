// Decimal numbers and "angle,length" points as the hands files hold them,
// read the same whatever the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <utility>

#include "platform/decimal_text.h"

TEST(DecimalText, ParsesDecimalTextAndRefusesEverythingElse) {
  const std::pair<const char*, double> good[] = {
      {"1", 1}, {"-1.5", -1.5}, {"+2", 2}, {".5", 0.5}, {"5.", 5}, {"1E5", 1e5}, {"1e-5", 1e-5},
      {"2.5E+3", 2500}, {" 0.25\t", 0.25}, {"0", 0}, {"1.5708", 1.5708},
      // Too small for a double: the nearest one (keeping the sign), not a bad number.
      {"1e-330", 0}, {"-1E-330", -0.0}, {"1e-5000", 0}, {"0.0000001e-320", 0}, {"5e-324", 5e-324},
      {"2.5e-320", 2.5e-320}, {"1e-310", 1e-310},
  };
  for (const auto& [text, value] : good) {
    const auto v = platform::ParseDecimalText(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_EQ(*v, value) << text;
    EXPECT_EQ(std::signbit(*v), std::signbit(value)) << text;
  }
  for (const char* bad : {"", " ", "abc", "1,2", "0x10", "1E", "E5", "--1", "inf", "nan", "1E999", "-1e5000",
                          "1.2.3", "-", "."})
    EXPECT_FALSE(platform::ParseDecimalText(bad).has_value()) << bad;
}

TEST(DecimalText, PointsReadAngleThenLengthWithEmptyNumbersAsZero) {
  const struct {
    const char* text;
    bool ok;
    double angle, length;  // as left in the point, which starts at (7, 9)
  } cases[] = {
      {"1.5,0.25", true, 1.5, 0.25}, {"0.5", true, 0, 0.5},   {",0.5", true, 0, 0.5}, {"1.5,", true, 1.5, 0},
      {",", true, 0, 0},             {"", true, 0, 0},        {" 2 , 3 ", true, 2, 3}, {"x,1", false, 7, 9},
      {"1,x", false, 1, 9},          {"1,2,3", false, 1, 9},  {"1;2", false, 0, 9},
  };
  for (const auto& c : cases) {
    double angle = 7, length = 9;
    EXPECT_EQ(platform::ParseDecimalPair(c.text, angle, length), c.ok) << c.text;
    EXPECT_EQ(angle, c.angle) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
  // A locale with a decimal comma changes nothing.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    double angle = 0, length = 0;
    EXPECT_TRUE(platform::ParseDecimalPair("0.5,1.25", angle, length));
    EXPECT_EQ(angle, 0.5);
    EXPECT_EQ(length, 1.25);
    std::setlocale(LC_NUMERIC, "C");
  }
}
