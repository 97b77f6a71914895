#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "OB_Grid.h"

using namespace dozo;
using namespace dozo::gridtest;

namespace {

class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    storage = MakeMixedStorage(20);
    host = std::make_unique<TTestHost>(500, 400);
  }
  std::unique_ptr<TobRAMStorage> storage;
  std::unique_ptr<TTestHost> host;
};

}  // namespace

TEST_F(Grid, SubclassOptionDefaultsAreInPlaceAfterConstruction) {
  TTestGrid& g = host->MakeGrid();
  EXPECT_EQ(g.ShowOptions, g.ShowDefaults);
  EXPECT_EQ(g.BehaviourOptions, g.BehaviourDefaults);
  EXPECT_TRUE(g.PrintOptions.Contains(poHeader));
  EXPECT_FALSE(g.Modified);
  EXPECT_EQ(g.UndoLockCount, 0);
}
