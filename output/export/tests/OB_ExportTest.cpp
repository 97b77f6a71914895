// The stream base of the file exporters: line positions, the replaced target, failures, the
// shell opening the finished file, and the order of hooks the walk feeds an exporter.
#include "OB_Export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ExportTestGrid.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "RtlServices.h"
#include "obGrExpt.h"

namespace dozo {
namespace {

using namespace exporttest;
namespace fs = std::filesystem;

// A stream exporter writing into memory, driven by hand.
struct TMemoryExport : TobDBGridExportStream {
  TMemoryStream* memory = nullptr;
  TMemoryExport() {
    auto m = std::make_unique<TMemoryStream>();
    memory = m.get();
    Stream = std::move(m);
  }
  std::string Bytes() {
    Flush();
    return std::string(static_cast<const char*>(memory->Memory()), size_t(memory->Size()));
  }
};

TEST(ExportStream, SeekByNeverMovesBeforeTheLineStart) {
  struct Case {
    const char* name;
    int64_t delta;
    const char* line;  // after "abcdef", the move and "XY"
    int64_t linePos;   // after the move
  };
  const Case cases[] = {
      {"back two", -2, "abcdXY", 4},
      {"back past the line start", -100, "XY", 0},
      {"back exactly to the start", -6, "XY", 0},
      {"forward past the end fills blanks", 3, "abcdef   XY", 9},
      {"no move", 0, "abcdefXY", 6},
  };
  for (const Case& c : cases) {
    TMemoryExport e;
    e.BeginExport();
    e.WriteText("first");
    e.NewLine();
    e.WriteText("abcdef");
    EXPECT_EQ(e.LinePos, 6) << c.name;
    e.SeekBy(c.delta);
    EXPECT_EQ(e.LinePos, c.linePos) << c.name;
    e.WriteText("XY");
    e.NewLine();
    EXPECT_EQ(e.LinePos, 0) << c.name;
    EXPECT_EQ(e.Bytes(), std::string("first\r\n") + c.line + "\r\n") << c.name;
  }
}

TEST(ExportStream, SeekToColumnWritesAtThatOffsetOfTheLine) {
  TMemoryExport e;
  e.BeginExport();
  e.WriteText("0123456789");
  e.SeekToColumn(3);
  e.WriteText("|");
  e.SeekToColumn(10);
  e.WriteText("|");
  EXPECT_EQ(e.Bytes(), "012|456789|");
  EXPECT_TRUE(e.UseFindExecutable);
}

TEST(ExportStream, ALongLineWithoutMovesIsHandedOnWhileItIsWritten) {
  TMemoryExport e;
  e.BeginExport();
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string cell = "\r\n<TD>" + std::to_string(i) + "</TD>";
    e.WriteText(cell);
    expected += cell;
  }
  // Most of it reached the stream before the export ended: a page of any size streams.
  EXPECT_GT(e.memory->Size(), int64_t(expected.size() / 2));
  EXPECT_EQ(e.LinePos, int64_t(expected.size()));
  EXPECT_EQ(e.Bytes(), expected);
}

struct ExportFiles : ::testing::Test {
  TTempFolder dir{"files"};
  std::string data = dir.File("sales.dozo");
  void SetUp() override { WriteSalesFile(data, SaleRows()); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.Path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// CSV whose third data line fails; records the closing hooks.
struct TFailingCSV : TobGridExportCSV {
  std::vector<std::string>* log = nullptr;
  int rows = 0;
  void EndDataRow(TobgRow* row) override {
    TobGridExportCSV::EndDataRow(row);
    if (++rows == 3) throw std::runtime_error("disk on fire");
  }
  void ExportFailed() override {
    log->push_back("ExportFailed");
    TobGridExportCSV::ExportFailed();
  }
  void EndTable(bool last) override {
    log->push_back("EndTable");
    TobGridExportCSV::EndTable(last);
  }
  void EndExport() override {
    log->push_back("EndExport");
    TobGridExportCSV::EndExport();
  }
};

TEST_F(ExportFiles, AFailingWalkClosesEverythingAndLeavesTheTargetAsItWas) {
  TExportGrid fixture(data);
  const std::string target = dir.File("out.csv");
  std::ofstream(target, std::ios::binary) << "the old export";
  std::vector<std::string> log;
  auto e = std::make_unique<TFailingCSV>();
  e->log = &log;
  const TobGridState before = fixture.Grid().State;
  EXPECT_THROW(ExportTo(fixture.Grid(), std::move(e), target), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"ExportFailed", "EndTable", "EndExport"}));
  EXPECT_EQ(ReadFile(target), "the old export");
  EXPECT_EQ(fixture.Grid().State, before);
  // No temporary is left beside it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"out.csv", "sales.dozo"}));
}

TEST_F(ExportFiles, AFailedXMLExportKeepsBothOldFiles) {
  TExportGrid fixture(data);
  std::ofstream(dir.File("out.xml"), std::ios::binary) << "old xml";
  std::ofstream(dir.File("out.xsl"), std::ios::binary) << "old xsl";
  struct TFailingXML : TobDBGridExportXML {
    void EndSummaryRow(TobgRow* row) override { throw std::runtime_error("no room"); }
  };
  EXPECT_THROW(ExportTo(fixture.Grid(), std::make_unique<TFailingXML>(), dir.File("out.xml")), std::runtime_error);
  EXPECT_EQ(ReadFile(dir.File("out.xml")), "old xml");
  EXPECT_EQ(ReadFile(dir.File("out.xsl")), "old xsl");
  // No temporary is left beside them (the pictures saved before the failure stay).
  for (const std::string& name : Names()) EXPECT_NE(name[0], '.') << name;
}

TEST_F(ExportFiles, AnUncreatableTargetIsNamedAndNothingIsClosed) {
  TExportGrid fixture(data);
  const std::string target = dir.File("no/such/folder/out.htm");
  struct TWatch : TobDBGridExportHTML {
    int* ends = nullptr;
    void EndExport() override {
      ++*ends;
      TobDBGridExportHTML::EndExport();
    }
  };
  int ends = 0;
  auto e = std::make_unique<TWatch>();
  e->ends = &ends;
  const TobGridState before = fixture.Grid().State;
  try {
    ExportTo(fixture.Grid(), std::move(e), target);
    FAIL() << "no error";
  } catch (const EFCreateError& error) {
    EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
  }
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(fixture.Grid().State, before);
}

// Records what the shell is asked to do.
struct TRecordingShell : IShellService {
  std::vector<WideString> opened, started;
  bool OpenDocument(const WideString& path) override {
    opened.push_back(path);
    return true;
  }
  bool Execute(const WideString& program, const std::vector<WideString>& args) override {
    started.push_back(program + u" " + (args.empty() ? WideString() : args[0]));
    return true;
  }
  WideString FindProgramFor(const WideString&) override { return u"/usr/bin/viewer"; }
};

TEST_F(ExportFiles, TheFinishedFileIsOpenedOnlyWhenTheOptionIsOnAndTheExportCompleted) {
  TExportGrid fixture(data);
  auto shell = std::make_shared<TRecordingShell>();
  SetShell(shell);
  const std::string target = dir.File("open.csv");
  ExportTo(fixture.Grid(), std::make_unique<TobGridExportCSV>(), target);
  EXPECT_TRUE(shell->started.empty());
  fixture.Grid().BehaviourOptions.Include(boOpenExportedFile);
  ExportTo(fixture.Grid(), std::make_unique<TobGridExportCSV>(), target);
  EXPECT_EQ(shell->started, (std::vector<WideString>{u"/usr/bin/viewer " + Utf8ToWide(target)}));
  auto viaOpen = std::make_unique<TobGridExportCSV>();
  viaOpen->UseFindExecutable = false;
  ExportTo(fixture.Grid(), std::move(viaOpen), target);
  EXPECT_EQ(shell->opened, (std::vector<WideString>{Utf8ToWide(target)}));
  // A failed export opens nothing.
  std::vector<std::string> log;
  auto failing = std::make_unique<TFailingCSV>();
  failing->log = &log;
  EXPECT_THROW(ExportTo(fixture.Grid(), std::move(failing), target), std::runtime_error);
  EXPECT_EQ(shell->started.size(), 1u);
  EXPECT_EQ(shell->opened.size(), 1u);
  SetShell(nullptr);
}

// One short line per hook.
struct TOrderExport : TobDBGridExport {
  std::vector<std::string> log;
  bool accept = true;
  static std::string Name(TobgCol* c) { return c ? WideToAnsi(c->GetCaption()) : "-"; }
  void BeginExport() override { log.push_back("doc"); }
  void EndExport() override { log.push_back("/doc"); }
  void BeginTable(bool first) override { log.push_back(first ? "table first" : "table"); }
  void EndTable(bool last) override { log.push_back(last ? "/table last" : "/table"); }
  void BeginCaptionRow(TobgRow*) override { log.push_back("caption"); }
  void EndCaptionRow(TobgRow*) override { log.push_back("/caption"); }
  void WriteGroupRow(TobgGroup* g) override { log.push_back("group " + g->GetCaption()); }
  void BeginSummaryRow(TobgRow*) override { log.push_back("summary"); }
  void EndSummaryRow(TobgRow*) override { log.push_back("/summary"); }
  void BeginDataRow(TobgRow*) override { log.push_back("data"); }
  void EndDataRow(TobgRow*) override { log.push_back("/data"); }
  void BeginBand(TobgRow*, TobgListBand* b) override { log.push_back("band " + WideToAnsi(b->GetCaption())); }
  void WriteBandCaption(TobgRow*, TobgListBand* b) override { log.push_back("bandcaption"); }
  void EndBand(TobgRow*, TobgListBand*) override { log.push_back("/band"); }
  void WriteCellText(TobgRow*, TobgCol* c, const TobCellStyle&, const AnsiString& s) override {
    log.push_back(Name(c) + "=" + s);
  }
  void WriteCellData(TobgRow*, TobgCol* c, const TobCellStyle& s) override {
    log.push_back(Name(c) + (s.Alignment == 2 && s.HideZeroes ? " filler-or-empty" : " empty"));
  }
  void WriteBinaryCell(TobgRow*, TobgCol* c, const TobCellStyle&) override { log.push_back(Name(c) + " picture"); }
  bool AcceptsCell(TobgRow*, TobgCol*) override { return accept; }
};

TEST_F(ExportFiles, TheWalkFeedsTheHooksInTheirOrder) {
  TExportGrid fixture(data, true, 3, true);
  TOrderExport e;
  e.Grid = &fixture.Grid();
  e.Execute();
  const std::vector<std::string> head(e.log.begin(), e.log.begin() + 40);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "doc", "table first",
                      // the band-caption row
                      "caption", "band Sales", "bandcaption", "/band", "band Links", "bandcaption", "/band", "/caption",
                      // the two lines of the column-caption row; the second is filled up with fillers
                      "caption", "band Sales", "Amount=Amount", "Code=Code", "/band", "band Links", "Link=Link",
                      "Picture=Picture", "/band", "/caption", "caption", "band Sales", "Note=Note",
                      "Code filler-or-empty", "/band", "band Links", "Link filler-or-empty", "Picture filler-or-empty",
                      "/band", "/caption",
                      // two levels of groups, then the first data row's first line
                      "group North", "group Apples", "data", "band Sales", "Amount=1200", "Code=C1", "/band",
                      "band Links", "Link=http://example.com/a?x=1&y=2", "Picture picture"}))
      << ::testing::PrintToString(e.log);
  // Captions of the column-caption row come as wide text, which the default turns into 8-bit.
  EXPECT_EQ(std::count(e.log.begin(), e.log.end(), "group Pears"), 2);
  EXPECT_EQ(std::count(e.log.begin(), e.log.end(), "summary"), std::count(e.log.begin(), e.log.end(), "/summary"));
  EXPECT_EQ(e.log[e.log.size() - 2], "/table last");
  EXPECT_EQ(e.log.back(), "/doc");
  // Refused fillers are not sent at all.
  TOrderExport refusing;
  refusing.accept = false;
  refusing.Grid = &fixture.Grid();
  refusing.Execute();
  EXPECT_LT(refusing.log.size(), e.log.size());
  EXPECT_EQ(std::count(refusing.log.begin(), refusing.log.end(), "Link filler-or-empty"), 0);
  EXPECT_EQ(std::count(e.log.begin(), e.log.end(), "Link filler-or-empty"), 1 + 5 + 7);  // the caption line, the second line of 5 data and 7 summary rows
}

TEST_F(ExportFiles, AClusterIsOneTablePerGridInsideOneDocument) {
  TExportGrid first(data), second(data, false, 0, false);
  TobSyncCluster cluster;
  cluster.Add(&first.Grid());
  cluster.Add(&second.Grid());
  TOrderExport e;
  e.Grid = &first.Grid();
  e.Execute();
  std::vector<std::string> frame;
  for (const std::string& l : e.log)
    if (l == "doc" || l == "/doc" || l.rfind("table", 0) == 0 || l.rfind("/table", 0) == 0) frame.push_back(l);
  EXPECT_EQ(frame, (std::vector<std::string>{"doc", "table first", "/table", "table", "/table last", "/doc"}));
  cluster.Remove(&second.Grid());
  cluster.Remove(&first.Grid());
}

}  // namespace
}  // namespace dozo
