#include "DemoSmartView.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Class_LotusNotes.h"
#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "NotesWorld.h"
#include "OBDBGrid.h"
#include "OB_Util.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiDialogs.h"
#include "uDSACacheDozo.h"
#include "uDSAConvertUtils.h"
#include "uDSALNDB.h"
#include "uDSALayout.h"
#include "uDSAStartup.h"

namespace dozo::demo {

namespace {

// Nothing is shown while the world is built: messages go to the terminal.
class TerminalDialogs : public IDialogService {
 public:
  int MessageBox(const WideString& text, const WideString& caption, uint32_t) override {
    std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
    return id::OK;
  }
};

// Temporary files of the run, removed however it ends.
struct TTempFiles {
  std::vector<WideString> files;
  ~TTempFiles() { DeleteTempFiles(files); }
  AnsiString Add(const WideString& extension) {
    files.push_back(GetTempFileNameWithExt(extension));
    return WideToUtf8(files.back());
  }
};

[[noreturn]] void Fail(const std::string& step) { throw Exception("demo smart view: " + step); }

TobColumnInfo DemoFormula() {
  TobColumnInfo f;
  f.ColumnKind = 2;
  f.Name = Utf8ToWide(kDemoFormulaName);
  f.Formula = Utf8ToWide(kDemoFormulaText);
  f.DataType = 0;
  f.Checked = true;
  return f;
}

}  // namespace

void WriteDemoSmartView(const std::string& programDir) {
  // The frame draws into offscreen windows only.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  SetAnsiCodePage(1252);
  SetMainThread();
  SetDialogs(std::make_shared<TerminalDialogs>());
  NotesWorld::SetProgramDirectory(programDir);
  StartupDSAddin();
  InitNotes();
  EnsureUiApplication();
  StartupKelvraImpl();
  struct Shutdown {
    ~Shutdown() { ShutdownKelvraImpl(); }
  } shutdown;

  const WideString server, database = Utf8ToWide(kDemoSmartViewDatabase), view = Utf8ToWide(kDemoSmartViewView);
  const TobColumnInfoList formulas{DemoFormula()};
  TTempFiles temp;

  // The view's data with the formula column, as the frame generates it for a smart view.
  TDSALNDB db;
  db.SetServerDB(server, database);
  TobColumnInfoList columns;
  db.GetViewColumns(columns, view);
  TXmlDocument model;
  GetFieldsnFuncsLn2DozoXML(columns, {}, formulas, model);
  // Named after the view, in a folder of its own: the frame's page caption is the file's name.
  const std::filesystem::path folder = temp.Add(u"");
  temp.files.pop_back();  // the data file's removal takes its folder with it
  std::error_code ec;
  std::filesystem::remove(folder, ec);
  if (!std::filesystem::create_directory(folder, ec)) Fail("cannot create a temporary folder");
  const AnsiString dataFile = (folder / (WideToUtf8(view) + ".dozo")).string();
  temp.files.push_back(Utf8ToWide(dataFile));
  TDateTime since = 0;
  if (!db.GenerateDozoFile(dataFile, since, true, &model, view, 0, nullptr, nullptr, nullptr))
    Fail("the data of \"" + WideToUtf8(view) + "\" could not be generated");

  // Opened, grouped and written by the analysis frame.
  const AnsiString layoutFile = temp.Add(u".obwl");
  {
    TCommonFrame frame;
    frame.OpenURL(u"FILE://" + Utf8ToWide(dataFile));
    frame.TimerTimer();
    TCustomDoc* doc = frame.Loaded() ? FrameDocumentObject(frame) : nullptr;
    TobgWrapper* wrapper = doc && doc->ReportWrapper ? doc->ReportWrapper->GetMainWrapper() : nullptr;
    TobDBGrid* grid = wrapper ? wrapper->DBGrid() : nullptr;
    if (!grid) Fail("the generated data did not open in the analysis frame");
    TobgColumn* region = grid->FindColumnByFieldName("Region");
    if (!region || !grid->CanGroupColumn(region)) Fail("the data has no \"Region\" column to group by");
    grid->GroupByColumn(region);
    // As the add-in's grid does: the record's own key column hidden, the client data types kept
    // with the columns.
    if (TobgColumn* key = grid->FindColumnByFieldName("DSANoteID")) key->SetVisible(false);
    TobBehaviourOptions options = grid->BehaviourOptions;
    options.Include(boColumnTypeChanges);
    grid->SetBehaviourOptions(options);
    if (!grid->FindColumnByFieldName(kDemoFormulaName)) Fail("the data has no formula column");
    wrapper->OnSaveLayout = [&formulas](TobgWrapper&, TXmlNode layout) { WriteLayoutFormulas(layout, formulas); };
    const bool saved = frame.SaveLayout(Utf8ToWide(layoutFile), false);
    wrapper->OnSaveLayout = nullptr;
    frame.CloseDocument(true);
    if (!saved) Fail("the layout could not be written");
  }

  // Stored in the view's database, readable by anyone.
  TdsaLayoutRecord record;
  record.LayoutName = Utf8ToWide(kDemoSmartViewName);
  record.ViewName = view;
  record.SourceServer = server;
  record.SourceDatabase = database;
  record.Layout = std::make_unique<TXmlDocument>();
  record.Layout->LoadFromFile(layoutFile);
  if (!record.Layout->DocumentElement()) Fail("the written layout is empty");
  record.SetPublicAccess();
  TNotesDatabase target;
  target.Open(server, database);
  if (!record.Save(target)) Fail("the smart view could not be saved into " + WideToUtf8(database));
}

}  // namespace dozo::demo
