// Fields, formulas, type changes and synchronising of the frame. A plain view keeps its formulas
// and type changes with its entry of the cache index; every change regenerates the view with the
// current layout re-applied.
#include <algorithm>
#include <memory>

#include "OB_CONSTS.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_GridColumns.h"
#include "RtlDateTime.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiActions.h"
#include "UiStdCtrls.h"
#include "XmlDom.h"
#include "obDSAStatusBar.h"
#include "obLnDSASideBar.h"
#include "qelDictionary.h"
#include "qelInet.h"
#include "uCoreCommonConsts.h"
#include "uDSAAddFormulaDlg.h"
#include "uDSACacheDozo.h"
#include "uDSAConsts.h"
#include "uDSAConvertUtils.h"
#include "uDSALNDB.h"
#include "uDSAViewProgress.h"
#include "uLnObaFrame.h"

namespace dozo {

namespace {

const WideString kSynchronizing = u"Synchronize in Progress...";
const WideString kSynchronizeSplash =
    u"Dostrel Verozavir is synchronizing the DB with the recent updates.\rThis may take several minutes, please "
    u"continue to work with other Notes windows until it is completed";

void Warn(const WideString& text) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(Translate(nullptr, text), 1);
}

// The checked fields and every formula as the side bar holds them.
void Selections(TobLnDSASideBar* bar, TobColumnInfoList& fields, TobColumnInfoList& formulas) {
  fields.clear();
  formulas.clear();
  if (bar) bar->GetSelections(fields, formulas);
}

// The view's formula of that name among the side bar's, else among the cached ones.
bool FindFormula(const TobColumnInfoList& list, const WideString& name, TobColumnInfo& found) {
  for (const TobColumnInfo& f : list)
    if (WideCompareText(f.Name, name) == 0) {
      found = f;
      return true;
    }
  return false;
}

// The current linked view's stored definition, parsed.
struct TLinkedDefinition {
  TobColumnInfoList linkFormulas, baseFormulas, linkColumns, baseColumns;
  TobViewInfo linkInfo, baseInfo;
  bool Parse(const WideString& name, const WideString& text) {
    return ParseLinkedViewXML(name, text, linkFormulas, baseFormulas, linkColumns, baseColumns, linkInfo, baseInfo);
  }
};

}  // namespace

// ---- the fields page ----------------------------------------------------------------------------

void TLnObaFrame::ReadViewDesign(const WideString& server, const WideString& database, const WideString& view,
                                 TobColumnInfoList& columns, TobColumnInfoList& fields) {
  auto* worker = dynamic_cast<TDSALNDBThread*>(gLNDBT());
  if (!worker) return;
  worker->GetViewDesign(server, database, columns, fields, view);  // one read of the view
}

void TLnObaFrame::RefreshFieldsExplorer() {
  if (!SideBar || destroying_) return;
  TobColumnInfoList columns, fields, formulas;
  ReadViewDesign(ServerName, DatabaseName, ViewName, columns, fields);
  // Linked-view branches.
  TLinkedDefinition d;
  if (LinkedViewMode == 2 && d.Parse(LinkedViewName, LinkedViewXMLByName(LinkedViewName))) {
    TobColumnInfoList linkColumns, linkFields, linkViewFields;
    ReadViewDesign(d.linkInfo.Server, d.linkInfo.Database, d.linkInfo.View, linkColumns, linkViewFields);
    // The link view's further fields only when it lives in another database.
    if (!WideSameText(d.linkInfo.Server, ServerName) || !WideSameText(d.linkInfo.Database, DatabaseName))
      linkFields = linkViewFields;
    for (TobColumnInfo f : d.baseFormulas) {
      f.ViewKind = 0, f.ColumnKind = 2;
      formulas.push_back(f);
    }
    for (TobColumnInfo f : d.linkFormulas) {
      f.ViewKind = 1, f.ColumnKind = 2;
      formulas.push_back(f);
    }
    SideBar->LoadFormulas(formulas);
    SideBar->LoadFields(fields, linkFields, columns, linkColumns, d.baseInfo.LinkFields, d.linkInfo.LinkFields,
                        MainDBGrid());
    return;
  }
  if (LinkedViewMode == 2) return;
  GetCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), formulas);
  SideBar->LoadFormulas(formulas);
  SideBar->LoadFields(fields, {}, columns, {}, u"", u"", MainDBGrid());
}

void TLnObaFrame::ApplyFieldsAndFormulae() {
  if (destroying_) return;
  TobColumnInfoList fields, formulas;
  Selections(SideBar, fields, formulas);
  // Linked-view branches.
  if (LinkedViewMode == 2) {
    RegenerateLinkedWithFields(fields, formulas, {}, true);
    UpdateCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), formulas, {});
    return;
  }
  TXmlDocument model;
  GetFieldsnFuncsLn2DozoXML({}, fields, formulas, model);
  OpenCurrentView_Normal({}, {}, &model, true, true);
  UpdateCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), formulas, {});
}

// ---- formulas -----------------------------------------------------------------------------------

bool TLnObaFrame::AskFormula(const WideString& caption, bool editing, WideString& name, WideString& formula,
                             int& side) {
  TuDSAAddFormulaDlg dlg;
  dlg.SetCaption(Translate(nullptr, caption));
  dlg.cbLinkViewType->SetEnabled(!editing && LinkedViewMode == 2);
  if (editing) {
    dlg.edtCaption->SetEditText(name);
    dlg.edtCaption->SetEnabled(false);
    dlg.edtFormula->SetText(formula);
    dlg.cbLinkViewType->SetItemIndex(side);
  }
  dlg.UpdateButtons();
  if (dlg.ShowModal() != mrOk) return false;
  name = dlg.edtCaption->EditText();
  formula = dlg.edtFormula->MemoText();
  side = dlg.cbLinkViewType->ItemIndex() == 0 ? 0 : 1;
  return true;
}

void TLnObaFrame::AddFormula() {
  if (destroying_) return;
  WideString name, text;
  int side = 0;
  if (!AskFormula(u"Add Formula", false, name, text, side)) return;
  uint16_t offset = 0, length = 0;
  WideString message;
  if (CheckFormulaSyntax(text, offset, length, message)) {
    Warn(message);
    return;
  }
  const WideString view = EffectiveViewName();
  // Linked-view branches.
  if (LinkedViewMode == 2) {
    const WideString sideName = side == 0 ? u"Base" : u"Link";
    const WideString definition = LinkedViewXMLByName(LinkedViewName);
    if (LinkedViewFormulaNameExists(LinkedViewName, definition, sideName, name) ||
        LinkedViewFormulaExists(LinkedViewName, definition, text, sideName, u"")) {
      Warn(u"Formula Already Exists");
      return;
    }
    TobColumnInfo entry;
    entry.Server = ServerName, entry.Database = DatabaseName, entry.View = ViewName;
    entry.ColumnKind = 2, entry.ViewKind = uint8_t(side), entry.Name = name, entry.Formula = text;
    entry.DataType = 2, entry.Checked = false;
    TobColumnInfoList fields, formulas;
    Selections(SideBar, fields, formulas);
    formulas.push_back(entry);
    TLinkedDefinition d;
    if (!d.Parse(LinkedViewName, definition)) return;
    TobColumnInfoList baseFormulas, linkFormulas;
    for (const TobColumnInfo& f : formulas) (f.ViewKind == 1 ? linkFormulas : baseFormulas).push_back(f);
    BuildLinkedViewXML(LinkedViewName, d.baseInfo, d.linkInfo, LinkedViewXML, linkFormulas, baseFormulas,
                       d.linkColumns, d.baseColumns);
    // No lists: the definition keeps its access.
    SaveLinkedViewRecord(LinkedViewName, LinkedViewXML, nullptr, nullptr, 0);
    if (SideBar) SideBar->LoadFormulas(formulas);
    return;
  }
  if (CachedFormulaNameExists(ServerName, DatabaseName, view, name) ||
      CachedFormulaExists(ServerName, DatabaseName, view, text, u"")) {
    Warn(u"Formula Already Exists");
    return;
  }
  AddCachedFormula(ServerName, DatabaseName, view, text, name);
  TobColumnInfoList formulas;
  GetCachedFormulas(ServerName, DatabaseName, view, formulas);
  // Listed unchecked: applying it is a step of its own.
  if (SideBar) SideBar->LoadFormulas(formulas);
}

void TLnObaFrame::EditFormula(const WideString& formulaName) {
  if (destroying_) return;
  const WideString view = EffectiveViewName();
  TobColumnInfoList fields, formulas;
  Selections(SideBar, fields, formulas);
  TobColumnInfo old;
  if (!FindFormula(formulas, formulaName, old)) {
    TobColumnInfoList cached;
    GetCachedFormulas(ServerName, DatabaseName, view, cached);
    if (!FindFormula(cached, formulaName, old)) return;
  }
  WideString name = old.Name, text = old.Formula;
  int side = old.ViewKind;
  if (!AskFormula(u"Edit Formula", true, name, text, side)) return;
  uint16_t offset = 0, length = 0;
  WideString message;
  if (CheckFormulaSyntax(text, offset, length, message)) {
    Warn(message);
    return;
  }
  // Linked-view branches.
  if (LinkedViewMode == 2) {
    if (LinkedViewFormulaExists(LinkedViewName, LinkedViewXMLByName(LinkedViewName), text,
                                old.ViewKind == 1 ? u"Link" : u"Base", old.Name)) {
      Warn(u"Formula Already Exists");
      return;
    }
    for (TobColumnInfo& f : formulas)
      if (WideCompareText(f.Name, old.Name) == 0 && f.ViewKind == old.ViewKind) f.Formula = text;
    RegenerateLinkedWithFields(fields, formulas, {}, true);
    if (SideBar) SideBar->LoadFormulas(formulas);
    return;
  }
  // Another formula of the view with that text already.
  if (CachedFormulaExists(ServerName, DatabaseName, view, text, old.Name)) {
    Warn(u"Formula Already Exists");
    return;
  }
  SetCachedFormulaText(ServerName, DatabaseName, view, text, old.Name);
  formulas.clear();
  GetCachedFormulas(ServerName, DatabaseName, view, formulas);
  TXmlDocument model;
  GetFieldsnFuncsLn2DozoXML({}, fields, formulas, model);
  OpenCurrentView_Normal({}, {}, &model, true, true);
  if (SideBar) SideBar->LoadFormulas(formulas);
}

void TLnObaFrame::DeleteFormula(const WideString& formulaName) {
  if (destroying_) return;
  const WideString text = Translate(nullptr, u"Do you wish to delete the function \"") + formulaName + u"\"?";
  if (Dialogs().MessageBox(text, Utf8ToWide(kLnObaProductName), mb::YesNo | mb::IconQuestion) != id::Yes) return;
  const WideString view = EffectiveViewName();
  // Linked-view branches.
  if (LinkedViewMode == 2) {
    TobColumnInfoList fields, formulas;
    Selections(SideBar, fields, formulas);
    const auto it = std::find_if(formulas.begin(), formulas.end(),
                                 [&](const TobColumnInfo& f) { return WideCompareText(f.Name, formulaName) == 0; });
    if (it == formulas.end()) return;
    formulas.erase(it);  // exactly that one; the others keep their order
    RegenerateLinkedWithFields(fields, formulas, {}, true);
    if (SideBar) SideBar->LoadFormulas(formulas);
    return;
  }
  TobColumnInfoList cached;
  GetCachedFormulas(ServerName, DatabaseName, view, cached);
  TobColumnInfo old;
  if (!FindFormula(cached, formulaName, old)) return;
  DeleteCachedFormula(ServerName, DatabaseName, view, old.Formula, old.Name);
  TobColumnInfoList fields, ignored, formulas;
  Selections(SideBar, fields, ignored);
  GetCachedFormulas(ServerName, DatabaseName, view, formulas);
  TXmlDocument model;
  GetFieldsnFuncsLn2DozoXML({}, fields, formulas, model);
  OpenCurrentView_Normal({}, {}, &model, true, true);
  if (SideBar) SideBar->LoadFormulas(formulas);
}

// ---- type changes -------------------------------------------------------------------------------

namespace {

// The data columns of a grid as they were when the user changed types: the regeneration that
// follows replaces the grid, so nothing of it is read later.
class TGridColumnsTaken : public IobGridColumnSource {
 public:
  explicit TGridColumnsTaken(const TobDBGrid& grid) {
    for (int32_t i = 0; i < grid.Cols.Count(); ++i) {
      auto* c = dynamic_cast<TobgColumn*>(grid.Cols.Bar(i));
      if (!c || c->FieldName.empty() || dynamic_cast<TobgComputableColumn*>(c)) continue;
      columns_.push_back({AnsiToWide(c->FieldName), c->GetCaption(), uint8_t(c->GetTypeClass() & 0x7F)});
    }
  }
  int ColumnCount() const override { return int(columns_.size()); }
  bool IsDataColumn(int) const override { return true; }
  WideString ColumnFieldName(int i) const override { return columns_[size_t(i)].name; }
  WideString ColumnCaption(int i) const override { return columns_[size_t(i)].caption; }
  uint8_t ColumnDozoType(int i) const override { return columns_[size_t(i)].type; }

 private:
  struct TColumn {
    WideString name, caption;
    uint8_t type;
  };
  std::vector<TColumn> columns_;
};

}  // namespace

void TLnObaFrame::InstallTypeChangeHook() {
  TobDBGrid* grid = MainDBGrid();
  if (!grid) return;
  grid->OnTypeChange = [this](TobDBGrid& sender, const TobTypeChangesInfo& items) {
    const TGridColumnsTaken columns(sender);
    const TobTypeChangesInfo changes = items;  // the caller's list may go with the grid
    ApplyTypeChanges(columns, changes);
  };
}

void TLnObaFrame::ApplyTypeChanges() {}

void TLnObaFrame::ApplyTypeChanges(const IobGridColumnSource& grid, const std::vector<TobTypeChangeInfo>& items) {
  if (destroying_) return;
  // Linked-view branches.
  if (LinkedViewMode == 2) {
    TobColumnInfoList fields, formulas;
    Selections(SideBar, fields, formulas);
    WideString changed;
    UpdateLinkedViewTypes(LinkedViewName, changed, LinkedViewXMLByName(LinkedViewName), items);
    TLinkedDefinition d;
    if (!d.Parse(LinkedViewName, changed)) return;
    LinkedViewXML = changed;
    // The regeneration reads the stored definition: store the new types first, keeping its access.
    SaveLinkedViewRecord(LinkedViewName, LinkedViewXML, nullptr, nullptr, 0);
    for (TobColumnInfo& f : fields)
      for (const TobTypeChangeInfo& i : items)
        if (AnsiToWide(i.Name) == (f.ViewKind == 1 ? u"Link_" + f.Name : f.Name)) f.DataType = i.NewType;
    // The definition is rebuilt from these formulas: they carry the new types as well.
    for (TobColumnInfo& f : formulas)
      for (const TobTypeChangeInfo& i : items)
        if (AnsiToWide(i.Name) == (f.ViewKind == 1 ? u"Link_" + f.Name : f.Name)) f.DataType = i.NewType;
    RegenerateLinkedWithFields(fields, formulas, {}, true);
    return;
  }
  TXmlDocument model;
  GetLn2DozoXML(grid, model);
  // Only the named columns' data types change.
  TXmlNode columns = model.DocumentElement().FindChildElement(u"COLUMNS");
  if (columns)
    for (TXmlNode c : columns.FindChildElements(u"COLUMN")) {
      const WideString name = c.GetAttribute(u"Name");
      for (const TobTypeChangeInfo& i : items)
        if (AnsiToWide(i.Name) == name) c.SetAttribute(u"LnDataType", IntToStrW(i.NewType));
    }
  OpenCurrentView_Normal({}, {}, &model, true, true);
  UpdateCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), {}, items);
}

// ---- synchronize --------------------------------------------------------------------------------

WideString TLnObaFrame::PrepareSynchronize() {
  const WideString smartView = SmartViewName;
  if (StatusBar) StatusBar->SetStatusText(u"");
  SetProgressMessage(u"");
  Feedback().ProgressShow(false, false);
  return smartView;
}

void TLnObaFrame::FinishSynchronize(const WideString& smartViewName, const AnsiString& file,
                                    const AnsiString& layoutFile) {
  if (destroying_) return;
  Feedback().ProgressHideAll();
  if (StatusBar) StatusBar->SetLastRefreshed(Now());
  // Only new data is fresh: a synchronize that produced nothing leaves the entry's time alone.
  if (!file.empty()) {
    WriteCacheEntry(ServerName, DatabaseName, EffectiveViewName(), "", "");
    LnView_ExecOpenFile(file, layoutFile);
  }
  RaiseSmartViewCaption(smartViewName.empty() ? WideString(u"Smart Views") : smartViewName);
}

void TLnObaFrame::SetProgressMessage(const WideString& text) {
  if (StatusBar) StatusBar->SetStatusText(u"");
  if (!Progress || !Progress->MessageLabel) return;
  Progress->MessageLabel->SetCaption(u"");
  Progress->SetMessage(text);
}

void TLnObaFrame::SynchronizeProgressText() {
  if (busyState_ != 1) return;
  if (Progress && Progress->MessageLabel)
    Progress->SetMessage(kSynchronizing);
  else if (StatusBar)
    StatusBar->SetStatusText(u"  " + Translate(nullptr, kSynchronizing));
}

void TLnObaFrame::Synchronize() {
  if (busyState_ == 1 || destroying_ || !qelInet::IsOnline()) return;
  TAction* action = FindAction("actSynchronize");
  if (action) action->SetEnabled(false);
  Feedback().SplashMessage(Translate(nullptr, kSynchronizeSplash));
  LayoutRecords.Clear();
  SetBusyState(1);
  const WideString smartView = PrepareSynchronize();
  GroupByViewCategories = false;  // the grid keeps its grouping
  AnsiString openFile, layout;
  auto finish = [&] {
    if (!MainFrame()) return;
    FinishSynchronize(smartView, openFile, layout);
    if (action) action->SetEnabled(true);
    // Nothing is loaded after a synchronize without data: the frame is idle again.
    if (openFile.empty()) SetBusyState(0);
    if (!destroying_ && StatusBar) StatusBar->SetLastRefreshed(Now());
  };
  try {
    Feedback().ProgressShow(false, true);
    if (!DSaConsts().Aborted) Connect();
    if (DSaConsts().Aborted) {
      Feedback().ProgressFinish();
    } else {
      ClearDataFile();
      TobColumnInfoList fields, formulas;
      Selections(SideBar, fields, formulas);
      TXmlDocument model;
      // Linked-view branches.
      TLinkedDefinition d;
      if (LinkedViewMode == 2 && d.Parse(LinkedViewName, LinkedViewXMLByName(LinkedViewName))) {
        TobColumnInfoList baseFields, linkFields;
        for (const TobColumnInfo& f : fields)
          if (f.ColumnKind == 1) (f.ViewKind == 1 ? linkFields : baseFields).push_back(f);
        TXmlDocument baseModel, linkModel;
        GetFieldsnFuncsLn2DozoXML(d.baseColumns, baseFields, d.baseFormulas, baseModel);
        GetFieldsnFuncsLn2DozoXML(d.linkColumns, linkFields, d.linkFormulas, linkModel);
        CachedAt = Now();
        const AnsiString file = GenerateLinkedData(LinkedViewName, d.baseInfo, d.linkInfo, d.baseColumns,
                                                   d.linkColumns, &baseModel, &linkModel);
        if (!file.empty()) {
          layout = SaveCurrentLayout();
          openFile = file;
          DataFileName = file;
          Notes().SaveCachedDozo(file, ServerName, DatabaseName, CachedAt, EffectiveViewName());
          FinishOpen();
        }
        UpdateCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), formulas, {});
      }
      if (LinkedViewMode != 2) {
        GetFieldsnFuncsLn2DozoXML({}, fields, formulas, model);
        AnsiString file;
        const bool produced = GenerateAndMergeDozoFile(file, nullptr, &model, true);
        if (!file.empty()) {
          if (produced) {
            layout = SaveCurrentLayout();
            openFile = file;
            Notes().SaveCachedDozo(DataFileName, ServerName, DatabaseName, CachedAt, EffectiveViewName());
          }
          FinishOpen();
        }
        UpdateCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), formulas, {});
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace dozo
