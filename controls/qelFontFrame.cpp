#include "qelFontFrame.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "GuiGraphic.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TobFontFrame) {}

namespace {
template <class T>
T* Place(TobFontFrame* frame, TWinControl* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto* c = new T(frame);
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

TLabel* MakeLabel(TobFontFrame* frame, const WideString& caption, int32_t x, int32_t y) {
  auto* l = Place<TLabel>(frame, frame, x, y, 0, 13);
  l->SetCaption(caption);
  TCanvas measure;
  measure.SetFont(l->Font());
  l->SetWidth(measure.TextWidth(StringReplace(caption, u"&", u"", true)));
  return l;
}

// The text of an editable combo box as the user sees it, and setting it without a change event.
WideString EditTextOf(TComboBox* combo) { return static_cast<QComboBox*>(combo->Widget())->currentText().toStdU16String(); }
void SetEditTextOf(TComboBox* combo, const WideString& text) {
  auto* box = static_cast<QComboBox*>(combo->Widget());
  QSignalBlocker block(box);
  box->setEditText(QString::fromStdU16String(text));
  combo->SetText(text);
}
// Typed text and a picked item both count as a change of the combo.
void ConnectEdits(TComboBox* combo, std::function<void()> handler) {
  auto* box = static_cast<QComboBox*>(combo->Widget());
  QObject::disconnect(box, &QComboBox::currentIndexChanged, nullptr, nullptr);
  QObject::connect(box, &QComboBox::currentTextChanged, box, [combo, handler](const QString& t) {
    combo->SetText(t.toStdU16String());
    handler();
  });
}

// A 16 x 16 glyph showing the style's letter in that style.
TBitmap StyleGlyph(const char16_t* letter, TFontStyles style) {
  TBitmap b;
  b.SetSize(16, 16);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clWhite);
  c.FillRect(Rect(0, 0, 16, 16));
  c.Font().SetName(u"Arial");
  c.Font().SetHeight(-12);
  c.Font().SetStyle(style);
  c.Font().SetColor(clBlack);
  TRect r = Rect(0, 0, 16, 16);
  c.DrawText(letter, r, dt::SINGLELINE | dt::CENTER | dt::VCENTER | dt::NOPREFIX);
  return b;
}
}  // namespace

TobFontFrame::TobFontFrame(TComponent* owner) : TFrame(owner) {
  SetBounds(0, 0, 207, 120);
  lblName = MakeLabel(this, u"&Font", 5, 8);
  lblSize = MakeLabel(this, u"&Size", 5, 34);
  lblColor = MakeLabel(this, u"&Color", 82, 34);
  lblStyle = MakeLabel(this, u"St&yle", 5, 60);

  cbFontName = Place<TComboBox>(this, this, 36, 5, 171, 23);
  cbFontName->SetStyle(TComboBoxStyle::csDropDown);
  cbFontName->SetColor(clWhite);
  for (const char16_t* name : {u"Arial", u"Courier New", u"MS Sans Serif", u"Tahoma", u"Times New Roman", u"Verdana"})
    cbFontName->AddItem(name);
  SetEditTextOf(cbFontName, u"Tahoma");
  ConnectEdits(cbFontName, [this] { cbFontNameChange(cbFontName); });

  cbFontSize = Place<TComboBox>(this, this, 36, 30, 43, 24);
  cbFontSize->SetStyle(TComboBoxStyle::csDropDown);
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) cbFontSize->AddItem(IntToStrW(size));
  SetEditTextOf(cbFontSize, u"8");
  ConnectEdits(cbFontSize, [this] { cbFontSizeChange(cbFontSize); });

  cbFontColor = Place<TColComboBox>(this, this, 116, 30, 87, 21);
  cbFontColor->OnChange = [this](TObject* s) { cbFontColorChange(s); };

  ImageList = new TCustomImageList(this, 16, 16);
  ImageList->Add(StyleGlyph(u"B", fsBold));
  ImageList->Add(StyleGlyph(u"I", fsItalic));
  ImageList->Add(StyleGlyph(u"U", fsUnderline));
  ImageList->Add(StyleGlyph(u"S", fsStrikeOut));

  ToolBar = Place<TToolBar>(this, this, 37, 54, 121, 24);
  ToolBar->SetImages(ImageList);
  const struct {
    TToolButton** button;
    const char16_t *caption, *hint;
    void (TobFontFrame::*click)(TObject*);
  } buttons[] = {{&tbBold, u"&Bold", u"Bold", &TobFontFrame::tbBoldClick},
                 {&tbItalic, u"&Italic", u"Italic", &TobFontFrame::tbItalicClick},
                 {&tbUnderline, u"Underline", u"Underline", &TobFontFrame::tbUnderlineClick},
                 {&tbStrikeOut, u"StrikeOut", u"StrikeOut", &TobFontFrame::tbStrikeOutClick}};
  int image = 0;
  for (const auto& b : buttons) {
    auto* tb = new TToolButton(this);
    tb->SetParent(ToolBar);
    tb->SetCaption(b.caption);
    tb->SetHint(b.hint);
    tb->SetShowHint(true);
    tb->AutoCheck = true;
    tb->SetImageIndex(image++);
    tb->OnClick = [this, click = b.click](TObject* s) { (this->*click)(s); };
    *b.button = tb;
  }
  ToolBar->Arrange();

  ExamplePanel = new TPanel(this);
  ExamplePanel->SetParent(this);
  ExamplePanel->SetHeight(35);
  ExamplePanel->SetAlign(alBottom);
  ExamplePanel->SetBevelOuter(TBevelCut::bvLowered);
  ExamplePanel->SetCaption(u"Example");
  ExamplePanel->SetColor(static_cast<TColor>(0xF0CAA6));  // sky blue
  TFont example;
  example.SetName(u"MS Sans Serif");
  example.SetHeight(-11);
  ExamplePanel->SetFont(example);

  font_.SetName(u"Tahoma");
  font_.OnChange = [this] { FontChanged(); };
  FrameResize(this);
}

// The owned controls go after this body; a resize on the way must not lay them out.
TobFontFrame::~TobFontFrame() {
  ExamplePanel = nullptr;
  font_.OnChange = nullptr;
}

void TobFontFrame::FontChanged() {
  ExamplePanel->SetFont(font_);
  ExamplePanel->Invalidate();
  if (OnChange) OnChange(this);
}

void TobFontFrame::SetFont(const TFont& font) {
  auto saved = std::move(font_.OnChange);
  font_.OnChange = nullptr;
  struct Restore {
    TFont& f;
    std::function<void()>& saved;
    ~Restore() { f.OnChange = std::move(saved); }
  } restore{font_, saved};
  font_.Assign(font);
  ShowFont();
}

void TobFontFrame::ShowFont() {
  // Showing the font must not come back as edits of it.
  SetEditTextOf(cbFontName, font_.Name());
  SetEditTextOf(cbFontSize, IntToStrW(font_.Size()));
  cbFontColor->SetSelectionColor(font_.Color());  // a set colour fires no change
  tbBold->SetDown(font_.Style() & fsBold);
  tbItalic->SetDown(font_.Style() & fsItalic);
  tbUnderline->SetDown(font_.Style() & fsUnderline);
  tbStrikeOut->SetDown(font_.Style() & fsStrikeOut);
  ExamplePanel->SetFont(font_);
}

void TobFontFrame::cbFontNameChange(TObject*) { font_.SetName(EditTextOf(cbFontName)); }

void TobFontFrame::cbFontSizeChange(TObject*) {
  int32_t size = 0;
  if (!TryStrToInt(std::u16string_view(Trim(EditTextOf(cbFontSize))), size)) {
    Dialogs().MessageBox(u"This is not a valid number.", u"Warning", mb::OK | mb::IconQuestion);
    SetEditTextOf(cbFontSize, u"");
    if (cbFontSize->CanFocus()) cbFontSize->SetFocus();
    return;
  }
  if (size > 200) {
    Dialogs().MessageBox(u"Font size too big.", u"Warning", mb::OK | mb::IconQuestion);
    if (cbFontSize->CanFocus()) cbFontSize->SetFocus();
    return;
  }
  font_.SetSize(size);
}

void TobFontFrame::cbFontColorChange(TObject*) { font_.SetColor(cbFontColor->SelectionColor()); }

void TobFontFrame::StyleFollows(TToolButton* button, TFontStyles bit) {
  font_.SetStyle(button->Down() ? (font_.Style() | bit) : (font_.Style() & ~bit));
}
void TobFontFrame::tbBoldClick(TObject*) { StyleFollows(tbBold, fsBold); }
void TobFontFrame::tbItalicClick(TObject*) { StyleFollows(tbItalic, fsItalic); }
void TobFontFrame::tbUnderlineClick(TObject*) { StyleFollows(tbUnderline, fsUnderline); }
void TobFontFrame::tbStrikeOutClick(TObject*) { StyleFollows(tbStrikeOut, fsStrikeOut); }

void TobFontFrame::Resize() {
  TFrame::Resize();
  FrameResize(this);
}

void TobFontFrame::FrameResize(TObject*) {
  if (resizing_ || !ExamplePanel) return;
  resizing_ = true;
  const int32_t x = std::max({lblName->BoundsRect().Right, lblSize->BoundsRect().Right, lblStyle->BoundsRect().Right});
  const int32_t nameLeft = x + 4;
  cbFontName->SetBounds(nameLeft, cbFontName->Top(), std::max(50, ClientWidth() - nameLeft - 4), cbFontName->Height());
  cbFontSize->SetBounds(nameLeft, cbFontSize->Top(), cbFontSize->Width(), cbFontSize->Height());
  lblColor->SetBounds(cbFontSize->BoundsRect().Right + 4, lblColor->Top(), lblColor->Width(), lblColor->Height());
  const int32_t colorLeft = lblColor->BoundsRect().Right + 4;
  cbFontColor->SetBounds(colorLeft, cbFontColor->Top(), std::max(40, ClientWidth() - colorLeft - 4), cbFontColor->Height());
  ToolBar->SetBounds(nameLeft, ToolBar->Top(), ToolBar->Width(), ToolBar->Height());
  const int32_t height = ToolBar->BoundsRect().Bottom + ExamplePanel->Height() + 5;
  if (height != ClientHeight()) SetHeight(height + Height() - ClientHeight());
  resizing_ = false;
}

}  // namespace dozo
