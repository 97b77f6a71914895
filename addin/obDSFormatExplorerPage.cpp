#include "obDSFormatExplorerPage.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "GuiCanvas.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "qelDictionary.h"
#include "SRF_Types.h"
#include "uDSAConsts.h"
#include "uDSAConvertUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TobDSFormatExplorerPage) {}

namespace {

const WideString kNoteIdField = u"DSANoteID";
const WideString kLinkPrefix = u"Link_";
constexpr int32_t kViewColumnImage = 3, kDocumentFieldImage = 4, kEditImage = 7, kDeleteImage = 8;
constexpr TColor kMask = clFuchsia;

WideString Tr(const WideString& text) { return TranslateText("TobDSFormatExplorerPage", text); }

// The type icon of a client data type (none for anything else).
int32_t TypeImage(int32_t typeCode) { return typeCode >= 0 && typeCode <= 2 ? typeCode : -1; }

std::vector<WideString> Lines(const WideString& text) {
  std::vector<WideString> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == WideString::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool Contains(const std::vector<WideString>& list, const WideString& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

std::vector<WideString> CheckedCaptions(const TReportListView& view) {
  std::vector<WideString> out;
  for (int i = 0; i < view.Count(); ++i)
    if (view.Item(i)->Checked()) out.push_back(view.Item(i)->Caption());
  return out;
}

bool SameSet(const std::vector<WideString>& a, const std::vector<WideString>& b) {
  return std::set<WideString>(a.begin(), a.end()) == std::set<WideString>(b.begin(), b.end());
}

int32_t ToInt(const WideString& s, int32_t fallback) { return StrToIntDef(std::u16string_view(s), fallback); }

// One 16 x 16 image on the mask colour.
template <class Draw>
void AddImage(TCustomImageList& list, Draw draw) {
  TBitmap bmp;
  bmp.SetSize(16, 16);
  TCanvas& c = bmp.Canvas();
  c.Brush().SetColor(kMask);
  c.FillRect(TRect{0, 0, 16, 16});
  draw(c);
  list.AddMasked(bmp, kMask);
}

void Letter(TCanvas& c, TColor color, const char16_t* letter) {
  c.Brush().SetColor(color);
  c.FillRect(TRect{2, 2, 14, 14});
  TFont f;
  f.SetName(u"Arial");
  f.SetSize(7);
  f.SetStyle(fsBold);
  f.SetColor(clWhite);
  c.SetFont(f);
  c.SetBkMode(TBkMode::bmTransparent);
  const int32_t w = c.TextWidth(letter), h = c.TextHeight(letter);
  c.TextOut((16 - w) / 2, (16 - h) / 2, letter);
}

}  // namespace

// ---- shared images -----------------------------------------------------------------------------

TDataModule1::TDataModule1() {
  TCustomImageList& l = ImgFormatExp;
  AddImage(l, [](TCanvas& c) { Letter(c, RGB(0, 128, 0), u"#"); });    // 0 number
  AddImage(l, [](TCanvas& c) { Letter(c, RGB(0, 64, 160), u"d"); });   // 1 date
  AddImage(l, [](TCanvas& c) { Letter(c, RGB(128, 128, 128), u"a"); });  // 2 text
  AddImage(l, [](TCanvas& c) {  // 3 view column: a table with a marked column
    c.Brush().SetColor(clWhite);
    c.Pen().SetColor(RGB(64, 96, 160));
    c.Rectangle(1, 2, 15, 14);
    c.Brush().SetColor(RGB(120, 160, 220));
    c.FillRect(TRect{6, 3, 10, 13});
    c.MoveTo(1, 5);
    c.LineTo(15, 5);
  });
  AddImage(l, [](TCanvas& c) {  // 4 document field: a page with lines
    c.Brush().SetColor(clWhite);
    c.Pen().SetColor(RGB(96, 96, 96));
    c.Polygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}});
    c.Pen().SetColor(RGB(160, 120, 40));
    for (int32_t y : {6, 8, 10, 12}) {
      c.MoveTo(5, y);
      c.LineTo(11, y);
    }
  });
  AddImage(l, [](TCanvas&) {});  // 5 spare
  AddImage(l, [](TCanvas&) {});  // 6 spare
  AddImage(l, [](TCanvas& c) {   // 7 edit: a pencil
    c.Pen().SetColor(RGB(64, 64, 64));
    c.Brush().SetColor(RGB(240, 200, 60));
    c.Polygon({{3, 13}, {4, 10}, {11, 3}, {13, 5}, {6, 12}});
    c.Brush().SetColor(RGB(220, 80, 80));
    c.Polygon({{11, 3}, {12, 2}, {14, 4}, {13, 5}});
  });
  AddImage(l, [](TCanvas& c) {  // 8 delete: a red cross
    c.Pen().SetColor(RGB(200, 30, 30));
    c.Pen().SetWidth(2);
    c.MoveTo(4, 4);
    c.LineTo(12, 12);
    c.MoveTo(12, 4);
    c.LineTo(4, 12);
  });
}

TDataModule1& DataModule1() {
  static TDataModule1* module = new TDataModule1();  // the application's, never freed
  return *module;
}

// ---- the page ----------------------------------------------------------------------------------

TobDSFormatExplorerPage::TobDSFormatExplorerPage(TComponent* owner) : TobDSAFieldsPage(owner) {
  SetOpaque(true);
  SetColor(kBackColor);
  TFont f;
  f.SetName(u"Arial Unicode MS");
  f.SetSize(9);
  SetParentFont(false);
  SetFont(f);
  SetBounds(0, 0, 260, 400);
  BuildChildren();
}

TobDSFormatExplorerPage::~TobDSFormatExplorerPage() {
  // The lists go with the page; none of their reports may reach it on the way.
  if (lvFields) lvFields->OnItemStateChange = nullptr;
  if (lvFormula) lvFormula->OnItemStateChange = nullptr;
}

TPanel* TobDSFormatExplorerPage::NewHeader(TPanel* parent, TLabel*& label, const WideString& caption) {
  auto* header = new TPanel(this);
  header->SetParent(parent);
  header->SetBevelOuter(TBevelCut::bvNone);
  header->SetColor(kBackColor);
  header->SetAlign(alTop);
  header->SetHeight(27);
  label = new TLabel(this);
  label->SetParent(header);
  label->SetCaption(Tr(caption));
  label->SetBounds(4, 6, 110, 16);
  return header;
}

TobOvalButton* TobDSFormatExplorerPage::NewButton(TPanel* header, const WideString& caption, const WideString& hint) {
  auto* b = new TobOvalButton(this, true, false, true);
  b->SetParent(header);
  b->SetBounds(0, 2, 60, 22);
  b->SetCaption(Tr(caption));
  b->SetHint(Tr(hint));
  b->SetShowHint(true);
  return b;
}

void TobDSFormatExplorerPage::BuildChildren() {
  if (pnlTop) return;
  pnlTop = new TPanel(this);
  pnlTop->SetParent(this);
  pnlTop->SetBevelOuter(TBevelCut::bvNone);
  pnlTop->SetColor(kBackColor);
  pnlTop->SetAlign(alTop);
  pnlTop->SetHeight(200);
  pnlClient = new TPanel(this);
  pnlClient->SetParent(this);
  pnlClient->SetBevelOuter(TBevelCut::bvNone);
  pnlClient->SetColor(kBackColor);
  pnlClient->SetAlign(alClient);

  pnlFieldsHeader = NewHeader(pnlTop, lblFields, u" Notes Fields");
  btnApplyFields = NewButton(pnlFieldsHeader, u"Apply", u"Apply Fields");
  btnApplyFields->SetEnabled(false);
  btnApplyFields->OnClick = [this](TObject*) { ApplyClick(); };

  lvFields = new TReportListView(this);
  lvFields->SetParent(pnlTop);
  lvFields->SetAlign(alClient);
  lvFields->SetCheckBoxes(true);
  lvFields->SetRowSelect(true);
  lvFields->SetShowColumnHeaders(false);
  lvFields->SetSmallImages(&DataModule1().ImgFormatExp);
  lvFields->AddColumn(u"", 36);
  lvFields->AddColumn(u"", 16);
  lvFields->AddColumn(u"", 0, true);
  for (int i = 0; i < 5; ++i) lvFields->AddColumn(u"", 0);
  lvFields->OnItemStateChange = [this](TObject*, TReportListItem* item, uint32_t oldState, uint32_t newState) {
    FieldStateChanged(item, oldState, newState);
  };

  pnlFormulaHeader = NewHeader(pnlClient, lblFormula, u" Notes Formula");
  btnApplyFormula = NewButton(pnlFormulaHeader, u"Apply", u"Apply Formulae");
  btnApplyFormula->SetEnabled(false);
  btnApplyFormula->OnClick = [this](TObject*) { ApplyClick(); };
  btnAddFormula = NewButton(pnlFormulaHeader, u"Add", u"Add Formula");
  btnAddFormula->OnClick = [this](TObject*) {
    if (OnAddFormula) OnAddFormula();
  };

  lvFormula = new TReportListView(this);
  lvFormula->SetParent(pnlClient);
  lvFormula->SetAlign(alClient);
  lvFormula->SetCheckBoxes(true);
  lvFormula->SetShowColumnHeaders(false);
  lvFormula->SetSortByText(true);
  lvFormula->SetSmallImages(&DataModule1().ImgFormatExp);
  for (int32_t w : {20, 175, 30, 30}) lvFormula->AddColumn(u"", w);
  for (int i = 0; i < 6; ++i) lvFormula->AddColumn(u"", 0);
  lvFormula->OnItemStateChange = [this](TObject*, TReportListItem*, uint32_t oldState, uint32_t newState) {
    FormulaStateChanged(oldState, newState);
  };
  lvFormula->OnMouseMove = [this](TObject*, TShiftState, int32_t x, int32_t y) { FormulaMouseMove(x, y); };
  lvFormula->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int32_t x, int32_t y) {
    if (button == mbLeft) formulaDown_ = {x, y};
  };
  lvFormula->OnClick = [this](TObject*) { FormulaClick(); };

  // The buttons keep to the right end of their headers (7 pixels in; Add 62 pixels left of
  // Apply).
  auto place = [](TPanel* header, TobOvalButton* apply, TobOvalButton* add) {
    header->OnResize = [header, apply, add](TObject*) {
      apply->SetBounds(std::max(0, header->Width() - apply->Width() - 7), 2, 60, 22);
      if (add) add->SetBounds(std::max(0, apply->Left() - 62), 2, 60, 22);
    };
    header->OnResize(header);
  };
  place(pnlFieldsHeader, btnApplyFields, nullptr);
  place(pnlFormulaHeader, btnApplyFormula, btnAddFormula);
}

// ---- fields ------------------------------------------------------------------------------------

bool TobDSFormatExplorerPage::IsApplied(const WideString& name) const { return applied_.count(name) != 0; }

TReportListItem* TobDSFormatExplorerPage::AddField(const TobColumnInfo& info, int32_t image, bool checked,
                                                   const WideString& caption, int32_t typeCode) {
  TReportListItem* item = lvFields->AddItem(info.Formula);
  item->SetImageIndex(image);
  item->SetTextColor(IsApplied(info.Formula) ? kAppliedColor : clBlack);
  item->AddSubItem(u"", TypeImage(typeCode));
  item->AddSubItem(caption);
  item->AddSubItem(IntToStrW(typeCode));
  item->AddSubItem(info.Server);
  item->AddSubItem(info.Database);
  item->AddSubItem(info.View);
  item->AddSubItem(IntToStrW(info.ViewKind));
  if (checked) item->SetChecked(true);
  ++fieldCount_;
  return item;
}

void TobDSFormatExplorerPage::LoadFields(const TobColumnInfoList& baseFields, const TobColumnInfoList& linkedFields,
                                         const TobColumnInfoList& baseViewColumns,
                                         const TobColumnInfoList& linkedViewColumns, const WideString& appliedNames1,
                                         const WideString& appliedNames2, TObject* gridObject) {
  auto* grid = dynamic_cast<TobCustomDBGrid*>(gridObject);
  fieldCount_ = 0;
  AppliedFields = Lines(appliedNames1);
  for (WideString& n : Lines(appliedNames2)) AppliedFields.push_back(std::move(n));
  applied_ = std::unordered_set<WideString>(AppliedFields.begin(), AppliedFields.end());
  const TDSaConsts& settings = DSaConsts();
  const bool limited = settings.LimitedFields;
  const int limit = settings.LimitedFieldCount;
  auto full = [&] { return limited && fieldCount_ >= limit; };
  auto columnOf = [&](const TobColumnInfo& info, uint8_t viewKind) -> TobgColumn* {
    if (!grid) return nullptr;
    const WideString gridName = viewKind == 1 ? kLinkPrefix + info.Formula : info.Formula;
    return grid->FindColumnByFieldName(WideToAnsi(gridName));
  };

  loading_ = true;
  lvFields->BeginUpdate();
  lvFields->Clear();
  // View columns, base then linked.
  for (uint8_t kind : {uint8_t(0), uint8_t(1)}) {
    for (const TobColumnInfo& c : kind == 0 ? baseViewColumns : linkedViewColumns) {
      if (full()) break;
      if (WideCompareText(c.Formula, kNoteIdField) == 0 || WideCompareText(c.Name, kNoteIdField) == 0) continue;
      TobColumnInfo info = c;
      info.ViewKind = kind;
      TobgColumn* col = columnOf(info, kind);
      const bool checked = col ? col->GetVisible() || IsApplied(info.Formula) : IsApplied(info.Formula);
      AddField(info, kViewColumnImage, checked, col ? col->GetCaption() : info.Name,
               col ? LnDataTypeOfDozoType(col->GetTypeClass() & DozoTypeMask) : info.DataType);
    }
  }
  // Further document fields, base then linked: ticked when the grid has them at all.
  for (uint8_t kind : {uint8_t(0), uint8_t(1)}) {
    for (const TobColumnInfo& c : kind == 0 ? baseFields : linkedFields) {
      if (full()) break;
      TobColumnInfo info = c;
      info.ViewKind = kind;
      TobgColumn* col = columnOf(info, kind);
      AddField(info, kDocumentFieldImage, col != nullptr, info.Name,
               col ? LnDataTypeOfDozoType(col->GetTypeClass() & DozoTypeMask) : info.DataType);
    }
  }
  lvFields->EndUpdate();
  loading_ = false;
  FieldsAtLoad = CheckedCaptions(*lvFields);
  btnApplyFields->SetEnabled(false);
}

void TobDSFormatExplorerPage::FieldStateChanged(TReportListItem* item, uint32_t oldState, uint32_t newState) {
  // A field already in the data cannot be taken out here.
  if (IsApplied(item->Caption()) && !item->Checked()) item->SetChecked(true);
  if (loading_ || ((oldState ^ newState) & lvis::StateImageMask) == 0) return;
  btnApplyFields->SetEnabled(!SameSet(CheckedCaptions(*lvFields), FieldsAtLoad));
}

// ---- formulas ----------------------------------------------------------------------------------

void TobDSFormatExplorerPage::LoadFormulas(const TobColumnInfoList& formulas) {
  loading_ = true;
  lvFormula->BeginUpdate();
  lvFormula->Clear();
  for (const TobColumnInfo& f : formulas) {
    TReportListItem* item = lvFormula->AddItem(f.Name);
    item->AddSubItem(f.Name);
    item->AddSubItem(u"", kEditImage);
    item->AddSubItem(u"", kDeleteImage);
    item->AddSubItem(f.Formula);
    item->AddSubItem(IntToStrW(f.DataType));
    item->AddSubItem(f.Server);
    item->AddSubItem(f.Database);
    item->AddSubItem(f.View);
    item->AddSubItem(IntToStrW(f.ViewKind));
    if (f.Checked) item->SetChecked(true);
  }
  lvFormula->EndUpdate();
  loading_ = false;
  FormulasAtLoad = CheckedCaptions(*lvFormula);
  btnApplyFormula->SetEnabled(false);
}

void TobDSFormatExplorerPage::FormulaStateChanged(uint32_t oldState, uint32_t newState) {
  if (loading_ || ((oldState ^ newState) & lvis::StateImageMask) == 0) return;
  btnApplyFormula->SetEnabled(!SameSet(CheckedCaptions(*lvFormula), FormulasAtLoad));
}

TobColumnInfo TobDSFormatExplorerPage::FormulaOf(const TReportListItem* item) const {
  TobColumnInfo f;
  f.ColumnKind = 2;
  f.Name = item->Caption();
  f.Formula = item->SubItem(3);
  f.Checked = item->Checked();
  f.DataType = ToInt(item->SubItem(4), 2);
  f.Server = item->SubItem(5);
  f.Database = item->SubItem(6);
  f.View = item->SubItem(7);
  f.ViewKind = uint8_t(ToInt(item->SubItem(8), 0));
  return f;
}

void TobDSFormatExplorerPage::FormulaMouseMove(int32_t x, int32_t y) {
  int column = -1;
  lvFormula->HitTest(x, y, &column);
  if (column != kFormulaEditColumn && column != kFormulaDeleteColumn) column = -1;
  if (column == hotColumn_) return;
  hotColumn_ = column;
  lvFormula->SetCursor(column < 0 ? crDefault : crHandPoint);
  const WideString hint = column == kFormulaEditColumn     ? Tr(u"Edit Formula")
                          : column == kFormulaDeleteColumn ? Tr(u"Delete Formula")
                                                           : WideString();
  lvFormula->SetHint(hint);
  lvFormula->SetShowHint(!hint.empty());
  if (lvFormula->Showing()) lvFormula->ActivateHint(hint, lvFormula->ClientToScreen({x, y + 20}));
}

void TobDSFormatExplorerPage::FormulaClick() {
  int column = -1;
  TReportListItem* item = lvFormula->HitTest(formulaDown_.X, formulaDown_.Y, &column);
  formulaDown_ = {-1, -1};
  if (!item) return;
  if (column == kFormulaEditColumn) {
    if (OnEditFormula) OnEditFormula(FormulaOf(item));
  } else if (column == kFormulaDeleteColumn) {
    if (OnDeleteFormula) OnDeleteFormula(FormulaOf(item));
  }
}

// ---- selections --------------------------------------------------------------------------------

void TobDSFormatExplorerPage::GetSelections(TobColumnInfoList& fields, TobColumnInfoList& formulas) {
  fields.clear();
  formulas.clear();
  for (int i = 0; i < lvFields->Count(); ++i) {
    const TReportListItem* item = lvFields->Item(i);
    if (!item->Checked()) continue;
    TobColumnInfo f;
    f.ColumnKind = item->ImageIndex() == kViewColumnImage ? 0 : 1;
    f.Formula = item->Caption();
    f.Name = item->SubItem(1);
    f.DataType = ToInt(item->SubItem(2), 2);
    f.Server = item->SubItem(3);
    f.Database = item->SubItem(4);
    f.View = item->SubItem(5);
    f.ViewKind = uint8_t(ToInt(item->SubItem(6), 0));
    f.Checked = true;
    fields.push_back(std::move(f));
  }
  for (int i = 0; i < lvFormula->Count(); ++i) formulas.push_back(FormulaOf(lvFormula->Item(i)));
}

void TobDSFormatExplorerPage::UncheckNotApplied() {
  for (int i = 0; i < lvFields->Count(); ++i) {
    TReportListItem* item = lvFields->Item(i);
    if (item->Checked() && !IsApplied(item->Caption())) item->SetChecked(false);
  }
  for (int i = 0; i < lvFormula->Count(); ++i) lvFormula->Item(i)->SetChecked(false);
}

void TobDSFormatExplorerPage::CheckByNames(const std::vector<WideString>& fieldNames,
                                           const std::vector<WideString>& formulaNames) {
  for (int i = 0; i < lvFields->Count(); ++i) {
    TReportListItem* item = lvFields->Item(i);
    const WideString name = item->SubItem(6) == u"1" ? kLinkPrefix + item->Caption() : item->Caption();
    if (Contains(fieldNames, name)) item->SetChecked(true);
  }
  for (int i = 0; i < lvFormula->Count(); ++i)
    if (Contains(formulaNames, lvFormula->Item(i)->Caption())) lvFormula->Item(i)->SetChecked(true);
}

void TobDSFormatExplorerPage::ApplyClick() {
  if (OnApply) OnApply({}, {});
  btnApplyFields->SetEnabled(false);
  btnApplyFormula->SetEnabled(false);
}

// ---- the splitter ------------------------------------------------------------------------------

void TobDSFormatExplorerPage::SyncSplitter() {
  if (!splitter_) {
    if (!Showing()) return;
    splitter_ = new TobLN_Splitter(this);
    splitter_->SetCursor(crVSplit);
    splitter_->SetParent(this);
    splitter_->SetControl(pnlTop);
    splitter_->SetHeight(4);  // as thin as the side bar's own
  }
  splitter_->SetVisible(Visible());
}

void TobDSFormatExplorerPage::VisibleChanged() {
  TobDSAFieldsPage::VisibleChanged();
  SyncSplitter();
}

void TobDSFormatExplorerPage::ShowingChanged() {
  TobDSAFieldsPage::ShowingChanged();
  SyncSplitter();
}

}  // namespace dozo
