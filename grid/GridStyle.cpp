#include "GridStyle.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "DefaultUIFont.h"
#include "OB_UtilPaint.h"
#include "RtlExceptions.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "UiKeys.h"
#include "Util_XML.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TobGridStylist) {}

namespace {

// The colour attributes in their stored order, with the field each one holds.
struct ColorAttr {
  const char16_t* name;
  TColor TobGridStyle::*field;
};
constexpr ColorAttr kColorAttrs[] = {
    {u"gridcolor", &TobGridStyle::GridColor},
    {u"gridlinecolor", &TobGridStyle::GridLineColor},
    {u"grouppanelcolor", &TobGridStyle::GroupPanelColor},
    {u"bandscolor", &TobGridStyle::BandsColor},
    {u"bandheadercolor", &TobGridStyle::BandHeaderColor},
    {u"StartGroupColor", &TobGridStyle::StartGroupColor},
    {u"EndGroupColor", &TobGridStyle::EndGroupColor},
    {u"rowcolor", &TobGridStyle::RowColor},
    {u"summary-0-color", &TobGridStyle::SummaryColor},
    {u"HighlightColor", &TobGridStyle::HighlightColor},
};

struct BoolAttr {
  const char16_t* name;
  bool TobGridStyle::*field;
};
constexpr BoolAttr kBoolAttrs[] = {
    {u"usealtcolor", &TobGridStyle::UseAltColor}, {u"summaryfooter", &TobGridStyle::SummaryFooter},
    {u"groupsummary", &TobGridStyle::GroupSummary}, {u"groups", &TobGridStyle::Groups},
    {u"headers", &TobGridStyle::Headers},         {u"bands", &TobGridStyle::Bands},
    {u"indicator", &TobGridStyle::Indicator},     {u"sequence", &TobGridStyle::Sequence},
};

// The defaults every comparison and every write of a style goes against.
const TobGridStyle& Defaults() {
  static const TobGridStyle defaults;
  return defaults;
}

WideString ResourceNameOf(const WideString& styleName) {
  WideString name = u"STYLE_" + styleName;
  std::replace(name.begin(), name.end(), u' ', u'_');
  return name;
}

void HLine(TCanvas& c, int32_t left, int32_t right, int32_t y) {
  if (right > left) c.FillRectWith(TRect{left, y, right, y + 1}, c.Pen().Color());
}
void VLine(TCanvas& c, int32_t x, int32_t top, int32_t bottom) {
  if (bottom > top) c.FillRectWith(TRect{x, top, x + 1, bottom}, c.Pen().Color());
}
void Strip(TCanvas& c, int32_t left, int32_t top, int32_t right, int32_t bottom, TColor color) {
  if (right > left && bottom > top) c.FillRectWith(TRect{left, top, right, bottom}, color);
}

}  // namespace

// ---- TobGridStyle ------------------------------------------------------------------------------

TobGridStyle::TobGridStyle()
    : DefaultFont(DefaultUIFont()), BandHeaderFont(DefaultUIFont()), BandsFont(DefaultUIFont()) {}

void TobGridStyle::Assign(const TobGridStyle& source) {
  if (&source == this) return;
  for (const ColorAttr& a : kColorAttrs) this->*a.field = source.*a.field;
  for (const BoolAttr& a : kBoolAttrs) this->*a.field = source.*a.field;
  GridLines = source.GridLines;
  SummaryGrid = source.SummaryGrid;
  GroupingLayout = source.GroupingLayout;
  DefaultFont.Assign(source.DefaultFont);
  BandHeaderFont.Assign(source.BandHeaderFont);
  BandsFont.Assign(source.BandsFont);
}

bool TobGridStyle::SameAs(const TobGridStyle& other) const {
  for (const ColorAttr& a : kColorAttrs)
    if (this->*a.field != other.*a.field) return false;
  for (const BoolAttr& a : kBoolAttrs)
    if (this->*a.field != other.*a.field) return false;
  return GridLines == other.GridLines && SummaryGrid == other.SummaryGrid &&
         GroupingLayout == other.GroupingLayout && SameFont(DefaultFont, other.DefaultFont) &&
         SameFont(BandHeaderFont, other.BandHeaderFont) && SameFont(BandsFont, other.BandsFont);
}

void TobGridStyle::WriteToXML(const TXmlNode& node) const {
  if (node.IsNull()) return;
  TXmlNode e = node;
  e.SetAttribute(u"Name", Name);
  const TobGridStyle& d = Defaults();
  for (const ColorAttr& a : kColorAttrs) WriteColorAttr(e, a.name, this->*a.field, d.*a.field);
  for (const BoolAttr& a : kBoolAttrs) WriteBoolAttr(e, a.name, this->*a.field, d.*a.field);
  WriteIntAttr(e, u"grid", GridLines, d.GridLines);
  WriteBoolAttr(e, u"summarygrid", SummaryGrid, d.SummaryGrid);
  WriteIntAttr(e, u"GroupingLayout", GroupingLayout, d.GroupingLayout);
  // Fonts are always written, also when they equal the defaults.
  WriteFont(e, u"default", DefaultFont);
  WriteFont(e, u"bandheader", BandHeaderFont);
  WriteFont(e, u"bands", BandsFont);
}

void TobGridStyle::ReadFromXML(const TXmlNode& node, bool loadPictures) {
  Name = ReadTextAttrW(node, u"Name", Name);
  // A colour is taken only when present: reading a default would resolve a system colour. A
  // style's colours are RGB; a fourth byte in the text would read as a system colour.
  for (const ColorAttr& a : kColorAttrs)
    if (HasAttr(node, a.name)) this->*a.field = ReadColorAttr(node, a.name, this->*a.field) & 0xFFFFFF;
  for (const BoolAttr& a : kBoolAttrs) this->*a.field = ReadBoolAttr(node, a.name, this->*a.field);
  GridLines = static_cast<uint8_t>(ReadIntAttrInRange(node, u"grid", GridLines, 0, 255));
  SummaryGrid = ReadBoolAttr(node, u"summarygrid", SummaryGrid);
  GroupingLayout = static_cast<uint8_t>(ReadIntAttrInRange(node, u"GroupingLayout", GroupingLayout, 0, 2));
  ReadFont(node, u"default", DefaultFont);
  BandHeaderFont.Assign(DefaultFont);
  BandsFont.Assign(DefaultFont);
  ReadFont(node, u"bandheader", BandHeaderFont);
  ReadFont(node, u"bands", BandsFont);
  if (loadPictures) {
    RegisterGridStyleResources();
    HMODULE module = kMainModule;
    const auto bytes = FindResourceInModules(module, u"BITMAP", ResourceNameOf(Name));
    if (bytes) {
      TBitmap picture;
      picture.LoadFromBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
      SetPicture(&picture);
    }
  }
}

void TobGridStyle::SetPicture(const TBitmap* bitmap) {
  if (bitmap && bitmap == picture_.get()) return;
  if (!bitmap) {
    picture_.reset();
    return;
  }
  if (!picture_) picture_ = std::make_unique<TBitmap>();
  picture_->Assign(*bitmap);
}

void TobGridStyle::PaintPreview(TCanvas& canvas, const TRect& rect) {
  const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
  if (w <= 0 || h <= 0) return;
  preview_.SetSize(w, h);
  TCanvas& c = preview_.Canvas();
  c.SetFont(canvas.Font());
  c.Brush().SetColor(canvas.Brush().Color());
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  TRect area{0, 0, w, h};
  c.FillRect(area);
  DrawWideText(c, area, Name, 2, 2, 0);
  area.Bottom -= c.TextHeight(u"W") + 1;
  if (picture_ && !picture_->Empty()) {
    c.Draw(std::max(0, (area.Right - picture_->Width()) / 2), std::max(0, (area.Bottom - picture_->Height()) / 2),
           *picture_);
  } else {
    PaintMiniature(c, area);
  }
  canvas.Draw(rect.Left, rect.Top, preview_);
}

void TobGridStyle::PaintMiniature(TCanvas& c, TRect a) const {
  const bool hLines = GridLines == kStyleLinesBoth || GridLines == kStyleLinesHorizontal;
  const bool vLines = GridLines == kStyleLinesBoth || GridLines == kStyleLinesVertical;
  c.Pen().SetColor(GridLineColor);
  c.Pen().SetStyle(TPenStyle::psSolid);
  c.Brush().SetColor(GridColor);
  c.Rectangle(a);
  a.Left += 1, a.Top += 1, a.Right -= 1, a.Bottom -= 1;
  int32_t top = a.Top;
  if (Groups) {
    Strip(c, a.Left, top, a.Right, top + 6, GroupPanelColor);
    top += 6;
    HLine(c, a.Left, a.Right, top++);
  }
  int32_t left = a.Left;
  if (Indicator) {
    Strip(c, left, top, left + 3, a.Bottom, clBtnFace);
    left += 3;
    VLine(c, left++, top, a.Bottom);
  }
  const int32_t bandTop = top;
  if (Bands) {
    Strip(c, left, top, a.Right, top + 5, BandsColor);
    top += 5;
    HLine(c, left, a.Right, top++);
  }
  const int32_t headTop = top;
  if (Headers) {
    Strip(c, left, top, a.Right, top + 5, BandHeaderColor);
    top += 5;
    HLine(c, left, a.Right, top++);
  }
  const int32_t rowsTop = top;
  int32_t rowsBottom = a.Bottom;
  if (SummaryFooter) {
    Strip(c, left, a.Bottom - 5, a.Right, a.Bottom, SummaryColor);
    HLine(c, left, a.Right, a.Bottom - 6);
    rowsBottom = a.Bottom - 7;
  }
  for (int32_t y = rowsTop, row = 0; y < rowsBottom; ++row) {
    if (row % 2 == 1 && UseAltColor) Strip(c, left, y, a.Right, std::min(y + 9, rowsBottom), RowColor);
    y += 9;
    if (hLines && y < rowsBottom) HLine(c, left, a.Right, y++);
  }
  if (Sequence) {
    left += 5;
    VLine(c, left++, headTop, rowsBottom);
  }
  // Every second column line starts below the band strip, so two columns share one band.
  for (int32_t x = left + 19, col = 1; x < a.Right - 3; x += 19, ++col) {
    const int32_t from = col % 2 == 1 ? headTop : bandTop;
    VLine(c, x, from, vLines ? rowsBottom : rowsTop);
  }
  const int32_t colWidth = vLines ? 20 : 19, pitch = hLines ? 10 : 9;
  const TColor ink = DefaultFont.Color();
  for (int32_t colLeft = left; colLeft < a.Right; colLeft += colWidth) {
    const int32_t x0 = colLeft + 2, x1 = std::min(colLeft + colWidth - 3, a.Right);
    for (int32_t y = rowsTop + 4; y < rowsBottom - 2; y += pitch)
      for (int32_t x = x0; x < x1; ++x) c.SetPixel(x, y + ((x - x0) & 1), ink);
  }
}

// ---- TobGridStyles -----------------------------------------------------------------------------

int TobGridStyles::Add(std::unique_ptr<TobGridStyle> style) {
  items_.push_back(std::move(style));
  return Count() - 1;
}

TobGridStyle* TobGridStyles::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)].get();
}

int TobGridStyles::IndexOf(const TobGridStyle* style) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].get() == style) return i;
  return -1;
}

void TobGridStyles::Delete(int index) {
  Items(index);
  items_.erase(items_.begin() + index);
}

// ---- TobGridStylist ----------------------------------------------------------------------------

namespace {
struct MenuEntry {
  const char16_t* caption;
  const char16_t* shortCut;
};
constexpr MenuEntry kMenu[] = {
    {u"Apply", u"Ctrl+Enter"}, {u"-", u""},          {u"Add", u"Ins"},          {u"Edit...", u"Alt+Enter"},
    {u"Rename", u"F2"},        {u"-", u""},          {u"Delete", u"Del"},       {u"Delete all", u"Ctrl+Del"},
    {u"-", u""},               {u"Preview", u""},
};
enum MenuIndex { miApply = 0, miAdd = 2, miEdit = 3, miRename = 4, miDelete = 6, miDeleteAll = 7, miPreview = 9 };
}  // namespace

TobGridStylist::TobGridStylist(TComponent* owner) : TCustomControl(owner) {
  SetOpaque(true);
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 88, 92);
  popup_ = std::make_unique<TPopupMenu>(nullptr);
  for (const MenuEntry& m : kMenu) {
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(WideString(m.caption) == u"-" ? WideString(u"-") : Translate(this, m.caption));
    item->SetShortCut(TextToShortCut(m.shortCut));
    popup_->Items()->Add(item);
  }
  auto item = [this](int i) { return popup_->Items()->Items(i); };
  item(miApply)->OnClick = [this](TObject*) { ApplyStyle(Selected()); };
  item(miAdd)->OnClick = [this](TObject*) { AddStyle(std::make_unique<TobGridStyle>()); };
  item(miEdit)->OnClick = [this](TObject*) { EditStyle(Selected()); };
  item(miRename)->OnClick = [this](TObject*) { StartRename(); };
  item(miDelete)->OnClick = [this](TObject*) { DeleteSelected(); };
  item(miDeleteAll)->OnClick = [this](TObject*) { DeleteAll(); };
  item(miPreview)->SetAutoCheck(true);
  item(miPreview)->OnClick = [this](TObject*) {
    PreviewStyle(IsPreviewOn() && Selected() ? Selected() : nullptr);
  };
  popup_->OnPopup = [this](TObject*) {
    // Opened from elsewhere (a key or the owner): the selected style decides.
    if (!renaming_) UpdatePopupMenu(nullptr);
  };

  editor_ = std::make_unique<TEdit>(nullptr);
  editor_->SetParent(this);
  editor_->Hide();
  editor_->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
    if (key == vk::RETURN) {
      key = 0;
      EndRename(true);
    } else if (key == vk::ESCAPE) {
      key = 0;
      EndRename(false);
    }
  };
  editor_->OnExit = [this](TObject*) {
    if (renaming_) EndRename(false);
  };
}

TobGridStylist::~TobGridStylist() {
  renaming_ = false;
  editor_.reset();
}

TobGridStyle* TobGridStylist::Selected() const {
  return itemIndex_ >= 0 && itemIndex_ < styles_.Count() ? styles_.Items(itemIndex_) : nullptr;
}

void TobGridStylist::SetAutoArrange(bool value) {
  autoArrange_ = value;
  Arrange();
  Invalidate();
}

TMenuItem* TobGridStylist::MenuItem(const WideString& caption) const {
  for (int i = 0; i < popup_->Items()->Count(); ++i)
    if (popup_->Items()->Items(i)->Caption() == caption) return popup_->Items()->Items(i);
  return nullptr;
}

TRect TobGridStylist::TileRect(int index) const {
  const int32_t x = spacing_ + (index % columns_) * (spacing_ + kTileSize);
  const int32_t y = (index / columns_) * kRowPitch + 6;
  return TRect{x, y, x + kTileSize, y + kTileSize};
}

void TobGridStylist::Arrange() {
  if (!autoArrange_ || !Widget()) {
    columns_ = 1;
    spacing_ = 4;
    return;
  }
  const int32_t width = ClientWidth();
  columns_ = std::max(1, (width - 4) / 84);
  spacing_ = (width - columns_ * kTileSize) / (columns_ + 1);
  const int32_t clientHeight =
      styles_.Count() == 0 ? Canvas().TextHeight(Translate(this, u"No styles defined")) + 12
                           : (styles_.Count() + columns_ - 1) / columns_ * kRowPitch + 6;
  if (clientHeight != ClientHeight()) SetHeight(Height() - ClientHeight() + clientHeight);
}

void TobGridStylist::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.SetFont(Font());
  c.FillRect(ClientRect());
  if (styles_.Count() == 0) {
    DrawWideText(c, ClientRect(), Translate(this, u"No styles defined"), 2, 1, 0);
    return;
  }
  for (int i = 0; i < styles_.Count(); ++i) {
    TobGridStyle* style = styles_.Items(i);
    const TRect tile = TileRect(i);
    c.Brush().SetColor(Color());
    c.SetFont(Font());
    style->PaintPreview(c, tile);
    const TColor frame = i == itemIndex_ ? clBlack : IsCurrentStyle(style) ? clRed : Color();
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(frame);
    c.FrameRect(TRect{tile.Left - 2, tile.Top - 2, tile.Right + 2, tile.Bottom + 2});
  }
}

TobGridStyle* TobGridStylist::StyleAt(TPoint p) const {
  const int32_t dx = spacing_ / 2;
  for (int i = 0; i < styles_.Count(); ++i) {
    const TRect t = TileRect(i);
    if (p.X >= t.Left - dx && p.X < t.Right + dx && p.Y >= t.Top - 3 && p.Y < t.Bottom + 3)
      return styles_.Items(i);
  }
  return nullptr;
}

void TobGridStylist::InvalidateTile(int index) {
  if (index < 0 || index >= styles_.Count()) return;
  const TRect t = TileRect(index);
  InvalidateRect(TRect{t.Left - 2, t.Top - 2, t.Right + 2, t.Bottom + 2});
}

void TobGridStylist::SetItemIndex(int32_t index) {
  index = std::clamp(index, -1, styles_.Count() - 1);
  if (index == itemIndex_) return;
  InvalidateTile(itemIndex_);
  itemIndex_ = index;
  InvalidateTile(itemIndex_);
  if (index == -1)
    PreviewStyle(nullptr);
  else if (IsPreviewOn() && Focused())
    PreviewStyle(Selected());
}

void TobGridStylist::ItemIndexChanged() {
  itemIndex_ = std::min(itemIndex_, styles_.Count() - 1);
  if (OnChange) OnChange(this);
  Arrange();
  Invalidate();
}

void TobGridStylist::LoadFromXML(const TXmlNode& node, bool loadPictures) {
  styles_.Clear();
  try {
    for (TXmlNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
      if (child.NodeType() != TXmlNodeType::Element || !child.NameIs(u"STYLE")) continue;
      auto style = std::make_unique<TobGridStyle>();
      style->ReadFromXML(child, loadPictures);
      styles_.Add(std::move(style));
    }
  } catch (...) {
    itemIndex_ = styles_.Count() > 0 ? 0 : -1;
    ItemIndexChanged();
    throw;
  }
  itemIndex_ = styles_.Count() > 0 ? 0 : -1;
  ItemIndexChanged();
}

void TobGridStylist::SaveToXML(const TXmlNode& node) const {
  if (node.IsNull()) return;
  TXmlNode parent = node;
  for (int i = 0; i < styles_.Count(); ++i) styles_.Items(i)->WriteToXML(parent.AppendElement(u"STYLE"));
}

void TobGridStylist::AddStyle(std::unique_ptr<TobGridStyle> style) {
  style->Name = Translate(this, u"New Style");
  itemIndex_ = styles_.Add(std::move(style));
  ItemIndexChanged();
}

void TobGridStylist::EditStyle(TobGridStyle* style) {
  if (OnEditStyle) {
    PreviewStyle(nullptr);
    OnEditStyle(this, style);
  }
  Invalidate();
}

bool TobGridStylist::IsPreviewOn() const { return popup_->Items()->Items(miPreview)->Checked(); }
void TobGridStylist::SetPreviewOn(bool value) { popup_->Items()->Items(miPreview)->SetChecked(value); }

void TobGridStylist::UpdatePopupMenu(const TPoint* clientPoint) {
  TobGridStyle* style = clientPoint ? StyleAt(*clientPoint) : Selected();
  auto item = [this](int i) { return popup_->Items()->Items(i); };
  const bool has = style != nullptr;
  item(miApply)->SetEnabled(has);
  item(miApply)->SetChecked(has && IsCurrentStyle(style));
  item(miEdit)->SetEnabled(has);
  item(miRename)->SetEnabled(has);
  item(miDelete)->SetEnabled(has);
  item(miDeleteAll)->SetEnabled(styles_.Count() > 0);
  for (int i : {int(miAdd), int(miRename), int(miDelete), int(miDeleteAll)}) item(i)->SetVisible(!readOnly_);
  // The separators around the hidden block go with it.
  item(miAdd - 1)->SetVisible(true);
  item(miDelete - 1)->SetVisible(!readOnly_);
  item(miEdit)->SetCaption(Translate(this, readOnly_ ? u"Add to custom styles..." : u"Edit..."));
  if (has) SetItemIndex(styles_.IndexOf(style));
}

void TobGridStylist::StartRename() {
  TobGridStyle* style = Selected();
  if (!style) return;
  const TRect tile = TileRect(itemIndex_);
  const int32_t h = editor_->Height();
  editor_->SetBounds(tile.Left, tile.Bottom - h, tile.Right - tile.Left, h);
  editor_->SetEditText(style->Name);
  renaming_ = true;
  editor_->Show();
  editor_->SelectAll();
  if (editor_->CanFocus()) editor_->SetFocus();
}

void TobGridStylist::EndRename(bool store) {
  if (!renaming_) return;
  renaming_ = false;
  TobGridStyle* style = Selected();
  if (store && style) style->Name = editor_->EditText();
  editor_->Hide();
  if (CanFocus()) SetFocus();
  if (store) ItemIndexChanged();
}

void TobGridStylist::DeleteSelected() {
  TobGridStyle* style = Selected();
  if (!style) return;
  const WideString text = Translate(this, u"Delete") + u" \"" + style->Name + u"\" " + Translate(this, u"style?");
  if (Dialogs().MessageBox(text, Translate(this, u"Confirm"), mb::OKCancel | mb::IconQuestion) != id::OK) return;
  styles_.Delete(itemIndex_);
  ItemIndexChanged();
}

void TobGridStylist::DeleteAll() {
  if (styles_.Count() == 0) return;
  if (Dialogs().MessageBox(Translate(this, u"Delete all styles?"), Translate(this, u"Confirm"),
                           mb::OKCancel | mb::IconQuestion) != id::OK)
    return;
  styles_.Clear();
  ItemIndexChanged();
}

void TobGridStylist::KeyDown(uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // The menu's shortcuts work while the picker has the focus, for the selected style.
  TShortCut pressed = key;
  if (shift.Contains(ssShift)) pressed |= scShift;
  if (shift.Contains(ssCtrl)) pressed |= scCtrl;
  if (shift.Contains(ssAlt)) pressed |= scAlt;
  if (key != 0 && !renaming_) {
    UpdatePopupMenu(nullptr);
    for (int i = 0; i < popup_->Items()->Count(); ++i) {
      TMenuItem* item = popup_->Items()->Items(i);
      if (item->ShortCut() != scNone && item->ShortCut() == pressed && item->Visible() && item->Enabled()) {
        key = 0;
        item->Click();
        return;
      }
    }
  }
  switch (key) {
    case vk::UP:
    case vk::PRIOR: SetItemIndex(std::max(0, itemIndex_ - columns_)); break;
    case vk::DOWN:
    case vk::NEXT: SetItemIndex(itemIndex_ + columns_); break;
    case vk::LEFT: SetItemIndex(std::max(0, itemIndex_ - 1)); break;
    case vk::RIGHT: SetItemIndex(itemIndex_ + 1); break;
    case vk::HOME: SetItemIndex(0); break;
    case vk::END: SetItemIndex(styles_.Count() - 1); break;
    default: break;
  }
}

void TobGridStylist::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (CanFocus()) SetFocus();
  TCustomControl::MouseDown(button, shift, x, y);
}

void TobGridStylist::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  const TPoint p{x, y};
  if (TobGridStyle* style = StyleAt(p)) SetItemIndex(styles_.IndexOf(style));
  if (button == TMouseButton::mbRight) {
    UpdatePopupMenu(&p);
    renaming_ = false;
    const TPoint screen = ClientToScreen(p);
    auto handler = popup_->OnPopup;
    popup_->OnPopup = nullptr;  // already prepared for the point
    popup_->Popup(screen.X, screen.Y);
    popup_->OnPopup = handler;
  }
}

void TobGridStylist::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  if (shift.Contains(ssShift) || shift.Contains(ssAlt) || shift.Contains(ssCtrl)) PreviewStyle(StyleAt(TPoint{x, y}));
}

void TobGridStylist::DblClick() {
  TCustomControl::DblClick();
  ApplyStyle(Selected());
}

void TobGridStylist::WndProc(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = dlgc::WANTARROWS;
    return;
  }
  TCustomControl::WndProc(message);
  if (message.Msg == WM_SIZE) Arrange();
}

// ---- predefined styles -------------------------------------------------------------------------

namespace {

struct Predefined {
  const char* name;
  const char* colors[9];  // nullptr keeps the default
};
constexpr const char* D = nullptr;
constexpr Predefined kPredefined[] = {
    {"Blue", {D, "#A4C1E6", "#E0ECFF", "#4E76A7", "#5C83B4", "#B7CCE7", "#EBF1F8", "#E6ECF6", "#5C83B4"}},
    {"Red", {"#F6EAEA", "#F2D3D9", "#FFFEF1", "#AD4745", "#C0504E", "#ED9492", "#F6E0E0", "#FFFFFF", "#A95F60"}},
    {"Gray", {D, "#B2B2B2", D, "#909090", "#7A7A7A", "#B3B2B2", "#EAEAEA", "#E0E0E0", "#A0A0A0"}},
    {"Yellow", {"#FFFDE4", "#E5C765", "#FBF7E3", "#EAC761", "#FFE596", "#FFEBAD", "#FFFCF3", "#FFFDD6", "#FFE596"}},
    {"Lavendar", {D, "#9DAADE", "#FFFDF0", "#A5ACD3", "#BFC5E7", "#D5DAF6", "#EDEEF4", "#ECEFF8", "#BFC5E7"}},
    {"Green", {D, "#B9BB7C", "#FFFDF0", "#B5B671", "#CFCE96", "#D5D4B2", "#DEDED1", "#F5F8E7", "#CFCE96"}},
    {"Teal", {D, "#90B0BB", "#FFFDF0", "#98B1B8", "#A7C4CC", "#CDE1E6", "#EDF3F4", "#E5FAFF", "#A7C4CC"}},
    {"Brown", {"#F6F7E7", "#45536D", "#FFFDF0", "#C0BFA9", "#CFCEBC", "#DAD9C5", "#ECECE6", "#F0EFDD", "#CFCEBC"}},
    {"Dark Blue", {"#5B83B4", "#D6DBD5", "#DFEDFF", "#527CAE", "#456387", "#B1B5BA", "#E6EBF2", "#5B83B4", "#456387"}},
    {"Beige", {"#FDF1E1", "#A29283", "#FAF4ED", "#A99D90", "#B2A89E", "#CFBFB0", "#F4EDE6", "#DACCBF", "#B2A89E"}},
    {"Light Blue", {D, "#708B9C", "#FFFCFD", "#91ACBD", "#839DAE", "#A5BAC8", "#E6EEF4", "#E4EBF1", "#839DAE"}},
    {"Pista", {"#F7F6DA", "#83843E", "#FFFEED", "#989666", "#A6A469", "#C9C8A6", "#F1F0DF", "#EEEBCC", "#A6A469"}},
    {"Navy Blue", {"#D6DEEB", "#446286", "#E4E7F0", "#758FB0", "#456387", "#82A0C6", "#DEE6F0", "#AEBFDB", "#456387"}},
};
constexpr const char* kColorOrder[9] = {"gridcolor",       "gridlinecolor",   "grouppanelcolor",
                                        "bandscolor",      "bandheadercolor", "StartGroupColor",
                                        "EndGroupColor",   "rowcolor",        "summary-0-color"};
constexpr const char* kFonts =
    " defaultfont=\"MS Sans Serif;8;#000000;\" bandheaderfont=\"MS Sans Serif;8;#000000;\""
    " bandsfont=\"MS Sans Serif;8;#000000;\"";

AnsiString BuildPredefined() {
  std::string xml = "<STYLES><PREDEFINED>";
  for (const Predefined& p : kPredefined) {
    xml += "<STYLE Name=\"" + std::string(p.name) + "\"";
    for (int i = 0; i < 9; ++i)
      if (p.colors[i]) xml.append(" ").append(kColorOrder[i]).append("=\"").append(p.colors[i]).append("\"");
    xml += " bands=\"-1\" sequence=\"-1\" summarygrid=\"-1\"" + std::string(kFonts) + "/>";
  }
  xml += "<STYLE Name=\"Default\"" + std::string(kFonts) + "/>";
  xml += "<STYLE Name=\"Show Nothing\" usealtcolor=\"0\" summaryfooter=\"0\" groupsummary=\"0\" groups=\"0\""
         " headers=\"0\" indicator=\"0\" grid=\"0\"" + std::string(kFonts) + "/>";
  xml += "<STYLE Name=\"Show All\" bands=\"-1\" sequence=\"-1\" summarygrid=\"-1\"" + std::string(kFonts) + "/>";
  xml += "</PREDEFINED></STYLES>";
  return AnsiString(xml.begin(), xml.end());
}

}  // namespace

const AnsiString& PredefinedGridStylesXml() {
  static const AnsiString xml = BuildPredefined();
  return xml;
}

void RegisterGridStyleResources() {
  static std::once_flag once;
  static std::deque<std::string> store;
  std::call_once(once, [] {
    auto doc = CreateXmlReader();
    LoadXmlFromString(PredefinedGridStylesXml(), *doc);
    const TXmlNode list = doc->DocumentElement().FindChildElement(u"PREDEFINED");
    for (const Predefined& p : kPredefined) {
      const WideString name = AnsiToWide(AnsiString(p.name));
      for (const TXmlNode& e : list.FindChildElements(u"STYLE")) {
        if (e.GetAttribute(u"Name") != name) continue;
        // The picture is the style's own miniature, drawn larger than the tile's grid area.
        TobGridStyle style;
        style.ReadFromXML(e, false);
        TBitmap picture(72, 62);
        TCanvas& c = picture.Canvas();
        c.FillRectWith(TRect{0, 0, 72, 62}, clWhite);
        style.PaintMiniature(c, TRect{0, 0, 72, 62});
        const TBytes bytes = picture.SaveToBytes();
        store.emplace_back(bytes.begin(), bytes.end());
        RegisterResource(kMainModule, u"BITMAP", ResourceNameOf(name), store.back());
      }
    }
  });
}

}  // namespace dozo
