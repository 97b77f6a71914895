#include "OB_GridCommandDialogs.h"

#include <cmath>

#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_Total.h"
#include "RtlNumbers.h"
#include "UiStdCtrls.h"
#include "qelDictionary.h"

namespace dozo {

namespace {

TobHeaderDialogRunner& Runner() {
  static TobHeaderDialogRunner runner;
  return runner;
}

template <class T>
T* PlaceIn(TWinControl* parent, T* control, int32_t x, int32_t y, int32_t w, int32_t h) {
  control->SetParent(parent);
  control->SetBounds(x, y, w, h);
  return control;
}

constexpr double kPixelsPerInch = 96.0;

}  // namespace

void SetHeaderDialogRunner(TobHeaderDialogRunner runner) { Runner() = std::move(runner); }

bool RunHeaderDialog(TobDialog& dialog) {
  if (Runner()) return Runner()(dialog);
  TPoint pos{kDefaultDialogPos, kDefaultDialogPos};
  return dialog.ShowAt(pos, true);
}

double PixelsToUnit(int32_t pixels, uint8_t unit) {
  switch (unit) {
    case wuMillimetres: return pixels * 25.4 / kPixelsPerInch;
    case wuInches: return pixels / kPixelsPerInch;
    default: return pixels;
  }
}

int32_t UnitToPixels(double value, uint8_t unit) {
  switch (unit) {
    case wuMillimetres: return static_cast<int32_t>(std::lround(value * kPixelsPerInch / 25.4));
    case wuInches: return static_cast<int32_t>(std::lround(value * kPixelsPerInch));
    default: return static_cast<int32_t>(std::lround(value));
  }
}

// ---- Sort by -------------------------------------------------------------------------------------

TobSortByDlg::TobSortByDlg(TComponent* owner) : TobDialog(owner) {
  SetTitle(Translate(this, u"Sort by"));
  cbColumns = PlaceIn(pnlClient, new TComboBox(this), 8, 8, 200, 22);
  cbColumns->SetStyle(TComboBoxStyle::csDropDownList);
  cbKind = PlaceIn(pnlClient, new TComboBox(this), 8, 38, 200, 22);
  cbKind->SetStyle(TComboBoxStyle::csDropDownList);
  cbColumns->OnChange = [this](TObject*) { FillKinds(); };
}

void TobSortByDlg::AddColumn(TobgVerticalBar* col) {
  if (!col) return;
  cols_.push_back(col);
  cbColumns->AddItem(col->GetCaption());
  if (cbColumns->ItemIndex() < 0) {
    cbColumns->SetItemIndex(0);
    FillKinds();
  }
}

void TobSortByDlg::FillKinds() {
  const uint8_t keep = GetDirection();
  kinds_.clear();
  cbKind->ClearItems();
  kinds_.push_back(0);
  cbKind->AddItem(Translate(this, u"Value"));
  auto* col = dynamic_cast<TobgCol*>(GetSortByColumn());
  if (col) {
    const uint16_t allowed = col->GetAllowedTotalKinds();
    for (uint8_t k = 1; k < TotalKindCount; ++k) {
      // Running totals give no order of their own.
      if (k == obtkRunningSum || k == obtkRunningCount || k == obtkRunningPercentOf) continue;
      if (!(allowed & (1u << k))) continue;
      kinds_.push_back(k);
      cbKind->AddItem(TotalKindCaption(static_cast<TobTotalKind>(k), static_cast<TFieldType>(col->GetDataType())));
    }
  }
  SetDirection(keep);
}

void TobSortByDlg::SetSortByColumn(TobgVerticalBar* col) {
  for (size_t i = 0; i < cols_.size(); ++i)
    if (cols_[i] == col) {
      cbColumns->SetItemIndex(static_cast<int>(i));
      FillKinds();
      return;
    }
}

void TobSortByDlg::SetDirection(uint8_t value) {
  for (size_t i = 0; i < kinds_.size(); ++i)
    if (kinds_[i] == value) {
      cbKind->SetItemIndex(static_cast<int>(i));
      return;
    }
  cbKind->SetItemIndex(kinds_.empty() ? -1 : 0);
}

TobgVerticalBar* TobSortByDlg::GetSortByColumn() const {
  const int i = cbColumns->ItemIndex();
  return i >= 0 && i < static_cast<int>(cols_.size()) ? cols_[static_cast<size_t>(i)] : nullptr;
}

uint8_t TobSortByDlg::GetDirection() const {
  const int i = cbKind ? cbKind->ItemIndex() : -1;
  return i >= 0 && i < static_cast<int>(kinds_.size()) ? kinds_[static_cast<size_t>(i)] : 0;
}

// ---- Width ---------------------------------------------------------------------------------------

TWidthDlg::TWidthDlg(TComponent* owner) : TobDialog(owner) {
  SetTitle(Translate(this, u"Width"));
  edWidth = PlaceIn(pnlClient, new TEdit(this), 8, 8, 80, 22);
  cbUnit = PlaceIn(pnlClient, new TComboBox(this), 96, 8, 112, 22);
  cbUnit->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char16_t* name : {u"Pixels", u"Millimetres", u"Inches"}) cbUnit->AddItem(Translate(this, name));
  cbUnit->SetItemIndex(0);
  // The number follows the unit: the same width in the new unit.
  cbUnit->OnChange = [this](TObject*) {
    const int32_t pixels = UnitToPixels(StrToFloatDef(edWidth->Text(), 0), unit_);
    unit_ = static_cast<uint8_t>(std::max(cbUnit->ItemIndex(), 0));
    if (pixels > 0) edWidth->SetText(FloatToStrFW(PixelsToUnit(pixels, unit_), ffGeneral, 4, 2));
  };
}

void TWidthDlg::SetMeasure(uint8_t unit) {
  unit_ = unit <= wuInches ? unit : uint8_t(wuPixels);
  cbUnit->SetItemIndex(unit_);
  ShowWidth();
}

uint8_t TWidthDlg::GetMeasure() const { return unit_; }

void TWidthDlg::AddBar(TobgVerticalBar* bar) {
  if (!bar) return;
  bars_.push_back(bar);
  if (bars_.size() == 1) ShowWidth();
}

void TWidthDlg::ShowWidth() {
  if (bars_.empty()) return;
  edWidth->SetText(FloatToStrFW(PixelsToUnit(bars_.front()->GetWidth(), unit_), ffGeneral, 4, 2));
}

int32_t TWidthDlg::EnteredWidth() const {
  const double value = StrToFloatDef(edWidth->Text(), -1);
  if (!(value > 0) || value > 100000) return 0;
  return std::max(UnitToPixels(value, unit_), 1);
}

bool TWidthDlg::Execute() {
  if (!RunHeaderDialog(*this)) return false;
  const int32_t width = EnteredWidth();
  if (width <= 0) return false;
  for (TobgVerticalBar* bar : bars_) bar->SetWidth(width);
  return true;
}

// ---- the service ---------------------------------------------------------------------------------

bool TobFormHeaderMenuDialogs::SortBy(TobCustomDBGrid& grid, TobSortByRequest& request) {
  TobSortByDlg dialog(&grid);
  dialog.SetCaption(request.Caption);
  for (TobgVerticalBar* col : request.Columns) dialog.AddColumn(col);
  dialog.SetSortByColumn(request.SortBy);
  dialog.SetDirection(request.Direction);
  if (!RunHeaderDialog(dialog)) return false;
  request.SortBy = dialog.GetSortByColumn();
  request.Direction = dialog.GetDirection();
  return request.SortBy != nullptr;
}

bool TobFormHeaderMenuDialogs::Width(TobCustomDBGrid& grid, TobWidthRequest& request) {
  TWidthDlg dialog(&grid);
  dialog.SetMeasure(request.Unit);
  for (TobgVerticalBar* bar : request.Bars) dialog.AddBar(bar);
  if (!dialog.Execute()) return false;
  request.Unit = dialog.GetMeasure();
  return true;
}

}  // namespace dozo
