// The rules of the date window without a dialog: the checks of a group's
// fields in their order, the year rule, the 12-hour clock, the default times
// of the two rows, the future test against a clock the test sets, the packing
// into bound words, the file test at its edges and the printable bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/dos/drive.h"
#include "vrlite/fs/date_window.h"

namespace {

// Packs without range checks, so callers must keep to 1980 through 2107, the years that fit in 7
// bits. 1993-03-05 gives 13 << 9, 3 << 5 and 5, together 0x1A65.
unsigned date_word(unsigned year, unsigned month, unsigned day) { return ((year - 1980) << 9) | (month << 5) | day; }
// Seconds are stored in steps of two, so 58 and 59 give the same word. The cases below use even
// seconds.
unsigned time_word(unsigned hour, unsigned minute, unsigned second) {
  return (hour << 11) | (minute << 5) | (second / 2);
}

// One row of input as typed, with the expected result. The field texts stay strings because empty,
// blank and signed input are cases of their own.
struct FieldCase {
  const char* name;
  const char *month, *day, *year, *hour, *minute;
  bool am, pm;
  bool second_row;
  int message;        // 0: good
  DateField field;    // focused after a failure
  unsigned long year4;  // when good
  int hour24, minute24;
};

TEST(DateRules, FieldChecksInTheirOrder) {
  using F = DateField;
  // Years below 80 count from 2000 and the others from 1900, so 79 is 2079, 100 is 2000 and 1994
  // is 3894. Empty hour and minute fields take the row's default and need no AM or PM. Once either
  // holds text, even a blank, both are checked, and the buttons come last: 13:15 with no button
  // reports the hour (65), not the missing choice (64). Several rows hold more than one error to
  // pin this order, such as month 13 with day 0 and no year. The long minute has 27 characters but
  // the value 61, so it must fail on its range.
  const FieldCase cases[] = {
      // The year rule.
      {"79 is 2079", "1", "2", "79", "", "", false, false, false, 0, F::none, 2079, 0, 0},
      {"80 is 1980", "1", "2", "80", "", "", false, false, false, 0, F::none, 1980, 0, 0},
      {"0 is 2000", "1", "2", "0", "", "", false, false, false, 0, F::none, 2000, 0, 0},
      {"00 is 2000", "1", "2", "00", "", "", false, false, false, 0, F::none, 2000, 0, 0},
      {"100 is 1900 + 100", "1", "2", "100", "", "", false, false, false, 0, F::none, 2000, 0, 0},
      {"1994 is 3894", "1", "2", "1994", "", "", false, false, false, 0, F::none, 3894, 0, 0},
      // Default times by row, not by meaning.
      {"first row: 00:00", "3", "5", "93", "", "", true, true, false, 0, F::none, 1993, 0, 0},
      {"second row: 23:59", "3", "5", "93", "", "", false, false, true, 0, F::none, 1993, 23, 59},
      // The 12-hour clock, with the group's own buttons.
      {"12 AM is 0", "3", "5", "93", "12", "30", true, false, false, 0, F::none, 1993, 0, 30},
      {"12 PM is 12", "3", "5", "93", "12", "30", false, true, false, 0, F::none, 1993, 12, 30},
      {"1 PM is 13", "3", "5", "93", "1", "0", false, true, true, 0, F::none, 1993, 13, 0},
      {"11 AM stays", "3", "5", "93", "11", "59", true, false, false, 0, F::none, 1993, 11, 59},
      {"leading zeros", "03", "05", "93", "09", "07", false, true, false, 0, F::none, 1993, 21, 7},
      {"02/31 passes", "2", "31", "93", "", "", false, false, false, 0, F::none, 1993, 0, 0},
      // Failures, in the order the checks are made.
      {"month 13", "13", "5", "93", "", "", false, false, false, 68, F::month, 0, 0, 0},
      {"month 0", "0", "5", "93", "", "", false, false, false, 68, F::month, 0, 0, 0},
      {"month before day", "13", "0", "", "", "", false, false, false, 68, F::month, 0, 0, 0},
      {"empty month", "", "5", "93", "", "", false, false, false, 68, F::month, 0, 0, 0},
      {"day 0", "3", "0", "93", "", "", false, false, false, 67, F::day, 0, 0, 0},
      {"day 32", "3", "32", "93", "", "", false, false, false, 67, F::day, 0, 0, 0},
      {"empty day", "3", "", "93", "", "", false, false, false, 67, F::day, 0, 0, 0},
      {"empty year", "3", "5", "", "", "", false, false, false, 69, F::year, 0, 0, 0},
      {"year not a number", "3", "5", "9x", "", "", false, false, false, 69, F::year, 0, 0, 0},
      {"hour without minute", "3", "5", "93", "10", "", true, false, false, 66, F::minute, 0, 0, 0},
      {"minute without hour", "3", "5", "93", "", "10", true, false, false, 65, F::hour, 0, 0, 0},
      {"hour 0", "3", "5", "93", "0", "10", true, false, false, 65, F::hour, 0, 0, 0},
      {"hour 13", "3", "5", "93", "13", "10", false, true, false, 65, F::hour, 0, 0, 0},
      {"minute 60", "3", "5", "93", "10", "60", false, true, false, 66, F::minute, 0, 0, 0},
      {"neither AM nor PM", "3", "5", "93", "10", "15", false, false, false, 64, F::none, 0, 0, 0},
      {"range before AM/PM", "3", "5", "93", "13", "15", false, false, false, 65, F::hour, 0, 0, 0},
      {"a blank is text", "3", "5", "93", " ", "", true, false, false, 65, F::hour, 0, 0, 0},
      // Only unsigned decimal numbers.
      {"leading blank", " 3", "5", "93", "", "", false, false, false, 68, F::month, 0, 0, 0},
      {"sign", "+3", "5", "93", "", "", false, false, false, 68, F::month, 0, 0, 0},
      {"negative", "-1", "5", "93", "", "", false, false, false, 68, F::month, 0, 0, 0},
      {"very long number", "3", "5", "93", "10", "000000000000000000000000061", true, false, false, 66, F::minute, 0, 0,
       0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The braces fill the fields by position, and month, day, year, hour and minute are all texts,
    // so a swapped pair would still compile.
    DateCheck check = check_date_fields(DateFields{c.month, c.day, c.year, c.hour, c.minute, c.am, c.pm}, c.second_row);
    EXPECT_EQ(check.message, c.message);
    // Compared for good rows as well, where it must be F::none.
    EXPECT_EQ(check.field, c.field);
    // A failed check has no moment to compare; the zeros in those rows are only fillers.
    if (c.message == 0) {
      EXPECT_EQ(check.moment.year, c.year4);
      EXPECT_EQ(check.moment.hour, c.hour24);
      EXPECT_EQ(check.moment.minute, c.minute24);
    }
  }
}

TEST(DateRules, PackingGivesTheBoundWords) {
  // A moment carries no seconds, so the packed time has zero there. 21:07 becomes 21 << 11 plus 7
  // << 5, which is 0xA8E0.
  DateStamp s = pack_date_moment(DateMoment{1993, 3, 5, 21, 7});
  EXPECT_EQ(s.date, date_word(1993, 3, 5));
  EXPECT_EQ(s.time, time_word(21, 7, 0));
  s = pack_date_moment(DateMoment{2107, 12, 31, 23, 59});
  EXPECT_EQ(s.date, 0xFF9Fu);  // the last date a word holds, still below "no bound"
  EXPECT_EQ(s.time, time_word(23, 59, 0));
  // The earliest date packs to 0x21, because month and day start at 1. A real date therefore never
  // equals 0, the mark for no lower bound.
  s = pack_date_moment(DateMoment{1980, 1, 1, 0, 0});
  EXPECT_EQ(s.date, 0x21u);
  EXPECT_EQ(s.time, 0u);
}

// The present is 1993-03-05 21:07 on the machine's clock.
class FutureTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no case is judged against the
  // wrong present.
  void SetUp() override { ASSERT_TRUE(dos::detail::set_clock(dos::detail::ClockSetting{1993, 3, 5, 21, 7, 0})); }
  // The clock setting lives outside the fixture and would otherwise still hold for tests that run
  // later.
  void TearDown() override { dos::detail::clear_clock(); }
};

TEST_F(FutureTest, LaterThanThePresentMinute) {
  struct Case {
    DateMoment moment;
    bool future;
  };
  // Later means strictly later, to the minute, with the larger unit deciding first: 02/31 is
  // before 03/05 although its day is higher. The year 3894 lies 1914 years after 1980, more than 7
  // bits hold, so the test must compare the moment itself and not a packed date.
  const Case cases[] = {
      {{1993, 3, 5, 21, 7}, false},  // the present minute itself
      {{1993, 3, 5, 21, 8}, true},
      {{1993, 3, 5, 21, 6}, false},
      {{1993, 3, 5, 23, 59}, true},  // today's default second-row time
      {{1993, 3, 6, 0, 0}, true},
      {{1993, 4, 1, 0, 0}, true},
      {{1993, 2, 31, 23, 59}, false},  // 02/31 sorts before March
      {{1992, 12, 31, 23, 59}, false},
      {{2050, 1, 1, 0, 0}, true},
      {{3894, 1, 2, 0, 0}, true},  // beyond what a date word holds
      {{1980, 1, 1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    // The cases carry no names, so the moment is spelled out to identify a failing one.
    SCOPED_TRACE(std::to_string(c.moment.year) + "-" + std::to_string(c.moment.month) + "-" +
                 std::to_string(c.moment.day) + " " + std::to_string(c.moment.hour) + ":" +
                 std::to_string(c.moment.minute));
    EXPECT_EQ(moment_in_future(c.moment), c.future);
  }
}

TEST(DateRules, FileTestExcludesBothEnds) {
  // A lower bound with the second row's default time and no upper bound. Its seconds are zero, so
  // stamps from 23:59:02 on that day still pass.
  const DateWindow lower_d_2359 = {static_cast<std::uint16_t>(date_word(1993, 3, 5)),
                                   static_cast<std::uint16_t>(time_word(23, 59, 0)), 0xFFFF, 0xFFFF};
  const DateWindow upper_d_0000 = {0, 0, static_cast<std::uint16_t>(date_word(1993, 3, 5)), 0};
  struct Case {
    const char* name;
    // A reference, so the windows named in the table must outlive it. The two local ones are
    // declared above it for that reason.
    const DateWindow& window;
    unsigned date, time;
    bool inside;
  };
  // Both ends are excluded: a stamp equal to a bound is outside, and one step of two seconds
  // further in is inside. Date and time count as one value, so 12:00 on the lower bound's day is
  // too early while 00:00 the next day passes. The 2044 row has year 64, which sets the top bit of
  // the date word (0x8021) and would sort before 1980 if the word were compared as signed. The
  // last stamp, 0xFF9F, stays below the 0xFFFF of an open upper end.
  const Case cases[] = {
      {"on the lower bound", lower_d_2359, date_word(1993, 3, 5), time_word(23, 59, 0), false},
      {"2 s after the lower bound", lower_d_2359, date_word(1993, 3, 5), time_word(23, 59, 2), true},
      {"23:59:30 on the bound's day", lower_d_2359, date_word(1993, 3, 5), time_word(23, 59, 30), true},
      {"earlier on that day", lower_d_2359, date_word(1993, 3, 5), time_word(12, 0, 0), false},
      {"the next day", lower_d_2359, date_word(1993, 3, 6), 0, true},
      {"on the upper bound", upper_d_0000, date_word(1993, 3, 5), 0, false},
      {"2 s before the upper bound", upper_d_0000, date_word(1993, 3, 4), time_word(23, 59, 58), true},
      {"no bounds: 1980", NO_DATE_LIMITS, date_word(1980, 1, 1), 0, true},
      {"no bounds: 2044", NO_DATE_LIMITS, date_word(2044, 1, 1), 0, true},
      {"no bounds: the last stamp", NO_DATE_LIMITS, date_word(2107, 12, 31), time_word(23, 59, 58), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stamp_in_window(c.date, c.time, c.window), c.inside);
  }
  EXPECT_TRUE(window_in_order(NO_DATE_LIMITS));
  // Both bounds are 1993-03-05 00:00. As each end is excluded, no stamp could lie between them, so
  // the window must count as out of order.
  DateWindow equal = {upper_d_0000.upperDate, 0, upper_d_0000.upperDate, 0};
  EXPECT_FALSE(window_in_order(equal));
}

TEST(DateRules, DescribeStampOnTheTwelveHourClock) {
  struct Case {
    unsigned hour, minute;
    const char* text;
  };
  // Covers the turns of the 12-hour clock: hour 0 reads 12 am, 12 stays 12 but becomes pm, and 13
  // reads 1 pm.
  const Case cases[] = {{0, 0, "03/05/1993 12:00 am"}, {9, 7, "03/05/1993 9:07 am"}, {11, 59, "03/05/1993 11:59 am"},
                        {12, 0, "03/05/1993 12:00 pm"}, {13, 5, "03/05/1993 1:05 pm"}, {21, 7, "03/05/1993 9:07 pm"},
                        {23, 59, "03/05/1993 11:59 pm"}};
  for (const Case& c : cases) {
    // The stamp is packed first and then taken apart, so the case also fails if the routine reads
    // the word's bits differently from the helpers above.
    StampParts p = describe_stamp(date_word(1993, 3, 5), time_word(c.hour, c.minute, 0));
    char text[40];
    // The hour is printed without a leading zero and the minute with one, as in 9:07. The routine
    // supplies just the letter a or p, and the m comes from the format.
    std::snprintf(text, sizeof text, "%.2d/%.2d/%d %d:%.2d %cm", p.month, p.day, p.year, p.hour, p.minute, p.ampm);
    EXPECT_STREQ(text, c.text);
  }
}

}  // namespace
