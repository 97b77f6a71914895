// Smart views of the frame: the toolbar's menu of them, applying one (the data regenerated first
// when the layout needs fields, formula columns or data types the data file lacks), writing the
// current layout as one, and the save and manage dialogs.
#include "uLnObaFrame.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_GridColumns.h"
#include "OB_Util.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "RtlStrUtils.h"
#include "SRF_Reader.h"
#include "UiDialogs.h"
#include "UiMenus.h"
#include "qelDictionary.h"
#include "qelInet.h"
#include "obDSAGrid.h"
#include "obDSAStatusBar.h"
#include "obLnDSASideBar.h"
#include "uACLDlg.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uDSACacheDozo.h"
#include "uDSAConvertUtils.h"
#include "uDSALNConsts.h"
#include "uDSALNDB.h"
#include "uDSAOrganizeSmartViewsDlg.h"
#include "uDSATMSToolBar.h"
#include "uDSA_LnConnectionMgr.h"
#include "uSaveLayoutDlg.h"

namespace dozo {

DOZO_CLASS_IMPL(TLayoutMenuItem) {}

namespace {

namespace fs = std::filesystem;

void Trace(const AnsiString& line) { TCoreCommonConsts::DebugTrace(line); }
WideString Tr(const WideString& text) { return Translate(nullptr, text); }

void Warn(const WideString& text) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(Tr(text), 1);
  else Dialogs().MessageBox(Tr(text), Utf8ToWide(kLnObaProductName), mb::OK | mb::IconWarning);
}

bool HasName(const TobColumnInfoList& list, const WideString& name) {
  return std::any_of(list.begin(), list.end(), [&](const TobColumnInfo& c) { return WideSameText(c.Name, name); });
}

bool Contains(const std::vector<WideString>& names, const WideString& name) {
  return std::any_of(names.begin(), names.end(), [&](const WideString& n) { return WideSameText(n, name); });
}

// A new temporary file name with no extension; it and its ".tmp" twin go when the frame does.
AnsiString RegisteredTempName() {
  const WideString name = GetTempFileNameWithExt(u"");
  RegisterFrameTempFile(name);
  RegisterFrameTempFile(name + u".tmp");
  return WideToUtf8(name);
}

// The smart view of that name (ignoring case), or nullptr.
TdsaLayoutRecord* RecordNamed(const TdsaLayoutRecords& records, const WideString& name) {
  for (int i = 0; i < records.Count(); ++i)
    if (WideSameText(records.GetItem(i)->LayoutName, name)) return records.GetItem(i);
  return nullptr;
}

// A smart view's layout as the roads that apply one read it: written to a temporary file that
// goes with the frame, with the column names, the columns and the formula columns it holds.
struct TSmartViewLayout {
  AnsiString file;
  std::vector<WideString> names;
  TobColumnInfoList columns, formulas;
};
TSmartViewLayout ReadSmartViewLayout(const TdsaLayoutRecord& record) {
  TSmartViewLayout l;
  l.file = RegisteredTempName();
  record.Layout->SaveToFile(l.file);
  GetLayoutFileColumns(l.file, l.names, l.columns);
  GetLayoutFormulas(record.Layout->DocumentElement(), l.formulas);
  return l;
}

// The columns the generation adds for its own use never ask for a regeneration.
bool IsOwnColumn(const WideString& name) { return name == u"DSANoteID" || name == u"Seq.No."; }

// The grid's data column of a field name (ignoring case), or nullptr.
TobgColumn* DataColumn(TobDBGrid& grid, const WideString& fieldName) {
  return grid.FindColumnByFieldName(WideToUtf8(fieldName));
}

}  // namespace

int32_t NotesDataTypeOfTypeCode(uint8_t code) { return LnDataTypeOfDozoType(uint8_t(code & 0x7F)); }

TobColumnInfoList MergeFormulaLists(const TobColumnInfoList& cached, const TobColumnInfoList& layout,
                                    bool linkedViewMode) {
  TobColumnInfoList out;
  out.reserve(cached.size() + layout.size());
  for (const TobColumnInfo& c : cached) {
    TobColumnInfo m;
    m.Server = c.Server;
    m.Database = c.Database;
    m.View = c.View;
    m.ViewKind = c.ViewKind;
    m.ColumnKind = c.ColumnKind;
    m.Name = c.Name;
    m.Formula = c.Formula;
    m.DataType = c.DataType;
    m.Checked = c.Checked;
    for (const TobColumnInfo& l : layout)
      if (WideSameText(l.Name, c.Name)) {
        m.Checked = l.Checked;
        break;
      }
    out.push_back(std::move(m));
  }
  for (const TobColumnInfo& l : layout) {
    if (HasName(cached, l.Name)) continue;
    TobColumnInfo m;
    m.Name = l.Name;
    m.Formula = l.Formula;
    m.ColumnKind = l.ColumnKind;
    m.DataType = l.DataType;
    m.Checked = l.Checked;
    if (linkedViewMode) {
      m.Server = l.Server;
      m.Database = l.Database;
      m.View = l.View;
      m.ViewKind = l.ViewKind;
    }
    out.push_back(std::move(m));
  }
  return out;
}

void ILnObaNotes::GetNonColumnFields(const WideString& server, const WideString& database, const WideString& view,
                                     TobColumnInfoList& fields) {
  TDSALNDBThread* worker = DSALNDBThread();
  if (!worker) throw EInvalidOperation("The client worker is not started.");
  worker->GetNonColumnFields(server, database, fields, view);
}

// The toolbar shows the name and keeps it as the current one; without a toolbar the frame keeps it.
void TLnObaFrame::ShowSmartViewCaption(const WideString& caption) {
  RaiseSmartViewCaption(caption);
  SmartViewName = caption;
}

// ---- listing ------------------------------------------------------------------------------------

void TLnObaFrame::LoadSmartViews() {
  dozo::LoadSmartViews(LayoutRecords, NotesServerName(ServerName), DatabaseName, EffectiveViewName());
}

void TLnObaFrame::BuildSmartViewMenu(TPopupMenu& menu) {
  TMenuItem* root = menu.Items();
  if (LayoutRecords.Count() == 0) {
    auto* loading = new TMenuItem(&menu);
    loading->SetCaption(Tr(u" Loading..."));
    root->Add(loading);
    LoadSmartViews();
  }
  root->Clear();
  auto* none = new TMenuItem(&menu);
  none->SetCaption(Tr(u"None"));
  none->OnClick = [this, none](TObject*) { ResetToNoSmartView(*none); };
  root->Add(none);
  // Case-sensitive, in the locale's order; equal names keep the list's order.
  std::vector<TdsaLayoutRecord*> sorted;
  for (int i = 0; i < LayoutRecords.Count(); ++i) sorted.push_back(LayoutRecords.GetItem(i));
  std::stable_sort(sorted.begin(), sorted.end(), [](const TdsaLayoutRecord* a, const TdsaLayoutRecord* b) {
    return WideCompareStr(a->LayoutName, b->LayoutName) < 0;
  });
  const WideString current = Tr(SmartViewName);
  for (TdsaLayoutRecord* r : sorted) {
    auto* item = new TLayoutMenuItem(&menu);
    item->LayoutID = r->NoteID;
    item->SetWideCaption(Tr(r->LayoutName));
    item->SetCaption(item->WideCaption());
    item->SetChecked(WideSameText(item->WideCaption(), current));
    item->SetVisible(true);
    item->OnClick = [this, item](TObject*) { ApplySmartViewFromMenu(*item); };
    root->Add(item);
  }
}

// ---- applying -----------------------------------------------------------------------------------

void TLnObaFrame::ApplySmartViewFromMenu(TMenuItem& item) {
  if (!MainGrid()) return;
  auto* layoutItem = dynamic_cast<TLayoutMenuItem*>(&item);
  const WideString caption = layoutItem ? layoutItem->WideCaption() : item.Caption();
  ApplySmartViewRecord(layoutItem ? layoutItem->LayoutID : WideString(), caption);
  Trace("Exit ExecLoadLayoutLocal");
}

void TLnObaFrame::ApplySmartViewFromSideBar(const WideString& layoutId, const WideString& name) {
  if (busyState_ == 1 || !MainGrid() || !qelInet::IsOnline()) return;
  ApplySmartViewRecord(layoutId, name);
  Trace("Exit ApplyLayout Click");
}

void TLnObaFrame::ApplySmartView(const WideString& smartViewName) {
  // The side bar names the record; its identifier picks it.
  WideString id;
  for (int i = 0; i < LayoutRecords.Count(); ++i)
    if (WideSameText(LayoutRecords.GetItem(i)->LayoutName, smartViewName)) {
      id = LayoutRecords.GetItem(i)->NoteID;
      break;
    }
  ApplySmartViewFromSideBar(id, smartViewName);
}

void TLnObaFrame::ApplySmartViewRecord(const WideString& layoutId, const WideString& caption) {
  IDSAGrid* grid = MainGrid();
  grid->BeginUpdate();
  struct TEnd {
    TLnObaFrame& f;
    ~TEnd() {
      if (IDSAGrid* g = f.MainGrid()) g->EndUpdate();
      if (f.StatusBar) f.StatusBar->SetRecordCount(f.MainGrid());
    }
  } end{*this};
  grid->SetSizingMode(4);
  ShowSmartViewCaption(caption);
  TdsaLayoutRecord* record = nullptr;
  for (int i = 0; i < LayoutRecords.Count() && !record; ++i)
    if (!layoutId.empty() && LayoutRecords.GetItem(i)->NoteID == layoutId) record = LayoutRecords.GetItem(i);
  if (!record || !record->Layout || !record->Layout->DocumentElement()) return;

  const TSmartViewLayout layout = ReadSmartViewLayout(*record);

  bool regenerated = false;
  if (LinkedViewMode == 2) {
    regenerated = CheckLinkedSmartViewFields(layout.file, layout.names, layout.formulas, layout.columns);
  } else {
    TobColumnInfoList cached;
    GetCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), cached);
    const TobColumnInfoList merged = MergeFormulaLists(cached, layout.formulas, false);
    Notes().SaveCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), merged);
    if (SideBar) SideBar->LoadFormulas(merged);
    regenerated = CheckLayoutFields(layout.file, layout.names, merged, layout.columns);
  }
  if (regenerated) return;
  OpenLayoutDialog(AnsiToWide(layout.file));
  if (TobDBGrid* g = MainDBGrid())
    for (TobgVerticalBar* bar : g->Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && !Contains(layout.names, AnsiToWide(c->FieldName)))
        c->SetVisible(false);
}

// The layout check of a linked view.
bool TLnObaFrame::CheckLinkedSmartViewFields(const AnsiString& layoutFile, const std::vector<WideString>& names,
                                             const TobColumnInfoList&, const TobColumnInfoList&) {
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li, bi;
  if (!ParseLinkedViewXML(LinkedViewName, LinkedViewXMLByName(LinkedViewName), lf, bf, lc, bc, li, bi)) return false;
  return CheckLinkedLayoutFields(layoutFile, names, bc, lc, bf, lf, bi, li);
}

bool TLnObaFrame::CheckLayoutFields(const AnsiString& layoutFile, const std::vector<WideString>& names,
                                    const TobColumnInfoList& formulas, const TobColumnInfoList& infos) {
  TobDBGrid* grid = MainDBGrid();
  if (!grid) return false;
  // The view's further fields take a scan of its documents: asked only when a name has no data
  // column, the one case that looks at them.
  TobColumnInfoList nonColumn;
  if (std::any_of(names.begin(), names.end(),
                  [&](const WideString& name) { return !IsOwnColumn(name) && !DataColumn(*grid, name); }))
    Notes().GetNonColumnFields(NotesServerName(ServerName), DatabaseName, EffectiveViewName(), nonColumn);
  std::vector<WideString> fieldsToRequest, formulasToRequest, kept;
  TobColumnInfoList typeChanges;
  bool missing = false;
  for (const WideString& name : names) {
    if (IsOwnColumn(name)) continue;
    TobgColumn* column = DataColumn(*grid, name);
    if (!column && HasName(nonColumn, name)) {
      fieldsToRequest.push_back(name);
    } else if (!column && HasName(formulas, name)) {
      formulasToRequest.push_back(name);
    } else if (column) {
      for (const TobColumnInfo& info : infos)
        if (WideSameText(info.Formula, name)) {
          if (info.DataType != NotesDataTypeOfTypeCode(column->GetTypeClass())) typeChanges.push_back(info);
          break;
        }
      column->SetVisible(true);
      kept.push_back(name);
    } else {
      missing = true;
      kept.push_back(name);
    }
  }
  if (fieldsToRequest.empty() && formulasToRequest.empty() && !missing && typeChanges.empty()) return false;

  fieldsToRequest.insert(fieldsToRequest.end(), kept.begin(), kept.end());
  std::vector<WideString> checkedFormulas;
  for (const TobColumnInfo& f : formulas)
    if (f.Checked) checkedFormulas.push_back(f.Name);
  TobColumnInfoList fields, chosenFormulas;
  if (SideBar) {
    SideBar->CheckByNames(fieldsToRequest, checkedFormulas);
    SideBar->GetSelections(fields, chosenFormulas);
  }
  for (TobColumnInfo& f : fields)
    for (const TobColumnInfo& change : typeChanges)
      if (WideSameText(change.Formula, f.Formula)) f.DataType = change.DataType;
  RegenerateWithFields(fields, chosenFormulas, layoutFile, true);
  return true;
}

void TLnObaFrame::RegenerateWithFields(const TobColumnInfoList& fields, const TobColumnInfoList& formulas,
                                       const AnsiString& layoutFile, bool applyLayout) {
  TXmlDocument model;
  GetFieldsnFuncsLn2DozoXML({}, fields, formulas, model);
  if (!model.DocumentElement()) return;
  OpenCurrentView_Normal({}, layoutFile, &model, applyLayout, true);
}

void TLnObaFrame::ResetToNoSmartView(TMenuItem& item) {
  TobDBGrid* grid = MainDBGrid();
  if (!grid) return;
  ShowSmartViewCaption(item.Caption());
  grid->BeginUpdate();
  try {
    UpdateUI(false);
    ClearUndoList();
    ResetView();
    if (auto* dsa = dynamic_cast<TobDSAGrid*>(grid)) dsa->ApplyDefaultLook();
    grid->SetSizingMode(smBestFitColumn);
    for (TobgVerticalBar* bar : grid->Cols) {
      if (auto* computable = dynamic_cast<TobgComputableColumn*>(bar)) computable->SetVisible(false);
      if (auto* c = dynamic_cast<TobgColumn*>(bar)) c->Format = {};
    }
  } catch (...) {
    grid->EndUpdate();
    throw;
  }
  grid->EndUpdate();
  if (StatusBar) StatusBar->SetRecordCount(MainGrid());
}

// ---- layout files -------------------------------------------------------------------------------

AnsiString TLnObaFrame::SmartViewLayoutFile(const WideString& smartViewName) {
  for (int i = 0; i < LayoutRecords.Count(); ++i) {
    TdsaLayoutRecord* r = LayoutRecords.GetItem(i);
    if (!WideSameText(r->LayoutName, smartViewName)) continue;
    const WideString name = GetTempFileNameWithExt(u".obwl");
    RegisterFrameTempFile(name);
    RegisterFrameTempFile(name + u".obwl");
    if (r->Layout) r->Layout->SaveToFile(WideToUtf8(name));
    return WideToUtf8(name);
  }
  return {};
}

bool TLnObaFrame::PrepareSmartView(const WideString& smartViewName, AnsiString& layoutFile, TXmlDocument& model,
                                   TobColumnInfoList& formulas) {
  LoadSmartViews();
  layoutFile.clear();
  formulas.clear();
  const TdsaLayoutRecord* record = RecordNamed(LayoutRecords, smartViewName);
  if (!record || !record->Layout) return false;
  const TSmartViewLayout layout = ReadSmartViewLayout(*record);
  layoutFile = layout.file;
  formulas = layout.formulas;
  GetFieldsnFuncsLn2DozoXML(layout.columns, {}, formulas, model);
  return true;
}

namespace {

// Whether the data file has a field of every column name (ignoring case); a file that cannot be
// read has none.
bool DataHasColumns(const AnsiString& dataFile, const std::vector<WideString>& names) {
  std::vector<WideString> fields;
  try {
    std::unique_ptr<TDozoReader> reader = TDozoReader::CreateFromFile(Utf8ToWide(dataFile));
    for (int32_t f = 0; f < reader->GetFieldCount(); ++f) fields.push_back(Utf8ToWide(reader->FieldDefs()[f]->Name));
  } catch (const Exception&) {
    return false;
  }
  return std::all_of(names.begin(), names.end(), [&](const WideString& n) { return Contains(fields, n); });
}

}  // namespace

bool TLnObaFrame::OpenSmartViewData(const AnsiString& dataFile, const WideString& smartViewName) {
  const TdsaLayoutRecord* record = RecordNamed(LayoutRecords, smartViewName);
  if (!record || !record->Layout || !record->Layout->DocumentElement()) return false;
  TSmartViewLayout layout = ReadSmartViewLayout(*record);
  // The generation's own columns never ask for one.
  std::vector<WideString>& names = layout.names;
  names.erase(std::remove_if(names.begin(), names.end(), IsOwnColumn), names.end());
  if (DataHasColumns(dataFile, names)) return false;
  TXmlDocument model;
  GetFieldsnFuncsLn2DozoXML(layout.columns, {}, layout.formulas, model);
  if (!model.DocumentElement()) return false;
  // A full new file: the time of the old data would make it a file of changes only.
  const TDateTime before = CachedAt;
  CachedAt = 0;
  TNotesDocumentCollection* selected = SelectedDocuments();
  AnsiString file;
  if (!GenerateAndMergeDozoFile(file, selected, &model, true)) {
    CachedAt = before;
    return false;
  }
  if (destroying_) return true;
  LnView_ExecOpenFile(DataFileName, layout.file);
  if (!selected) Notes().SaveCachedDozo(DataFileName, ServerName, DatabaseName, CachedAt, EffectiveViewName());
  if (!layout.formulas.empty()) {
    TobColumnInfoList kept;
    GetCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), kept);
    Notes().SaveCachedFormulas(ServerName, DatabaseName, EffectiveViewName(),
                               MergeFormulaLists(kept, layout.formulas, false));
  }
  return true;
}

AnsiString TLnObaFrame::SaveCurrentLayout() {
  const WideString base = GetTempFileNameWithExt(u"");
  // The name becomes a folder of its own holding "layout.obwl".
  std::error_code ec;
  fs::remove(fs::path(WideToUtf8(base)), ec);
  const AnsiString result = WideToUtf8(base) + "/layout.obwl";
  fs::create_directories(fs::path(WideToUtf8(base)), ec);
  RegisterFrameTempFile(Utf8ToWide(result));
  RegisterFrameTempFile(base + u".tmp");
  TXmlDocument model;
  LayoutToModel(model);
  if (!model.DocumentElement()) return {};
  model.SaveToFile(result);
  return result;
}

void TLnObaFrame::LayoutToModel(TXmlDocument& model) {
  if (destroying_) return;
  const AnsiString file = RegisteredTempName();
  TCustomDoc* doc = FrameDocumentObject(*this);
  TobgWrapper* wrapper = doc && doc->ReportWrapper ? doc->ReportWrapper->GetActiveWrapper() : nullptr;
  TobColumnInfoList fields, formulas;
  if (SideBar) SideBar->GetSelections(fields, formulas);
  // The columns keep their client data types, as the add-in's grid always writes them: applying
  // compares them with the data's.
  if (TobDBGrid* grid = MainDBGrid(); grid && !grid->BehaviourOptions.Contains(boColumnTypeChanges)) {
    TobBehaviourOptions options = grid->BehaviourOptions;
    options.Include(boColumnTypeChanges);
    grid->SetBehaviourOptions(options);
  }
  if (wrapper)
    wrapper->OnSaveLayout = [formulas](TobgWrapper&, TXmlNode layout) { WriteLayoutFormulas(layout, formulas); };
  struct TUnhook {
    TobgWrapper* w;
    ~TUnhook() {
      if (w) w->OnSaveLayout = nullptr;
    }
  } unhook{wrapper};
  // The layout file is read once and goes at once, also when reading fails.
  struct TRemove {
    AnsiString f;
    ~TRemove() {
      std::error_code ec;
      for (const AnsiString& name : {f, f + ".tmp"}) {
        fs::remove(fs::path(name), ec);
        UnregisterFrameTempFile(Utf8ToWide(name));
      }
    }
  } remove{file};
  SaveLayout(AnsiToWide(file), false);
  std::error_code ec;
  if (fs::is_regular_file(fs::path(file), ec) && fs::file_size(fs::path(file), ec) > 0) model.LoadFromFile(file);
}

// ---- saving and managing -------------------------------------------------------------------------

bool TLnObaFrame::MaySaveInDatabase() {
  if (TCommonLNDB::GetAccessLevelForDB(NotesServerName(ServerName), DatabaseName) > 2) return true;
  Warn(u"You are not authorized to Save in this Database");
  return false;
}

void TLnObaFrame::SaveSmartViewAs() {
  if (!MaySaveInDatabase()) return;
  TfrmSaveLayout dialog;
  WideString name;
  int access = 0;
  TStringList readers, authors;
  if (!dialog.Execute(ServerName, DatabaseName, EffectiveViewName(), LayoutRecords, name, access, readers, authors))
    return;
  TdsaLayoutRecord record;
  record.SourceServer = ServerName;
  record.SourceDatabase = DatabaseName;
  record.LayoutName = name;
  record.ViewName = EffectiveViewName();
  if (access == TfrmSaveLayout::kAnyone)
    record.SetPublicAccess();
  else if (access == TfrmSaveLayout::kCustom && (readers.Count() > 0 || authors.Count() > 0))
    record.SetCustomAccess(readers, authors);
  else
    record.SetPrivateAccess();
  record.Layout = std::make_unique<TXmlDocument>();
  LayoutToModel(*record.Layout);
  record.Save(ConnectionDatabase());
  LayoutRecords.Clear();
  LoadSmartViews();
  ShowSmartViewCaption(name);
  if (SideBar) SideBar->SetSmartViews(&LayoutRecords);
}

void TLnObaFrame::SaveSmartView() {
  if (!MaySaveInDatabase()) return;
  const WideString current = SmartViewName;
  if (current.empty() || current == u"None" || current == u"Smart Views") {
    SaveSmartViewAs();
    return;
  }
  TdsaLayoutRecord* record = nullptr;
  for (int i = 0; i < LayoutRecords.Count() && !record; ++i)
    if (WideSameText(LayoutRecords.GetItem(i)->LayoutName, current)) record = LayoutRecords.GetItem(i);
  if (!record || record->DefaultLayout != 0) return;
  if (!MayAuthor(*record)) {
    Warn(u"You are not authorized to save this layout");
    return;
  }
  if (!record->Layout) record->Layout = std::make_unique<TXmlDocument>();
  LayoutToModel(*record->Layout);
  record->MarkModified();
  record->Save(ConnectionDatabase());
  LayoutRecords.Clear();
  LoadSmartViews();
  if (SideBar) SideBar->SetSmartViews(&LayoutRecords);
}

bool TLnObaFrame::MayAuthor(const TdsaLayoutRecord& record) {
  // One Notes form for both sides, without case; "*" lets everybody in.
  const WideString user = CanonicalNotesName(AnsiToWide(TCommonLNDB::GetCurrentUserName()));
  for (int i = 0; i < record.Authors.Count(); ++i) {
    const AnsiString& a = record.Authors.Get(i);
    if (a == "*" || WideSameText(CanonicalNotesName(AnsiToWide(a)), user)) return true;
  }
  return false;
}

void TLnObaFrame::OrganiseSmartViews() {
  if (LayoutRecords.Count() == 0) LoadSmartViews();
  // The smart view the toolbar names, by its document: renaming or deleting it in the dialog
  // must reach the button.
  const WideString view = EffectiveViewName();
  const auto find = [&](const std::function<bool(const TdsaLayoutRecord&)>& match) -> const TdsaLayoutRecord* {
    for (int i = 0; i < LayoutRecords.Count(); ++i)
      if (const TdsaLayoutRecord* r = LayoutRecords.GetItem(i); WideSameText(r->ViewName, view) && match(*r)) return r;
    return nullptr;
  };
  const TdsaLayoutRecord* shown = find([&](const TdsaLayoutRecord& r) { return r.LayoutName == SmartViewName; });
  const WideString shownNote = shown ? shown->NoteID : WideString();
  TuDSAOrganizeSmartViewsdlg dialog;
  dialog.Execute(ConnectionDatabase(), LayoutRecords, view);
  if (!shownNote.empty()) {
    const TdsaLayoutRecord* now = find([&](const TdsaLayoutRecord& r) { return r.NoteID == shownNote; });
    if (!now)
      ShowSmartViewCaption(u"Smart Views");
    else if (now->LayoutName != SmartViewName)
      ShowSmartViewCaption(now->LayoutName);
  }
  if (SideBar) SideBar->SetSmartViews(&LayoutRecords);
}

TNotesDatabase& TLnObaFrame::ConnectionDatabase() {
  TobLNConnectionManager* manager = gConnectionManager();
  TCommonLNDB* db = manager ? manager->GetConnection(ServerName, DatabaseName) : nullptr;
  if (!db || !db->NotesDB()) throw Exception(u"The database " + DatabaseName + u" is not open.");
  return *db->NotesDB();
}

}  // namespace dozo
