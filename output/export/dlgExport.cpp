#include "dlgExport.h"

#include <algorithm>

#include "KelvraImplActions.h"
#include "UiApplication.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {

namespace {

WideString Tr(const WideString& text) { return TranslateText("dlgExport", text); }

std::vector<TReportExportFilterEntry>& Filters() {
  static std::vector<TReportExportFilterEntry> filters;
  return filters;
}

// The engine's export class that serves a kind; Other for kinds no filter serves.
TReportExportClass ClassOfKind(int kind) {
  switch (kind) {
    case 0: case 1: return TReportExportClass::HTML;
    case 2: return TReportExportClass::XML;
    case 3: return TReportExportClass::XLS;
    case 4: return TReportExportClass::Text;
    case 5: return TReportExportClass::PDF;
    case 8: return TReportExportClass::RTF;
    case 9: return TReportExportClass::BMP;
    case 10: return TReportExportClass::JPEG;
    case 11: return TReportExportClass::TIFF;
    default: return TReportExportClass::Other;
  }
}

// The wizard's picture: a plain gradient strip in the system's blue.
TBitmap WizardPicture(int32_t width, int32_t height) {
  TBitmap picture(width, height);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t shade = 0x60 + (0x90 * y) / std::max<int32_t>(height, 1);
    picture.Canvas().FillRectWith(Rect(0, y, width, y + 1), TColor(uint32_t(0x00C00000) | uint32_t(shade << 8) | 0x20));
  }
  return picture;
}

}  // namespace

void RegisterReportExportFilter(IReportExportFilter* filter, TReportExportClass exportClass,
                                const WideString& description) {
  if (!filter) return;
  UnregisterReportExportFilter(filter);
  Filters().push_back({filter, exportClass, description});
}

void UnregisterReportExportFilter(IReportExportFilter* filter) {
  auto& f = Filters();
  f.erase(std::remove_if(f.begin(), f.end(), [filter](const TReportExportFilterEntry& e) { return e.Filter == filter; }),
          f.end());
}

const std::vector<TReportExportFilterEntry>& ReportExportFilters() { return Filters(); }

IReportExportFilter* FindExportFilter(int kind) {
  const TReportExportClass wanted = ClassOfKind(kind);
  if (wanted == TReportExportClass::Other) return nullptr;
  for (const TReportExportFilterEntry& e : Filters())
    if (e.Class == wanted) return e.Filter;
  return nullptr;
}

// ---- items --------------------------------------------------------------------------------------------

TobExportItem::TobExportItem(uint8_t kind, bool dataOnlyForced, bool formattedOnly, const WideString& caption,
                             IReportExportFilter* filter)
    : Caption(caption), Kind(kind), DataOnlyForced(dataOnlyForced), FormattedOnly(formattedOnly), Filter(filter) {}

TobExportItem::TobExportItem(uint8_t kind, bool formattedOnly, bool dataOnlyForced)
    : Caption(Tr(ExportKindName(kind))), Kind(kind), DataOnlyForced(dataOnlyForced), FormattedOnly(formattedOnly) {}

TobExportItem* TobExportItems::Add(std::unique_ptr<TobExportItem> item) {
  items_.push_back(std::move(item));
  return items_.back().get();
}

void TobExportItems::Select(int index, bool value) {
  for (auto& item : items_) item->Selected = false;
  if (index >= 0 && index < Count()) items_[size_t(index)]->Selected = value;
}

// ---- the dialog ---------------------------------------------------------------------------------

DOZO_CLASS_IMPL(TExportDialog) {}

TExportDialog::TExportDialog(TComponent* owner) : TForm(owner) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(440, 298);
  TFont font;
  font.Assign(Font());
  font.SetName(u"Tahoma");
  font.SetSize(8);
  SetFont(font);
  auto place = [](TWinControl* c, TWinControl* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
  };

  Image1 = new TImage(this);
  Image1->Stretch = true;
  place(Image1, this, 0, 0, 76, 298);
  Image1->Picture().SetGraphic(std::make_unique<TBitmap>(WizardPicture(76, 298)));
  Image1->PictureChanged();

  // Right of the picture and a spacer of 9.
  exWizard = new TPanel(this);
  exWizard->SetBevelOuter(TBevelCut::bvNone);
  place(exWizard, this, 85, 0, 355, 298);

  Label1 = new TLabel(this);
  TFont bold;
  bold.Assign(font);
  bold.SetStyle(fsBold);
  Label1->SetFont(bold);
  Label1->SetWordWrap(true);
  Label1->SetCaption(Tr(u"Choose a format to export into, then click Finish."));
  place(Label1, exWizard, 0, 8, 347, 34);

  sbox = new TScrollBox(this);
  place(sbox, exWizard, 0, 50, 347, 181 + 19);

  Panel1 = new TPanel(this);
  Panel1->SetBevelOuter(TBevelCut::bvNone);
  place(Panel1, exWizard, 0, 222, 355, 76);

  FilteredOnlyPanel = new TPanel(this);
  FilteredOnlyPanel->SetBevelOuter(TBevelCut::bvNone);
  place(FilteredOnlyPanel, Panel1, 0, 0, 355, 19);
  chkFilteredOnly = new TCheckBox(this);
  chkFilteredOnly->SetCaption(Tr(u"Filtered Records Only"));
  place(chkFilteredOnly, FilteredOnlyPanel, 0, 1, 200, 17);

  chkSaveDataOnly = new TCheckBox(this);
  chkSaveDataOnly->SetCaption(Tr(u"Save Data Only"));
  chkSaveDataOnly->OnClick = [this](TObject* sender) { chkSaveDataOnlyClick(sender); };
  place(chkSaveDataOnly, Panel1, 0, 25, 170, 17);
  chkOpenExported = new TCheckBox(this);
  chkOpenExported->SetCaption(Tr(u"Open Exported File"));
  chkOpenExported->SetVisible(false);
  place(chkOpenExported, Panel1, 0, 66, 170, 17);
  chkEmbedFont = new TCheckBox(this);
  chkEmbedFont->SetCaption(Tr(u"Embedded Fonts"));
  place(chkEmbedFont, Panel1, 0, 46, 170, 17);

  btnFinish = new TButton(this);
  btnFinish->SetCaption(Tr(u"&Finish"));
  btnFinish->SetDefault(true);
  btnFinish->SetModalResult(mrOk);
  place(btnFinish, Panel1, 188, 40, 75, 25);
  btnCancel = new TButton(this);
  btnCancel->SetCaption(Tr(u"Cancel"));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  place(btnCancel, Panel1, 271, 40, 75, 25);

  // The filtered-only choice is not offered: its panel goes and the bottom panel shrinks by it.
  FilteredOnlyPanel->SetVisible(false);
  Panel1->SetBounds(0, 298 - 57, 355, 57);
  for (TWinControl* c : {static_cast<TWinControl*>(chkSaveDataOnly), static_cast<TWinControl*>(chkEmbedFont),
                         static_cast<TWinControl*>(chkOpenExported), static_cast<TWinControl*>(btnFinish),
                         static_cast<TWinControl*>(btnCancel)})
    c->SetBounds(c->Left(), c->Top() - 19, c->Width(), c->Height());
  sbox->SetBounds(0, 50, 347, 181);
  SetEmailMode(false);
}

TExportDialog::~TExportDialog() = default;

void TExportDialog::SetEmailMode(bool value) {
  EmailMode = value;
  chkOpenExported->SetEnabled(!value);
  SetCaption(Tr(value ? u"Email Report" : u"Export Report"));
}

void TExportDialog::SetSaveDataOnlyVisible(bool value) { chkSaveDataOnly->SetVisible(value); }

void TExportDialog::Setup(bool reportMode, bool restricted, bool allowDataFile, bool /*notCrossTab*/,
                          bool flashChartActive) {
  GridMode = !reportMode;
  Items = std::make_unique<TobExportItems>();
  for (TRadioButton* b : Buttons) delete b;
  Buttons.clear();
  if (reportMode) {
    for (const TReportExportFilterEntry& e : ReportExportFilters()) {
      uint8_t kind = 0;
      WideString caption;
      switch (e.Class) {
        case TReportExportClass::Text: kind = 4; caption = e.Description; break;
        case TReportExportClass::HTML: kind = 1; caption = u"HTML Document"; break;
        case TReportExportClass::XLS: kind = 3; caption = u"Microsoft Excel Worksheet"; break;
        case TReportExportClass::XML: kind = 2; caption = u"XML Document"; break;
        case TReportExportClass::RTF: kind = 8; caption = u"Rich Text Format"; break;
        case TReportExportClass::PDF: kind = 5; caption = u"Adobe Portable Document (PDF)"; break;
        case TReportExportClass::BMP: kind = 9; caption = e.Description; break;
        case TReportExportClass::JPEG: kind = 10; caption = e.Description; break;
        case TReportExportClass::TIFF: kind = 11; caption = e.Description; break;
        default: continue;
      }
      Items->Add(std::make_unique<TobExportItem>(kind, false, false, caption, e.Filter));
    }
  } else {
    const WideString product = AnsiToWide(ProductName());
    Items->Add(std::make_unique<TobExportItem>(uint8_t(ekPDF), false, false));
    if (!restricted) {
      if (allowDataFile)
        Items->Add(std::make_unique<TobExportItem>(uint8_t(ekDOZO), false, false,
                                                   product + u" " + Tr(u"Vantrel DOZO Format"), nullptr));
      Items->Add(std::make_unique<TobExportItem>(uint8_t(ekHTML), false, false));
      Items->Add(std::make_unique<TobExportItem>(uint8_t(ekXLS), false, false));
      if (!flashChartActive) {
        Items->Add(std::make_unique<TobExportItem>(uint8_t(ekXML), false, false, product + u" " + Tr(u"XML Document"),
                                                   nullptr));
        Items->Add(std::make_unique<TobExportItem>(uint8_t(ekCSV), false, false, Tr(u"CSV Format"), nullptr));
      }
      Items->Add(std::make_unique<TobExportItem>(uint8_t(ekRTF), true, false));
    }
  }
  const int n = Items->Count();
  if (n == 0) return;
  TBitmap measure(1, 1);
  measure.Canvas().Font().Assign(Font());
  const int32_t w = measure.Canvas().TextHeight(u"W");
  step_ = std::max({w + 2, int32_t(20), std::min<int32_t>(26, (sbox->Height() - 7) / n)});
  const int32_t width = sbox->ClientWidth() - 34;
  for (int i = 0; i < n; ++i) {
    auto* button = new TRadioButton(this);
    button->SetParent(sbox->Content());
    button->SetBounds(15, step_ * i + 7, width, std::min<int32_t>(step_, 17));
    button->SetCaption((*Items)[i]->Caption);
    button->SetChecked(i == 0);
    button->SetTag(i);
    button->OnClick = [this](TObject* sender) { FormatClick(sender); };
    Buttons.push_back(button);
  }
  sbox->SetContentSize(width + 15, step_ * n + 7);
  Items->Select(0, true);
  chkEmbedFont->SetVisible(GridMode && (*Items)[0]->Kind == ekPDF);
}

TobExportItem* TExportDialog::SelectedItem() const {
  if (!Items) return nullptr;
  for (int i = 0; i < Items->Count(); ++i)
    if ((*Items)[i]->Selected) return (*Items)[i];
  return nullptr;
}

bool TExportDialog::GetSaveDataOnly() const { return chkSaveDataOnly->Checked(); }
bool TExportDialog::GetEmbedFonts() const { return chkEmbedFont->Visible() && chkEmbedFont->Checked(); }
bool TExportDialog::GetFilteredOnly() const { return chkFilteredOnly->Checked(); }
bool TExportDialog::GetOpenExported() const { return chkOpenExported->Checked(); }

void TExportDialog::FormatClick(TObject* sender) {
  auto* button = dynamic_cast<TRadioButton*>(sender);
  if (!button || !Items) return;
  const int i = int(button->Tag());
  if (i < 0 || i >= Items->Count()) return;
  Items->Select(i, true);
  const TobExportItem& item = *(*Items)[i];
  if (item.DataOnlyForced) {
    chkSaveDataOnly->SetEnabled(item.FormattedOnly);
    chkSaveDataOnly->SetChecked(true);
  } else if (item.FormattedOnly) {
    chkSaveDataOnly->SetEnabled(false);
    chkSaveDataOnly->SetChecked(false);
  } else {
    chkSaveDataOnly->SetEnabled(true);
    chkSaveDataOnly->SetChecked(false);
  }
  chkEmbedFont->SetVisible(GridMode && item.Kind == ekPDF);
}

void TExportDialog::chkSaveDataOnlyClick(TObject*) { chkEmbedFont->SetEnabled(!chkSaveDataOnly->Checked()); }

// ---- the service ------------------------------------------------------------------------------------

bool TExportDialogService::Execute(bool emailMode, bool showSaveDataOnly, const TExportSetup& setup,
                                   const WideString& instruction, TChoice& choice) {
  TExportDialog dialog;
  dialog.SetEmailMode(emailMode);
  dialog.SetSaveDataOnlyVisible(showSaveDataOnly);
  dialog.Setup(setup.ReportDocument, setup.PageLayout, setup.DataFile, setup.NotCrossTab, setup.FlashChart);
  if (!instruction.empty()) dialog.Label1->SetCaption(instruction);
  if (OnShown) dialog.OnShow = [this, &dialog](TObject*) { OnShown(dialog); };
  if (dialog.ShowModal() != mrOk) return false;
  const TobExportItem* item = dialog.SelectedItem();
  if (!item) return false;
  choice.Kind = item->Kind;
  choice.Filter = item->Filter;
  choice.SaveDataOnly = dialog.GetSaveDataOnly();
  choice.EmbedFonts = dialog.GetEmbedFonts();
  choice.FilteredOnly = dialog.GetFilteredOnly();
  choice.OpenExported = !emailMode && dialog.GetOpenExported();
  return true;
}

void StartupOutputExportDialog() {
  SetExportDialogClass([] { return std::unique_ptr<IExportDialog>(std::make_unique<TExportDialogService>()); });
}

}  // namespace dozo
