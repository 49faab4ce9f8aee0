/*
 * Tests ImportHandSetsFromText, which reads an INI-style hands text into HandSetLists. Each
 * accepted section is appended as the next numbered set after slot 0, with CP as its centre size
 * and H, M and S keys giving hour, minute and second points as angle,length. The returned result
 * counts the sections seen and the sections dropped, and a dropped section leaves no gap in the
 * numbering. LastIndex gives the highest filled slot, and ResetToWorking keeps only slot 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "maker/hands_file.h"

namespace {

using maker::HandSetLists;
using maker::ImportHandSetsFromText;

// 2π is held as a long double, so the mirrored angles expected below are formed at long double
// precision before rounding to double.
constexpr long double kTwoPi = 6.283185307179586476925286766559L;

TEST(HandsFile, SymmetricalSetIsCompletedWithMirroredPoints) {
  HandSetLists lists;
  // Points after the first are mirrored in reverse order. H2 = 3.1 gives point 3 at 2π - 3.1, and
  // H1 = 0.3 gives point 4 at 2π - 0.3, each with its own length.
  const auto r = ImportHandSetsFromText("[Hand0]\r\nCP=0.05\r\nH0=0,0.5\r\nH1=0.3,0.2\r\nH2=3.1,0.1\r\n", lists);
  EXPECT_EQ(r.Sections, 1);
  ASSERT_EQ(lists.LastIndex(), 1);
  const auto& h = lists.Hour[1];
  ASSERT_EQ(h.size(), 5u);
  EXPECT_DOUBLE_EQ(h[3].Angle, double(kTwoPi - 3.1L));
  EXPECT_DOUBLE_EQ(h[3].Length, 0.1);
  EXPECT_DOUBLE_EQ(h[4].Angle, double(kTwoPi - 0.3L));
  EXPECT_DOUBLE_EQ(h[4].Length, 0.2);
  EXPECT_DOUBLE_EQ(lists.CenterSize[1], 0.05);
  EXPECT_TRUE(lists.Minute[1].empty());
}

TEST(HandsFile, SetsFollowFileOrderAndKeyLineOrder) {
  HandSetLists lists;
  ImportHandSetsFromText(
      "[hand5x]\r\nCP=1\r\nH7=1,0.7\r\nH2=2,0.2\r\n"
      "[Hand1]\r\nCP=0\r\nS0=0,1\r\n",
      lists);
  // The lower-case section header is still read as a set, and [Hand1] becomes slot 2.
  ASSERT_EQ(lists.LastIndex(), 2);
  // Lower-case x: not symmetrical, so nothing is mirrored; lines keep their order.
  ASSERT_EQ(lists.Hour[1].size(), 2u);
  EXPECT_DOUBLE_EQ(lists.Hour[1][0].Length, 0.7);
  EXPECT_DOUBLE_EQ(lists.Hour[1][1].Length, 0.2);
  // A one-point symmetrical polygon stays one point.
  EXPECT_EQ(lists.Second[2].size(), 1u);
}

TEST(HandsFile, AByteOrderMarkDoesNotHideTheFirstSet) {
  HandSetLists lists;
  const auto r = ImportHandSetsFromText("\xEF\xBB\xBF[Hand0X]\r\nCP=0.05\r\nH0=0,0.5\r\n", lists);
  EXPECT_EQ(r.Sections, 1);
  ASSERT_EQ(lists.LastIndex(), 1);
  EXPECT_EQ(lists.Hour[1].size(), 1u);
}

TEST(HandsFile, PointValueForms) {
  struct Case {
    const char* value;
    double angle, length;
  } cases[] = {{"0.75", 0, 0.75}, {",0.5", 0, 0.5}, {"1.5,", 1.5, 0}, {"-1E-5,2", -1e-5, 2}, {" 0.1 , 0.2", 0.1, 0.2}};
  for (const auto& c : cases) {
    HandSetLists lists;
    ImportHandSetsFromText(std::string("[Hand0X]\r\nCP=0\r\nM0=") + c.value + "\r\n", lists);
    ASSERT_EQ(lists.LastIndex(), 1) << c.value;
    ASSERT_EQ(lists.Minute[1].size(), 1u) << c.value;
    EXPECT_DOUBLE_EQ(lists.Minute[1][0].Angle, c.angle) << c.value;
    EXPECT_DOUBLE_EQ(lists.Minute[1][0].Length, c.length) << c.value;
  }
}

TEST(HandsFile, BadSectionsAreDroppedAndTheOthersKept) {
  struct Case {
    const char* name;
    const char* section;
  } cases[] = {
      {"angle not a number", "[Hand1]\r\nCP=0.1\r\nH0=abc,0.5\r\n"},
      {"empty CP", "[Hand1]\r\nCP=\r\nH0=0,0.5\r\n"},
      {"CP prefix without CP", "[Hand1]\r\nCPX=0.1\r\nH0=0,0.5\r\n"},
      {"length with trailing text", "[Hand1]\r\nCP=0.1\r\nS0=0,0.5x\r\n"},
  };
  for (const auto& c : cases) {
    HandSetLists lists;
    // The bad middle section is dropped yet still counted among the three, and the set from
    // [Hand2] moves up to slot 2.
    const auto r = ImportHandSetsFromText(std::string("[Hand0]\r\nCP=0.2\r\n") + c.section + "[Hand2]\r\nCP=0.3\r\n", lists);
    EXPECT_EQ(r.Sections, 3) << c.name;
    EXPECT_EQ(r.Dropped, 1) << c.name;
    ASSERT_EQ(lists.LastIndex(), 2) << c.name;
    EXPECT_DOUBLE_EQ(lists.CenterSize[1], 0.2) << c.name;
    EXPECT_DOUBLE_EQ(lists.CenterSize[2], 0.3) << c.name;
  }
}

TEST(HandsFile, LowerCaseKeysAddNoPointsAndAnEmptySectionIsKept) {
  HandSetLists lists;
  // h0, m0 and s0 match no key. A trailing section with no lines is still a set, with centre size
  // 0.
  ImportHandSetsFromText("[Hand0]\r\nCP=0.1\r\nh0=0,1\r\nm0=0,1\r\ns0=0,1\r\n[Hand1]\r\n", lists);
  ASSERT_EQ(lists.LastIndex(), 2);
  EXPECT_TRUE(lists.Hour[1].empty() && lists.Minute[1].empty() && lists.Second[1].empty());
  EXPECT_TRUE(lists.Hour[2].empty());
  EXPECT_DOUBLE_EQ(lists.CenterSize[2], 0);
}

TEST(HandsFile, ImportAppendsAfterWhatIsHeld) {
  HandSetLists lists;
  ImportHandSetsFromText("[Hand0]\r\nCP=0.1\r\n", lists);
  // The second import adds slot 2 after slot 1 instead of replacing it.
  ImportHandSetsFromText("[Hand0]\r\nCP=0.2\r\n", lists);
  EXPECT_EQ(lists.LastIndex(), 2);
  lists.ResetToWorking();
  EXPECT_EQ(lists.LastIndex(), 0);
  EXPECT_EQ(lists.Hour.size(), 1u);
}

TEST(HandsFile, NumbersTooSmallForADoubleReadAsTheNearestOne) {
  // Below the smallest double a number is 0, not a bad number that drops
  // its set.
  HandSetLists lists;
  // 1e-330 underflows a double; it reads as 0.0 and the section is kept.
  const auto r = ImportHandSetsFromText("[Hand0X]\r\nCP=1e-330\r\nH0=1e-330,0.5\r\n", lists);
  EXPECT_EQ(r.Dropped, 0);
  ASSERT_EQ(lists.LastIndex(), 1);
  ASSERT_EQ(lists.Hour[1].size(), 1u);
  EXPECT_EQ(lists.Hour[1][0].Angle, 0.0);
  EXPECT_EQ(lists.CenterSize[1], 0.0);
}

}  // namespace
