#include "GridTestSupport.h"

#include <algorithm>

#include "OB_CONSTS.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "SRF_Types.h"
#include "UiApplication.h"

namespace dozo::gridtest {

// ---- TTestColumn ------------------------------------------------------------------------------

TTestColumn::TTestColumn(TobCustomDBGrid* grid, int32_t field, const WideString& caption)
    : TobgVerticalBar(grid), Field(field) {
  Caption = caption;
  Scrollable = field >= 0;
  Stretchable = field >= 0;
  Width = field >= 0 ? 80 : 12;
}

WideString TTestColumn::GetName() const { return Field < 0 ? WideString(u"Indicator") : u"Field" + IntToStrW(Field); }

TobgObjectFactory TTestColumn::Factory() const {
  const int32_t field = Field;
  return [field](TobCustomDBGrid* g) { return std::make_unique<TTestColumn>(g, field, u""); };
}

void TTestColumn::SetWidth(int32_t value) {
  value = std::max(value, 0);
  RecordWidthUndo(value);
  if (value == Width) return;
  StoreWidth(value);
  Grid()->UpdateLayout();
  Grid()->SetModified(true);
}

WideString TTestColumn::CellText(TobgRow& row) const {
  auto* grid = static_cast<TTestGrid*>(Grid());
  if (row.GetRowKind() == rkGroupRoot) return Field >= 0 ? GetCaption() : WideString();
  auto* data = dynamic_cast<TTestDataRow*>(&row);
  if (!data || Field < 0 || !grid->Storage) return {};
  return grid->Storage->GetDisplayWideText(data->Record, Field, DefaultFormatRec, *grid->Locality,
                                           WholeValuePosition);
}

bool TTestColumn::PaintCell(TCanvas& canvas, TobgRow& row, const TRect&) {
  TobCustomDBGrid& g = *Grid();
  const TRect cell{GetLeft(), row.GetTop(), GetRight(), row.GetTop() + row.Height};
  TRect clip = cell;
  if (IsScrollable()) {
    clip.Left = std::max(clip.Left, g.ScrollRect.Left);
    clip.Right = std::min(clip.Right, g.ScrollRect.Right);
  }
  if (row.IsScrollable()) {
    clip.Top = std::max(clip.Top, g.DataRect.Top);
    clip.Bottom = std::min(clip.Bottom, g.DataRect.Bottom);
  }
  if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return true;
  const bool header = row.GetRowKind() != rkDataRow || Field < 0;
  TColor back = header ? g.FixedColor : g.Color();
  if (!header && g.BehaviourOptions.Contains(boAlternateColor)) {
    if (auto* d = dynamic_cast<TTestDataRow*>(&row); d && (d->Record & 1)) back = g.AlternateColor;
  }
  canvas.FillRectWith(clip, back);
  const WideString text = CellText(row);
  if (!text.empty()) {
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    TFont font = GetFont();
    if (g.ScreenZoom != 100) font.SetHeight(MulDiv(font.Height(), g.ScreenZoom, 100));
    canvas.SetFont(font);
    const int32_t ml = MulDiv(g.MarginLeft, g.ScreenZoom, 100), mr = MulDiv(g.MarginRight, g.ScreenZoom, 100);
    const int32_t x = Alignment == 1 ? cell.Right - mr - canvas.TextWidth(text) : cell.Left + ml;
    canvas.TextRect(clip, x, cell.Top + MulDiv(g.MarginTop, g.ScreenZoom, 100), text);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  }
  if (g.ShowOptions.Contains(soVertLines) || header) {
    canvas.Pen().SetColor(header ? clBtnShadow : g.GridLineColor);
    if (cell.Right - 1 >= clip.Left && cell.Right - 1 < clip.Right) {
      canvas.MoveTo(cell.Right - 1, clip.Top);
      canvas.LineTo(cell.Right - 1, clip.Bottom);
    }
  }
  if (g.ShowOptions.Contains(soHorzLines) || header) {
    canvas.Pen().SetColor(header ? clBtnShadow : g.GridLineColor);
    if (cell.Bottom - 1 >= clip.Top && cell.Bottom - 1 < clip.Bottom) {
      canvas.MoveTo(clip.Left, cell.Bottom - 1);
      canvas.LineTo(clip.Right, cell.Bottom - 1);
    }
  }
  return true;
}

void TTestColumn::FontChanged() { Grid()->InvalidateRowHeights(); }

int32_t TTestColumn::CalcBestWidth(bool) {
  ++BestWidthCalls;
  if (BestWidth >= 0) return BestWidth;
  auto* grid = static_cast<TTestGrid*>(Grid());
  int32_t w = WideTextWidth(GetCaption()) + grid->HorzMargins + 1;
  const int32_t n = std::min(grid->OwnedRows.Count(), 200);
  for (int32_t i = 0; i < n; ++i) w = std::max(w, WideTextWidth(CellText(*grid->Row(i))) + grid->HorzMargins + 1);
  return w;
}

int32_t TTestColumn::MeasureCellHeight(TobgRow&, bool) {
  if (CellHeightAnswer >= 0) return CellHeightAnswer;
  if (Field < 0) return 0;
  TobCustomDBGrid& g = *Grid();
  return GetTextHeight() + g.ZoomedVertPadding + (g.ShowOptions.Contains(soHorzLines) ? 1 : 0);
}

// ---- rows ---------------------------------------------------------------------------------------

TTestDataRow::TTestDataRow(TobCustomDBGrid* grid, int32_t record) : TobgRow(grid), Record(record) {
  Scrollable = true;
}

WideString TTestDataRow::GetName() const { return u"Row" + IntToStrW(Record); }

int32_t TTestDataRow::GetTop() const { return Top - Grid()->VertScrollOrigin; }

void TTestDataRow::Paint(TCanvas& canvas, const TRect& clip) {
  PaintFixedCells(canvas, clip);
  PaintScrollingCells(canvas, clip);
}

TTestHeaderRow::TTestHeaderRow(TobCustomDBGrid* grid, int kind, const WideString& name)
    : TobgRow(grid), Kind(kind), Name(name) {
  PrintWhite = true;
}

TobgObjectFactory TTestHeaderRow::Factory() const {
  const int kind = Kind;
  const WideString name = Name;
  return [kind, name](TobCustomDBGrid* g) { return std::make_unique<TTestHeaderRow>(g, kind, name); };
}

int32_t TTestHeaderRow::GetTop() const { return Kind == rkTitlePanel ? Top + Grid()->VertOffset : Top; }

void TTestHeaderRow::Paint(TCanvas& canvas, const TRect& clip) {
  TobCustomDBGrid& g = *Grid();
  if (Kind == rkTitlePanel) {
    canvas.FillRectWith(TRect{g.ContentRect0.Left, GetTop(), g.ContentRect0.Right, GetBottom()}, g.FixedColor);
    return;
  }
  PaintFixedCells(canvas, clip);
  PaintScrollingCells(canvas, clip);
}

TTestRoot::TTestRoot(TobCustomDBGrid* grid) : TobgRow(grid) {
  Visible = false;
  Focusable = false;
}

int32_t TTestRoot::GetCalcHeight(bool useKindHeight, bool inThread) {
  ++Layouts;
  MeasuredRows = 0;
  auto* grid = static_cast<TTestGrid*>(Grid());
  int32_t y = Top;
  for (TobgRow* row : grid->OwnedRows) {
    row->Top = y;
    if (!row->GetVisible()) continue;
    if (row->IsHeightInvalid()) {
      row->CalcHeight(useKindHeight, inThread);
      if (!useKindHeight) ++MeasuredRows;
    }
    y += row->Height;
  }
  Height = y - Top;
  HeightInvalid = false;
  return Height;
}

void TTestRoot::Paint(TCanvas& canvas, const TRect& clip) {
  auto* grid = static_cast<TTestGrid*>(Grid());
  const auto& rows = grid->OwnedRows.Raw();
  // The first row whose bottom lies below the top of the data area.
  const int32_t top = std::max(grid->DataRect.Top, clip.Top);
  auto it = std::partition_point(rows.begin(), rows.end(),
                                 [top](TobgRow* r) { return r->GetTop() + r->Height <= top; });
  for (; it != rows.end(); ++it) {
    TobgRow* r = *it;
    if (r->GetTop() >= std::min(grid->DataRect.Bottom, clip.Bottom)) break;
    if (r->GetVisible()) r->Paint(canvas, clip);
  }
}

// ---- TTestGrid -------------------------------------------------------------------------------------

void InstallTestRowClasses() {
  TobGridRowClasses classes;
  classes.TitlePanel = [](TobCustomDBGrid& g) {
    auto row = std::make_unique<TTestHeaderRow>(&g, rkTitlePanel, u"TitlePanel");
    row->Visible = false;
    return row;
  };
  classes.GroupRoot = [](TobCustomDBGrid& g) { return std::make_unique<TTestRoot>(&g); };
  SetGridRowClasses(std::move(classes));
}

TTestGrid::TTestGrid(TComponent* owner) : TobCustomDBGrid(owner) {
  ShowDefaults = {soVertLines, soHorzLines, soColumnHeader, soIndicator};
  BehaviourDefaults = {boColSizing, boColMoving, boColSorting, boRowSelect};
  DataRows = &OwnedRows;
  Captions = std::make_unique<TTestHeaderRow>(this, rkGroupRoot, u"ColCaptions");
  ColCaptions = Captions.get();
}

TTestGrid::~TTestGrid() {
  Destroying = true;
  OwnedRows.Clear();
  Captions.reset();
  ColCaptions = nullptr;
}

TobShowOptions TTestGrid::DefaultShowOptions() const { return ShowDefaults; }
TobBehaviourOptions TTestGrid::DefaultBehaviourOptions() const { return BehaviourDefaults; }

void TTestGrid::PaintContent() {
  ++PaintCalls;
  TCanvas& c = BackBuffer.Canvas();
  const TRect clip = PaintRect;
  if (VertScrolling)
    c.FillRectWith(clip, Color());
  else
    c.FillRectWith(TRect{0, 0, BackBuffer.Width(), BackBuffer.Height()}, Color());
  for (TobgRow* r : HeaderRows())
    if (r->GetVisible() && r->GetBottom() > clip.Top && r->GetTop() < clip.Bottom) r->Paint(c, clip);
  if (GroupRoot) GroupRoot->Paint(c, clip);
}

void TTestGrid::Open(TobDataStorage& storage, int32_t colWidth) {
  BeginUpdate();
  Storage = &storage;
  auto* indicator = new TTestColumn(this, -1, u"");
  Cols.Add(indicator);
  Indicator = indicator;
  static const char16_t* const kNames[] = {u"Number", u"Name", u"Amount", u"Date", u"Done", u"Note"};
  for (int32_t f = 0; f < storage.GetFieldCount(); ++f) {
    auto* col = new TTestColumn(this, f, f < 6 ? WideString(kNames[f]) : u"F" + IntToStrW(f));
    col->Width = colWidth;
    if (f == 0 || f == 2) col->Alignment = 1;
    Cols.Add(col);
  }
  const int32_t n = storage.GetRecordCount();
  OwnedRows.SetCapacity(n);
  for (int32_t r = 0; r < n; ++r) OwnedRows.Add(new TTestDataRow(this, r));
  RowHeightsInvalid = true;
  WidthsDirty = true;
  LayoutPending = true;
  EndUpdate();
}

// ---- host -------------------------------------------------------------------------------------------

TTestHost::TTestHost(int32_t width, int32_t height) {
  EnsureUiApplication();
  InstallTestRowClasses();
  window_ = std::make_unique<TCustomControl>();
  window_->SetBounds(0, 0, width, height);
  window_->Show();
}

TTestHost::~TTestHost() {
  delete grid_;
  window_.reset();
}

TTestGrid& TTestHost::MakeGrid() {
  grid_ = CreateGrid<TTestGrid>(nullptr);
  grid_->SetBounds(0, 0, window_->Width(), window_->Height());
  grid_->SetParent(window_.get());
  return *grid_;
}

// ---- storage ------------------------------------------------------------------------------------------

std::unique_ptr<TobRAMStorage> MakeMixedStorage(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftInteger);
  s->SetFieldType(1, ftString);
  s->SetFieldType(2, ftFloat);
  s->SetFieldType(3, ftDateTime);
  s->SetFieldType(4, ftBoolean);
  s->SetFieldType(5, ftString);
  static const char* const kNames[] = {"Alder", "Birch", "Cedar", "Dogwood", "Elm", "Fir", "Ginkgo"};
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(6);
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    v.SetAsInteger(r + 1);
    rec->Add(std::make_unique<TobDozoCell>(v));
    rec->Add(TobDozoCell::CreateFromString(kNames[r % 7]));
    TDozoVariant f;
    f.DataType = dzFloat;
    f.IsNull = false;
    f.SetAsDouble((r * 37 % 1000) / 4.0);
    rec->Add(std::make_unique<TobDozoCell>(f));
    TDozoVariant d;
    d.DataType = dzDate;
    d.IsNull = false;
    d.SetAsDateTime(45000.0 + r % 365);
    rec->Add(std::make_unique<TobDozoCell>(d));
    TDozoVariant b;
    b.DataType = dzBoolean;
    b.IsNull = false;
    b.SetAsBoolean(r % 3 == 0);
    rec->Add(std::make_unique<TobDozoCell>(b));
    rec->Add(TobDozoCell::CreateFromString(r % 4 == 0 ? "" : "note " + IntToStr(r)));
    s->AddRecord(std::move(rec));
  }
  return s;
}

// ---- undo recorder --------------------------------------------------------------------------------------

TUndoRecorder::TUndoRecorder(TobCustomDBGrid& grid) {
  grid.OnAddUndoItem = [this](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
    Items.push_back(std::move(item));
    return nullptr;
  };
}

void TUndoRecorder::UndoLast() { Items.back()->DoUndo(); }
void TUndoRecorder::RedoLast() { Items.back()->DoRedo(); }

}  // namespace dozo::gridtest
