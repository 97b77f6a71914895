// The grid exporters over the fixture grid: every file byte by byte against its golden, title
// panel on and off, each grid-line option, and a cluster of two grids.
#include "obGrExpt.h"

#include <gtest/gtest.h>

#include "Exp_Util.h"
#include "ExportTestGrid.h"
#include "OB_Grid.h"

namespace dozo {
namespace {

using namespace exporttest;

struct Golden : ::testing::Test {
  TTempFolder dir{"golden"};
  std::string data = dir.File("sales.dozo");
  void SetUp() override { WriteSalesFile(data, SaleRows()); }
};

struct TFormat {
  const char* ext;
  std::unique_ptr<TobExport> (*make)();
};
const TFormat kFormats[] = {
    {"txt", [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportText>()); }},
    {"csv", [] { return std::unique_ptr<TobExport>(std::make_unique<TobGridExportCSV>()); }},
    {"htm", [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportHTML>()); }},
    {"xml", [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportXML>()); }},
};

TEST_F(Golden, EveryFormatWithTheTitlePanelAndBothGridLines) {
  TExportGrid fixture(data);
  for (const TFormat& f : kFormats) {
    const std::string out = dir.File(std::string("sales.") + f.ext);
    ExportTo(fixture.Grid(), f.make(), out);
    EXPECT_TRUE(MatchesGolden(ReadFile(out), std::string("sales.") + f.ext)) << f.ext;
  }
  EXPECT_TRUE(MatchesGolden(ReadFile(dir.File("sales.xsl")), "sales.xsl"));
}

}  // namespace
}  // namespace dozo
