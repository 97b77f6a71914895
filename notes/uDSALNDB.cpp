#include "uDSALNDB.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "Class_LotusNotes.h"
#include "MorClasses.h"
#include "OB_Util.h"
#include "RtlDateFormat.h"
#include "RtlLocale.h"
#include "RtlThread.h"
#include "SRF_Utils.h"
#include "SRF_Writer.h"
#include "qelAlert.h"
#include "qelLNDataSet.h"
#include "qelLNFieldClasses.h"
#include "qelLogger.h"
#include "uCoreCommonConsts.h"
#include "uDSAConvertUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TDSALNDB) {}
DOZO_CLASS_IMPL(TDSALNDBThread) {}

namespace {

std::mutex gRegistrarMutex;
std::function<void(const WideString&)> gRegistrar;

// On the main thread: directly there, otherwise as a blocking queued call (mode 2 serves it).
void OnMainThread(const std::function<void()>& call) {
  if (IsMainThread())
    call();
  else
    SynchronizeCall(call);
}

void ShowBox(const WideString& text, int kind) {
  OnMainThread([&] {
    if (TCoreCommonConsts* c = gCCC()) {
      c->ShowMessageBox(text, kind);
    } else {
      TCoreCommonConsts plain;
      plain.ShowMessageBox(text, kind);
    }
  });
}

// The three boxes of a failed client call; notFound replaces the "$0103" text.
void ShowNotesFailure(const ELotusNotes& e, const WideString& notFound) {
  const WideString& m = e.Message();
  if (m.find(u"$0103") != WideString::npos)
    ShowBox(notFound, 1);
  else if (m.find(u"$1C77") != WideString::npos)
    ShowBox(u"Connection to the Server cannot be established. Please try again later.", 3);
  else
    ShowBox(m, 1);
}

void RemoveFile(const AnsiString& fileName) {
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(fileName), ec);
}

// After a failure: the file the run began, or the empty place-holder of a temporary name; a
// file that was there with content before the run stays.
void RemoveFailedFile(const AnsiString& fileName, bool writing) {
  std::error_code ec;
  if (writing || std::filesystem::file_size(std::filesystem::path(fileName), ec) == 0) RemoveFile(fileName);
}

// Calls the progress procedure on the main thread; the answer comes back through an atomic.
bool CallProgress(TDSAProgressProc progress, void* userData, const AnsiString& text, int32_t percent) {
  if (!progress) return true;
  std::atomic<bool> answer{false};
  OnMainThread([&] {
    bool cont = false;
    progress(userData, text.c_str(), percent, cont);
    answer.store(cont);
  });
  return answer.load();
}

// Sets up a dataset over a view as every generation and design question does.
void SetUpDataSet(TqelLNDataSet& ds, TLnDatabase* database, const WideString& view) {
  ds.SetDatabase(database);
  ds.SetDocsView(view);
  ds.SetRawMode(false);
  ds.SetUseSummary(true);
  ds.SetSortKind(lkNone);
  ds.SetCacheValues(true);
}

bool IsIconColumn(TqelLNDataSet& ds, const TqelLNField* f) {
  if (!f || f->Column().empty()) return false;
  TViewColumnItems& cols = ds.ViewColumns();
  const int i = cols.IndexOf(f->Column(), true);
  return i >= 0 && cols.Items(i)->Icon;
}

// Seconds since the last call (the first call starts the watch).
class TPhaseWatch {
 public:
  double Lap() {
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return s;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

enum class CellKind : uint8_t { Icon, Multi, Wide, Float, DateTime, Text };

const WideString kWrongValue = u"Wrong Value";

// Writes the open dataset to fileName. A failure of the writer or of moving to the next row
// raises; per-cell read failures become the error value.
void DataSetToDozo(TDSALNDB& self, TqelLNDataSet& ds, const TStringList& captions, const AnsiString& fileName,
                   TDSAProgressProc progress, void* userData, const AnsiString& generator, TPhaseWatch& watch,
                   TDSAGenerationTimes& times) {
  LogTrace(self.FTracePrefix + "TDSALNDB.GenerateDozoFile.DataSetToDozo");
  std::unique_ptr<TDozoWriter> w = TDozoWriter::CreateFile(Utf8ToWide(fileName), deUtf16LE);
  const int n = ds.FieldCount();
  std::vector<CellKind> kinds(n, CellKind::Text);
  std::vector<uint8_t> types(n, 0);
  // The list of a list field, read once per cell: such a field is null exactly when its list
  // holds no value.
  std::vector<std::function<Variant()>> lists(n);
  // The list fields' own classes, to answer a cell from the list read once (the null test and
  // the value each read the list otherwise).
  std::vector<TNumberRangeField*> numberLists(n, nullptr);
  std::vector<TTimeRangeField*> timeLists(n, nullptr);
  std::vector<TWideStringListField*> textLists(n, nullptr);
  for (int i = 0; i < n; ++i) {
    TField* field = ds.Fields()[i];
    if (auto* f = dynamic_cast<TNumberRangeField*>(field)) {
      lists[i] = [f] { return f->ListValue(); };
      numberLists[i] = f;
    } else if (auto* t = dynamic_cast<TTimeRangeField*>(field)) {
      lists[i] = [t] { return t->ListValue(); };
      timeLists[i] = t;
    } else if (auto* s = dynamic_cast<TWideStringListField*>(field)) {
      lists[i] = [s] { return s->ListValue(); };
      textLists[i] = s;
    }
    TqelLNField* d = ds.DataFields().FindByDataSetField(field);
    uint8_t type;
    if (IsIconColumn(ds, d)) {
      type = dzString;
      kinds[i] = CellKind::Icon;
    } else {
      type = FieldTypeToDozoType(field->DataType());
      if (d && d->MultiType() == lmSeparator) {
        type = type == dzBoolean ? uint8_t(dzMvBoolean) : uint8_t(type + 11);
        kinds[i] = CellKind::Multi;
      } else if (type == dzWideString) {
        kinds[i] = CellKind::Wide;
      } else if (type == dzFloat) {
        kinds[i] = CellKind::Float;
      } else if (type == dzDateTime || type == dzDate || type == dzTime) {
        kinds[i] = CellKind::DateTime;
      }
    }
    types[i] = type;
    TWriterDozoFieldDef* def = w->AddFieldDef(field->FieldName, type);
    const AnsiString label = i < captions.Count() ? captions.Strings(i) : WideToUtf8(field->GetDisplayLabel());
    def->DisplayName = Utf8ToWide(label);
  }
  TWriterDozoFieldDef* idDef = w->AddFieldDef("DSANoteID", dzInteger);
  idDef->DisplayName = u"DSANoteID";
  idDef->SetHasLinks(true);
  w->WriteHeader();
  TobFileInfo info;
  info.Creator = u"Dostrel Cordane";
  info.LayoutSrc = u"layout.obwl";
  info.Generator = generator;
  w->SetFileInfo(info);
  char locale[8];
  std::snprintf(locale, sizeof locale, "%04X", unsigned(GetUserDefaultLCID() & 0xFFFF));
  w->SetLocale(locale);

  ds.First();
  times.ViewRead += watch.Lap();
  const int32_t total = ds.RecordCount();
  TDSAProgressCounter counter(total);
  while (!ds.Eof()) {
    for (int i = 0; i < n; ++i) {
      TField* field = ds.Fields()[i];
      // The value is read first; only reading may turn into the error value.
      enum { Null, Ansi, Wide, Float, Date, Var, Array } what = Null;
      AnsiString ansi;
      WideString wide;
      double number = 0;
      TDozoVariant var;
      Variant list;
      bool wrong = false;
      try {
        if (kinds[i] == CellKind::Multi && lists[i]) {
          list = lists[i]();
          const bool none = list.IsNull() || list.IsEmpty();
          what = !none && VarIsArray(list) && VarArrayHighBound(list) >= VarArrayLowBound(list) ? Array : Null;
        } else if ((kinds[i] == CellKind::Wide && textLists[i]) || (kinds[i] == CellKind::Float && numberLists[i]) ||
                   (kinds[i] == CellKind::DateTime && timeLists[i])) {
          // What IsNull, then AsWideString / AsFloat / AsDateTime answer, from one read.
          list = lists[i]();
          if (list.IsNull() || list.IsEmpty()) {
            what = Null;
          } else if (kinds[i] == CellKind::Wide) {
            wide = textLists[i]->WideTextOf(list);
            what = Wide;
          } else if (kinds[i] == CellKind::Float) {
            number = numberLists[i]->FloatOf(list);
            what = Float;
          } else {
            number = timeLists[i]->DateTimeOf(list);
            what = Date;
          }
        } else if (kinds[i] == CellKind::Icon && lists[i]) {
          // A list field without a value has the empty text, which is no icon either.
          ansi = field->AsString();
          what = (ansi.empty() || ansi == "0" || ansi == "9999") ? Null : Ansi;
        } else if (field->IsNull()) {
          what = Null;
        } else {
          switch (kinds[i]) {
            case CellKind::Icon:
              ansi = field->AsString();
              what = (ansi.empty() || ansi == "0" || ansi == "9999") ? Null : Ansi;
              break;
            case CellKind::Multi: throw EConvertError("Not a list field");
            case CellKind::Wide:
              wide = field->AsWideString();
              what = Wide;
              break;
            case CellKind::Float:
              number = field->AsFloat();
              what = Float;
              break;
            case CellKind::DateTime:
              number = field->AsDateTime();
              what = Date;
              break;
            case CellKind::Text:
              StrToDozoVariant(std::string_view(field->AsString()), types[i], var);
              what = Var;
              break;
          }
        }
      } catch (const std::exception&) {
        wrong = true;
      }
      if (wrong) {
        // The error value fits only text slots; other slots stay empty.
        if (types[i] == dzWideString)
          w->AddWideString(kWrongValue);
        else if (types[i] == dzString)
          w->AddString("Wrong Value");
        else
          w->AddNull();
        continue;
      }
      switch (what) {
        case Null: w->AddNull(); break;
        case Ansi: w->AddString(ansi); break;
        case Wide: w->AddWideString(wide); break;
        case Float: w->AddFloat(number); break;
        case Date:
          if (types[i] == dzDate)
            w->AddDate(number);
          else if (types[i] == dzTime)
            w->AddTime(number);
          else
            w->AddDateTime(number);
          break;
        case Var: w->AddDozoVariant(var); break;
        case Array: w->AddVariantArray(list); break;
      }
    }
    const AnsiString link = DSANoteIDText(ds.CurrentNoteID());
    w->AddInteger(-1, &link);
    w->PostRecord();
    counter.Row();
    const int32_t count = counter.Count(), percent = counter.Percent();
    if (count % 1000 == 0) {
      bool cont = false;
      try {
        cont = CallProgress(progress, userData, DSAProgressText(count, total, percent), percent);
      } catch (const std::exception&) {
        LogTrace("DSDALI Check 3");
        cont = true;
      }
      if (!cont) break;
    }
    if (self.FTerminated.load()) break;
    ds.Next();
  }
  try {
    CallProgress(progress, userData, DSAProgressText(total, total, 100), 100);
  } catch (const std::exception&) {
    LogTrace("DSDALI Check 6");
  }
  times.RowLoop = watch.Lap();
  w->Close();
  LogTrace(self.FTracePrefix + "TDSALNDB.GenerateDozoFile.DataSetToDozo");
}

}  // namespace

AnsiString DSAProgressText(int32_t count, int32_t total, int32_t percent) {
  return std::to_string(count) + "/" + std::to_string(total) + "   " + std::to_string(percent) + "% complete";
}

int32_t DSAProgressPercent(int32_t count, int32_t total) {
  if (total <= 0) return 0;
  return int32_t(std::nearbyint(double(count) / double(total) * 100.0));  // to nearest, ties to even
}

AnsiString DSAGeneratorText(const WideString& server, const WideString& database, const WideString& view) {
  TXmlDocument doc;
  doc.SetFormattedOutput(false);
  TXmlNode root = doc.CreateDocumentElement(u"LN_VIEW");
  if (!server.empty()) root.SetAttribute(u"Server", server);
  if (!database.empty()) root.SetAttribute(u"Database", database);
  if (!view.empty()) root.SetAttribute(u"ViewName", view);
  return XmlTextToAnsi(doc.SaveToWide());
}

// The header entry is ANSI text read back with AnsiToWide: characters of the code page stay as
// they are, all others become character references, so the names come back exactly.
AnsiString XmlTextToAnsi(const WideString& text) {
  AnsiString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 128) {
      out += static_cast<char>(c);
      continue;
    }
    char32_t code = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      code = 0xFFFD;  // a lone surrogate has no character to refer to
    } else {
      const WideString one(1, c);
      const AnsiString a = WideToAnsi(one);
      if (a.size() == 1 && AnsiToWide(a) == one) {
        out += a;
        continue;
      }
    }
    out += "&#" + std::to_string(static_cast<uint32_t>(code)) + ";";
  }
  return out;
}

AnsiString DSANoteIDText(uint32_t noteId) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", unsigned(noteId));
  return buf;
}

// ---- TDSALNDB -----------------------------------------------------------------------------------

bool TDSALNDB::GenerateDozoFile(const AnsiString& fileName, TDateTime& modifiedSince, bool force,
                                const TXmlDocument* fieldModel, const WideString& view, int32_t /*reserved*/,
                                TNotesDocumentCollection* documents, TDSAProgressProc progress, void* userData) {
  LogTrace("TDSALNDB.GenerateDozoFile : Started Generating the Dozo File");
  FGenTimes = {};
  TPhaseWatch watch;
  bool result = false;
  bool writing = false;
  try {
    DBOpen();
    std::unique_ptr<TNotesDocumentCollection> modified;
    TDateTime until = 0;
    // Changes made while the view is read are picked up by the next run.
    const TDateTime started = Now();
    if (modifiedSince != 0) {
      LogTrace("TDSALNDB.GenerateDozoFile : Getting Modified Documents from :" +
               WideToUtf8(FormatDateTime(u"dd/mm/yy hh:mm:ss", modifiedSince)));
      if (!documents) {
        modified = GetModifiedNotes(Database()->NotesDatabase(), until, modifiedSince);
        documents = modified.get();
        if (modified) LogTrace("TDSALNDB.GenerateDozoFile : Found " + std::to_string(modified->Count()));
      }
      LogTrace("TDSALNDB.GenerateDozoFile : Getting Modified Documents OVER");
    }
    if (documents && documents->Count() == 0 && !force) {
      modifiedSince = until;
    } else {
      TStringList captions;
      LogTrace("TDSALNDB.GenerateDozoFile : Datset Activity Starts");
      TqelLNDataSet ds;
      SetUpDataSet(ds, Database(), view);
      ds.SourceDocuments = documents;
      LogTrace("START Note Read Entries");
      TViewColumnItems& cols = ds.ViewColumns();
      for (int i = 0; i < cols.Count(); ++i) {
        const TViewColumnItem* c = cols.Items(i);
        if (!c->Visible && c->ItemName.find("_$86_") == Utf8String::npos) continue;
        if (c->ItemName.find("ThreadColumn") != Utf8String::npos || c->ItemName.find("ToStuff") != Utf8String::npos)
          continue;
        TqelLNField* f = ds.DataFields().Add();
        f->Assign(c);
        f->SetVisible(true);
        captions.Add(c->Icon ? AnsiString(size_t(i), ' ') : f->Name());
        f->SetMultiType(lmSeparator);
      }
      FGenTimes.DesignRead = watch.Lap();
      // A model applies to the closed dataset and opens it once; without one it opens here.
      const bool modelOpens = fieldModel && fieldModel->DocumentElement();
      if (!modelOpens) ds.Open();
      LogTrace("END Note Read Entries");
      const AnsiString generator = DSAGeneratorText(FServer, FDatabase, view);
      LogTrace("TDSALNDB.GenerateDozoFile : DatsetToDozo Starts");
      if (fieldModel) UpdateDataSet(&ds, fieldModel, captions);
      FGenTimes.ViewRead = watch.Lap();
      writing = true;
      DataSetToDozo(*this, ds, captions, fileName, progress, userData, generator, watch, FGenTimes);
      LogTrace("TDSALNDB.GenerateDozoFile : DatsetToDozo Over and Dozo ready");
      modifiedSince = started;
      result = true;
    }
    // The dataset is released by now: its release counts with the file's assembly.
    if (result) FGenTimes.Assembly = watch.Lap();
  } catch (const ELotusNotes& e) {
    RemoveFailedFile(fileName, writing);
    ShowNotesFailure(e, u"Database not found");
    result = false;
  } catch (...) {
    RemoveFailedFile(fileName, writing);
    LogTrace(FTracePrefix + "TDSALNDB.GenerateDozoFile");
    throw;
  }
  LogTrace(FTracePrefix + "TDSALNDB.GenerateDozoFile");
  LogTrace("TDSALNDB.GenerateDozoFile : Generated the Dozo File");
  return result;
}

namespace {
// A dataset over the view with a database of its own (owned by the dataset).
struct TDesignDataSet {
  TqelLNDataSet ds;
  TqelLNDatabase* db;
  TDesignDataSet(const WideString& server, const WideString& database, const WideString& view)
      : db(new TqelLNDatabase(&ds)) {
    db->SetServerName(server);
    db->SetDatabaseName(database);
    db->Open();
    SetUpDataSet(ds, db, view);
  }
  ~TDesignDataSet() {
    ds.Close();
    db->Close();
  }
};

WideString NotFoundText(const WideString& server, const WideString& database) {
  return u"Database " + server + u"!!" + database + u" not found";
}
}  // namespace

void TDSALNDB::GetCategoryColumnNames(TWideStrings& names, const WideString& view) {
  try {
    TDesignDataSet d(FServer, FDatabase, view);
    names.Clear();
    TViewColumnItems& cols = d.ds.ViewColumns();
    for (int i = 0; i < cols.Count(); ++i) {
      const TViewColumnItem* c = cols.Items(i);
      if (!c->Visible || !c->Categorized) continue;
      TqelLNField* f = d.ds.DataFields().Add();
      f->Assign(c);
      names.Add(Utf8ToWide(f->Name()));
    }
  } catch (const ELotusNotes& e) {
    ShowNotesFailure(e, NotFoundText(FServer, FDatabase));
  }
}

namespace {
// The view's shown columns, each added to the dataset's fields.
void ReadViewColumns(TDesignDataSet& d, const WideString& server, const WideString& database,
                     const WideString& view, TobColumnInfoList& columns) {
  TViewColumnItems& cols = d.ds.ViewColumns();
  for (int i = 0; i < cols.Count(); ++i) {
    const TViewColumnItem* c = cols.Items(i);
    if (!c->Visible) continue;
    TqelLNField* f = d.ds.DataFields().Add();
    f->Assign(c);
    TobColumnInfo info;
    info.Server = server;
    info.Database = database;
    info.View = view;
    info.Name = Utf8ToWide(f->Name());
    info.Formula = Utf8ToWide(f->Name());
    info.DataType = f->DataType();
    info.Checked = false;
    columns.push_back(std::move(info));
  }
}

// The documents' fields that no column names (by item, field, formula or title, without case).
// Reading them fills the view columns as well.
void ReadNonColumnFields(TDesignDataSet& d, TobColumnInfoList& fields) {
  TqelLNFields found;
  d.ds.GetDocsFields(&found);
  std::vector<WideString> known;
  TViewColumnItems& cols = d.ds.ViewColumns();
  for (int i = 0; i < cols.Count(); ++i) {
    const TViewColumnItem* c = cols.Items(i);
    for (const Utf8String* s : {&c->ItemName, &c->FieldName, &c->Formula, &c->Title})
      known.push_back(WideUpperCase(Utf8ToWide(*s)));
  }
  for (int i = 0; i < found.Count(); ++i) {
    const TqelLNField* f = found.Items(i);
    const WideString name = Utf8ToWide(f->Name());
    if (std::find(known.begin(), known.end(), WideUpperCase(name)) != known.end()) continue;
    TobColumnInfo info;
    info.Name = name;
    info.Formula = name;
    info.DataType = f->DataType();
    info.Checked = true;
    fields.push_back(std::move(info));
  }
}
}  // namespace

void TDSALNDB::GetViewColumns(TobColumnInfoList& columns, const WideString& view) {
  columns.clear();
  try {
    TDesignDataSet d(FServer, FDatabase, view);
    ReadViewColumns(d, FServer, FDatabase, view, columns);
  } catch (const ELotusNotes& e) {
    ShowNotesFailure(e, NotFoundText(FServer, FDatabase));
  }
}

void TDSALNDB::GetNonColumnFields(TobColumnInfoList& fields, const WideString& view) {
  fields.clear();
  try {
    TDesignDataSet d(FServer, FDatabase, view);
    ReadNonColumnFields(d, fields);
  } catch (const ELotusNotes& e) {
    ShowNotesFailure(e, NotFoundText(FServer, FDatabase));
  }
}

// The view's design in one read.
void TDSALNDB::GetViewDesign(TobColumnInfoList& columns, TobColumnInfoList& fields, const WideString& view) {
  columns.clear();
  fields.clear();
  try {
    TDesignDataSet d(FServer, FDatabase, view);
    // The document fields first: reading them fills the view columns as well.
    ReadNonColumnFields(d, fields);
    ReadViewColumns(d, FServer, FDatabase, view, columns);
  } catch (const ELotusNotes& e) {
    ShowNotesFailure(e, NotFoundText(FServer, FDatabase));
  }
}

// ---- TDSALNDBThread ---------------------------------------------------------------------------

TDSALNDBThread::TDSALNDBThread(TClassRef dbClass)
    : TCommonNotesDBThread(dbClass ? dbClass : TDSALNDB::StaticClass(), false) {
  SetServerDBView(u"", u"", u"");
  Resume();
}

TDSALNDBThread::~TDSALNDBThread() { TerminateAndWait(); }

TDSALNDB* TDSALNDBThread::LNDB() const {
  auto* db = dynamic_cast<TDSALNDB*>(DB());
  if (!db) throw EInvalidOperation("The worker's database object is not a TDSALNDB");
  return db;
}

WideString TDSALNDBThread::View() const {
  std::lock_guard<std::mutex> lock(FViewMutex);
  return FView;
}

void TDSALNDBThread::SetServerDBView(const WideString& server, const WideString& database, const WideString& view) {
  SetServerDB(server, database);
  std::lock_guard<std::mutex> lock(FViewMutex);
  if (view != FView) {
    LogTrace("TDSALNDBThread.SetServerDBView: " + WideToUtf8(view));
    FView = view;
  }
}

bool TDSALNDBThread::GenerateDozoFile(const AnsiString& fileName, TDateTime& modifiedSince, bool force,
                                      const TXmlDocument* fieldModel, const WideString& view, uint8_t mode,
                                      TNotesDocumentCollection* documents, TDSAProgressProc progress,
                                      void* userData) {
  {
    std::lock_guard<std::mutex> lock(FViewMutex);
    FView = view;
  }
  // The task reads the caller's documents and model: the caller must wait for it.
  if (mode == 1) throw EInvalidOperation("GenerateDozoFile cannot run in wait mode 1");
  if (!ExecuteLock(true)) return false;
  try {
    FGenFileName = Utf8ToWide(fileName);
    FModifiedSince = modifiedSince;
    FProgress = progress;
    FUserData = userData;
    FDocuments = documents;
    FFieldModel = fieldModel;
    FForce = force;
    FGenResult = false;
    if (mode == 0) {
      // The worker's database object belongs to the worker thread; a run here uses one of its
      // own on the same server and database.
      if (FUseGlobalDB)
        if (TCustomLNDB* g = gLNDB()) SetServerDB(g->FServer, g->FDatabase);
      TDSALNDB own;
      own.SetServerDB(FServer, FDatabase);
      FGenResult = own.GenerateDozoFile(fileName, modifiedSince, force, fieldModel, view, 0, documents, progress,
                                        userData);
    } else if (ExecuteTask("GenerateDozoFile", mode)) {
      modifiedSince = FModifiedSince;
      if (!FErrorClass.empty() && FErrorClass != "ELotusNotes") {
        // The task's error stays stored; the file it may have begun is gone.
        RemoveFile(fileName);
        Alert(EInvalidOperation(u"GenerateDozoFile: " + FErrorMessage));
      }
    }
  } catch (...) {
    FDocuments = nullptr;
    FFieldModel = nullptr;
    ExecuteUnlock();
    throw;
  }
  FDocuments = nullptr;
  FFieldModel = nullptr;
  ExecuteUnlock();
  return false;
}

void TDSALNDBThread::DoGenerateDozoFile() {
  FGenResult = LNDB()->GenerateDozoFile(WideToUtf8(FGenFileName), FModifiedSince, FForce, FFieldModel, View(), 0,
                                        FDocuments, FProgress, FUserData);
}

bool TDSALNDBThread::InternalExecute(const AnsiString& taskName) {
  if (TCommonNotesDBThread::InternalExecute(taskName)) return true;
  if (taskName != "GenerateDozoFile") return false;
  DoGenerateDozoFile();
  return true;
}

void TDSALNDBThread::PrepareTask() {
  if (FUseGlobalDB)
    if (TCustomLNDB* db = gLNDB()) SetServerDBView(db->FServer, db->FDatabase, View());
  TCommonNotesDBThread::PrepareTask();
}

void TDSALNDBThread::GetCategoryColumnNames(const WideString& server, const WideString& database,
                                            TWideStrings& names, const WideString& view) {
  TDSALNDB db;
  db.SetServerDB(server, database);
  db.GetCategoryColumnNames(names, view);
}

void TDSALNDBThread::GetNonColumnFields(const WideString& server, const WideString& database,
                                        TobColumnInfoList& fields, const WideString& view) {
  TDSALNDB db;
  db.SetServerDB(server, database);
  db.GetNonColumnFields(fields, view);
}

void TDSALNDBThread::GetViewColumns(const WideString& server, const WideString& database,
                                    TobColumnInfoList& columns, const WideString& view) {
  TDSALNDB db;
  db.SetServerDB(server, database);
  db.GetViewColumns(columns, view);
}

// The view's design in one read.
void TDSALNDBThread::GetViewDesign(const WideString& server, const WideString& database, TobColumnInfoList& columns,
                                   TobColumnInfoList& fields, const WideString& view) {
  TDSALNDB db;
  db.SetServerDB(server, database);
  db.GetViewDesign(columns, fields, view);
}

TDSALNDBThread* DSALNDBThread() {
  auto* t = dynamic_cast<TDSALNDBThread*>(gLNDBT());
  if (!t) throw Exception("Global TDSALNDBThread is not initialized properly.");
  return t;
}

void SetGeneratedFileRegistrar(std::function<void(const WideString&)> hook) {
  std::lock_guard<std::mutex> lock(gRegistrarMutex);
  gRegistrar = std::move(hook);
}

void GenerateViewDozoFile(const WideString& server, const WideString& database, const WideString& view,
                          WideString& fileName, const TXmlDocument* fieldModel, TDSAProgressProc progress,
                          void* userData) {
  TDSALNDBThread thread;
  const WideString temp = GetTempFileNameWithExt(u".dozo");
  {
    std::lock_guard<std::mutex> lock(gRegistrarMutex);
    if (gRegistrar) gRegistrar(temp);
  }
  try {
    thread.SetServerDBView(server, database, view);
    if (!thread.DBIsOpen(2)) thread.DBOpen(2);
    TDateTime since = 0;
    thread.GenerateDozoFile(WideToUtf8(temp), since, true, fieldModel, view, 2, nullptr, progress, userData);
  } catch (...) {
    fileName = temp;
    throw;
  }
  fileName = temp;
}

void StartupDSALNDB() { RegisterLNDBClasses(TDSALNDB::StaticClass(), TDSALNDBThread::StaticClass()); }

}  // namespace dozo
