// The background sizing thread over a data file whose texts wrap: the main thread scrolls and
// paints while the thread measures, and the content height is published only each time it has
// doubled. DOZO_SIZING_ROWS sets the file's row count (default small).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GroupTestSupport.h"
#include "OB_GridGroups.h"
#include "OB_GridThreads.h"
#include "RtlStreams.h"
#include "RtlTempFolder.h"
#include "RtlThread.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

namespace dozo {
namespace {

namespace fs = std::filesystem;

int32_t RowCount() {
  const char* env = std::getenv("DOZO_SIZING_ROWS");
  const long n = env ? std::strtol(env, nullptr, 10) : 0;
  return n > 0 && n <= 1000000 ? static_cast<int32_t>(n) : 4000;
}

// A data file of rows x (Id, Text): the texts take one to four lines in a narrow column.
fs::path WriteWrappedFile(int32_t rows) {
  const fs::path path = fs::path(PrivateTempFolder()) / ("sizing-" + std::to_string(::getpid()) + ".dozo");
  {
    TFileStream out(Utf8ToWide(path.string()), fmCreate);
    TDozoWriter w(&out, deUtf8);
    w.AddFieldDef("Id", dzInteger);
    w.AddFieldDef("Text", dzWideString);
    w.WriteHeader();
    for (int32_t r = 0; r < rows; ++r) {
      w.AddInteger(r);
      std::u16string text;
      for (int k = 0; k <= r % 4; ++k) text += u"several words wrap here ";
      w.AddWideString(text);
      w.PostRecord();
    }
    w.Close();
  }
  return path;
}

struct SizingThread : ::testing::Test {
  static inline fs::path file;
  static inline int32_t rows = 0;
  static void SetUpTestSuite() {
    rows = RowCount();
    file = WriteWrappedFile(rows);
  }
  static void TearDownTestSuite() { fs::remove(file); }

  grouptest::TGroupHost host{300, 240};
  grouptest::TGroupGrid* grid = nullptr;
  std::unique_ptr<TDozoReader> reader;

  void SetUp() override {
    reader = TDozoReader::CreateFromFile(Utf8ToWide(file.string()));
    grid = &host.MakeGrid();
    // One layout at the end: its scroll bars appear before any sizing thread runs.
    TGridUpdateBracket bracket(*grid);
    TobBehaviourOptions options = grid->BehaviourOptions;
    options.Include(boRowHeightAutoAdjust);
    grid->SetBehaviourOptions(options);
    grid->Open(*reader, {u"Id", u"Text"}, 110);
    grid->Column(1)->SetWordWrap(true);
    grid->Column(1)->SetWidth(110);  // narrow again after the best fit
  }
};

// Heights a plain pass measures: the texts' line counts repeat every four rows.
TEST_F(SizingThread, MeasuresWrappedRowsWhileTheMainThreadScrolls) {
  grid->Relayout();
  TobgGroupRoot& root = grid->Root();
  ASSERT_NE(grid->SizingThread, nullptr);
  ASSERT_LT(root.LastLaidOut, rows - 1);
  const int32_t rowHeights[4] = {grid->Row(0)->Height, grid->Row(1)->Height, grid->Row(2)->Height,
                                 grid->Row(3)->Height};
  EXPECT_LT(rowHeights[0], rowHeights[3]);  // the texts do wrap
  int32_t step = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(30);
  while (grid->SizingThread && std::chrono::steady_clock::now() < end) {
    // Down a few lines, back one page now and then, painting the uncovered strip each time.
    grid->ScrollVertBy(++step % 7 == 0 ? -grid->ClientHeight() : 3 * grid->DefaultRowHeight);
    CheckSynchronize(1);
  }
  ASSERT_EQ(grid->SizingThread, nullptr);
  EXPECT_EQ(root.LastLaidOut, rows - 1);
  EXPECT_FALSE(grid->RowHeightsInvalid);
  int64_t total = 0;
  for (int32_t i = 0; i < rows; ++i) {
    TobgDataRow* row = grid->Row(i);
    ASSERT_EQ(row->Height, rowHeights[i % 4]) << i;
    ASSERT_EQ(row->Top, grid->Row(0)->Top + total) << i;
    total += row->Height;
  }
  TobgRow* footer = root.Summaries.Bar(0);
  EXPECT_EQ(grid->ContentHeight, total + (footer && footer->GetVisible() ? footer->Height : 0));
  // Scrolling to the end now finds the last row.
  grid->SetVertScrollPos(grid->ContentHeight);
  EXPECT_EQ(grid->RowAtY(grid->Row(rows - 1)->GetTop() + 1, true), grid->Row(rows - 1));
}

TEST_F(SizingThread, PublishesTheContentHeightEachTimeItHasDoubled) {
  grid->Relayout();
  ASSERT_NE(grid->SizingThread, nullptr);
  std::vector<int32_t> published{grid->ContentHeight};
  while (grid->SizingThread) {
    CheckSynchronize(1);
    if (grid->ContentHeight != published.back()) published.push_back(grid->ContentHeight);
  }
  // The first screen, the partial steps, then the completed height.
  ASSERT_GE(published.size(), 3u);
  for (size_t i = 1; i + 1 < published.size(); ++i)
    EXPECT_GT(published[i], 2 * published[i - 1]) << "step " << i;
  // Round trips grow with the logarithm of the height, not with the rows.
  int32_t doublings = 0;
  for (int64_t h = published.front(); h < published.back(); h *= 2) ++doublings;
  EXPECT_LE(static_cast<int32_t>(published.size()), doublings + 2);
  EXPECT_FALSE(grid->RowHeightsInvalid);
}

TEST_F(SizingThread, RowsAfterTheLastLaidOutAreNotHitWhileItRuns) {
  grid->Relayout();
  ASSERT_NE(grid->SizingThread, nullptr);
  TobgGroupRoot& root = grid->Root();
  // Until a step publishes them, the rows past LastLaidOut belong to the thread: a look-up
  // below the published rows finds nothing rather than reading them.
  const int32_t last = root.LastLaidOut;
  TobgRow* lastRow = root.Children.Bar(last);
  EXPECT_EQ(grid->RowAtY(lastRow->GetTop() + 1, true), lastRow);
  EXPECT_EQ(grid->RowAtY(lastRow->GetBottom() + 1000, true), nullptr);
  grid->StopThreads();
  EXPECT_EQ(grid->SizingThread, nullptr);
}

}  // namespace
}  // namespace dozo
