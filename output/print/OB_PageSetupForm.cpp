#include "OB_PageSetupForm.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "UiEditSelect.h"
#include "qelDialogs.h"
#include "qelDictionary.h"

namespace dozo {

bool TobgPrinter::PageSetup(int32_t page) {
  if (!IsReady()) return false;
  print::TobPageSetupForm form(nullptr, *this);
  return form.Run(page);
}

namespace print {
namespace {

// A description is often wider than its box: the caret goes to the start so the size shows, as it
// does where setting an edit's text leaves the caret at the start.
void ShowDescription(TEdit& edit, const WideString& text) {
  edit.SetEditText(text);
  EditSetSel(edit, 0, 0);
}

constexpr char16_t kFixQuestion[] = u".\r\nWould you like to fix the margins?";

WideString SlotToMemo(const AnsiString& text) { return AnsiToWide(text); }
AnsiString MemoToSlot(const WideString& text) {
  WideString t = StringReplace(text, u"\r\n", u"\n", rfReplaceAll);
  return WideToAnsi(StringReplace(t, u"\n", u"\r\n", rfReplaceAll));
}
bool SameFace(const TFont& a, const TFont& b) {
  return a.Name() == b.Name() && a.Size() == b.Size() && a.Style() == b.Style() && a.Color() == b.Color();
}

// A panel with a caption line at its top, in place of a group box.
TPanel* Group(TWinControl* parent, const WideString& caption, int32_t left, int32_t top, int32_t width,
              int32_t height) {
  auto* p = new TPanel(parent);
  p->SetParent(parent);
  p->SetBevelOuter(TBevelCut::bvLowered);
  p->SetBounds(left, top, width, height);
  auto* l = new TLabel(p);
  l->SetParent(p);
  l->SetCaption(caption);
  l->SetBounds(6, 1, width - 12, 14);
  return p;
}
TLabel* Label(TWinControl* parent, const WideString& caption, int32_t left, int32_t top, int32_t width = 120) {
  auto* l = new TLabel(parent);
  l->SetParent(parent);
  l->SetCaption(caption);
  l->SetBounds(left, top, width, 17);
  return l;
}
TButton* Button(TWinControl* parent, const WideString& caption, int32_t left, int32_t top, int32_t width = 90) {
  auto* b = new TButton(parent);
  b->SetParent(parent);
  b->SetCaption(caption);
  b->SetBounds(left, top, width, 25);
  return b;
}
TEdit* Edit(TWinControl* parent, int32_t left, int32_t top, int32_t width, bool readOnly) {
  auto* e = new TEdit(parent);
  e->SetParent(parent);
  e->SetBounds(left, top, width, 23);
  e->SetReadOnly(readOnly);
  return e;
}
TRadioGroup* Radio(TWinControl* parent, const WideString& caption, const std::vector<WideString>& items,
                   int32_t left, int32_t top, int32_t width, int32_t height) {
  auto* g = new TRadioGroup(parent);
  g->SetParent(parent);
  g->SetCaption(caption);
  g->SetItems(items);
  g->SetBounds(left, top, width, height);
  return g;
}

// The orientation picture: a sheet with its long side up or across and a few text lines.
void DrawOrientation(TImage& image, bool landscape) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(48, 48);
  TCanvas& c = b->Canvas();
  c.Brush().SetColor(clBtnFace);
  c.FillRect(TRect{0, 0, 48, 48});
  const TRect sheet = landscape ? TRect{4, 12, 44, 40} : TRect{10, 4, 38, 44};
  c.Brush().SetColor(clWhite);
  c.Pen().SetColor(clBlack);
  c.Rectangle(sheet);
  for (int32_t y = sheet.Top + 5; y < sheet.Bottom - 4; y += 5) {
    c.MoveTo(sheet.Left + 4, y);
    c.LineTo(sheet.Right - 4, y);
  }
  image.Picture().SetGraphic(std::move(b));
  image.PictureChanged();
}

// Mouse presses reach a memo's viewport, not the memo's own window.
class TSlotPressFilter : public QObject {
 public:
  explicit TSlotPressFilter(TobSlotMemo* memo) : memo_(memo) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() == Qt::LeftButton && memo_->OnLeftPress) {
        const bool ctrl = m->modifiers().testFlag(Qt::ControlModifier);
        if (ctrl) {
          memo_->OnLeftPress(memo_, true);
          return true;  // a Ctrl press selects the memo, it does not move the caret
        }
        const bool handled = QObject::eventFilter(watched, event);
        memo_->OnLeftPress(memo_, false);
        return handled;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TobSlotMemo* memo_;
};

}  // namespace

DOZO_CLASS_IMPL(TobMarginEdit) {}
DOZO_CLASS_IMPL(TobMarginsView) {}
DOZO_CLASS_IMPL(TobSlotMemo) {}
DOZO_CLASS_IMPL(TobPageSetupForm) {}

// ---- slot memo ---------------------------------------------------------------------------------

TobSlotMemo::TobSlotMemo(TComponent* owner) : TMemo(owner) {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  filter_ = std::make_unique<TSlotPressFilter>(this);
  edit->viewport()->installEventFilter(filter_.get());
}

TobSlotMemo::~TobSlotMemo() {
  if (auto* edit = static_cast<QPlainTextEdit*>(Widget())) edit->viewport()->removeEventFilter(filter_.get());
}

void TobSlotMemo::WndProc(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = dlgc::WANTALLKEYS | dlgc::WANTARROWS | dlgc::WANTCHARS;
    return;
  }
  if (message.Msg == WM_KEYDOWN && message.WParam == vk::ESCAPE) {
    TWinControl* top = this;
    while (top->Parent()) top = top->Parent();
    TMessage d{CM_DIALOGKEY, message.WParam, message.LParam, 0, message.Shift};
    top->Perform(d);
    if (d.Result != 0) {
      message.Result = 1;
      return;
    }
  }
  TMemo::WndProc(message);
}

void TobSlotMemo::SetAlignment(TAlignment alignment) {
  auto* edit = static_cast<QPlainTextEdit*>(Widget());
  QTextOption option = edit->document()->defaultTextOption();
  option.setAlignment(alignment == TAlignment::taCenter      ? Qt::AlignHCenter
                      : alignment == TAlignment::taRightJustify ? Qt::AlignRight
                                                                : Qt::AlignLeft);
  edit->document()->setDefaultTextOption(option);
}

// ---- margins view ------------------------------------------------------------------------------

TobMarginsView::TobMarginsView(TComponent* owner, TobPageSetupForm& form) : TobView(owner), form_(form) {
  FocusOnClick = false;
}

int32_t TobMarginsView::MarginPos(int32_t kind) const {
  if (!Printer || kind < 1 || kind > 6) return 0;
  const TobgPrinter& p = *Printer;
  const auto dev = [&](int32_t i) { return p.UnitsToDevice(i, form_.MarginEdits[static_cast<size_t>(i)]->Value()); };
  const int32_t pw = p.Caps(caps::PHYSICALWIDTH), ph = p.Caps(caps::PHYSICALHEIGHT);
  int32_t v = 0;
  switch (kind) {
    case 1: v = p.DeviceToScreenX(dev(1)); break;
    case 2: v = p.DeviceToScreenY(dev(2)); break;
    case 3: v = p.DeviceToScreenX(pw - dev(3)); break;
    case 4: v = p.DeviceToScreenY(ph - dev(4)); break;
    case 5: v = p.DeviceToScreenY(dev(5)); break;
    default: v = p.DeviceToScreenY(ph - dev(6)); break;
  }
  return static_cast<int32_t>(int64_t{v} * Zoom() / 100);
}

void TobMarginsView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TobView::MouseDown(button, shift, x, y);
  if (DragKind != 0) form_.UpdateEditLimit(DragKind);
}

void TobMarginsView::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TobView::MouseMove(shift, x, y);
  if (DragKind == 0 || !shift.Contains(ssLeft)) return;
  form_.SetDragValue(DragKind, DragKind == 1 || DragKind == 3 ? x : y);
}

void TobMarginsView::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  const bool dragged = DragKind != 0;
  TobView::MouseUp(button, shift, x, y);
  if (dragged) form_.ValidateMargins();
}

// ---- form --------------------------------------------------------------------------------------

WideString TobPageSetupForm::FontDescription(const TFont& font) {
  return IntToStrW(font.Size()) + u" pt., " + font.Name();
}

TobPageSetupForm::TobPageSetupForm(TComponent* owner, TobgPrinter& engine) : TForm(owner), engine_(engine) {
  SetCaption(u"Page setup");
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetClientSize(594, 508);
  SettingsPC = new TqelPageControl(this);
  SettingsPC->SetParent(this);
  SettingsPC->SetBounds(8, 8, 578, 456);
  SettingsPC->OnHasCloseButton = [](TObject*, TqelTabSheet*, bool& has) { has = false; };
  // The tab strip draws its captions as they are: the accelerators are left out of them.
  const char16_t* captions[] = {u"Page", u"Margins", u"Title", u"Header/Footer", u"Print options"};
  std::array<TPanel*, 5> sheets{};  // each tab's face, which paints its background
  for (size_t i = 0; i < sheets.size(); ++i) {
    auto* sheet = new TqelTabSheet(SettingsPC);
    sheet->SetPageControl(SettingsPC);
    sheet->SetText(captions[i]);
    sheets[i] = new TPanel(sheet);
    sheets[i]->SetParent(sheet);
    sheets[i]->SetBevelOuter(TBevelCut::bvNone);
    sheets[i]->SetAlign(alClient);
  }
  OkBtn = Button(this, u"OK", 428, 474, 75);
  OkBtn->SetDefault(true);
  OkBtn->OnClick = [this](TObject*) {
    // The logo goes to the grid first: it is the grid's, not the page setup's.
    if (printer_->Grid)
      MakeLogoData(*printer_->Grid, eImage->EditText(), ImageSizeRG->ItemIndex() != 1, eImageWidth->EditText(),
                   eImageHeight->EditText());
    SetModalResult(mrOk);
  };
  CancelBtn = Button(this, u"Cancel", 511, 474, 75);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  printer_ = std::make_unique<TobgPrinter>();
  BuildPageTab(sheets[0]);
  BuildMarginsTab(sheets[1]);
  BuildTitleTab(sheets[2]);
  BuildHeaderTab(sheets[3]);
  BuildOptionsTab(sheets[4]);
  TranslateComponent(this);
}

TobPageSetupForm::~TobPageSetupForm() {
  if (!closedWithOk_) {
    TPrintSystem& sys = PrintSystem();
    if (savedPrinterIndex_ >= 0 && savedPrinterIndex_ < static_cast<int32_t>(sys.Printers().size()))
      sys.SetPrinterIndex(savedPrinterIndex_);
  }
}

void TobPageSetupForm::BuildPageTab(TWinControl* sheet) {
  Label(sheet, u"Printer name:", 16, 14);
  cbPrinters = new TComboBox(sheet);
  cbPrinters->SetParent(sheet);
  cbPrinters->SetStyle(TComboBoxStyle::csDropDownList);
  cbPrinters->SetBounds(16, 32, 400, 24);
  cbPrinters->OnChange = [this](TObject*) {
    if (!filling_) PrinterChosen();
  };
  bProperties = Button(sheet, u"Properties...", 428, 31, 120);
  bProperties->OnClick = [this](TObject*) { PropertiesClick(); };
  Label(sheet, u"Paper type:", 16, 66);
  cbPaperType = new TComboBox(sheet);
  cbPaperType->SetParent(sheet);
  cbPaperType->SetStyle(TComboBoxStyle::csDropDownList);
  cbPaperType->SetBounds(16, 84, 400, 24);
  cbPaperType->OnChange = [this](TObject*) {
    if (filling_) return;
    if (cbPaperType->ItemIndex() >= 0) printer_->PaperName = WideToAnsi(cbPaperType->ComboText());
    PaperChosen();
  };
  TPanel* dim = Group(sheet, u" Dimension ", 16, 122, 260, 96);
  Label(dim, u"Width:", 12, 30, 60);
  eWidth = Edit(dim, 80, 27, 160, true);
  Label(dim, u"Height:", 12, 62, 60);
  eHeight = Edit(dim, 80, 59, 160, true);
  TPanel* orient = Group(sheet, u" Orientation ", 290, 122, 258, 96);
  rbPortrait = new TRadioButton(orient);
  rbPortrait->SetParent(orient);
  rbPortrait->SetCaption(u"&Portrait");
  rbPortrait->SetBounds(12, 28, 120, 22);
  rbPortrait->OnClick = [this](TObject*) { OrientationClick(false); };
  rbLandscape = new TRadioButton(orient);
  rbLandscape->SetParent(orient);
  rbLandscape->SetCaption(u"&Landscape");
  rbLandscape->SetBounds(12, 60, 120, 22);
  rbLandscape->OnClick = [this](TObject*) { OrientationClick(true); };
  OrientationImage = new TImage(orient);
  OrientationImage->SetParent(orient);
  OrientationImage->SetBounds(180, 26, 48, 48);
  DuplexRG = Radio(sheet, u" Print on both sides (Duplex) ",
                   {u"&None", u"Flip on long e&dge", u"Flip on shor&t edge"}, 16, 232, 532, 108);
  DuplexRG->OnClick = [this](TObject*) { DuplexClick(); };
}

void TobPageSetupForm::BuildMarginsTab(TWinControl* sheet) {
  PreviewPanel = Group(sheet, u"Preview", 12, 10, 300, 400);
  MarginsView = new TobMarginsView(PreviewPanel, *this);
  MarginsView->SetParent(PreviewPanel);
  MarginsView->SetPageNo(1);
  MarginPanel = new TPanel(sheet);
  MarginPanel->SetParent(sheet);
  MarginPanel->SetBevelOuter(TBevelCut::bvNone);
  MarginPanel->SetBounds(324, 10, 226, 300);
  RestoreOriginalMarginsBtn = Button(MarginPanel, u"Restore &Original", 80, 250, 130);
  FixMaginsBtn = Button(MarginPanel, u"&Fix", 80, 218, 130);
  FixMaginsBtn->OnClick = [this](TObject*) { FixMargins(); };
  RestoreOriginalMarginsBtn->OnClick = [this](TObject*) { RestoreMargins(); };
  const char16_t* names[] = {u"", u"Left", u"Top", u"Right", u"Bottom", u"Header", u"Footer"};
  int32_t top = 10;
  for (uint8_t i = 1; i <= 6; ++i) {
    auto* e = new TobMarginEdit(MarginPanel);
    e->SetParent(MarginPanel);
    const int32_t left = RestoreOriginalMarginsBtn->Left();
    e->SetBounds(left, top, MarginPanel->Width() - left - 4, 23);
    top += e->Height() + 4;
    e->SetMinValue(0);
    e->SetMaxValue(1000);
    e->MarginIndex = i;
    e->OnChange = [this, e](TObject*) { MarginEditChange(e); };
    e->OnEnter = [this, e](TObject*) { MarginEnter(e); };
    e->OnExit = [this, e](TObject*) { MarginExit(e); };
    MarginEdits[i] = e;
    TLabel* l = Label(MarginPanel, u"&" + Translate(this, names[i]), 0, e->Top() + 3, e->Left() - 15);
    l->SetAlignment(TAlignment::taRightJustify);
    l->OnClick = [e](TObject*) { e->SetFocus(); };
    MarginLabels[i] = l;
  }
  MsgPanel = new TPanel(sheet);
  MsgPanel->SetParent(sheet);
  MsgPanel->SetColor(TColor(0xD0F0FF));  // cream
  MsgPanel->SetBounds(324, 320, 226, 90);
  MarginsOusideLbl = Label(MsgPanel, u"One or more margins are outside printable area of the page", 8, 8, 210);
  MarginsOusideLbl->SetWordWrap(true);
  MarginsOusideLbl->SetHeight(70);
  MarginsOvercrossingLbl = Label(MsgPanel, u"One or more margins have invalid values", 8, 8, 210);
  MarginsOvercrossingLbl->SetWordWrap(true);
  MarginsOvercrossingLbl->SetHeight(70);
  MsgPanel->Hide();
}

void TobPageSetupForm::BuildTitleTab(TWinControl* sheet) {
  cbTitle = new TCheckBox(sheet);
  cbTitle->SetParent(sheet);
  cbTitle->SetCaption(u"Print title");
  cbTitle->SetBounds(16, 12, 200, 22);
  cbTitle->OnClick = [this](TObject*) {
    if (filling_) return;
    printer_->PrintTitle = cbTitle->Checked();
    TitleEnable();
  };
  TPanel* g = Group(sheet, u"Title", 16, 42, 532, 300);
  mTitle = new TobSlotMemo(g);
  mTitle->SetParent(g);
  mTitle->SetBounds(10, 24, 300, 160);
  mTitle->OnChange = [this](TObject*) {
    if (!filling_) printer_->Title.Text = MemoToSlot(mTitle->MemoText());
  };
  TitleHorzAlign = Radio(g, u"Horizontal Alignment", {u"Left", u"Center", u"Right"}, 322, 20, 200, 100);
  TitleHorzAlign->OnClick = [this](TObject*) {
    printer_->Title.HorzAlign = static_cast<uint8_t>(std::max(0, TitleHorzAlign->ItemIndex()));
    const uint8_t h = printer_->Title.HorzAlign;
    mTitle->SetAlignment(h == 1 ? TAlignment::taCenter : h == 2 ? TAlignment::taRightJustify : TAlignment::taLeftJustify);
  };
  TitleVertAlign = Radio(g, u"Vertical Alignment", {u"Top", u"Center", u"Bottom"}, 322, 128, 200, 100);
  TitleVertAlign->OnClick = [this](TObject*) {
    printer_->Title.VertAlign = static_cast<uint8_t>(std::max(0, TitleVertAlign->ItemIndex()));
  };
  bTitleFont = Button(g, u"Font...", 10, 200, 90);
  bTitleFont->OnClick = [this](TObject*) { TitleFontClick(); };
  eTitleFont = Edit(g, 110, 201, 200, true);
}

void TobPageSetupForm::BuildHeaderTab(TWinControl* sheet) {
  TPanel* header = Group(sheet, u"Header", 8, 6, 441, 112);
  TPanel* footer = Group(sheet, u"Footer", 8, 122, 441, 112);
  for (int i = 0; i < 6; ++i) {
    TPanel* g = i < 3 ? header : footer;
    auto* m = new TobSlotMemo(g);
    m->SetParent(g);
    const int32_t lefts[] = {8, 152, 296};
    m->SetBounds(lefts[i % 3], 16, 137, 89);
    m->SetAlignment(i % 3 == 0 ? TAlignment::taLeftJustify : i % 3 == 1 ? TAlignment::taCenter : TAlignment::taRightJustify);
    m->OnChange = [this, i](TObject*) {
      if (!filling_) printer_->HeaderText(i / 3, i % 3).Text = MemoToSlot(SlotMemos[static_cast<size_t>(i)]->MemoText());
    };
    m->OnLeftPress = [this](TobSlotMemo* memo, bool ctrl) { SlotPress(memo, ctrl); };
    SlotMemos[static_cast<size_t>(i)] = m;
  }
  bFont = Button(sheet, u"Font...", 456, 14, 114);
  bFont->OnClick = [this](TObject*) { SlotFontClick(); };
  eFont = Edit(sheet, 456, 44, 114, true);
  VertAlign = Radio(sheet, u"Vertical Alignment", {u"Top", u"Center", u"Bottom"}, 456, 76, 114, 104);
  VertAlign->OnClick = [this](TObject*) { SlotVertAlignClick(); };
  Label(sheet, u"AutoText", 8, 238, 80);
  AutoText = new TToolBar(sheet);
  AutoText->SetParent(sheet);
  AutoText->ButtonWidth = 44;
  AutoText->SetBounds(8, 254, 441, 28);
  struct Tool {
    TToolButton** button;
    const char16_t* text;
    const char16_t* hint;
    const char* macro;
  } tools[] = {{&bUser, u"User", u"User", "[User Name]"},
               {&bPC, u"PC", u"Computer", "[Machine Name]"},
               {&bTime, u"Time", u"Time", "[Time Printed]"},
               {&bDate, u"Date", u"Date", "[Date Printed]"},
               {&bDateTime, u"D+T", u"Date & Time", "[Date & Time Printed]"},
               {&bPage, u"#", u"Page number", "[Page #]"},
               {&bPageOf, u"# / #", u"Page number of total pages", "[Page # of Pages #]"}};
  for (const Tool& t : tools) {
    auto* b = new TToolButton(AutoText);
    b->SetParent(AutoText);
    b->SetCaption(t.text);
    b->SetHint(t.hint);
    b->SetShowHint(true);
    const char* macro = t.macro;
    b->OnClick = [this, macro](TObject*) { AppendMacro(macro); };
    *t.button = b;
  }
  AutoText->Arrange();
  TPanel* logo = Group(sheet, u"Logo", 8, 286, 562, 136);
  Label(logo, u"Logo file path", 10, 18, 120);
  eImage = Edit(logo, 10, 35, 500, false);
  Image = Button(logo, u"...", 518, 34, 32);
  Image->OnClick = [this](TObject*) { ImageClick(); };
  ImageSizeRG = Radio(logo, u"Image Size", {u"Auto", u"Custom"}, 10, 60, 200, 72);
  ImageSizeRG->OnClick = [this](TObject*) { ImageSizeClick(); };
  const auto sizeEdit = [this, logo](int32_t left, TSpinButton*& ud) {
    TEdit* e = Edit(logo, left, 76, 44, false);
    e->SetMaxLength(3);
    e->OnKeyPress = [](TObject*, char16_t& key) {
      if (!(key >= u'0' && key <= u'9') && key != 8) key = 0;
    };
    ud = new TSpinButton(logo);
    ud->SetParent(logo);
    ud->SetBounds(left + 44, 76, 16, 23);
    ud->OnUpClick = [e](TObject*) {
      const int32_t v = StrToIntDef(WideToAnsi(e->EditText()), 0);
      e->SetEditText(IntToStrW(std::min(999, v + 1)));
    };
    ud->OnDownClick = [e](TObject*) {
      const int32_t v = StrToIntDef(WideToAnsi(e->EditText()), 0);
      e->SetEditText(IntToStrW(std::max(0, v - 1)));
    };
    return e;
  };
  Label(logo, u"Width:", 222, 80, 44);
  eImageWidth = sizeEdit(268, udImageWidth);
  Label(logo, u"Height:", 350, 80, 50);
  eImageHeight = sizeEdit(402, udImageHeight);
}

void TobPageSetupForm::BuildOptionsTab(TWinControl* sheet) {
  RangeRG = Radio(sheet, u" Print range ", {u"&All", u"&Current page"}, 16, 16, 260, 90);
  RangeRG->OnClick = [this](TObject*) { printer_->AllPages = RangeRG->ItemIndex() == 0; };
  TPanel* copies = Group(sheet, u" Copies ", 290, 16, 258, 90);
  Label(copies, u"&Number of Copies", 12, 40, 120);
  CopiesSE = new TSpinEdit(copies);
  CopiesSE->SetParent(copies);
  CopiesSE->SetBounds(140, 36, 80, 24);
  CopiesSE->SetRange(1, 99);
  CopiesSE->OnChange = [this](TObject*) {
    if (!filling_) printer_->SetCopies(CopiesSE->Value());
  };
  CopiesSE->OnExit = [this](TObject*) { CopiesSE->SetValue(std::clamp(CopiesSE->Value(), 1, 99)); };
}

// ---- filling -----------------------------------------------------------------------------------

bool TobPageSetupForm::Run(int32_t page) {
  SettingsPC->SetActivePageIndex(std::clamp(page, 0, 4));
  printer_->Assign(engine_);
  printer_->PaperName = engine_.PaperName;
  Fill();
  RangeRG->SetEnabled(engine_.RangeEnabled);
  if (!engine_.RangeEnabled) {
    RangeRG->SetItemIndex(0);
    printer_->AllPages = true;
  }
  if (ShowModal() != mrOk) return false;
  closedWithOk_ = true;
  const bool changed = !engine_.IsEqual(*printer_);
  engine_.Assign(*printer_);
  if (changed) engine_.DoChange();
  return true;
}

void TobPageSetupForm::Fill() {
  filling_ = true;
  TobgPrinter& p = *printer_;
  for (int i = 0; i < 6; ++i) {
    const TobHeaderText& slot = p.HeaderText(i / 3, i % 3);
    TobSlotMemo* m = SlotMemos[static_cast<size_t>(i)];
    m->SetText(SlotToMemo(slot.Text));
    m->SetFont(slot.Font);
    selected_[static_cast<size_t>(i)] = false;
  }
  multi_ = false;
  PaintSlots();
  bFont->SetEnabled(false);
  VertAlign->SetEnabled(false);
  AutoText->SetEnabled(false);

  cbTitle->SetChecked(p.PrintTitle);
  mTitle->SetText(SlotToMemo(p.Title.Text));
  TitleHorzAlign->SetItemIndex(p.Title.HorzAlign);
  TitleVertAlign->SetItemIndex(p.Title.VertAlign);
  mTitle->SetAlignment(p.Title.HorzAlign == 1 ? TAlignment::taCenter : p.Title.HorzAlign == 2 ? TAlignment::taRightJustify : TAlignment::taLeftJustify);
  mTitle->SetFont(p.Title.Font);
  ShowDescription(*eTitleFont, FontDescription(p.Title.Font));
  TitleEnable();

  RangeRG->SetItemIndex(p.AllPages ? 0 : 1);
  CopiesSE->SetValue(p.GetCopies());

  TPrintSystem& sys = PrintSystem();
  savedPrinterIndex_ = sys.PrinterIndex();
  cbPrinters->ClearItems();
  for (const TPrinterModel& model : sys.Printers()) cbPrinters->AddItem(AnsiToWide(model.Device));
  cbPrinters->SetItemIndex(savedPrinterIndex_);
  LoadPrinterSettings();

  for (int32_t i = 1; i <= 6; ++i) {
    MarginEdits[static_cast<size_t>(i)]->SetPostfixStr(p.UnitName());
    openingMargins_[static_cast<size_t>(i)] = p.MarginToDevice(i);
  }
  filling_ = false;
  LayoutMarginsView();
  RestoreMargins();
  for (int32_t i = 1; i <= 6; ++i) UpdateEditLimit(i);
  FixMaginsBtn->SetEnabled(false);
  RestoreOriginalMarginsBtn->SetEnabled(false);
  ValidateMargins();

  filling_ = true;
  if (TobCustomDBGrid* grid = p.Grid; grid && !grid->LogoFileName.empty()) {
    eImage->SetEditText(AnsiToWide(grid->LogoFileName));
    if (!grid->LogoIsAutoSize) {
      ImageSizeRG->SetItemIndex(1);
      eImageWidth->SetEditText(IntToStrW(grid->LogoWidth));
      eImageHeight->SetEditText(IntToStrW(grid->LogoHeight));
    }
  }
  if (ImageSizeRG->ItemIndex() < 0) ImageSizeRG->SetItemIndex(0);
  ImageSizeClick();
  filling_ = false;
}

void TobPageSetupForm::TitleEnable() {
  const bool on = cbTitle->Checked();
  for (TWinControl* c : std::initializer_list<TWinControl*>{mTitle, bTitleFont, TitleHorzAlign, TitleVertAlign})
    c->SetEnabled(on);
}

// ---- printer and paper -------------------------------------------------------------------------

void TobPageSetupForm::LoadPrinterSettings() {
  const bool was = filling_;
  filling_ = true;
  ReadPapers();
  ShowPaper();
  ShowOrientation();
  TobgPrinter& p = *printer_;
  const int32_t duplex =
      PrintSystem().DeviceCapabilities(p.PrinterName(), p.PortName(), caps::DC_DUPLEX, nullptr, p.DevMode());
  DuplexRG->SetVisible(duplex == 1);
  DuplexRG->SetItemIndex(0);
  bProperties->SetEnabled(p.HasDriverDialog());
  filling_ = was;
}

void TobPageSetupForm::ReadPapers() {
  TobgPrinter& p = *printer_;
  TPrintSystem& sys = PrintSystem();
  paperCount_ = std::max(0, sys.DeviceCapabilities(p.PrinterName(), p.PortName(), caps::DC_PAPERS, nullptr, p.DevMode()));
  paperIds_.assign(static_cast<size_t>(paperCount_), 0);
  std::vector<char> names(static_cast<size_t>(paperCount_) * 64 + 1, '\0');
  if (paperCount_ > 0) {
    sys.DeviceCapabilities(p.PrinterName(), p.PortName(), caps::DC_PAPERS, paperIds_.data(), p.DevMode());
    sys.DeviceCapabilities(p.PrinterName(), p.PortName(), caps::DC_PAPERNAMES, names.data(), p.DevMode());
  }
  paperNames_.clear();
  cbPaperType->ClearItems();
  for (int32_t i = 0; i < paperCount_; ++i) {
    const char* n = names.data() + static_cast<size_t>(i) * 64;
    paperNames_.push_back(AnsiToWide(AnsiString(n, strnlen(n, 64))));
    cbPaperType->AddItem(paperNames_.back());
  }
}

void TobPageSetupForm::ShowPaper() {
  const bool was = filling_;
  filling_ = true;
  TobgPrinter& p = *printer_;
  const int16_t paper = p.GetPaperSize();
  int index = -1;
  for (size_t i = 0; i < paperIds_.size(); ++i)
    if (paperIds_[i] == paper) index = static_cast<int>(i);
  cbPaperType->SetItemIndex(index);
  eWidth->SetEditText(p.DeviceToText(p.Caps(caps::PHYSICALWIDTH), 1));
  eHeight->SetEditText(p.DeviceToText(p.Caps(caps::PHYSICALHEIGHT), 2));
  if (!p.PaperName.empty()) {
    int named = -1;
    for (int i = 0; i < cbPaperType->ItemCount(); ++i)
      if (cbPaperType->Items(i) == AnsiToWide(p.PaperName)) named = i;
    cbPaperType->SetItemIndex(named);
  }
  filling_ = was;
}

void TobPageSetupForm::PaperChosen() {
  const int index = cbPaperType->ItemIndex();
  if (index < 0 || index >= static_cast<int>(paperIds_.size())) return;
  TobgPrinter& p = *printer_;
  p.SetPaperSize(paperIds_[static_cast<size_t>(index)]);
  ShowPaper();
  LayoutMarginsView();
  for (int32_t i = 1; i <= 6; ++i) UpdateEditLimit(i);
  p.PaperName = WideToAnsi(cbPaperType->Items(index));
  p.PageWidth = p.TextToDevice(eWidth->EditText(), 1);
  p.PageHeight = p.TextToDevice(eHeight->EditText(), 5);
  LayoutMarginsView();
}

void TobPageSetupForm::ShowOrientation() {
  const bool landscape = printer_->IsLandscape();
  rbPortrait->SetChecked(!landscape);
  rbLandscape->SetChecked(landscape);
  DrawOrientation(*OrientationImage, landscape);
}

void TobPageSetupForm::OrientationClick(bool landscape) {
  if (filling_) return;
  DrawOrientation(*OrientationImage, landscape);
  printer_->SetOrientation(landscape);
  PaperChosen();
}

void TobPageSetupForm::DuplexClick() {
  if (filling_) return;
  // Binding on the long edge is the vertical duplex of the settings record.
  const int16_t modes[] = {dm::SIMPLEX, dm::DUPLEX_VERTICAL, dm::DUPLEX_HORIZONTAL};
  const int i = DuplexRG->ItemIndex();
  if (i >= 0 && i < 3) printer_->SetDuplex(modes[i]);
}

void TobPageSetupForm::PropertiesClick() {
  if (printer_->ShowDriverProperties() != 1) return;
  ShowPaper();
  ShowOrientation();
  LayoutMarginsView();
}

void TobPageSetupForm::PrinterChosen() {
  const int index = cbPrinters->ItemIndex();
  if (index < 0) return;
  PrintSystem().SetPrinterIndex(index);
  printer_->UpdatePrinter();
  LoadPrinterSettings();
  printer_->PageWidth = printer_->Caps(caps::PHYSICALWIDTH);
  printer_->PageHeight = printer_->Caps(caps::PHYSICALHEIGHT);
  LayoutMarginsView();
  for (int32_t i = 1; i <= 6; ++i) UpdateEditLimit(i);
  ValidateMargins();
}

// ---- margins -----------------------------------------------------------------------------------

bool TobPageSetupForm::CheckLayout() {
  TobgPrinter& p = *printer_;
  if (!p.Grid) throw EobGridPrintException(Translate(this, u"No grid defined to setup"));
  try {
    p.CalculatePages();
  } catch (const EobGridException&) {
    return false;
  }
  return p.PageCount() > 0;
}

void TobPageSetupForm::LayoutMarginsView() {
  TobgPrinter& p = *printer_;
  MarginsView->Printer = &p;
  const int32_t w = p.DeviceToScreenX(p.Caps(caps::PHYSICALWIDTH));
  const int32_t h = p.DeviceToScreenY(p.Caps(caps::PHYSICALHEIGHT));
  if (w <= 0 || h <= 0) return;
  const int32_t ch = PreviewPanel->ClientHeight() - 20, cw = PreviewPanel->ClientWidth();
  const int32_t zoom = std::max(1, std::min((ch - 10) * 100 / h, (cw - 10) * 100 / w));
  const int32_t vw = w * zoom / 100, vh = h * zoom / 100;
  MarginsView->SetBounds((cw - vw) / 2, 20 + (ch - vh) / 2, vw, vh);
  p.ResetPages();
  const bool ok = CheckLayout();
  MarginsView->SetZoom(zoom);
  if (ok) MarginsView->RenderPage(true);
  MarginsView->InvalidateImage();
  MarginsView->Invalidate();
}

void TobPageSetupForm::UpdateEditLimit(int32_t i) {
  TobgPrinter& p = *printer_;
  const bool horz = i == 1 || i == 3;
  const int32_t phys = p.Caps(horz ? caps::PHYSICALWIDTH : caps::PHYSICALHEIGHT);
  const int32_t page = horz ? p.PageWidth : p.PageHeight;
  if (page <= 0) return;
  const int32_t device = static_cast<int32_t>(int64_t{p.MaxMargin(i)} * phys / page);
  MarginEdits[static_cast<size_t>(i)]->SetMaxValue(std::max(0.0, p.DeviceToUnits(device, i)));
}

void TobPageSetupForm::MarginEnter(TobMarginEdit* edit) {
  const int32_t i = edit->MarginIndex;
  UpdateEditLimit(i);
  edit->SetIncrement(printer_->InchUnits ? 0.1 : 1);
  MarginsView->DragPos = MarginsView->MarginPos(i);
  MarginsView->DrawDragLine(static_cast<uint8_t>(i));
  MarginsView->DragKind = 0;
}

void TobPageSetupForm::MarginEditChange(TobMarginEdit* edit) {
  if (filling_) return;
  const int32_t i = edit->MarginIndex;
  TobgPrinter& p = *printer_;
  p.SetMarginFromDevice(i, p.UnitsToDevice(i, edit->Value()));
  if (edit->Focused() || MarginsView->DragKind == i) {
    MarginsView->DrawDragLine(static_cast<uint8_t>(i));
    MarginsView->DragPos = MarginsView->MarginPos(i);
    MarginsView->DrawDragLine(static_cast<uint8_t>(i));
  }
  RestoreOriginalMarginsBtn->SetEnabled(true);
}

void TobPageSetupForm::MarginExit(TobMarginEdit* edit) {
  const int32_t i = edit->MarginIndex;
  TobgPrinter& p = *printer_;
  const bool was = filling_;
  filling_ = true;
  edit->SetValue(p.DeviceToUnits(p.MarginToDevice(i), i));
  filling_ = was;
  MarginsView->DrawDragLine(static_cast<uint8_t>(i));
  ValidateMargins();
}

void TobPageSetupForm::ValidateMargins() {
  TobgPrinter& p = *printer_;
  if (CheckLayout())
    MarginsView->RenderPage(true);
  else
    MarginsView->InvalidateImage();
  MarginsView->Invalidate();
  const auto value = [this](int32_t i) { return MarginEdits[static_cast<size_t>(i)]->Value(); };
  bool outside = false;
  for (int32_t i = 1; i <= 6; ++i) {
    const double least = std::round(p.DeviceToUnits(p.MinMargin(i), i) * 100) / 100;
    if (value(i) < least - 1e-9) outside = true;
  }
  const bool crossing = value(5) > value(2) + 1e-9 || value(6) > value(4) + 1e-9;
  MarginsOusideLbl->SetVisible(outside);
  MarginsOvercrossingLbl->SetVisible(crossing && !outside);
  FixMaginsBtn->SetEnabled(outside || crossing);
  MsgPanel->SetVisible(FixMaginsBtn->Enabled());
}

void TobPageSetupForm::FixMargins() {
  // From what the edits show (the engine may have pulled a footer down with its bottom): each
  // margin raised to the printable area, the top and bottom to their header and footer.
  TobgPrinter& p = *printer_;
  std::array<int32_t, 7> d{};
  for (int32_t i = 1; i <= 6; ++i)
    d[static_cast<size_t>(i)] = std::max(p.UnitsToDevice(i, MarginEdits[static_cast<size_t>(i)]->Value()), p.MinMargin(i));
  d[2] = std::max(d[2], d[5]);
  d[4] = std::max(d[4], d[6]);
  const bool was = filling_;
  filling_ = true;
  for (int32_t i : {2, 4, 5, 6, 1, 3}) p.SetMarginFromDevice(i, d[static_cast<size_t>(i)]);
  for (int32_t i = 1; i <= 6; ++i)
    MarginEdits[static_cast<size_t>(i)]->SetValue(p.DeviceToUnits(p.MarginToDevice(i), i));
  filling_ = was;
  RestoreOriginalMarginsBtn->SetEnabled(true);
  if (CheckLayout()) MarginsView->RenderPage(true);
  MarginsView->Invalidate();
  FixMaginsBtn->SetEnabled(false);
  MsgPanel->Hide();
}

void TobPageSetupForm::RestoreMargins() {
  TobgPrinter& p = *printer_;
  for (int32_t i = 1; i <= 6; ++i)
    MarginEdits[static_cast<size_t>(i)]->SetValue(p.DeviceToUnits(openingMargins_[static_cast<size_t>(i)], i));
  RestoreOriginalMarginsBtn->SetEnabled(false);
  ValidateMargins();
}

void TobPageSetupForm::SetDragValue(int32_t kind, int32_t pos) {
  TobgPrinter& p = *printer_;
  const int32_t zoom = std::max(1, MarginsView->Zoom());
  const bool horz = kind == 1 || kind == 3;
  const int32_t extent = horz ? MarginsView->Width() : MarginsView->Height();
  const int32_t from = kind == 3 || kind == 4 || kind == 6 ? extent - pos : pos;
  const int32_t device = horz ? p.ScreenToDeviceX(from * 100 / zoom) : p.ScreenToDeviceY(from * 100 / zoom);
  double v = std::max(0.0, p.DeviceToUnits(device, kind));
  const auto edit = [this](int32_t i) { return MarginEdits[static_cast<size_t>(i)]; };
  if (kind == 2) v = std::max(v, edit(5)->Value());
  if (kind == 4) v = std::max(v, edit(6)->Value());
  if (kind == 5) v = std::min(v, edit(2)->Value());
  if (kind == 6) v = std::min(v, edit(4)->Value());
  edit(kind)->SetValue(v);
}

bool TobPageSetupForm::CloseQuery() {
  if (!TForm::CloseQuery()) return false;
  if (ModalResult() != mrOk || !FixMaginsBtn->Enabled()) return true;
  const auto value = [this](int32_t i) { return MarginEdits[static_cast<size_t>(i)]->Value(); };
  const bool crossing = value(5) > value(2) + 1e-9 || value(6) > value(4) + 1e-9;
  const WideString caption = crossing ? MarginsOvercrossingLbl->Caption() : MarginsOusideLbl->Caption();
  switch (MessageDlg(caption + Translate(this, kFixQuestion), mtWarning, {mbYes, mbNo, mbCancel})) {
    case mrYes: FixMargins(); return true;
    case mrNo: return true;
    default: return false;
  }
}

// ---- header and footer slots -------------------------------------------------------------------

void TobPageSetupForm::SlotPress(TobSlotMemo* memo, bool ctrl) {
  const auto index = static_cast<size_t>(std::find(SlotMemos.begin(), SlotMemos.end(), memo) - SlotMemos.begin());
  if (index >= SlotMemos.size()) return;
  if (!ctrl) {
    multi_ = false;
    selected_.fill(false);
    selected_[index] = true;
  } else {
    multi_ = true;
    selected_[index] = !selected_[index];
    const auto count = std::count(selected_.begin(), selected_.end(), true);
    if (count <= 1) {
      multi_ = false;
      for (size_t i = 0; i < 6; ++i)
        if (selected_[i]) SlotMemos[i]->SetFocus();
    }
  }
  PaintSlots();
  bFont->SetEnabled(true);
  VertAlign->SetEnabled(true);
  AutoText->SetEnabled(true);
  ShowSlotState();
}

void TobPageSetupForm::PaintSlots() {
  for (size_t i = 0; i < 6; ++i) {
    TobSlotMemo* m = SlotMemos[i];
    TFont f;
    f.Assign(printer_->HeaderText(static_cast<int>(i / 3), static_cast<int>(i % 3)).Font);
    const bool marked = multi_ && selected_[i];
    if (marked) f.SetColor(clWhite);
    m->SetColor(marked ? clHighlight : clWindow);
    m->SetFont(f);
  }
}

void TobPageSetupForm::ShowSlotState() {
  int firstAlign = -2;
  bool sameAlign = true, sameFont = true;
  const TFont* font = nullptr;
  for (size_t i = 0; i < 6; ++i) {
    if (!selected_[i]) continue;
    const TobHeaderText& slot = printer_->HeaderText(static_cast<int>(i / 3), static_cast<int>(i % 3));
    if (firstAlign == -2) firstAlign = slot.VertAlign;
    else if (firstAlign != slot.VertAlign) sameAlign = false;
    if (!font) font = &slot.Font;
    else if (!SameFace(*font, slot.Font)) sameFont = false;
  }
  VertAlign->SetItemIndex(firstAlign >= 0 && sameAlign ? firstAlign : -1);
  ShowDescription(*eFont, font && sameFont ? FontDescription(*font) : WideString());
}

void TobPageSetupForm::SlotFontClick() {
  const TFont* preset = &Font();
  for (size_t i = 0; i < 6; ++i)
    if (selected_[i]) preset = &printer_->HeaderText(static_cast<int>(i / 3), static_cast<int>(i % 3)).Font;
  std::unique_ptr<TFont> chosen = ExecuteFontDialog(this, *preset);
  if (!chosen) return;
  for (size_t i = 0; i < 6; ++i)
    if (selected_[i]) printer_->HeaderText(static_cast<int>(i / 3), static_cast<int>(i % 3)).Font.Assign(*chosen);
  PaintSlots();
  ShowDescription(*eFont, FontDescription(*chosen));
}

void TobPageSetupForm::SlotVertAlignClick() {
  const int v = VertAlign->ItemIndex();
  if (v < 0) return;
  for (size_t i = 0; i < 6; ++i)
    if (selected_[i]) printer_->HeaderText(static_cast<int>(i / 3), static_cast<int>(i % 3)).VertAlign = static_cast<uint8_t>(v);
}

void TobPageSetupForm::AppendMacro(const char* macro) {
  for (size_t i = 0; i < 6; ++i) {
    if (!selected_[i]) continue;
    TobSlotMemo* m = SlotMemos[i];
    m->SetText(m->MemoText() + AnsiToWide(macro));
    printer_->HeaderText(static_cast<int>(i / 3), static_cast<int>(i % 3)).Text = MemoToSlot(m->MemoText());
  }
}

void TobPageSetupForm::TitleFontClick() {
  std::unique_ptr<TFont> chosen = ExecuteFontDialog(this, printer_->Title.Font);
  if (!chosen) return;
  printer_->Title.Font.Assign(*chosen);
  mTitle->SetFont(*chosen);
  ShowDescription(*eTitleFont, FontDescription(*chosen));
}

// ---- logo --------------------------------------------------------------------------------------

void TobPageSetupForm::ImageClick() {
  TOpenDialog dialog(this);
  dialog.Filter = u"Pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif|All files|*.*";
  dialog.FileName = eImage->EditText();
  if (dialog.Execute() && !dialog.FileName.empty()) eImage->SetEditText(dialog.FileName);
}

void TobPageSetupForm::ImageSizeClick() {
  const bool custom = ImageSizeRG->ItemIndex() == 1;
  for (TWinControl* c : std::initializer_list<TWinControl*>{eImageWidth, eImageHeight, udImageWidth, udImageHeight})
    c->SetEnabled(custom);
}

}  // namespace print
}  // namespace dozo
