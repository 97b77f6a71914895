// The main command's report package of the demo smart view: "DSACreateOBWRfromView" with the
// smart view "Regions" packs the data file and its layout, and the package opens again in the
// analysis frame with that layout: grouped by Region, the formula column shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DSRudovididExports.h"
#include "DemoSmartViewChecks.h"
#include "NotesFixture.h"
#include "NotesHost.h"
#include "NotesTestWorld.h"
#include "OBDBGrid.h"
#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "ZipArchive.h"
#include "uLnObaFrame.h"

using namespace dozo;

TEST(SmartViewPackageTest, TheSmartViewsPackageReopensWithItsLayout) {
  test::TTempDir dir;
  test::MakeDemoSmartViewWorld(dir.Path());
  TNotesHostOptions options;
  options.programDir = dir.Path();
  options.realForm = true;
  TNotesHost host(options);
  const std::string package = dir.Path() + "/By Region.obwr";
  ASSERT_EQ(DSACreateOBWRfromView("", "sales.nsf", "By Region", "Regions", "", package.c_str(), ""), 1);
  host.ProcessEvents(100);
  host.Unload();

  TZipArchive zip;
  zip.Open(package);
  std::vector<std::string> entries;
  for (int i = 0; i < zip.Count(); ++i) entries.push_back(zip.Entry(i).Name);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"__report__/gridquery.dozo", "__report__/layout.obwl"}));

  StartupLnObaFrame();
  TLnObaServices services;
  services.TempRoot = dir.Path() + "/";
  TLnObaFrame frame(nullptr, nullptr, std::move(services));
  frame.OpenURL(u"FILE://" + Utf8ToWide(package));
  frame.TimerTimer();
  TobDBGrid* grid = frame.MainDBGrid();
  ASSERT_NO_FATAL_FAILURE(test::ExpectRegionsLayout(grid, 60));
  EXPECT_FALSE(grid->FindColumnByFieldName("DSANoteID")->Visible);
}
