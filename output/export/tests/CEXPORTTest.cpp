// The data-file export on the frame's own documents (a data-file grid, a grid over a dataset)
// read back value by value, and the command line's requests from the argument list to the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "CEXPORT.h"
#include "DBGridTestHost.h"
#include "ExportFrameRoot.h"
#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "SRF_Reader.h"
#include "ShownFrameWindow.h"
#include "UiApplication.h"
#include "UiPrinterList.h"
#include "obGrExpt.h"
#include "DbMemDataSet.h"

namespace dozo {
namespace {

using exporttest::TExportFrameRoot;

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool SameBytes(const std::string& a, const std::string& b) {
  const std::string cmd = "cmp -s '" + a + "' '" + b + "'";
  return std::system(cmd.c_str()) == 0;
}

class DataFileExport : public ::testing::Test {
 protected:
  TExportFrameRoot dirs{"dozo-cexport"};
  std::unique_ptr<frametest::TShownFrameWindow> w;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    SetDialogs(std::make_shared<TRecordingDialogService>());
    StartupKelvraImpl();
    StartupOutputExport();
    w = std::make_unique<frametest::TShownFrameWindow>();
  }
  void TearDown() override {
    w.reset();
    SetConsoleMode(false);
    SetProcessArguments({});
    ClearExporterClasses();
    SetDialogs(nullptr);
    dirs.Leave();
  }
  TobgWrapper* MainWrapper() {
    TCustomDoc* doc = FrameDocumentObject(w->Frame());
    return doc && doc->ReportWrapper ? doc->ReportWrapper->GetMainWrapper() : nullptr;
  }
  TobgColumn* Column(const char* fieldName) { return w->Grid()->FindColumnByFieldName(fieldName); }
};

TEST_F(DataFileExport, TheLayoutNameFollowsTheFileName) {
  TqelDOZOExport e(u"/data/out/sales.dozo", true, nullptr);
  EXPECT_EQ(e.LayoutName, u"/data/out/sales.obwl");
  EXPECT_TRUE(e.FilteredOnly);
  EXPECT_EQ(e.Wrapper, nullptr);
}

TEST_F(DataFileExport, AnUnfilteredDataFileGridIsCopiedByteForByteWhateverItsFilters) {
  const std::string source = exporttest::WriteMixedFile(dirs.Doc("mixed.dozo"), 40);
  ASSERT_TRUE(w->Open(source));
  Column("Region")->SetFilterFromText(u"North");
  const std::string target = dirs.Doc("copy.dozo");
  TqelDOZOExport e(Utf8ToWide(target), false, MainWrapper());
  ASSERT_TRUE(e.Execute());
  EXPECT_TRUE(SameBytes(source, target));
  // The frame's kind 6 takes the same road.
  TCustomDoc* doc = FrameDocumentObject(w->Frame());
  TExportRequest r;
  r.Kind = ekDOZO;
  r.FileName = Utf8ToWide(dirs.Doc("kind6.dozo"));
  ASSERT_TRUE(doc->ExportToFile(r));
  EXPECT_TRUE(SameBytes(source, dirs.Doc("kind6.dozo")));
}

TEST_F(DataFileExport, AFilteredExportHoldsTheVisibleRowsValueByValue) {
  const std::string source = exporttest::WriteMixedFile(dirs.Doc("mixed.dozo"), 40);
  ASSERT_TRUE(w->Open(source));
  Column("Region")->SetFilterFromText(u"South");
  TobDBGrid* grid = w->Grid();
  std::vector<int32_t> visible;
  for (int32_t i = 0; i < grid->DataRows->Count(); ++i)
    if ((*grid->DataRows)[i]->GetVisible()) visible.push_back((*grid->DataRows)[i]->RecordNo);
  ASSERT_EQ(visible.size(), 13u);
  const std::string target = dirs.Doc("south.dozo");
  TqelDOZOExport e(Utf8ToWide(target), true, MainWrapper());
  ASSERT_TRUE(e.Execute());

  auto in = TDozoReader::CreateFromFile(Utf8ToWide(source));
  auto out = TDozoReader::CreateFromFile(Utf8ToWide(target));
  ASSERT_EQ(out->GetRecordCount(), int32_t(visible.size()));
  ASSERT_EQ(out->GetFieldCount(), in->GetFieldCount());
  for (int32_t f = 0; f < in->GetFieldCount(); ++f) {
    EXPECT_EQ(out->FieldDefs()[f]->Name, in->FieldDefs()[f]->Name);
    // The calculated field keeps its formula and no stored values.
    EXPECT_EQ(out->FieldDefs()[f]->Calculated(), in->FieldDefs()[f]->Calculated());
  }
  for (size_t r = 0; r < visible.size(); ++r) {
    for (int32_t f = 0; f < in->GetFieldCount(); ++f) {
      SCOPED_TRACE("row " + std::to_string(r) + " field " + std::to_string(f));
      EXPECT_EQ(out->IsNull(int32_t(r), f), in->IsNull(visible[r], f));
      if (in->FieldDefs()[f]->DataType == dzBinary) {
        TMemoryStream a, b;
        in->ReadBlobInto(visible[r], f, a);
        out->ReadBlobInto(int32_t(r), f, b);
        EXPECT_EQ(a.Size(), b.Size());
      } else {
        EXPECT_EQ(out->GetAsString(int32_t(r), f), in->GetAsString(visible[r], f));
      }
    }
  }
}

TEST_F(DataFileExport, AFailureIsReportedAndNoFileIsLeft) {
  const std::string source = exporttest::WriteMixedFile(dirs.Doc("mixed.dozo"), 5);
  ASSERT_TRUE(w->Open(source));
  const std::string target = dirs.Doc("missing/folder/out.dozo");
  TqelDOZOExport copy(Utf8ToWide(target), false, MainWrapper());
  EXPECT_FALSE(copy.Execute());
  TqelDOZOExport rewrite(Utf8ToWide(target), true, MainWrapper());
  EXPECT_FALSE(rewrite.Execute());
  EXPECT_FALSE(std::filesystem::exists(target));
  TqelDOZOExport none(Utf8ToWide(dirs.Doc("none.dozo")), false, nullptr);
  EXPECT_FALSE(none.Execute());
}

// A grid over a dataset: one field per dataset field, the captions as display names.
TEST(DataFileExportDataSet, FieldsCaptionsHeaderAndABlobThatReadsBackNull) {
  TExportFrameRoot dirs{"dozo-cexport-ds"};
  dirs.Enter();
  {
    EnsureUiApplication();
    dbgridtest::TDBGridHost host;
    TobDBGrid& g = host.Grid();
    TComponent owner;
    auto* ds = new TMemoryDataSet(&owner);
    ds->FieldDefs().Add("Id", ftInteger);
    ds->FieldDefs().Add("Name", ftWideString, 40);
    ds->FieldDefs().Add("Amount", ftFloat);
    ds->FieldDefs().Add("Photo", ftBlob);
    ds->FieldDefs().Add("Big", ftLargeint);
    ds->Open();
    for (int i = 0; i < 5; ++i)
      ds->AppendRecord({Variant(i + 1), Variant(WideString(u"Name ") + Utf8ToWide(std::to_string(i))),
                        i == 2 ? Variant::Null() : Variant(i * 1.5), Variant::Null(), Variant(int64_t(1) << 40)});
    auto* source = new TDataSource(&owner);
    source->SetDataSet(ds);
    g.SetDataSource(source);
    for (int f = 0; f < ds->Fields().Count(); ++f) g.AddColumnForField(ds->Fields()[f]);
    g.LoadRows();
    g.FindColumnByFieldName("Name")->SetCaption(u"Customer name");
    g.FindColumnByFieldName("Amount")->SetCaption(u"Order total");
    TobgWrapper wrapper;
    wrapper.Grid = &g;
    const std::string target = dirs.Doc("ds.dozo");
    TqelDOZOExport e(Utf8ToWide(target), false, &wrapper);
    e.LayoutName = Utf8ToWide(dirs.Doc("ds.obwl"));
    const bool ok = e.Execute();
    wrapper.Grid = nullptr;
    ASSERT_TRUE(ok);

    auto r = TDozoReader::CreateFromFile(Utf8ToWide(target));
    ASSERT_EQ(r->GetFieldCount(), 5);
    ASSERT_EQ(r->GetRecordCount(), 5);
    EXPECT_EQ(r->FieldDefs()[0]->Name, "Id");
    EXPECT_EQ(r->FieldDefs()[1]->DisplayName, u"Customer name");
    EXPECT_EQ(r->FieldDefs()[2]->DisplayName, u"Order total");
    EXPECT_EQ(r->FieldDefs()[3]->DataType, dzBinary);
    for (int32_t row = 0; row < 5; ++row) {
      EXPECT_EQ(r->GetAsVariant(row, 0).AsInteger(), row + 1);
      EXPECT_EQ(r->GetAsVariant(row, 1).AsWideString(), u"Name " + Utf8ToWide(std::to_string(row)));
      EXPECT_EQ(r->IsNull(row, 2), row == 2);
      if (row != 2) {
        EXPECT_DOUBLE_EQ(r->GetAsVariant(row, 2).AsDouble(), row * 1.5);
      }
      EXPECT_TRUE(r->IsNull(row, 3));
      EXPECT_EQ(r->GetAsVariant(row, 4).AsInt64(), int64_t(1) << 40);
    }
    const TobFileInfo& info = r->FileInfo();
    EXPECT_EQ(info.CXRate, u"CXRate");
    EXPECT_EQ(info.Creator, CurrentUserName());
    EXPECT_EQ(info.LayoutSrc, u"ds.obwl");  // same folder: the name alone
    EXPECT_EQ(info.Generator, "Kelvra");
    r.reset();
    // The header entries in their order.
    const std::string bytes = Bytes(target);
    size_t last = 0;
    for (const char* key : {"CXRate", "Creator", "LayoutSrc", "Generator", "Locale"}) {
      const size_t at = bytes.find(key);
      ASSERT_NE(at, std::string::npos) << key;
      EXPECT_GT(at, last) << key;
      last = at;
    }
    EXPECT_NE(bytes.find("en-us"), std::string::npos);
  }
  dirs.Leave();
}

// ---- the command line --------------------------------------------------------------------------------

struct TArgsCase {
  std::vector<const char16_t*> Args;
  const char16_t* Job;
  const char16_t* Silent;
  bool ExportData;
};

TEST(CmdLineExportMgr, ArgumentsBecomeOneRequest) {
  const WideString longName(1500, u'x');
  const TArgsCase cases[] = {
      {{}, u"", u"", false},
      {{u"/tmp/sales.dozo", u"/LAYOUT=x.obwl"}, u"", u"", false},
      // The path keeps its spelling; only the key matches ignoring case.
      {{u"/output=/tmp/Out/Sales.pdf"}, u"/tmp/Out/Sales.pdf", u"", false},
      {{u"\"/OUTPUT=/tmp/a b/c.CSV\""}, u"/tmp/a b/c.CSV", u"", false},
      {{u"/EXPORTDATA", u"/OUTPUT=/tmp/d.csv"}, u"/tmp/d.csv", u"", true},
      {{u"/exportdata"}, u"", u"", true},
      // The last key wins.
      {{u"/OUTPUT=/tmp/a.pdf", u"/PRINT"}, u"#PRINT#", u"", false},
      {{u"/PRINT", u"/OUTPUT=/tmp/a.pdf"}, u"/tmp/a.pdf", u"", false},
      {{u"/SILENTPRINT=Laser 5"}, u"#PRINT#\"Laser 5\"", u"1", false},
      {{u"/silentprint=\"Laser 5\""}, u"#PRINT#\"Laser 5\"", u"1", false},
      {{u"/PRINTSET"}, u"#PRINTSET#", u"", false},
      {{u"/PRINTSET=Office"}, u"#PRINTSET#\"Office\"", u"", false},
      {{u"/Print=HP"}, u"#PRINT#\"HP\"", u"", false},
  };
  for (const TArgsCase& c : cases) {
    std::vector<WideString> args(c.Args.begin(), c.Args.end());
    SCOPED_TRACE(args.empty() ? std::string("(none)") : WideToUtf8(args.back()));
    TobCmdLineExportMgr m(args);
    EXPECT_EQ(m.Job, c.Job);
    EXPECT_EQ(m.Silent, c.Silent);
    EXPECT_EQ(m.ExportData, c.ExportData);
  }
  // A printer name is cut at 1024 characters.
  TobCmdLineExportMgr m({u"/PRINT=" + longName});
  EXPECT_EQ(m.Job, u"#PRINT#\"" + WideString(1024, u'x') + u"\"");
  // By default the process's own arguments.
  SetProcessArguments({u"prog", u"/OUTPUT=/tmp/x.xls"});
  TobCmdLineExportMgr fromProcess;
  EXPECT_EQ(fromProcess.Job, u"/tmp/x.xls");
  SetProcessArguments({});
}

TEST(CmdLineExportMgr, TheKindFollowsTheExtension) {
  EXPECT_EQ(ExportKindOfFile(u"/a/b.PDF"), ekPDF);
  EXPECT_EQ(ExportKindOfFile(u"b.html"), ekHTML);  // the first match
  EXPECT_EQ(ExportKindOfFile(u"b.htm"), ekHTM);
  EXPECT_EQ(ExportKindOfFile(u"b.csv"), ekCSV);
  EXPECT_EQ(ExportKindOfFile(u"b.docx"), -1);
  EXPECT_EQ(ExportKindOfFile(u"noext"), -1);
}

// A document that records what the manager asks of it.
class TRecordingDoc : public TCustomDoc {
 public:
  explicit TRecordingDoc(uint8_t type) : TCustomDoc(nullptr, type) {}
  std::vector<std::string> calls;
  void Print() override { calls.push_back("print"); }
  void SilentPrint() override { calls.push_back("silent"); }
  void Export(uint8_t kind, const WideString& fileName, bool dataOnly, bool allCells, IReportExportFilter*,
              int32_t) override {
    calls.push_back("export " + std::to_string(kind) + (dataOnly ? " data" : "") + (allCells ? " all" : "") + " " +
                    WideToUtf8(fileName));
    std::ofstream(WideToUtf8(fileName)) << "x";
  }
};

TEST(CmdLineExportMgr, RunCarriesOutTheRequestOnce) {
  TExportFrameRoot dirs{"dozo-cexport-run"};
  dirs.Enter();
  SetDialogs(std::make_shared<TRecordingDialogService>());
  {
    TRecordingDoc doc(4);
    bool printed = true, setup = true;
    TobCmdLineExportMgr none(std::vector<WideString>{});
    EXPECT_FALSE(none.Run(4, doc, printed, setup));
    EXPECT_TRUE(doc.calls.empty());

    const WideString out = Utf8ToWide(dirs.Doc("Out.CSV"));
    TobCmdLineExportMgr m({u"/EXPORTDATA", u"/OUTPUT=" + out});
    EXPECT_TRUE(m.Run(4, doc, printed, setup));
    EXPECT_FALSE(printed);
    EXPECT_FALSE(setup);
    EXPECT_FALSE(m.Failed);
    ASSERT_EQ(doc.calls.size(), 1u);
    EXPECT_EQ(doc.calls[0], "export 7 data all " + WideToUtf8(out));
    // The request is done with.
    EXPECT_TRUE(m.Job.empty());
    EXPECT_FALSE(m.ExportData);
    EXPECT_FALSE(m.Run(4, doc, printed, setup));

    // A file of no kind is not exported and the run says so.
    TobCmdLineExportMgr unknown({u"/OUTPUT=" + Utf8ToWide(dirs.Doc("a.docx"))});
    EXPECT_TRUE(unknown.Run(4, doc, printed, setup));
    EXPECT_TRUE(unknown.Failed);
    EXPECT_EQ(doc.calls.size(), 1u);

    // A freeform report prints for a print set-up too; a map view does nothing.
    TRecordingDoc report(3);
    TobCmdLineExportMgr printSet({u"/PRINTSET"});
    EXPECT_TRUE(printSet.Run(3, report, printed, setup));
    EXPECT_TRUE(printed);
    EXPECT_FALSE(setup);
    EXPECT_EQ(report.calls, std::vector<std::string>{"print"});
    TRecordingDoc map(5);
    TobCmdLineExportMgr print({u"/PRINT"});
    EXPECT_TRUE(print.Run(5, map, printed, setup));
    EXPECT_FALSE(printed);
    EXPECT_TRUE(map.calls.empty());
  }
  SetDialogs(nullptr);
  dirs.Leave();
}

TEST_F(DataFileExport, SilentPrintChoosesThePrinterAndPrintSetPrintsNothing) {
  TRecordingPrinterList printers;
  printers.Names = {u"Office Jet", u"Laser 5 (second floor)", u"Laser 50"};
  printers.Current = 0;
  SetPrinterList(&printers);
  const std::string source = exporttest::WriteMixedFile(dirs.Doc("mixed.dozo"), 5);
  ASSERT_TRUE(w->Open(source));
  TCustomDoc* doc = FrameDocumentObject(w->Frame());
  int silent = 0, shown = 0;
  // A recording document that borrows the open document's report wrapper (the printer choice).
  class TWrapped : public TCustomDoc {
   public:
    TWrapped(TCustomDoc& real, int& s, int& p) : TCustomDoc(nullptr, 4), real_(real), s_(s), p_(p) {}
    void Print() override { ++p_; }
    void SilentPrint() override { ++s_; }
    TCustomDoc& real_;
    int &s_, &p_;
  };
  TWrapped wrapped(*doc, silent, shown);
  wrapped.ReportWrapper.swap(doc->ReportWrapper);
  bool printed = false, setup = false;
  TobCmdLineExportMgr sp({u"/SILENTPRINT=laser 5"});
  EXPECT_EQ(sp.Silent, u"1");
  EXPECT_TRUE(sp.Run(4, wrapped, printed, setup));
  EXPECT_TRUE(printed);
  EXPECT_FALSE(setup);
  EXPECT_EQ(silent, 1);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(printers.Current, 1);
  TobCmdLineExportMgr ps({u"/PRINTSET=Laser 50"});
  EXPECT_TRUE(ps.Run(4, wrapped, printed, setup));
  EXPECT_FALSE(printed);
  EXPECT_TRUE(setup);
  EXPECT_EQ(silent, 1);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(printers.Current, 2);
  wrapped.ReportWrapper.swap(doc->ReportWrapper);
  SetPrinterList(nullptr);
}

// The whole road: the frame in console mode opens the file and writes what the command line asks.
// A data exporter that writes how many rows the walk handed it.
class TCountingDataExport : public TobExport {
 public:
  void SetGrid(TobCustomDBGrid* grid) override { grid_ = grid; }
  void Execute() override {
    std::ofstream(FileName, std::ios::binary) << "data rows " << (grid_ && grid_->DataRows ? grid_->DataRows->Count() : -1);
  }

 private:
  TobCustomDBGrid* grid_ = nullptr;
};

// The whole road: the frame in console mode opens the file and writes what the command line asks.
TEST_F(DataFileExport, TheFrameInConsoleModeWritesTheRequestedFileAndEnds) {
  SetDataExporterClass(ekCSV, [] { return std::unique_ptr<TobExport>(std::make_unique<TCountingDataExport>()); });
  const std::string source = exporttest::WriteMixedFile(dirs.Doc("mixed.dozo"), 12);
  const std::string csv = dirs.Doc("Data Only.csv");
  SetProcessArguments({u"dozo-view", Utf8ToWide(source), u"/EXPORTDATA", u"\"/Output=" + Utf8ToWide(csv) + u"\""});
  SetConsoleMode(true);
  ASSERT_TRUE(w->Open(source));
  EXPECT_TRUE(w->Frame().CommandLineEnded);
  EXPECT_FALSE(w->Frame().CommandLineFailed);
  EXPECT_EQ(Bytes(csv), "data rows 12");
}

// A printer engine that records each print and whether it asked the user.
struct TRecordingGridPrinter : IGridPrinter {
  static inline std::vector<bool> prints;
  void SetGrid(TobCustomDBGrid*) override {}
  void Print(bool withDialogs) override { prints.push_back(withDialogs); }
  void PageSetup(int) override {}
  void Preview(TComponent*) override {}
  void SetPortrait(bool) override {}
  void SetCopies(int) override {}
  void SetMargin(int, double) override {}
};

TEST_F(DataFileExport, ASilentPrintKeyPrintsWithoutAskingAndThePrintSetUpKeepsTheFrame) {
  TRecordingGridPrinter::prints.clear();
  SetGridPrinterClass([] { return std::unique_ptr<IGridPrinter>(std::make_unique<TRecordingGridPrinter>()); });
  const std::string source = exporttest::WriteMixedFile(dirs.Doc("mixed.dozo"), 4);
  SetProcessArguments({u"dozo-view", u"/SILENTPRINT"});
  SetConsoleMode(true);
  ASSERT_TRUE(w->Open(source));
  EXPECT_TRUE(w->Frame().CommandLineEnded);
  EXPECT_EQ(TRecordingGridPrinter::prints, std::vector<bool>{false});
  frametest::TShownFrameWindow setup;
  SetProcessArguments({u"dozo-view", u"/PRINTSET"});
  ASSERT_TRUE(setup.Open(source));
  EXPECT_FALSE(setup.Frame().CommandLineEnded);
  EXPECT_EQ(TRecordingGridPrinter::prints.size(), 1u);
  setup.Frame().CloseDocument(true);
  SetGridPrinterClass(nullptr);
}

TEST_F(DataFileExport, AnExportThatWritesNothingFailsTheConsoleRun) {
  SetDataExporterClass(ekCSV, nullptr);
  const std::string source = exporttest::WriteMixedFile(dirs.Doc("mixed.dozo"), 3);
  for (const char* name : {"nothing.csv", "nothing.docx"}) {
    SCOPED_TRACE(name);
    frametest::TShownFrameWindow window;
    SetProcessArguments({u"dozo-view", u"/EXPORTDATA", u"/OUTPUT=" + Utf8ToWide(dirs.Doc(name))});
    SetConsoleMode(true);
    ASSERT_TRUE(window.Open(source));
    EXPECT_TRUE(window.Frame().CommandLineEnded);
    EXPECT_TRUE(window.Frame().CommandLineFailed);
    EXPECT_FALSE(std::filesystem::exists(dirs.Doc(name)));
    window.Frame().CloseDocument(true);
  }
}

TEST_F(DataFileExport, AGridExportIsWrittenOnlyInConsoleMode) {
  const std::string source = exporttest::WriteMixedFile(dirs.Doc("mixed.dozo"), 12);
  const std::string html = dirs.Doc("Grid.html");
  SetProcessArguments({u"dozo-view", Utf8ToWide(source), u"/OUTPUT=" + Utf8ToWide(html)});
  SetConsoleMode(true);
  ASSERT_TRUE(w->Open(source));
  EXPECT_TRUE(w->Frame().CommandLineEnded);
  EXPECT_FALSE(w->Frame().CommandLineFailed);
  // Every row is written: the last one's amount is there.
  EXPECT_NE(Bytes(html).find(">111</TD>"), std::string::npos);
  // Without console mode the arguments are left alone.
  frametest::TShownFrameWindow quiet;
  SetConsoleMode(false);
  const std::string other = dirs.Doc("other.html");
  SetProcessArguments({u"dozo-view", Utf8ToWide(source), u"/OUTPUT=" + Utf8ToWide(other)});
  ASSERT_TRUE(quiet.Open(source));
  EXPECT_FALSE(quiet.Frame().CommandLineEnded);
  EXPECT_FALSE(std::filesystem::exists(other));
  quiet.Frame().CloseDocument(true);
}

}  // namespace
}  // namespace dozo
