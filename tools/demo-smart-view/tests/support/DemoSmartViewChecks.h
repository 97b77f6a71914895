#pragma once
// What the tests of the demo smart view share: the demo world with the smart view stored in it,
// and what the grid shows once the smart view "Regions" is applied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoSmartView.h"
#include "NotesFixture.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"

namespace dozo::test {

// The demo world of 60 orders in folder, with the smart view "Regions" of "By Region".
inline void MakeDemoSmartViewWorld(const std::string& folder) {
  nsf::FixtureBuilder(folder).Build(nsf::DemoWorldDescription(60));
  demo::WriteDemoSmartView(folder);
}

// The smart view's layout on the grid: all rows rows, grouped by "Region" alone, the formula
// column "Gross" shown. Its fatal failures end only this check: callers that go on wrap it in
// ASSERT_NO_FATAL_FAILURE.
inline void ExpectRegionsLayout(TobDBGrid* grid, int rows) {
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->DataRows->Count(), rows);
  const std::vector<TobgColumn*> groups = grid->GetGroupColumns();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->FieldName, "Region");
  TobgColumn* gross = grid->FindColumnByFieldName("Gross");
  ASSERT_NE(gross, nullptr);
  EXPECT_TRUE(gross->Visible);
}

}  // namespace dozo::test
