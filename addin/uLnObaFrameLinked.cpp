// Linked views of the frame: opening one (from the cache or by generating both views and
// joining them), defining a new one or editing the current one through the two linked-view
// dialogs, and keeping its stored record.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "MorClasses.h"
#include "OB_Util.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "qelDictionary.h"
#include "qelInet.h"
#include "obLnDSASideBar.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uDSACacheDozo.h"
#include "uDSAConsts.h"
#include "uDSAConvertUtils.h"
#include "uDSALNConsts.h"
#include "uDSALNDB.h"
#include "uDSATMSToolBar.h"
#include "uDlgLinkOtherViews.h"
#include "uLinkedViewsDlg.h"
#include "uLnObaFrame.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "UiApplication.h"
#include "obDSAStatusBar.h"
#include "uDSA_LnConnectionMgr.h"

namespace dozo {

namespace {

namespace fs = std::filesystem;

void Warn(const WideString& text) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(Translate(nullptr, text), 1);
}

bool FileThere(const AnsiString& name) {
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(fs::path(name), ec);
}

// Key text (one field per line) as the join takes it.
void KeyLines(const WideString& text, TStringList& keys) {
  keys.Clear();
  keys.SetText(WideToAnsi(text));
}

WideString TrimmedName(const WideString& s) {
  const size_t a = s.find_first_not_of(u" \t\r\n");
  if (a == WideString::npos) return {};
  return s.substr(a, s.find_last_not_of(u" \t\r\n") - a + 1);
}

// A side's columns, requested fields and formulas as the generation's model.
std::unique_ptr<TXmlDocument> SideModel(const TobColumnInfoList& columns, const TobColumnInfoList& fields,
                                        const TobColumnInfoList& formulas) {
  auto model = std::make_unique<TXmlDocument>();
  GetFieldsnFuncsLn2DozoXML(columns, fields, formulas, *model);
  return model;
}

void SplitBySide(const TobColumnInfoList& all, TobColumnInfoList& base, TobColumnInfoList& link) {
  for (const TobColumnInfo& c : all) (c.ViewKind == 1 ? link : base).push_back(c);
}

}  // namespace

// The join reports through the process-wide procedure: the frame's for the time of one join.
struct TLnObaFrame::TJoinProgressScope {
  TDSAProgressProc before;
  TJoinProgressScope() : before(LinkedViewProgress()) { SetLinkedViewProgress(&TLnObaFrame::ProgressThunk); }
  ~TJoinProgressScope() { SetLinkedViewProgress(before); }
};

void TLnObaFrame::LoadLinkedViews() {
  LinkedViewRecords.Clear();
  const TCursor saved = ScreenCursor();
  SetScreenCursor(crHourGlass);
  try {
    dozo::LoadLinkedViews(LinkedViewRecords, NotesServerName(ServerName), DatabaseName, EffectiveViewName());
  } catch (const Exception& e) {
    SetScreenCursor(saved);
    if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(e.Message(), 2);
    return;
  }
  SetScreenCursor(saved);
}

WideString TLnObaFrame::LinkedViewXMLByName(const WideString& name) {
  if (LinkedViewRecords.Count() == 0) LoadLinkedViews();
  const int i = LinkedViewRecords.IndexOfName(name);
  return i >= 0 ? LinkedViewRecords.GetItem(i)->GetDefinitionXML() : WideString();
}

void TLnObaFrame::OpenLinkedView(const WideString& linkedViewName) {
  OpenLinkedView(ServerName, DatabaseName, SmartViewName, linkedViewName, ViewName);
}

void TLnObaFrame::OpenLinkedView(const WideString& server, const WideString& database, const WideString& smartView,
                                 const WideString& name, const WideString& view) {
  if (BusyStateValue() == 1 || !qelInet::IsOnline()) return;
  SetBusyState(2);
  LinkedViewMode = 2;
  LinkedViewName = name;
  if (auto& c = DSA_LN_Consts().NotesDocumentCollection) c->Clear();
  SetServerDBView(server, database, view);
  // A panel left cancelled or never started would stop the generation after its first rows.
  Feedback().ProgressReset();
  AnsiString file;
  TDateTime at = 0;
  if (Notes().GetCachedDozo(ServerName, DatabaseName, EffectiveViewName(), at, file)) CachedAt = at;
  else file.clear();
  if (!FileThere(file)) {
    TobColumnInfoList lf, bf, lc, bc;
    TobViewInfo li, bi;
    if (ParseLinkedViewXML(name, LinkedViewXMLByName(name), lf, bf, lc, bc, li, bi)) {
      auto baseModel = SideModel(bc, {}, bf);
      auto linkModel = SideModel(lc, {}, lf);
      CachedAt = Now();
      file = GenerateLinkedData(name, bi, li, bc, lc, baseModel.get(), linkModel.get());
    }
  }
  DataFileName = file;
  if (FileThere(file)) {
    AnsiString layout;
    if (!smartView.empty()) {
      LoadSmartViews();
      layout = SmartViewLayoutFile(smartView);
    }
    LnView_ExecOpenFile(file, layout);
    Notes().SaveCachedDozo(file, ServerName, DatabaseName, CachedAt, EffectiveViewName());
    Feedback().ProgressHideAll();
  } else {
    Feedback().ProgressHideAll();
    SetBusyState(0);
  }
  if (StatusBar && MainGrid()) StatusBar->SetRecordCount(MainGrid());
}

AnsiString TLnObaFrame::GenerateDataFileAlone(const WideString& server, const WideString& database,
                                              const WideString& view, const TXmlDocument* model) {
  WideString file;
  // A side that failed leaves no file behind.
  try {
    GenerateViewDozoFile(NotesServerName(server), database, view, file, model, &TLnObaFrame::ProgressThunk, this);
  } catch (...) {
    DeleteTempFiles({file});
    throw;
  }
  return WideToAnsi(file);
}

AnsiString TLnObaFrame::GenerateLinkedData(const WideString& name, const TobViewInfo& baseInfo,
                                           const TobViewInfo& linkInfo, const TobColumnInfoList& baseCols,
                                           const TobColumnInfoList& linkCols, const TXmlDocument* baseModel,
                                           const TXmlDocument* linkModel) {
  (void)name, (void)baseCols, (void)linkCols;
  // A side the client refuses (a database outside the data folder, one that cannot be opened)
  // shows the client's message and counts as a side without a file.
  const auto side = [&](const TobViewInfo& info, const TXmlDocument* model) -> AnsiString {
    try {
      return GenerateDataFileAlone(info.Server, info.Database, info.View, model);
    } catch (const Exception& e) {
      if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(e.Message(), 2);
      return {};
    }
  };
  Feedback().ProgressStep("Generating Base Dozo", 0);
  const AnsiString baseFile = side(baseInfo, baseModel);
  Feedback().ProgressStep("Generating Link Dozo", 10);
  const AnsiString linkFile = side(linkInfo, linkModel);
  Feedback().ProgressShow(false, true);
  // The join removes the base once its result is complete; whatever of the two is left goes
  // here, however the join ends. A side that is not a file of our temp folder is never touched.
  struct TSides {
    AnsiString base, link, keep;
    ~TSides() {
      std::vector<WideString> gone;
      for (const AnsiString& f : {base, link})
        if (!f.empty() && f != keep) gone.push_back(Utf8ToWide(f));
      DeleteTempFiles(gone);
    }
  } sides{baseFile, linkFile, {}};
  if (!FileThere(baseFile) || !FileThere(linkFile)) {
    Warn(u"Problem in Dozo generation");
    return {};
  }
  Feedback().ProgressStep("Dozo generation over", 20);
  TStringList baseKeys, linkKeys;
  KeyLines(baseInfo.LinkFields, baseKeys);
  KeyLines(linkInfo.LinkFields, linkKeys);
  Feedback().ProgressStep("Merging in progress...", 40);
  WideString joined;
  {
    TJoinProgressScope scope;
    TDSA_LinkedView::Merge(baseFile, linkFile, joined, this, "Link_", linkKeys, baseKeys);
  }
  Feedback().ProgressStep("Merging Over.", 60);
  Feedback().ProgressStep("Loaded", 100);
  // The joined file goes with the frame.
  sides.keep = WideToAnsi(joined);
  RegisterOwnFile(sides.keep);
  return WideToAnsi(joined);
}

namespace {

// The connection's database for the stored records (the manager's, else one of its own).
struct TRecordDatabase {
  std::unique_ptr<TCommonLNDB> own;
  TCommonLNDB* db = nullptr;
  TRecordDatabase(const WideString& server, const WideString& database) {
    if (TobLNConnectionManager* m = gConnectionManager()) {
      db = m->GetConnection(server, database);
    } else {
      own = std::make_unique<TCommonLNDB>();
      own->SetServerDB(server, database);
      own->DBOpen();
      db = own.get();
    }
  }
};

// The toolbar's database button is off while the dialogs run, and on again however they end.
struct TDatabaseButtonOff {
  TdsaTMSToolBar* bar;
  explicit TDatabaseButtonOff(TdsaTMSToolBar* b) : bar(b) {
    if (bar && bar->btnMailArchives) bar->btnMailArchives->SetEnabled(false);
  }
  ~TDatabaseButtonOff() {
    if (bar && bar->btnMailArchives) bar->btnMailArchives->SetEnabled(true);
  }
};

}  // namespace

bool TLnObaFrame::RunLinkedViewDialogs(TLinkedViewChoice& choice, const TLinkedViewChoice* edited) {
  TDatabaseButtonOff off(ToolBar);
  TdlgLinkOtherViews first;
  first.Reset();
  first.LinkedViews = &LinkedViewRecords;
  first.IncludeHidden = SideBar && SideBar->ShowHiddenViewsChecked();
  TWideStringList views, cut;
  Notes().GetListOfViews(ServerName, DatabaseName, views, first.IncludeHidden);
  for (int i = 0; i < views.Count(); ++i) {
    const WideString v = views.Get(i);
    cut.Add(v.substr(0, v.find(u'|')));
  }
  if (edited) {
    KeyLines(edited->Base.LinkFields, first.BaseKeys);
    KeyLines(edited->Link.LinkFields, first.LinkKeys);
  }
  first.SetBaseView(ServerName, DatabaseName, cut, ViewName);
  first.edViewName->SetEditText(edited ? edited->Name : ViewName);
  if (edited) {
    // Only an author of the stored definition may change who sees it.
    first.pnlACL->SetEnabled(AccessListHas(edited->Authors, TCommonLNDB::GetCurrentUserName()));
    first.SetLinkView(edited->Link.Server, edited->Link.Database, edited->LinkColumns, edited->Link.View);
  }
  choice.Access = edited ? edited->Access : 0;
  if (edited) {
    choice.Readers.Assign(&edited->Readers);
    choice.Authors.Assign(&edited->Authors);
  }
  if (!first.Execute(edited ? edited->BaseColumns : TobColumnInfoList{}, choice.Access, choice.Readers, choice.Authors,
                     edited != nullptr))
    return false;
  choice.Name = TrimmedName(first.edViewName->EditText());
  choice.Base = first.BaseView;
  choice.Link = first.LinkView;
  choice.Base.LinkedViewName = choice.Link.LinkedViewName = choice.Name;
  TfrmLinkedViews second;
  if (!second.Execute(choice.Base, choice.Link, edited ? edited->BaseColumns : TobColumnInfoList{},
                      edited ? edited->LinkColumns : TobColumnInfoList{}))
    return false;
  TobLnCheckTree& tree = *second.Selector->Tree();
  TfrmLinkedViews::GetCheckedColumns(tree, tree.CheckBranch(0)->ColumnsNode(), 0, choice.BaseColumns);
  if (tree.BranchCount() > 1)
    TfrmLinkedViews::GetCheckedColumns(tree, tree.CheckBranch(1)->ColumnsNode(), 1, choice.LinkColumns);
  return true;
}

void TLnObaFrame::BuildChoiceModels(TLinkedViewChoice& choice, const WideString& formulasOf) {
  TobColumnInfoList fields, formulas, baseFields, linkFields, baseSideFormulas, linkSideFormulas;
  if (SideBar) SideBar->GetSelections(fields, formulas);
  SplitBySide(fields, baseFields, linkFields);
  const WideString text = LinkedViewXMLByName(formulasOf);
  GetLinkedViewFormulas(formulasOf, choice.BaseFormulas, text, u"Base");
  GetLinkedViewFormulas(formulasOf, choice.LinkFormulas, text, u"Link");
  choice.BaseModel = SideModel(choice.BaseColumns, baseFields, choice.BaseFormulas);
  choice.LinkModel = SideModel(choice.LinkColumns, linkFields, choice.LinkFormulas);
}

void TLnObaFrame::NewLinkedView() {
  if (TCommonLNDB::GetAccessLevelForDB(NotesServerName(ServerName), DatabaseName) <= 2) {
    Warn(u"You are not authorized to Save in this Database");
    return;
  }
  if (LinkedViewRecords.Count() == 0) LoadLinkedViews();
  TLinkedViewChoice choice;
  if (!RunLinkedViewDialogs(choice, nullptr)) return;
  BuildChoiceModels(choice, choice.Name);
  Feedback().ProgressReset();
  Feedback().ProgressShow(false, true);
  BuildAndOpenLinkedView(choice, false);
  Feedback().ProgressHideAll();
}

void TLnObaFrame::EditLinkedView() {
  if (LinkedViewRecords.Count() == 0) LoadLinkedViews();
  const int index = LinkedViewRecords.IndexOfName(LinkedViewName);
  TLinkedViewChoice edited;
  TobColumnInfoList lf, bf;
  if (index < 0 || !ParseLinkedViewXML(LinkedViewName, LinkedViewXMLByName(LinkedViewName), lf, bf,
                                       edited.LinkColumns, edited.BaseColumns, edited.Link, edited.Base)) {
    NewLinkedView();
    return;
  }
  const TdsaLinkedViewRecord& record = *LinkedViewRecords.GetItem(index);
  edited.Name = LinkedViewName;
  edited.Access = record.IsPrivate() ? 0 : record.IsPublic() ? 1 : 2;
  edited.Readers.Assign(&record.Readers);
  edited.Authors.Assign(&record.Authors);
  TLinkedViewChoice choice;
  if (!RunLinkedViewDialogs(choice, &edited)) return;
  if (WideSameText(choice.Name, edited.Name) && !AccessListHas(edited.Authors, TCommonLNDB::GetCurrentUserName()) &&
      !AccessListHas(edited.Authors, "*")) {
    Warn(u"You are not authorized to save this LinkedView, please rename the Linked view");
    return;
  }
  // The formulas stay with the definition, also under a new name.
  BuildChoiceModels(choice, edited.Name);
  Feedback().ProgressReset();
  Feedback().ProgressShow(false, true);
  BuildAndOpenLinkedView(choice, true);
  Feedback().ProgressHideAll();
}

bool TLnObaFrame::BuildAndOpenLinkedView(TLinkedViewChoice& choice, bool applyCurrentLayout) {
  CachedAt = Now();
  const AnsiString file = GenerateLinkedData(choice.Name, choice.Base, choice.Link, choice.BaseColumns,
                                             choice.LinkColumns, choice.BaseModel.get(), choice.LinkModel.get());
  if (!FileThere(file)) return false;
  LinkedViewMode = 2;
  LinkedViewName = choice.Name;
  DataFileName = file;
  Notes().SaveCachedDozo(file, ServerName, DatabaseName, CachedAt, EffectiveViewName());
  BuildLinkedViewXML(choice.Name, choice.Base, choice.Link, LinkedViewXML, choice.LinkFormulas, choice.BaseFormulas,
                     choice.LinkColumns, choice.BaseColumns);
  SaveLinkedViewRecord(choice.Name, LinkedViewXML, &choice.Readers, &choice.Authors, choice.Access);
  LnView_ExecOpenFile(file, applyCurrentLayout ? SaveCurrentLayout() : AnsiString());
  return true;
}

bool TLnObaFrame::SaveLinkedViewRecord(const WideString& name, const WideString& xml, const TStrings* readers,
                                       const TStrings* authors, int access) {
  if (LinkedViewRecords.Count() == 0) LoadLinkedViews();
  const AnsiString user = TCommonLNDB::GetCurrentUserName();
  const auto setAccess = [&](TdsaLinkedViewRecord& r) {
    if (access == 1) r.SetPublicAccess();
    else if (access == 2 && readers && authors && (readers->Count() > 0 || authors->Count() > 0))
      r.SetCustomAccess(*readers, *authors);
    else r.SetPrivateAccess();
  };
  try {
    TRecordDatabase target(NotesServerName(ServerName), DatabaseName);
    const int index = LinkedViewRecords.IndexOfName(name);
    if (index >= 0) {
      TdsaLinkedViewRecord& r = *LinkedViewRecords.GetItem(index);
      if (!xml.empty()) r.SetDefinitionXML(xml);
      // Without lists the access stays as it is.
      if (readers && authors && AccessListHas(r.Authors, user)) setAccess(r);
      r.MarkModified();
      r.Save(*target.db->NotesDB());
    } else if (readers && authors) {
      TdsaLinkedViewRecord r;
      r.LinkedViewName = name;
      r.ViewName = EffectiveViewName();
      r.SetDefinitionXML(xml);
      setAccess(r);
      r.Save(*target.db->NotesDB());
    }
  } catch (const Exception& e) {
    if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(e.Message(), 2);
  }
  LinkedViewRecords.Clear();
  LoadLinkedViews();
  return true;
}

// Linked-view branches of the layout check and the fields road.
namespace {

bool NamedIn(const TobColumnInfoList& list, const WideString& name, const WideString& prefix = {}) {
  for (const TobColumnInfo& c : list)
    if (WideSameText(prefix + c.Name, name)) return true;
  return false;
}

bool FieldOfDefinition(const TobColumnInfoList& list, const WideString& name) {
  for (const TobColumnInfo& c : list)
    if (WideSameText(c.Formula, name)) return true;
  return false;
}

}  // namespace

bool TLnObaFrame::CheckLinkedLayoutFields(const AnsiString& layoutFile, const std::vector<WideString>& names,
                                          const TobColumnInfoList& baseCols, const TobColumnInfoList& linkCols,
                                          const TobColumnInfoList& baseFormulas,
                                          const TobColumnInfoList& linkFormulas, const TobViewInfo& baseInfo,
                                          const TobViewInfo& linkInfo) {
  TobDBGrid* grid = MainDBGrid();
  if (!grid) return false;
  TobColumnInfoList baseFields, linkFields;
  Notes().GetNonColumnFields(NotesServerName(baseInfo.Server), baseInfo.Database, baseInfo.View, baseFields);
  if (!WideSameText(linkInfo.Server, ServerName) || !WideSameText(linkInfo.Database, DatabaseName))
    Notes().GetNonColumnFields(NotesServerName(linkInfo.Server), linkInfo.Database, linkInfo.View, linkFields);
  std::vector<WideString> fieldsToRequest, formulasToRequest, kept;
  bool regenerate = false, missing = false;
  for (const WideString& name : names) {
    if (name == u"DSANoteID" || name == u"Seq.No.") continue;
    TobgColumn* column = grid->FindColumnByFieldName(WideToUtf8(name));
    if (!column && (NamedIn(baseFields, name) || NamedIn(linkFields, name, u"Link_"))) {
      fieldsToRequest.push_back(name);
    } else if (!column && (NamedIn(baseFormulas, name) || NamedIn(linkFormulas, name))) {
      formulasToRequest.push_back(name);
    } else if (column || (!FieldOfDefinition(baseCols, name) && !FieldOfDefinition(linkCols, name))) {
      if (column) column->SetVisible(true);
      else missing = true;
      kept.push_back(name);
    } else {
      // A column of the definition the data file lacks.
      regenerate = true;
    }
  }
  if (fieldsToRequest.empty() && formulasToRequest.empty() && !regenerate && !missing) return false;
  fieldsToRequest.insert(fieldsToRequest.end(), kept.begin(), kept.end());
  TobColumnInfoList fields, formulas;
  if (SideBar) {
    SideBar->UncheckNotApplied();
    SideBar->CheckByNames(fieldsToRequest, formulasToRequest);
    SideBar->GetSelections(fields, formulas);
  }
  RegenerateLinkedWithFields(fields, formulas, layoutFile);
  return true;
}

bool TLnObaFrame::RegenerateLinkedWithFields(const TobColumnInfoList& fields, const TobColumnInfoList& formulas,
                                             const AnsiString& layoutFile, bool takeCurrentLayout) {
  TobColumnInfoList lf, bf, linkCols, baseCols;
  TobViewInfo linkInfo, baseInfo;
  if (!ParseLinkedViewXML(LinkedViewName, LinkedViewXMLByName(LinkedViewName), lf, bf, linkCols, baseCols, linkInfo,
                          baseInfo))
    return false;
  const WideString smartView = PrepareSynchronize();
  TobColumnInfoList baseFields, linkFields, baseFormulas, linkFormulas;
  for (const TobColumnInfo& f : fields)
    if (f.ColumnKind == 1) (f.ViewKind == 1 ? linkFields : baseFields).push_back(f);
  for (const TobColumnInfo& f : formulas) (f.ViewKind == 1 ? linkFormulas : baseFormulas).push_back(f);
  // The side bar lists formulas sorted; the definition keeps its own order, new ones last.
  const auto keepOrder = [](TobColumnInfoList& list, const TobColumnInfoList& stored) {
    const auto rank = [&](const TobColumnInfo& f) {
      for (size_t i = 0; i < stored.size(); ++i)
        if (WideSameText(stored[i].Name, f.Name)) return i;
      return stored.size();
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const TobColumnInfo& a, const TobColumnInfo& b) { return rank(a) < rank(b); });
  };
  keepOrder(baseFormulas, bf);
  keepOrder(linkFormulas, lf);
  auto baseModel = SideModel(baseCols, baseFields, baseFormulas);
  auto linkModel = SideModel(linkCols, linkFields, linkFormulas);
  CachedAt = Now();
  const AnsiString file =
      GenerateLinkedData(LinkedViewName, baseInfo, linkInfo, baseCols, linkCols, baseModel.get(), linkModel.get());
  if (!FileThere(file)) {
    Feedback().ProgressHideAll();
    return false;
  }
  DataFileName = file;
  FinishSynchronize(smartView, file, takeCurrentLayout ? SaveCurrentLayout() : layoutFile);
  Notes().SaveCachedDozo(file, ServerName, DatabaseName, CachedAt, EffectiveViewName());
  BuildLinkedViewXML(LinkedViewName, baseInfo, linkInfo, LinkedViewXML, linkFormulas, baseFormulas, linkCols,
                     baseCols);
  // No lists: the record keeps the access it has.
  SaveLinkedViewRecord(LinkedViewName, LinkedViewXML, nullptr, nullptr, 0);
  RefreshLinkedViewList();
  return true;
}

void TLnObaFrame::RefreshLinkedViewList() {
  if (LinkedViewRecords.Count() == 0) LoadLinkedViews();
  TobViewInfos infos;
  GetAllLinkInfos(LinkedViewRecords.Definitions(), infos);
  if (SideBar) SideBar->Refresh(ServerName, DatabaseName, infos, &LayoutRecords, SideBar->ShowHiddenViewsChecked());
}

}  // namespace dozo
