#include "OB_Preview.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "RtlFormat.h"
#include "RtlFormatSettings.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiApplication.h"
#include "UiKeys.h"
#include "UiSystem.h"
#include "UiTypes.h"
#include "qelDictionary.h"

namespace dozo::print {

DOZO_CLASS_IMPL(TobPreviewPage) {}
DOZO_CLASS_IMPL(TobPrintOptionMI) {}
DOZO_CLASS_IMPL(TobPreviewForm) {}

namespace {

const char16_t* const kZoomItems[] = {u"200%", u"150%", u"100%", u"75%", u"50%", u"25%", u"10%", u"Fit to width",
                                      u"Fit to height"};
const char16_t* const kLayouts[] = {u"One page", u"2 pages", u"4 pages"};
constexpr int kValuePanel[7] = {0, 1, 3, 5, 7, 9, 11};  // by margin 1..6

TMenuItem* Item(TComponent* owner, TMenuItem* parent, const WideString& caption, TNotifyEvent onClick = {}) {
  auto* i = new TMenuItem(owner);
  i->SetCaption(caption);
  i->OnClick = std::move(onClick);
  parent->Add(i);
  return i;
}
TToolButton* Tool(TToolBar* bar, const WideString& caption, const WideString& hint, TNotifyEvent onClick) {
  auto* b = new TToolButton(bar);
  b->SetParent(bar);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  b->OnClick = std::move(onClick);
  return b;
}

}  // namespace

// Enter in the typed zoom applies it; Esc puts the current zoom back.
class TobPreviewForm::TZoomKeys : public QObject {
 public:
  explicit TZoomKeys(TobPreviewForm& form) : form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        CallFromQt([this] { form_.ApplyZoomText(); });
        return true;
      }
      if (key == Qt::Key_Escape) {
        form_.ZoomCB->SetComboText(IntToStrW(form_.Zoom()) + u"%");
        static_cast<QComboBox*>(form_.ZoomCB->Widget())->lineEdit()->selectAll();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TobPreviewForm& form_;
};

// ---- engine ------------------------------------------------------------------------------------

namespace {
// The window the user works in as the preview opens; without a window manager, the owner's first.
QWidget* WorkWindow(TComponent* owner) {
  auto* c = dynamic_cast<TWinControl*>(owner);
  return WindowUserWorksIn(c ? c->Widget() : nullptr);
}
}  // namespace

void TobgPreview::Preview(TComponent* owner) {
  if (!PreparePrint()) return;
  struct Ending {
    TobgPreview& p;
    ~Ending() {
      p.RangeEnabled = false;
      p.PreviewForm = nullptr;
    }
  } ending{*this};
  TobPreviewForm form(owner, *this);
  form.SetHostWindow(WorkWindow(owner));
  PreviewForm = &form;
  form.SetCaptionText(u" " + StatusCaption);
  form.SetCount(1);
  form.HelpContext = HelpContext;
  form.AddPrintOptions();
  form.PageNoSE->SetRange(1, std::max(1, PageCount()));
  form.FillMarginsBar();
  RangeEnabled = PageCount() > 0;
  form.ShowModal();
}

void TobgPreview::SetMargin(int32_t index, int32_t value) {
  TobgPrinter::SetMargin(index, value);
  if (PreviewForm && index >= 1 && index <= 6)
    PreviewForm->MarginsBar->SetPanelText(kValuePanel[index], DeviceToText(MarginToDevice(index), index));
}

void TobgPreview::BeforePrint() {
  if (PreviewForm) PreviewForm->Rebuild();
}

// ---- page view ---------------------------------------------------------------------------------

TobPreviewPage::TobPreviewPage(TComponent* owner, TobPreviewForm& form) : TobView(owner), form_(form) {
  FocusOnClick = false;
}

void TobPreviewPage::Click() {
  TobView::Click();
  if (DragKind == 0) form_.SetPageNo(PageNo());
}

void TobPreviewPage::DblClick() {
  TobView::DblClick();
  form_.SetZoom(100);
  form_.SetPageNo(PageNo());
}

void TobPreviewPage::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TobView::MouseMove(shift, x, y);
  if (DragKind == 0 || !Printer) return;
  TobgPrinter& p = *Printer;
  const int32_t zoom = std::max(1, Zoom());
  const int32_t k = DragKind;
  const int32_t from = k == 3 ? Width() - x : k == 4 || k == 6 ? Height() - y : k == 1 ? x : y;
  const int32_t device = k == 1 || k == 3 ? p.ScreenToDeviceX(from * 100 / zoom) : p.ScreenToDeviceY(from * 100 / zoom);
  DrawDragLine(DragKind);
  p.SetMarginFromDevice(k, std::max(0, device));
  DragPos = MarginPos(k);
  DrawDragLine(DragKind);
}

void TobPreviewPage::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  const bool dragged = DragKind != 0;
  TobView::MouseUp(button, shift, x, y);
  if (dragged) form_.Rebuild();
}

// ---- form --------------------------------------------------------------------------------------

TobPreviewForm::TobPreviewForm(TComponent* owner, TobgPreview& printer) : TForm(owner), Printer(printer) {
  SetCaption(u"Print Preview");
  SetBounds(0, 0, 900, 700);
  MainMenu = new TMainMenu(this);
  TMenuItem* root = MainMenu->Items();
  TMenuItem* file = Item(this, root, u"&File");
  Item(this, file, u"&Print", [this](TObject*) { PrintClick(); });
  Item(this, file, u"Page &setup", [this](TObject*) { PageSetupClick(false); });
  Item(this, file, u"-");
  Item(this, file, u"&Close", [this](TObject*) { Close(); });
  TMenuItem* view = Item(this, root, u"&View");
  for (int i = 0; i < 3; ++i) {
    LayoutMI[static_cast<size_t>(i)] = Item(this, view, kLayouts[i], [this, i](TObject*) { ChooseLayout(i); });
    LayoutMI[static_cast<size_t>(i)]->SetRadioItem(true);
    LayoutMI[static_cast<size_t>(i)]->SetGroupIndex(1);
  }
  LayoutMI[0]->SetChecked(true);
  Item(this, view, u"-");
  ToolbarMI = Item(this, view, u"&Toolbar", [this](TObject*) {
    ToolbarMI->SetChecked(!ToolbarMI->Checked());
    ToolBar->SetVisible(ToolbarMI->Checked());
  });
  Item(this, view, u"-");
  MarginsMI = Item(this, view, u"&Margins", [this](TObject*) {
    MarginsMI->SetChecked(!MarginsMI->Checked());
    for (TobPreviewPage* p : Pages) p->SetShowMargins(MarginsMI->Checked());
    RenderPages();
  });
  MarginsBarMI = Item(this, view, u"M&argins bar", [this](TObject*) {
    MarginsBarMI->SetChecked(!MarginsBarMI->Checked());
    MarginEdit->Hide();
    MarginsBar->SetVisible(MarginsBarMI->Checked());
  });
  Item(this, view, u"-");
  StatusBarMI = Item(this, view, u"&StatusBar", [this](TObject*) {
    StatusBarMI->SetChecked(!StatusBarMI->Checked());
    StatusBar->SetVisible(StatusBarMI->Checked());
  });
  for (TMenuItem* m : {ToolbarMI, MarginsMI, MarginsBarMI, StatusBarMI}) m->SetChecked(true);
  FormatMI = Item(this, root, u"&Format");
  PortraitMI = Item(this, FormatMI, u"&Portrait", [this](TObject*) { SetOrientation(false); });
  LandscapeMI = Item(this, FormatMI, u"&Landscape", [this](TObject*) { SetOrientation(true); });
  for (TMenuItem* m : {PortraitMI, LandscapeMI}) {
    m->SetRadioItem(true);
    m->SetGroupIndex(2);
  }
  Item(this, FormatMI, u"-");
  ActualSizeMI = Item(this, FormatMI, u"&Actual page size", [this](TObject*) { SetZoom(100); });
  Item(this, FormatMI, u"Fit page &width", [this](TObject*) { FitWidth(); });
  Item(this, FormatMI, u"Fit page &height", [this](TObject*) { FitHeight(); });
  Item(this, FormatMI, u"-");
  TMenuItem* go = Item(this, root, u"&Go");
  FirstMI = Item(this, go, u"&First page", [this](TObject*) { SetPageNo(PageNoSE->MinValue()); });
  PrevMI = Item(this, go, u"&Previous page", [this](TObject*) { SetPageNo(PageNo() - 1); });
  NextMI = Item(this, go, u"&Next page", [this](TObject*) { SetPageNo(PageNo() + 1); });
  LastMI = Item(this, go, u"&Last page", [this](TObject*) { SetPageNo(PageNoSE->MaxValue()); });
  SetMenu(MainMenu);

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->ButtonWidth = 40;
  PrintBtn = Tool(ToolBar, u"Print", u"Print", [this](TObject*) { PrintClick(); });
  SetupBtn = Tool(ToolBar, u"Setup", u"Page setup", [this](TObject*) { PageSetupClick(false); });
  CountCB = new TComboBox(ToolBar);
  CountCB->SetParent(ToolBar);
  CountCB->SetStyle(TComboBoxStyle::csDropDownList);
  CountCB->SetHint(u"Layout");
  CountCB->SetWidth(90);
  for (const char16_t* l : kLayouts) CountCB->AddItem(l);
  CountCB->SetItemIndex(0);
  CountCB->OnChange = [this](TObject*) {
    if (CountCB->ItemIndex() >= 0) ChooseLayout(CountCB->ItemIndex());
  };
  FirstBtn = Tool(ToolBar, u"|<", u"First page", [this](TObject*) { SetPageNo(PageNoSE->MinValue()); });
  PrevBtn = Tool(ToolBar, u"<", u"Previous page", [this](TObject*) { SetPageNo(PageNo() - 1); });
  PageNoSE = new TSpinEdit(ToolBar);
  PageNoSE->SetParent(ToolBar);
  PageNoSE->SetWidth(70);
  PageNoSE->SetRange(1, 999999);
  PageNoSE->SetValue(1);
  PageNoSE->OnChange = [this](TObject*) { SetPageNo(PageNoSE->Value()); };
  NextBtn = Tool(ToolBar, u">", u"Next page", [this](TObject*) { SetPageNo(PageNo() + 1); });
  LastBtn = Tool(ToolBar, u">|", u"Last page", [this](TObject*) { SetPageNo(PageNoSE->MaxValue()); });
  ZoomCB = new TComboBox(ToolBar);
  ZoomCB->SetParent(ToolBar);
  ZoomCB->SetStyle(TComboBoxStyle::csDropDown);
  ZoomCB->SetHint(u"Zoom");
  ZoomCB->SetWidth(110);
  for (const char16_t* z : kZoomItems) ZoomCB->AddItem(z);
  ZoomCB->OnChange = [this](TObject*) {
    const int i = ZoomCB->ItemIndex();
    if (i < 0 || ZoomCB->ComboText() != ZoomCB->Items(i)) return;  // typing: applied on leaving
    if (i == 8) FitHeight();
    else if (i == 7) FitWidth();
    else SetZoom(StrToIntDef(StringReplace(ZoomCB->Items(i), u"%", u""), 100));
  };
  ZoomCB->OnExit = [this](TObject*) { ApplyZoomText(); };
  if (auto* line = static_cast<QComboBox*>(ZoomCB->Widget())->lineEdit()) {
    zoomKeys_ = std::make_unique<TZoomKeys>(*this);
    line->installEventFilter(zoomKeys_.get());
  }
  CloseBtn = Tool(ToolBar, u"&Close", u"Close preview", [this](TObject*) { Close(); });
  ActualSizeBtn = Tool(ToolBar, u"1:1", u"Actual page size", [this](TObject*) { SetZoom(100); });
  FitWidthBtn = Tool(ToolBar, u"<->", u"Fit page width", [this](TObject*) { FitWidth(); });
  FitHeightBtn = Tool(ToolBar, u"^v", u"Fit page height", [this](TObject*) { FitHeight(); });
  // The orientation buttons only show it: the Format menu changes it.
  PortraitBtn = Tool(ToolBar, u"P", u"Portrait", {});
  LandscapeBtn = Tool(ToolBar, u"L", u"Landscape", {});
  for (TToolButton* b : {ActualSizeBtn, FitWidthBtn, FitHeightBtn, PortraitBtn, LandscapeBtn}) b->Hide();
  for (TToolButton* b : {PortraitBtn, LandscapeBtn}) b->Grouped = true;
  ToolBar->Arrange();

  MarginsBar = new TStatusBar(this);
  MarginsBar->SetParent(this);
  MarginsBar->SetAlign(alTop);
  const char16_t* labels[] = {u"         Margins        Left:", u"Top:", u"Right:", u"Bottom:", u"Header:", u"Footer:"};
  for (const char16_t* l : labels) {
    TStatusBar::TStatusPanel& label = MarginsBar->AddPanel();
    label.Text = Translate(this, l);
    label.Width = l == labels[0] ? 170 : 52;
    MarginsBar->AddPanel().Width = 70;
  }
  MarginsBar->AddPanel().Width = 50;
  MarginsBar->OnDrawPanel = [](TStatusBar* bar, TCanvas& c, int panel, const TRect& r) {
    const bool value = panel % 2 == 1 && panel <= 11;
    c.Brush().SetColor(value ? TColor(0xE0E0E0) : clBtnFace);  // values on light grey 224
    c.FillRect(r);
    c.Font().SetColor(clBlack);
    const WideString& text = bar->Panels(panel).Text;
    c.TextOut(r.Left + 3, r.Top + (r.Height() - c.TextHeight(text)) / 2, text);
  };
  MarginsBar->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int32_t x, int32_t) {
    if (b == mbLeft) MarginsBarDown(x);
  };
  MarginsBar->OnDblClick = [this](TObject*) { PageSetupClick(true); };
  UnitsMenu = new TPopupMenu(this);
  InchesMI = Item(this, UnitsMenu->Items(), u"inches", [this](TObject*) { SetInchUnits(true); });
  MillimetersMI = Item(this, UnitsMenu->Items(), u"millemeters", [this](TObject*) { SetInchUnits(false); });
  MarginsBar->SetPopupMenu(UnitsMenu);
  MarginEdit = new TEdit(this);
  MarginEdit->SetParent(this);
  MarginEdit->Hide();
  MarginEdit->OnChange = [this](TObject*) { editModified_ = true; };
  MarginEdit->OnExit = [this](TObject*) {
    if (MarginEdit->Visible()) ApplyMarginEdit();
  };
  MarginEdit->OnKeyPress = [](TObject*, char16_t& key) {
    if ((key >= u'0' && key <= u'9') || key < 32 || key == DefaultFormatSettings().DecimalSeparator) return;
    key = 0;
    Dialogs().MessageBeep(mb::IconAsterisk);
  };
  MarginEdit->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
    if (key == vk::RETURN) {
      key = 0;
      ApplyMarginEdit();
    } else if (key == vk::ESCAPE) {
      key = 0;
      editModified_ = false;
      MarginEdit->Hide();
    }
  };

  StatusBar = new TStatusBar(this);
  StatusBar->SetParent(this);
  StatusBar->SetAlign(alBottom);
  const char16_t* status[] = {u"  Page", u"1", u"of", u"1", u"Paper size", u"", u"Status", u"Ready", u" "};
  const int32_t widths[] = {44, 50, 24, 80, 70, 200, 50, 80, 60};
  for (size_t i = 0; i < 9; ++i) {
    TStatusBar::TStatusPanel& p = StatusBar->AddPanel();
    p.Text = i == 1 || i == 3 || i == 5 || i == 8 ? WideString(status[i]) : Translate(this, status[i]);
    p.Width = widths[i];
  }

  ViewScrollBox = new TScrollBox(this);
  ViewScrollBox->SetParent(this);
  ViewScrollBox->SetAlign(alClient);
  ViewScrollBox->SetBorderVisible(false);
  // The wheel scrolls the pages wherever it turns over the form; it is always consumed.
  ViewScrollBox->OnMouseWheel = [this](TObject*, TShiftState, int32_t delta, TPoint, bool& handled) {
    WheelScroll(delta);
    handled = true;
  };
  OnMouseWheel = ViewScrollBox->OnMouseWheel;
  ViewScrollBox->Content()->OnMouseWheel = ViewScrollBox->OnMouseWheel;

  StatusTimer = new TTimer(this);
  StatusTimer->SetInterval(1000);
  StatusTimer->SetOnTimer([this](TObject*) { UpdateStatus(); });
  StatusTimer->SetEnabled(true);
  ZoomCB->SetItemIndex(2);
  // Coming back to the application brings the preview back with it.
  AppEvents = new TApplicationEvents(this);
  AppEvents->OnActivate = [this](TObject*) {
    if (!Visible()) return;
    QWidget* w = Widget();
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
  };
  // No minimise or maximise box.
  Widget()->setWindowFlags((Widget()->windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) |
                           Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
  TranslateComponent(this);
}

TobPreviewForm::~TobPreviewForm() {
  if (Printer.PreviewForm == this) Printer.PreviewForm = nullptr;
}

void TobPreviewForm::SetCaptionText(const WideString& caption) {
  StatusBar->SetPanelText(8, caption);
  TCanvas measure;
  measure.SetFont(StatusBar->Font());
  reserved_ = measure.TextWidth(caption) + 2 * GetSystemMetrics(sm::CXEDGE) + GetSystemMetrics(sm::CXBORDER) +
              GetSystemMetrics(sm::CXVSCROLL) + 4;
  PlaceStatusPanels();
}

void TobPreviewForm::PlaceStatusPanels() {
  int32_t others = 0;
  for (int i = 0; i < 8; ++i)
    if (i != 7) others += StatusBar->Panels(i).Width;
  StatusBar->Panels(7).Width = std::max(0, ClientWidth() - reserved_ - others);
  StatusBar->Panels(8).Width = reserved_;
  StatusBar->Invalidate();
}

void TobPreviewForm::DoShow() {
  TForm::DoShow();
  if (host_ && host_ != Widget() && host_->isVisible()) {
    // The host's client area: with the same decoration the two window rectangles are one.
    const QRect r = host_->geometry();
    SetBounds(r.x(), r.y(), r.width(), r.height());
  }
  RenderPages();
  LayoutChanged();
  ViewScrollBox->SetFocus();
}

void TobPreviewForm::Resize() {
  TForm::Resize();
  if (StatusBar) PlaceStatusPanels();
  if (ViewScrollBox) LayoutChanged();
}

void TobPreviewForm::SetCount(int32_t n) {
  if (n == GetCount()) return;
  while (GetCount() > n) {
    delete Pages.back();
    Pages.pop_back();
  }
  while (GetCount() < std::min(n, Printer.PageCount())) {
    auto* v = new TobPreviewPage(this, *this);
    v->SetParent(ViewScrollBox->Content());
    v->Printer = &Printer;
    v->SetZoom(zoom_);
    v->SetShowMargins(MarginsMI->Checked());
    v->SetPageNo(PageNo() + GetCount());
    Pages.push_back(v);
  }
  if (GetCount() > 3) SetZoom(std::min(50, zoom_));
  UpdatePageControls();
  LayoutChanged();
}

void TobPreviewForm::ChooseLayout(int index) {
  index = std::clamp(index, 0, 2);
  for (int i = 0; i < 3; ++i) LayoutMI[static_cast<size_t>(i)]->SetChecked(i == index);
  if (CountCB->ItemIndex() != index && index < CountCB->ItemCount()) CountCB->SetItemIndex(index);
  if (index == 0) Rows = Cols = 1;
  else if (index == 1) {
    Rows = Printer.IsLandscape() ? 2 : 1;
    Cols = Printer.IsLandscape() ? 1 : 2;
  } else Rows = Cols = 2;
  SetCount(Rows * Cols);
}

void TobPreviewForm::LayoutChanged() {
  if (!Showing() || Pages.empty()) return;
  // The pages are placed from the box's origin and shown from their top left.
  if (auto* area = qobject_cast<QScrollArea*>(ViewScrollBox->Widget())) {
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
  }
  const int32_t w = Printer.DeviceToScreenX(Printer.Caps(caps::PHYSICALWIDTH)) * zoom_ / 100;
  const int32_t h = Printer.DeviceToScreenY(Printer.Caps(caps::PHYSICALHEIGHT)) * zoom_ / 100;
  const int32_t boxW = ViewScrollBox->ClientWidth(), boxH = ViewScrollBox->ClientHeight();
  const int32_t availH = boxH - ((w + 2) * Cols + 2 >= boxW ? GetSystemMetrics(sm::CYHSCROLL) : 0);
  const int32_t availW = boxW - ((h + 2) * Rows + 2 >= boxH ? GetSystemMetrics(sm::CYVSCROLL) : 0);
  int32_t right = 0, bottom = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const int32_t r = i / Cols, c = i % Cols;
    const int32_t left = std::max((w + 2) * c + 2, availW * c / Cols + (availW / Cols) / 2 - w / 2);
    const int32_t top = std::max((h + 2) * r + 2, availH * r / Rows + (availH / Rows) / 2 - h / 2);
    Pages[static_cast<size_t>(i)]->SetBounds(left, top, w, h);
    right = std::max(right, left + w + 2);
    bottom = std::max(bottom, top + h + 2);
  }
  ViewScrollBox->SetContentSize(std::max(right, availW), std::max(bottom, availH));
  ActualSizeMI->SetEnabled(zoom_ != 100);
  ActualSizeMI->SetChecked(zoom_ == 100);
  ActualSizeBtn->SetEnabled(zoom_ != 100);
  ActualSizeBtn->SetDown(zoom_ == 100);
  ShowOrientation();
  FillMarginsBar();
}

void TobPreviewForm::Rebuild() {
  try {
    Printer.PreparePages();
  } catch (const EobGridException&) {
    // The views stay empty; the controls still follow the engine's page count.
  }
  // Invalidated first, so that a view the page change draws is not drawn a second time.
  for (TobPreviewPage* p : Pages) p->InvalidateImage();
  PageNoSE->SetValue(1);
  UpdatePageControls();
  RenderPages();
  LayoutChanged();
}

void TobPreviewForm::UpdatePageControls() {
  const int32_t count = Printer.PageCount();
  CountCB->SetEnabled(count > 1);
  const int before = CountCB->ItemIndex();
  const int entries = count <= 1 ? 1 : count <= 3 ? 2 : 3;
  while (CountCB->ItemCount() > entries) {
    std::vector<WideString> keep;
    for (int i = 0; i < entries; ++i) keep.push_back(CountCB->Items(i));
    CountCB->ClearItems();
    for (const WideString& k : keep) CountCB->AddItem(k);
  }
  while (CountCB->ItemCount() < entries) CountCB->AddItem(kLayouts[CountCB->ItemCount()]);
  const int chosen = std::clamp(before, 0, entries - 1);
  CountCB->SetItemIndex(chosen);
  for (int i = 0; i < 3; ++i) LayoutMI[static_cast<size_t>(i)]->SetEnabled(i < entries);
  if (chosen != before && before >= 0) ChooseLayout(chosen);
  PageNoSE->SetRange(1, std::max(1, count));
  PageNoSE->SetEnabled(count > 1);
  SetPageNo(std::clamp(PageNo(), 1, std::max(1, count)));
  WideString pages = IntToStrW(count);
  if (Printer.VertPageCount() > 1 && Printer.HorzPageCount() > 1)
    pages += u" (" + IntToStrW(Printer.VertPageCount()) + u" x " + IntToStrW(Printer.HorzPageCount()) + u")";
  StatusBar->SetPanelText(3, pages);
}

void TobPreviewForm::RenderPages() {
  if (!Printer.PreparePrint()) {
    for (TobPreviewPage* p : Pages) p->InvalidateImage();
    return;
  }
  for (size_t i = 0; i < Pages.size(); ++i) {
    TobPreviewPage* v = Pages[i];
    const int32_t page = Pages.front()->PageNo() + static_cast<int32_t>(i);
    if (v->PageNo() == page) v->RenderPage(false);
    else v->SetPageNo(page);
  }
}

void TobPreviewForm::SetPageNo(int32_t page) {
  page = std::clamp(page, PageNoSE->MinValue(), PageNoSE->MaxValue());
  if (PageNoSE->Value() != page) {
    PageNoSE->SetValue(page);  // its change comes back here
    return;
  }
  if (!Pages.empty()) {
    const int32_t first = Pages.front()->PageNo(), last = Pages.back()->PageNo();
    int32_t start = first;
    if (first == 0 || page < first) start = page;
    else if (page > last) start = std::min(page, Printer.PageCount() - GetCount() + 1);
    for (size_t i = 0; i < Pages.size(); ++i) Pages[i]->SetPageNo(start + static_cast<int32_t>(i));
    for (TobPreviewPage* v : Pages)
      if (v->PageNo() == page) ViewScrollBox->ScrollInView(v);
  }
  const bool up = page > PageNoSE->MinValue(), down = page < PageNoSE->MaxValue();
  for (TMenuItem* m : {FirstMI, PrevMI}) m->SetEnabled(up);
  for (TToolButton* b : {FirstBtn, PrevBtn}) b->SetEnabled(up);
  for (TMenuItem* m : {NextMI, LastMI}) m->SetEnabled(down);
  for (TToolButton* b : {NextBtn, LastBtn}) b->SetEnabled(down);
  FirstMI->SetChecked(!up);
  LastMI->SetChecked(!down);
  StatusBar->SetPanelText(1, IntToStrW(page));
}

void TobPreviewForm::SetZoom(int32_t z) {
  z = std::clamp(z, 1, 200);
  if (z != zoom_) {
    zoom_ = z;
    for (TobPreviewPage* p : Pages) p->SetZoom(z);
    LayoutChanged();
  }
  ZoomCB->SetComboText(IntToStrW(z) + u"%");
}

void TobPreviewForm::FitWidth() {
  const int32_t w = std::max(1, Printer.DeviceToScreenX(Printer.Caps(caps::PHYSICALWIDTH)));
  const int32_t h = Printer.DeviceToScreenY(Printer.Caps(caps::PHYSICALHEIGHT));
  const int32_t boxW = ViewScrollBox->ClientWidth(), boxH = ViewScrollBox->ClientHeight();
  int32_t z = boxW * 100 / (w + 4) / Cols;
  if (boxH < (z * h / 100 + 4) * Rows) z = (boxW - GetSystemMetrics(sm::CYVSCROLL) - 4) * 100 / w / Cols;
  SetZoom(z);
}

void TobPreviewForm::FitHeight() {
  const int32_t w = Printer.DeviceToScreenX(Printer.Caps(caps::PHYSICALWIDTH));
  const int32_t h = std::max(1, Printer.DeviceToScreenY(Printer.Caps(caps::PHYSICALHEIGHT)));
  const int32_t boxW = ViewScrollBox->ClientWidth(), boxH = ViewScrollBox->ClientHeight();
  int32_t z = boxH * 100 / (h + 4) / Rows;
  if (boxW < (z * w / 100 + 4) * Cols) z = (boxH - GetSystemMetrics(sm::CYHSCROLL) - 4) * 100 / h / Rows;
  SetZoom(z);
}

void TobPreviewForm::ApplyZoomText() {
  const int i = ZoomCB->ItemIndex();
  const WideString text = ZoomCB->ComboText();
  if (i >= 0 && text == ZoomCB->Items(i)) {
    ZoomCB->SetComboText(IntToStrW(zoom_) + u"%");
    return;
  }
  const WideString digits = Trim(StringReplace(text, u"%", u""));
  int32_t z = 0;
  try {
    z = StrToInt(WideToAnsi(digits));
  } catch (const EConvertError&) {
    ZoomCB->SetFocus();
    throw EConvertError(Translate(this, u"The value you entered is not a valid integer value."));
  }
  SetZoom(z);
}

void TobPreviewForm::PrintClick() {
  struct Front {
    TobPreviewForm& f;
    ~Front() { f.Activate(); }
  } front{*this};
  if (Printer.AllPages) Printer.Print(this, false, 0, 0);
  else Printer.Print(this, false, PageNo(), PageNo());
}

void TobPreviewForm::PageSetupClick(bool marginsTab) {
  if (!Printer.PageSetup(marginsTab ? 1 : 0)) return;
  ShowOrientation();
  Rebuild();
}

void TobPreviewForm::SetOrientation(bool landscape) {
  Printer.SetOrientation(landscape);
  ShowOrientation();
  Rebuild();
}

void TobPreviewForm::ShowOrientation() {
  PortraitMI->SetChecked(!Printer.IsLandscape());
  LandscapeMI->SetChecked(Printer.IsLandscape());
  PortraitBtn->SetDown(!Printer.IsLandscape());
  LandscapeBtn->SetDown(Printer.IsLandscape());
}

bool TobPreviewForm::WheelScroll(int32_t delta) {
  auto* area = qobject_cast<QScrollArea*>(ViewScrollBox->Widget());
  if (!area || delta == 0) return false;
  QScrollBar* v = area->verticalScrollBar();
  QScrollBar* h = area->horizontalScrollBar();
  QScrollBar* bar = v->maximum() > v->minimum() ? v : h->maximum() > h->minimum() ? h : nullptr;
  if (!bar) return false;
  const int before = bar->value();
  bar->setValue(before + (delta > 0 ? -bar->singleStep() : bar->singleStep()));
  return bar->value() != before;
}

bool TobPreviewForm::WidgetEvent(QEvent* event) {
  // A request to minimise is turned down: the preview stays in front of the window it covers.
  if (event->type() == QEvent::WindowStateChange && Widget()->isMinimized()) {
    QWidget* w = Widget();
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    return true;
  }
  return TForm::WidgetEvent(event);
}

void TobPreviewForm::FillMarginsBar() {
  for (int32_t i = 1; i <= 6; ++i)
    MarginsBar->SetPanelText(kValuePanel[i], Printer.DeviceToText(Printer.MarginToDevice(i), i));
  StatusBar->SetPanelText(5, Format(u"%f x %f %s", {Printer.DeviceToUnits(Printer.Caps(caps::PHYSICALWIDTH), 1),
                                                   Printer.DeviceToUnits(Printer.Caps(caps::PHYSICALHEIGHT), 2),
                                                   Printer.UnitName()}));
  InchesMI->SetChecked(Printer.InchUnits);
  MillimetersMI->SetChecked(!Printer.InchUnits);
}

void TobPreviewForm::SetInchUnits(bool inches) {
  Printer.InchUnits = inches;
  FillMarginsBar();
}

void TobPreviewForm::MarginsBarDown(int32_t x) {
  if (MarginEdit->Visible()) ApplyMarginEdit();
  for (int32_t i = 1; i <= 6; ++i) {
    const TRect r = MarginsBar->PanelRect(kValuePanel[i]);
    if (x < r.Left || x >= r.Right) continue;
    editMargin_ = i;
    MarginEdit->SetBounds(MarginsBar->Left() + r.Left, MarginsBar->Top() + 1, r.Width(), MarginsBar->Height() - 2);
    MarginEdit->SetFont(MarginsBar->Font());
    MarginEdit->SetEditText(MarginsBar->Panels(kValuePanel[i]).Text);
    editModified_ = false;
    MarginEdit->Show();
    MarginEdit->BringToFront();
    MarginEdit->SetFocus();
    MarginEdit->SelectAll();
    return;
  }
}

void TobPreviewForm::ApplyMarginEdit() {
  if (!editModified_ || editMargin_ == 0) {
    MarginEdit->Hide();
    return;
  }
  const int32_t i = editMargin_;
  int32_t device = 0;
  try {
    device = Printer.TextToDevice(MarginEdit->EditText(), i);
  } catch (const EConvertError&) {
    MarginEdit->Show();
    MarginEdit->SetFocus();
    throw EConvertError(Translate(this, u"The value you entered is not a valid floating point value."));
  } catch (const ERangeError&) {
    MarginEdit->Show();
    MarginEdit->SetFocus();
    throw;
  }
  editModified_ = false;
  MarginEdit->Hide();
  Printer.SetMarginFromDevice(i, device);
  Rebuild();
}

void TobPreviewForm::AddPrintOptions() {
  if (!Printer.Grid) return;
  const TobPrintOptions offered = Printer.Grid->GetAvailablePrintOptions();
  for (uint8_t i = 0; i <= 9; ++i) {
    const auto option = static_cast<TobPrintOption>(i);
    if (!offered.Contains(option)) continue;
    auto* mi = new TobPrintOptionMI(this);
    mi->SetCaption(Translate(this, AnsiToWide(PrintOptionCaption(option))));
    mi->OptionIndex = i;
    mi->SetChecked(Printer.Grid->PrintOptions.Contains(option));
    mi->OnClick = [this, mi](TObject*) {
      mi->SetChecked(!mi->Checked());
      TobPrintOptions set = Printer.Grid->PrintOptions;
      if (mi->Checked()) set.Include(static_cast<TobPrintOption>(mi->OptionIndex));
      else set.Exclude(static_cast<TobPrintOption>(mi->OptionIndex));
      Printer.Grid->SetPrintOptions(set);
      for (TobPrintOptionMI* o : OptionItems)
        o->SetChecked(Printer.Grid->PrintOptions.Contains(static_cast<TobPrintOption>(o->OptionIndex)));
      for (TobPreviewPage* p : Pages) p->InvalidateImage();
      Rebuild();
    };
    FormatMI->Add(mi);
    OptionItems.push_back(mi);
  }
  MainMenu->Rebuild();
}

void TobPreviewForm::UpdateStatus() {
  const TPrintSystem& sys = PrintSystem();
  StatusBar->SetPanelText(7, Translate(this, sys.Aborted ? u"Aborted" : sys.Printing ? u"Printing" : u"Ready"));
}

void TobPreviewForm::WndProc(TMessage& message) {
  // Esc that no control wants closes the preview (a dropped list closes itself first).
  if (message.Msg == CM_DIALOGKEY && message.WParam == vk::ESCAPE && message.Shift.Mask() == 0 &&
      !MarginEdit->Visible()) {
    message.Result = 1;
    Close();
    return;
  }
  TForm::WndProc(message);
}

}  // namespace dozo::print
