#include "obLnViewGrid.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "RtlServices.h"
#include "SRF_Reader.h"
#include "UiControls.h"
#include "UiKeys.h"
#include "XmlDom.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TobgLnViewWrapper) {}

namespace {
IDSAGridHost gNoHost;
IDSAGridHost* gHost = &gNoHost;

void WarningBox(const void* sender, const WideString& text) {
  Dialogs().MessageBox(Translate(sender, text), Translate(sender, u"Warning"), mb::OK | mb::IconError);
}

bool SameTextW(const WideString& a, const WideString& b) { return UpperCase(a) == UpperCase(b); }

// The attribute of the element with that name in any case; false when it has none.
bool FindAttr(const TXmlNode& e, const WideString& name, WideString& value) {
  for (const TXmlAttr& a : e.Attributes())
    if (SameTextW(a.Name(), name)) {
      value = a.Value();
      return true;
    }
  return false;
}
}  // namespace

IDSAGridHost& DSAGridHost() { return *gHost; }
void SetDSAGridHost(IDSAGridHost* host) { gHost = host ? host : &gNoHost; }

bool AnalysisActionChecked(const AnsiString& name) {
  TAction* a = DSAGridHost().FindAnalysisAction(name);
  return a && a->Checked();
}

bool IsShellSafeNotesURL(const AnsiString& key) {
  if (!TCoreCommonConsts::IsNotesURL(key) || key.size() <= 8) return false;
  for (unsigned char c : key)
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'') return false;
  return true;
}

bool IsNoteIDKey(const AnsiString& key) {
  if (key.empty() || key.size() > 8) return false;
  return std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// ---- TobLnViewGrid ----------------------------------------------------------------------------

TobLnViewGrid::TobLnViewGrid(TComponent* owner) : TobDBGrid(owner), OpenAction(std::make_unique<TAction>()) {
  OpenAction->SetCaption(Translate(this, u"Open"));
  OpenAction->OnExecute = [this](TObject*) { OpenSelected(); };
}

TobLnViewGrid::~TobLnViewGrid() = default;

TobgDataRow* TobLnViewGrid::FirstDataRow(TobgRow* row) {
  while (row) {
    if (TobgDataRow* d = row->AsDataRow()) return d;
    TobgGrouper* g = row->AsGrouper();
    if (!g || g->Children.Count() == 0) return nullptr;
    row = g->Children.Bar(0);
  }
  return nullptr;
}

AnsiString TobLnViewGrid::GetRowKey(TobgRow* row) {
  if (!row) return {};
  const int kind = row->GetRowKind();
  if (kind != rkDataRow && kind != rkGroup) return {};
  TobgDataRow* d = FirstDataRow(row);
  if (!d) return {};
  for (TobgVerticalBar* bar : Cols) {
    auto* c = dynamic_cast<TobgColumn*>(bar);
    if (!c || !c->Storage || c->FieldIndex < 0) continue;
    AnsiString link = c->Storage->GetLinkText(d->RecordNo, c->FieldIndex);
    if (!link.empty()) return link;
  }
  return {};
}

void TobLnViewGrid::SetDataFileName(const WideString& fileName) {
  TobDBGrid::SetDataFileName(fileName);
  TDozoReader* reader = Reader();
  if (!reader) return;
  const AnsiString generator = reader->FileInfo().Generator;
  if (Trim(generator).empty()) return;
  TXmlDocument doc;
  try {
    doc.LoadFromWide(AnsiToWide(generator));
  } catch (const EXmlException&) {
    return;  // another program's generator text: nothing of ours in it
  }
  TXmlNode root = doc.DocumentElement();
  if (!root) return;
  FindAttr(root, u"Server", Server);
  FindAttr(root, u"Database", Database);
  FindAttr(root, u"ViewName", ViewName);
  for (const TXmlNode& child : root.ChildElements()) {
    if (!SameTextW(child.Name(), u"HTTP")) continue;
    FindAttr(child, u"Server", HTTPServer);
    FindAttr(child, u"Database", HTTPDatabase);
    break;
  }
}

void TobLnViewGrid::InsertOpenItem(TPopupMenu& menu) {
  auto* open = new TMenuItem();
  open->SetAction(OpenAction.get());
  auto* separator = new TMenuItem();
  separator->SetCaption(u"-");
  menu.Items()->Insert(0, open);
  menu.Items()->Insert(1, separator);
}

void TobLnViewGrid::GetHeaderMenuStates(TobHeaderCommands& visible, TobHeaderCommands& enabled,
                                        TobHeaderCommands& checked) {
  TobDBGrid::GetHeaderMenuStates(visible, enabled, checked);
  TMenuItem* root = HeaderMenu->Items();
  if (root->Count() == 0 || root->Items(0)->Action() != OpenAction.get()) InsertOpenItem(*HeaderMenu);
  UpdateOpenAction(HitRowAtY(MouseDownPoint.Y));
}

TCommonLNDB* TobLnViewGrid::DatabaseFor(TobgRow* row) {
  if (!OnGetDatabase) return nullptr;
  return OnGetDatabase(*this, GetServer(row), GetDatabase(row));
}

void TobLnViewGrid::UpdateOpenAction(TobgRow* rowUnderMouse) {
  const bool visible = DatabaseFor(rowUnderMouse) != nullptr;
  OpenAction->SetVisible(visible);
  bool enabled;
  if (SelectedRows.size() > 1) {
    enabled = true;
  } else {
    const bool currentIsSummary = CurrentRow && (CurrentRow->GetRowKind() == rkGroupSummary ||
                                                 CurrentRow->GetRowKind() == rkReportFooter);
    enabled = rowUnderMouse && rowUnderMouse->GetRowKind() == rkDataRow && !GetRowKey(rowUnderMouse).empty() &&
              !currentIsSummary;
  }
  OpenAction->SetEnabled(visible && enabled);
}

bool TobLnViewGrid::OpenKey(const AnsiString& key, TobgRow* row, bool checkDocument) {
  if (IsShellSafeNotesURL(key)) {
    TCoreCommonConsts::OpenLnDocCmd(key);
    return true;
  }
  if (!IsNoteIDKey(key)) return false;
  TCommonLNDB* db = DatabaseFor(row);
  if (!db) return false;
  if (checkDocument) {
    db->DocumentExists(key);  // raises for a document that is gone
  } else if (!db->NoteExists(key)) {
    return false;
  }
  const AnsiString address = db->GenOpenLnDocCmd(key);
  if (!IsShellSafeNotesURL(address)) return false;
  TCoreCommonConsts::OpenLnDocCmd(address);
  return true;
}

bool TobLnViewGrid::OpenRowDocument(TobgRow* rowUnderMouse) {
  if (Database.empty() || !rowUnderMouse || rowUnderMouse->GetRowKind() != rkDataRow) return false;
  const AnsiString key = GetRowKey(CurrentRow);
  if (!key.empty()) {
    bool opened = false;
    try {
      // A "Notes://" key opens as it is; a NoteID only once the database knows the document.
      opened = IsShellSafeNotesURL(key) ? OpenKey(key, CurrentRow, true) : (DatabaseFor(CurrentRow) && OpenKey(key, CurrentRow, true));
    } catch (const std::exception&) {
      opened = false;
    }
    if (!opened) WarningBox(this, u"This mail is not found at the Server");
    return true;
  }
  if (!linkedWarningShown_) {
    if (TDozoReader* reader = Reader()) {
      for (int32_t i = 0; i < reader->FieldDefs().Count(); ++i) {
        if (!reader->FieldDefs().GetItem(i)->LinkedViewColumn) continue;
        linkedWarningShown_ = true;
        WarningBox(this, u"This view contains linked views and therefore launching the notes doc is not supported");
        break;
      }
    }
  }
  return true;
}

void TobLnViewGrid::OpenSelected() {
  std::vector<std::pair<AnsiString, TobgRow*>> pairs;
  std::unordered_set<const TobgRow*> collected, descended;
  auto addData = [&](TobgRow* row) {
    if (!row->GetVisible() || collected.count(row)) return;
    const AnsiString key = GetRowKey(row);
    if (key.empty()) return;
    collected.insert(row);
    pairs.emplace_back(key, row);
  };
  // A group stands for its visible data rows; a group above (or at) one already walked is not
  // walked again.
  std::function<void(TobgGrouper&)> descend = [&](TobgGrouper& g) {
    if (!descended.insert(&g).second) return;
    for (int32_t i = 0; i < g.Children.Count(); ++i) {
      TobgRow* c = g.Children.Bar(i);
      if (c->GetRowKind() == rkDataRow)
        addData(c);
      else if (TobgGrouper* sub = c->AsGrouper(); sub && sub->GetVisible())
        descend(*sub);
    }
  };
  auto take = [&](TobgRow* row) {
    if (!row) return;
    if (row->GetRowKind() == rkDataRow) {
      addData(row);
    } else if (row->GetRowKind() == rkGroup) {
      for (TobgGrouper* p = row->Parent; p; p = p->Parent)
        if (descended.count(p)) return;
      descend(*row->AsGrouper());
    }
  };
  if (BehaviourOptions.Contains(boRowSelect)) {
    for (TobgRow* r : SelectedRows) take(r);
  } else {
    for (TobgVerticalBar* bar : Cols)
      if (auto* c = dynamic_cast<TobgCol*>(bar))
        for (TobgRow* r : c->SelectedCells) take(r);
  }
  if (pairs.empty() && CurrentRow) take(CurrentRow);
  for (const auto& [key, row] : pairs) {
    try {
      OpenKey(key, row, false);
    } catch (const std::exception&) {
      // A document that cannot be asked about is skipped like one that does not exist.
    }
  }
}

void TobLnViewGrid::DblClick() {
  if (OpenRowDocument(HitRowAtY(MouseDownPoint.Y))) return;
  TobDBGrid::DblClick();
}

void TobLnViewGrid::KeyUp(uint16_t& key, TShiftState shift) {
  if (key == vk::RETURN && (SelectedRows.size() > 1 || (CurrentRow && CurrentRow->GetRowKind() == rkDataRow &&
                                                       !GetRowKey(CurrentRow).empty()))) {
    OpenSelected();
    key = 0;
    return;
  }
  TobDBGrid::KeyUp(key, shift);
}

void TobLnViewGrid::CloseOwnedForms() {
  TobDBGrid::CloseOwnedForms();
  CancelMouseCapture();
}

// ---- TobgLnViewWrapper ------------------------------------------------------------------------

TobgLnViewWrapper::TobgLnViewWrapper(TComponent* owner) : TobgWrapper(owner) {}

TobCustomDBGrid* TobgLnViewWrapper::GridClass() { return CreateGrid<TobLnViewGrid>(this); }

void TobgLnViewWrapper::InitGrid() {
  TobgWrapper::InitGrid();
  if (TobLnViewGrid* g = LnGrid()) g->OnOpenHTML = [this](TobCustomDBGrid&) { OpenHTML(); };
}

void TobgLnViewWrapper::ColumnsCreated() {
  TobgWrapper::ColumnsCreated();
  TobLnViewGrid* g = LnGrid();
  if (g && !g->Database.empty())
    Grid->OnIsHyperlink = [](TobCustomDBGrid&, TobgRow*, TobgCol*, const WideString&, bool& answer) { answer = false; };
}

void TobgLnViewWrapper::OpenHTML() {
  TobLnViewGrid* g = LnGrid();
  if (!g || !g->CurrentRow) return;
  const AnsiString key = g->GetRowKey(g->CurrentRow);
  if (key.empty()) return;
  WideString address;
  try {
    address = AnsiToWide(TCommonLNDB::GenOpenLnDocCmdHTML(g->HTTPServer, g->HTTPDatabase, key));
  } catch (const std::exception&) {
    address.clear();
  }
  bool handled = true;
  if (OnLinkClick) OnLinkClick(address, 8, handled);
}

}  // namespace dozo
