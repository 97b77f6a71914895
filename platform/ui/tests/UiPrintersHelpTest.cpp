#include <gtest/gtest.h>

#include "UiApplication.h"
#include "UiHelp.h"
#include "UiPrinters.h"

using namespace dozo;

TEST(Printers, DefaultIndexNamesAListedPrinterOrMinusOne) {
  EnsureUiApplication();
  const auto names = PrinterNames();
  const int index = DefaultPrinterIndex();
  if (names.empty()) EXPECT_EQ(index, -1);
  else EXPECT_TRUE(index == -1 || (index >= 0 && index < static_cast<int>(names.size())));
}

TEST(HelpService, DefaultAnswersFalseDoubleRecords) {
  EXPECT_FALSE(Help().ShowContext(u"a.chm", 10));
  auto rec = std::make_shared<TRecordingHelpService>();
  SetHelp(rec);
  EXPECT_TRUE(Help().ShowPopup(u"a.chm", 7, 3, 4));
  ASSERT_EQ(rec->shown.size(), 1u);
  EXPECT_TRUE(rec->shown[0].popup);
  EXPECT_EQ(rec->shown[0].context, 7);
  SetHelp(nullptr);
  EXPECT_FALSE(Help().ShowContext(u"a.chm", 10));
}
