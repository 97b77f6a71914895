#include <gtest/gtest.h>

#include "NetDates.h"

using namespace dozo;

TEST(NetDates, UsualFormsGiveTheSameInstant) {
  const TDateTime expected = EncodeDateTime(1994, 11, 6, 8, 49, 37, 0);
  for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06 Nov 94 08:49:37 GMT",
                           "Sun Nov  6 08:49:37 1994", "06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 09:49:37 +0100"}) {
    TDateTime value = 0;
    ASSERT_TRUE(TryParseInternetDate(text, value)) << text;
    EXPECT_NEAR(value, expected, 1e-8) << text;
  }
  TDateTime value = 0;
  ASSERT_TRUE(TryParseInternetDate("Thu, 01 Jan 2037 00:00:00 GMT", value));
  EXPECT_NEAR(value, EncodeDate(2037, 1, 1), 1e-9);
  ASSERT_TRUE(TryParseInternetDate("Fri, 01 Jan 21 00:00:00 GMT", value));
  EXPECT_NEAR(value, EncodeDate(2021, 1, 1), 1e-9);
}

TEST(NetDates, BadTextsAreRefused) {
  TDateTime value = 0;
  for (const char* text : {"", "tomorrow", "Sun, 06 Nov 1994", "31 Feb 2020 10:00:00 GMT", "06 Xyz 1994 08:49:37",
                           "06 Nov 1994 25:00:00", "06 Nov 123456 08:00:00", "06-Nov-94 08:49:37"})
    EXPECT_FALSE(TryParseInternetDate(text, value)) << text;
  EXPECT_FALSE(TryParseInternetDate(std::string(300, ' ') + "06 Nov 1994 08:49:37", value));
}
