#include "ColComboBox.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>

#include "GuiColorNames.h"
#include "GuiText.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TColComboBox) {}

namespace {

struct TListEntry {
  TColor color;
  const char16_t* name;
};
constexpr TListEntry kList[TColComboBox::kItemCount] = {
    {0x000000, u"Black"},  {0x000080, u"Maroon"}, {0x008000, u"Green"},   {0x008080, u"Olive"},
    {0x800000, u"Navy"},   {0x800080, u"Purple"}, {0x808000, u"Teal"},    {0x808080, u"Gray"},
    {0xC0C0C0, u"Silver"}, {0x0000FF, u"Red"},    {0x00FF00, u"Lime"},    {0x00FFFF, u"Yellow"},
    {0xFF0000, u"Blue"},   {0xFF00FF, u"Fuchsia"}, {0xFFFF00, u"Aqua"},   {0xFFFFFF, u"White"},
    {0xE6E6E6, u"(Custom)"}};

// The colour an item text names; false for a text that is neither a constant nor a number.
bool TextToColor(const WideString& text, TColor& color) {
  if (IdentToColor(text, color)) return true;
  int32_t v = 0;
  if (!TryStrToInt(std::u16string_view(text), v)) return false;
  color = v;
  return true;
}

// Paints the items through the combo's own drawing so the list and the box look the same.
class TColorDelegate : public QStyledItemDelegate {
 public:
  TColorDelegate(TColComboBox* combo, QObject* parent) : QStyledItemDelegate(parent), combo_(combo) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QImage image(option.rect.size(), QImage::Format_RGB32);
    {
      TCanvas canvas(&image);
      const bool selected = option.state & QStyle::State_Selected;
      combo_->DrawItem(canvas, index.row(), Rect(0, 0, image.width(), image.height()), selected);
    }
    painter->drawImage(option.rect.topLeft(), image);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {combo_->Width(), 16}; }

 private:
  TColComboBox* combo_;
};

}  // namespace

TColComboBox::TColComboBox(TComponent* owner) : TComboBox(owner) {
  SetStyle(TComboBoxStyle::csDropDownList);
  SetWidth(120);
  auto* box = static_cast<QComboBox*>(Widget());
  box->setItemDelegate(new TColorDelegate(this, box));
  // Our change handling runs before the caller's OnChange, so replace the base connection.
  QObject::disconnect(box, &QComboBox::currentIndexChanged, nullptr, nullptr);
  QObject::connect(box, &QComboBox::currentIndexChanged, Widget(), [this](int) {
    Change();
    if (OnChange) OnChange(this);
  });
  for (int i = 0; i < kItemCount; ++i) AddItem(ColorText(kList[i].color));
  SetItemIndex(0);
}

TColor TColComboBox::ListColor(int index) {
  return index >= 0 && index < kItemCount ? kList[index].color : clBlack;
}

WideString TColComboBox::DisplayName(int index) {
  return index >= 0 && index < kItemCount ? WideString(kList[index].name) : WideString();
}

WideString TColComboBox::ColorText(TColor color) {
  WideString ident;
  if (ColorToIdent(color, ident)) return ident;
  return WideString(u"$").append(IntToHexBitsW(static_cast<uint32_t>(color), 8));
}

AnsiString TColComboBox::HtmlOf(TColor color) {
  const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(color));
  const uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  return AnsiString("#").append(IntToHexBits(r, 2)).append(IntToHexBits(g, 2)).append(IntToHexBits(b, 2));
}

void TColComboBox::SetSelectionColor(TColor color) {
  const WideString name = ColorText(color);
  int found = -1;
  for (int i = 0; i < ItemCount(); ++i)
    if (Items(i) == name) found = i;
  auto* box = static_cast<QComboBox*>(Widget());
  if (found < 0) {
    if (ItemCount() <= kCustomIndex) return;  // no custom item to hold it: keep the old colour
    QSignalBlocker block(box);
    box->setItemText(kCustomIndex, QString::fromStdU16String(name));
    found = kCustomIndex;
  }
  SetItemIndex(found);
  selectionColor_ = color;
  htmlColor_ = HtmlOf(color);
  Invalidate();
}

void TColComboBox::SetHTMLcolor(const AnsiString& text) {
  AnsiString upper = UpperCase(text);
  if (upper.empty()) upper = "#000000";
  if (upper.size() != 7 || upper[0] != '#') return;
  const AnsiString bgr = "$00" + upper.substr(5, 2) + upper.substr(3, 2) + upper.substr(1, 2);
  int32_t v = 0;
  if (!TryStrToInt(std::string_view(bgr), v)) return;
  if (v != selectionColor_) SetSelectionColor(v);
  htmlColor_ = upper;
}

void TColComboBox::Change() {
  const int index = ItemIndex();
  if (index == kCustomIndex) {
    TColor preset = kList[kCustomIndex].color;
    TextToColor(Items(kCustomIndex), preset);
    if (OnBeforeDialog) OnBeforeDialog(this);
    int32_t chosen = preset;
    const bool ok = Dialogs().ColorDialog(chosen);
    if (ok) SetSelectionColor(chosen);
    if (OnAfterDialog) OnAfterDialog(this);
  } else if (index >= 0 && index < kItemCount) {
    SetSelectionColor(kList[index].color);
  }
}

void TColComboBox::DrawItem(TCanvas& canvas, int index, const TRect& rect, bool selected) {
  canvas.Brush().SetColor(selected ? clHighlight : clWindow);
  canvas.FillRect(rect);
  const TColor startBrush = canvas.Brush().Color();
  TColor swatch = ListColor(index);
  if (index >= 0 && index < ItemCount()) TextToColor(Items(index), swatch);
  const TRect box = Rect(rect.Left + 4, rect.Top + 1, 24, rect.Bottom - 1);
  canvas.Brush().SetColor(swatch);
  canvas.FillRect(box);
  canvas.Brush().SetColor(clBlack);
  canvas.FrameRect(box);
  canvas.Brush().SetColor(startBrush);
  canvas.Font().SetColor(selected ? clHighlightText : clWindowText);
  TRect text = Rect(rect.Left + 30, rect.Top, rect.Right, rect.Bottom);
  canvas.DrawText(DisplayName(index), text, dt::SINGLELINE | dt::VCENTER | dt::NOPREFIX);
}

}  // namespace dozo
