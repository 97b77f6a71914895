// The frame's commands: what each action of the action module runs, the number-format
// shortcuts, font style, alignment and automatic summaries, zoom, and the export, e-mail and
// chart-picture commands.
#include <filesystem>

#include "GuiGraphic.h"
#include "KelvraImpl.h"
#include "OB_CONSTS.h"
#include "QELDoc.h"
#include "RtlFormat.h"
#include "RtlFormatSettings.h"
#include "RtlMail.h"
#include "RtlMath.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiActions.h"
#include "UiHelp.h"
#include "UiWhatsThis.h"
#include "obData.h"
#include "qelDictionary.h"
#include "qelFileTools.h"
#include "uCoreCommonConsts.h"

namespace dozo {

namespace {

namespace fs = std::filesystem;

bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#'; }

bool Exists(const WideString& file) {
  std::error_code ec;
  return !file.empty() && fs::exists(fs::path(WideToUtf8(file)), ec);
}

std::vector<WideString> Sections(const WideString& format) {
  std::vector<WideString> out;
  size_t start = 0;
  for (;;) {
    const size_t at = format.find(u';', start);
    out.push_back(format.substr(start, at == WideString::npos ? WideString::npos : at - start));
    if (at == WideString::npos) return out;
    start = at + 1;
  }
}

WideString JoinSections(const std::vector<WideString>& sections) {
  WideString out;
  for (size_t k = 0; k < sections.size(); ++k) {
    if (k) out += u';';
    out += sections[k];
  }
  return out;
}

// The thousands mark added to a non-empty format.
WideString WithThousands(const WideString& format) {
  WideString s = StringReplace(format, u";", u",;", rfReplaceAll) + u",";
  while (s.find(u",,") != WideString::npos) s = StringReplace(s, u",,", u",", rfReplaceAll);
  return s;
}

// One more decimal at the placeholder at index p of the section.
void AddDecimalAt(WideString& s, size_t p) {
  if (s.find(u'.') != WideString::npos) s.insert(p, u"0");
  else s.replace(p, 1, u"0.0");
}

WideString IncreaseSection(WideString s) {
  const size_t comma = s.find(u',');
  const size_t bracket = s.find(u')');
  if (bracket == WideString::npos) {
    const size_t p = comma != WideString::npos ? comma : s.size();
    if (p > 0 && IsPlaceholder(s[p - 1])) AddDecimalAt(s, p - 1);
    return s;
  }
  if (bracket == 0) return s;
  const size_t p = bracket - 1;
  if (IsPlaceholder(s[p])) {
    AddDecimalAt(s, p);
  } else if (comma != WideString::npos) {
    // "(0,)": the decimals go in front of the thousands mark; a section that already has a
    // decimal point only gets one more digit, never a second point.
    s.insert(p, s.find(u'.') != WideString::npos ? u"0" : u"0.0");
  }
  return s;
}

WideString DecreaseSection(WideString s) {
  const size_t comma = s.find(u',');
  const size_t bracket = s.find(u')');
  size_t p = WideString::npos;
  if (comma != WideString::npos) p = comma;
  else if (bracket != WideString::npos) p = bracket;
  else p = s.size();
  if (p > 0 && IsPlaceholder(s[p - 1])) s.erase(p - 1, 1);
  for (size_t k = 0; k < s.size();) {
    if (s[k] == u'.' && (k + 1 == s.size() || !IsPlaceholder(s[k + 1]))) s.erase(k, 1);
    else ++k;
  }
  return s;
}

WideString CurrencyWithBlank(const TFormatSettings& fs) {
  return fs.CurrencyString + u" 0." + WideString(size_t(std::max(0, fs.CurrencyDecimals)), u'0') + u",";
}

WideString TempExportFile(const WideString& ext) { return AnsiToWide(CreateUniqueTempFile("obexport", WideToAnsi(ext))); }

}  // namespace

TFrameOp FrameOpOf(TActionId id) {
  using A = TActionId;
  switch (id) {
    case A::actDefFont: return TFrameOp::foDefFont;
    case A::actColumns: return TFrameOp::foColumns;
    case A::actEditCopy: return TFrameOp::foEditCopy;
    case A::actConditionalFormat: return TFrameOp::foConditionalFormat;
    case A::actPageSetup: return TFrameOp::foPageSetup;
    case A::actPrint: return TFrameOp::foPrint;
    case A::actPrintPreview: return TFrameOp::foPrintPreview;
    case A::actRevertOptions: return TFrameOp::foRevertOptions;
    case A::actColorSearch: return TFrameOp::foColorSearch;
    case A::actGridSettings: return TFrameOp::foGridSettings;
    case A::actTranspose: return TFrameOp::foTranspose;
    case A::actFullCollapse: return TFrameOp::foFullCollapse;
    case A::actFullExpand: return TFrameOp::foFullExpand;
    case A::actShowMatching: return TFrameOp::foShowMatching;
    case A::actFindNext: case A::actSearch: return TFrameOp::foFindText;
    case A::actClearSearch: return TFrameOp::foClearSearch;
    case A::actFormatBold: case A::actFormatItalic: case A::actFormatUnderline: return TFrameOp::foFontStyle;
    case A::actFormatLeft: case A::actFormatCenter: case A::actFormatRight: return TFrameOp::foAlignment;
    case A::actFormatComma: return TFrameOp::foFormatComma;
    case A::actFormatCurrency: return TFrameOp::foFormatCurrency;
    case A::actIncrementDec: return TFrameOp::foIncrementDec;
    case A::actDecrementDec: return TFrameOp::foDecrementDec;
    case A::actShowCountOnGroupHeaders: return TFrameOp::foShowCountOnGroupHeaders;
    case A::actAutoSummary: return TFrameOp::foAutoSummary;
    case A::actSwapTiles: return TFrameOp::foSwapTiles;
    case A::actHTMLViewOpen: return TFrameOp::foHTMLViewOpen;
    case A::actHTMLViewClose: return TFrameOp::foHTMLViewClose;
    case A::actFR3FirstPage: return TFrameOp::foFirstPage;
    case A::actFR3PriorPage: return TFrameOp::foPriorPage;
    case A::actFR3NextPage: return TFrameOp::foNextPage;
    case A::actFR3LastPage: return TFrameOp::foLastPage;
    case A::actFR3Outline: return TFrameOp::foPreviewOutline;
    case A::actFR3DragTool: return TFrameOp::foPreviewDragTool;
    case A::actFR3ZoomTool: return TFrameOp::foPreviewZoomTool;
    case A::actZoomPageWidth: case A::actZoomWholePage: case A::actZoomPage100: case A::actZoomTwoPages:
      return TFrameOp::foZoom;
    case A::actDateAnalitics: return TFrameOp::foDateAnalytics;
    case A::actDateAnaliticsSettings: return TFrameOp::foDateAnalyticsSettings;
    case A::actDateRudovidid: return TFrameOp::foDateSettingsDialog;
    case A::actFileOpenDatabase: return TFrameOp::foOpenDatabase;
    case A::actWhatsThis: return TFrameOp::foWhatsThis;
    case A::actChartEditTitles: return TFrameOp::foChartEditTitles;
    case A::actChartsGallery: return TFrameOp::foChooseChartType;
    case A::actChartRefresh: return TFrameOp::foChartRefresh;
    case A::actChartExport: case A::actExportChart: return TFrameOp::foExportChart;
    case A::actExit: return TFrameOp::foExit;
    case A::actFileClose: return TFrameOp::foCloseDocument;
    case A::actOpenData: return TFrameOp::foOpenData;
    case A::actOpenLayout: return TFrameOp::foOpenLayout;
    case A::actSave: return TFrameOp::foSave;
    case A::actSaveAs: return TFrameOp::foSaveAs;
    case A::actSaveDataLayout: return TFrameOp::foSaveDataLayout;
    case A::actSaveLayout: return TFrameOp::foSaveLayout;
    case A::actSaveLayoutAs: return TFrameOp::foSaveLayoutAs;
    case A::actSaveLayoutLocalAs: return TFrameOp::foSaveLayoutLocalAs;
    case A::actAutoSize: return TFrameOp::foAutoSize;
    case A::actBestFitAll: return TFrameOp::foBestFitAll;
    case A::actViewNewTab: case A::actChartNew: return TFrameOp::foNewView;
    case A::actPieChart: case A::actColumnChart: case A::actBarChart: case A::actAreaChart: case A::actLineChart:
    case A::actDoughnut:
      return TFrameOp::foQuickChart;
    case A::actDynamicPivot: return TFrameOp::foQuickPivot;
    case A::actHelpAbout: return TFrameOp::foAbout;
    case A::actHelpUsing: return TFrameOp::foHelpContents;
    case A::actEditUndo: return TFrameOp::foUndo;
    case A::actEditRedo: return TFrameOp::foRedo;
    case A::actShowGroupFooter: return TFrameOp::foShowGroupFooter;
    case A::actshowColumnFooter: return TFrameOp::foShowColumnFooter;
    case A::actSetGrouponSort: return TFrameOp::foGroupOnSort;
    case A::actOrganizeLayouts: return TFrameOp::foOrganizeLayouts;
    case A::actOtherSettings: return TFrameOp::foPreferences;
    case A::actSmartphoneOthers: case A::actSendiPhone: return TFrameOp::foSendToPhone;
    case A::actShowSearch: case A::actSelectTheme: case A::actShowButtons: case A::actShowChartsbar:
    case A::actShowFR3Tools: case A::actSaveLayoutLocal:
      return TFrameOp::foToolbarEvent;
    default: return TFrameOp::foNone;
  }
}

// ---- number formats ----------------------------------------------------------------------------

WideString CurrencyFormatText(const TFormatSettings& fs) {
  return fs.CurrencyString + u"0." + WideString(size_t(std::max(0, fs.CurrencyDecimals)), u'0') + u",";
}

WideString FormatCommaDefinition(const WideString& format) {
  if (format == u"0.00,") return {};
  if (format.empty()) return u"0.00,";
  return WithThousands(format);
}

WideString FormatCommaColumn(const WideString& format, const TFormatSettings& fs) {
  if (format == u"0.00,") return {};
  if (format.empty()) return u"0.00,";
  if (WithThousands(format) == format) return u"$0.00";
  return CurrencyWithBlank(fs);
}

WideString FormatCurrencyDefinition(const WideString& format, const TFormatSettings& fs) {
  const WideString c = CurrencyFormatText(fs);
  if (format == c || format.find(u"0.00,") != WideString::npos) return {};
  return c;
}

WideString FormatCurrencyColumn(const WideString& format, const TFormatSettings& fs) {
  const WideString c = CurrencyFormatText(fs);
  if (format == c || format.find(u"$0.00") != WideString::npos) return {};
  return c;
}

WideString IncreaseDecimals(const WideString& format) {
  if (format.empty()) return u"0.0";
  std::vector<WideString> sections = Sections(format);
  for (WideString& s : sections) s = IncreaseSection(s);
  return JoinSections(sections);
}

WideString DecreaseDecimals(const WideString& format) {
  if (format.find(u'.') == WideString::npos) return format;
  std::vector<WideString> sections = Sections(format);
  for (WideString& s : sections) s = DecreaseSection(s);
  return JoinSections(sections);
}

bool ApplyNumberShortcut(INumberFormatGrid& grid, TNumberShortcut shortcut, const TFormatSettings& fs) {
  bool result = false;
  grid.BeginUpdate();
  try {
    const bool crossTab = grid.IsCrossTab();
    for (int k = 0; k < grid.FormatItemCount(); ++k) {
      const WideString old = grid.ItemFormat(k);
      WideString now;
      switch (shortcut) {
        case TNumberShortcut::nsComma: now = crossTab ? FormatCommaDefinition(old) : FormatCommaColumn(old, fs); break;
        case TNumberShortcut::nsCurrency:
          now = crossTab ? FormatCurrencyDefinition(old, fs) : FormatCurrencyColumn(old, fs);
          break;
        case TNumberShortcut::nsIncrease: now = IncreaseDecimals(old); break;
        case TNumberShortcut::nsDecrease: now = DecreaseDecimals(old); break;
      }
      grid.SetItemFormat(k, now);
      result = !now.empty();
    }
  } catch (...) {
    grid.EndUpdate();
    throw;
  }
  grid.EndUpdate();
  return result;
}

void ToggleFontStyle(IFocusedColumn& grid, bool on, uint8_t style) {
  if (!grid.HasFocusedColumn()) return;
  const uint8_t old = grid.FontStyle();
  grid.SetFontStyle(on ? uint8_t(old | style) : uint8_t(old & ~style));
}

void SetAlignment(IFocusedColumn& grid, int alignment) {
  if (grid.IsCrossTab()) grid.SetFirstDefinitionAlignment(alignment);
  if (grid.HasFocusedColumn()) grid.SetAlignment(alignment);
}

void AutoSummary(IAutoSummaryGrid& grid, bool on) {
  grid.BeginUpdate();
  try {
    grid.SetAutoSummary(on);
    int group = -1;
    for (int c = 1; c < grid.ColumnCount(); ++c) {
      if (grid.IsGroupColumn(c)) group = c;
      int kind = obtkNone;
      if (on) kind = grid.AllowsSum(c) ? obtkSum : grid.AllowsCount(c) ? obtkCount : obtkNone;
      grid.SetTotalInfo(c, -1, kind);
      if (group >= 0) grid.SetTotalInfo(c, group, kind);
    }
  } catch (...) {
    grid.EndUpdate();
    throw;
  }
  grid.EndUpdate();
}

bool EditConditionFormats(IConditionFormatsEditor& editor) {
  if (!editor.Execute()) return false;
  std::vector<int> complete;
  for (int k = 0; k < editor.RuleCount(); ++k)
    if (editor.RuleComplete(k)) complete.push_back(k);
  editor.ApplyRules(complete);
  return true;
}

TZoomRequest ZoomRequestFor(int kind, bool engine3) {
  TZoomRequest r;
  r.Engine3 = engine3;
  if (engine3) {
    if (kind >= 1 && kind <= 3) r.Mode = kind;
    else r.Percent = kind / 100.0;
    return r;
  }
  if (kind >= 1 && kind <= 3) r.Mode = kind;
  else r.Percent = kind;
  return r;
}

bool FindText(ISearchTarget& target, TobaDataModule& actions, const WideString& text, bool fromSearchBox) {
  target.SetBusy(true);
  bool found = false;
  try {
    found = target.Find(text, fromSearchBox);
    actions.actShowMatching->SetEnabled(found && !target.IsPageLayout() && !text.empty());
    target.ShowAllRecords();
  } catch (...) {
    target.SetBusy(false);
    throw;
  }
  target.SetBusy(false);
  return found;
}

void ClearSearch(ISearchTarget& target, TobaDataModule& actions, const std::function<void()>& clearBox) {
  if (clearBox) clearBox();
  actions.actFindNext->SetEnabled(false);
  actions.actClearSearch->SetEnabled(false);
  actions.actColorSearch->SetEnabled(true);
  target.ClearSearch();
  target.ShowAllRecords();
  actions.actShowMatching->SetEnabled(false);
}

WideString FilteredChartTitle(const WideString& title) {
  static const WideString kText = u"(filtered data)";
  if (title.find(kText) != WideString::npos) return title;
  return Trim(title) + kText;
}

bool ContextHelpMode(TAction* action, const std::function<int32_t(TWinControl*)>& contextOf,
                     const WideString& helpFile, int showType) {
  if (WhatsThisModeActive()) return false;
  if (action) action->SetChecked(true);
  TWhatsThisResult r;
  bool ran = false;
  try {
    ran = RunWhatsThisMode(r);
  } catch (...) {
    if (action) action->SetChecked(false);
    throw;
  }
  if (action) action->SetChecked(false);
  if (!ran || !r.Clicked) return false;
  const int32_t context = contextOf ? contextOf(r.Control) : 0;
  if (context == 0) return false;
  if (showType == 1) return Help().ShowContext(helpFile, context);
  return Help().ShowPopup(helpFile, context, r.ScreenPos.X, r.ScreenPos.Y);
}

int32_t WhatsThisContext(TWhatsThisKind kind, int32_t helpContext, int32_t tag) {
  switch (kind) {
    case TWhatsThisKind::wkDataGrid:
    case TWhatsThisKind::wkEdit:
    case TWhatsThisKind::wkReportPreview:
    case TWhatsThisKind::wkAction:
      return helpContext;
    case TWhatsThisKind::wkPrintPreviewGrid: return 7;
    case TWhatsThisKind::wkLabel:
    case TWhatsThisKind::wkSpeedButton:
      return tag;
    default: return 0;
  }
}

// ---- charts ------------------------------------------------------------------------------------

bool EditChartTitles(IChartSheet& sheet, IChartWizard& wizard, const std::function<void()>& updateUI) {
  if (!sheet.IsFlashChartSheet() || !sheet.HasChartModel()) return false;
  if (!wizard.Run(u"Chart properties", false, false)) return false;
  if (updateUI) updateUI();
  if (!sheet.TitlesEmpty()) sheet.SetCustomTitles(true);
  sheet.RebuildChart();
  return true;
}

bool ChooseChartType(IChartSheet& sheet, IChartWizard& wizard, const std::function<void()>& updateUI) {
  if (!sheet.IsFlashChartSheet() || !sheet.HasChartModel()) return false;
  if (!wizard.Run(u"Chart Types", true, false)) return false;
  if (updateUI) updateUI();
  sheet.RebuildChart();
  return true;
}

bool ToggleChartFilter(IChartSheet& sheet, TAction* action, bool gridHasFilteredColumns) {
  sheet.DropParentFilters();
  sheet.SetFiltered(!sheet.Filtered());
  if (action) action->SetChecked(sheet.Filtered());
  sheet.ReloadChartData();
  if (gridHasFilteredColumns && !sheet.TitleFixed()) sheet.SetChartTitle(FilteredChartTitle(sheet.ChartTitle()));
  if (action) action->SetEnabled(gridHasFilteredColumns || sheet.Filtered());
  return sheet.Filtered();
}

void ExportChart(IChartSheet& sheet, IChartExportForm& form, IChartPictures& pictures) {
  if (sheet.IsFlashChartSheet()) {
    ExportChartImage(pictures);
    return;
  }
  form.Show(TranslateText("", u"Export Chart"), Format(u"%s-Chart", {W(ProductName())}), [&] { sheet.RebuildChart(); });
}

// ---- the frame's own operations ----------------------------------------------------------------

void TCommonFrame::OpenDatabase(int mode,
                                const std::function<void(int, const WideString&, TSchemaStep)>& start,
                                const std::function<void(const WideString&)>& toPane) {
  AskSaveLayoutChanges();
  CloseDocument(true);
  if (!start) return;
  start(mode, Settings.ConnectionString, [this, toPane](const WideString& step, const WideString& connection) {
    if (UpperCase(step) == u"OPEN") Settings.ConnectionString = connection;
    if (toPane) toPane(step);
  });
}

WideString TCommonFrame::GetDocumentTitle(const WideString& documentURL) const {
  return ::dozo::GetDocumentTitle(W(ProductName()), documentURL);
}

// ---- export ------------------------------------------------------------------------------------

TExportSetup ExportDialogSetup(bool engine3, int storageKind, bool flashChart, bool crossTab, bool export2Dozo,
                               int typeCode) {
  TExportSetup s;
  s.DataFile = export2Dozo && (typeCode == 1 || typeCode == 2);
  s.PageLayout = storageKind == 3;
  if (engine3) {
    s.ReportDocument = true;
  } else {
    s.FlashChart = flashChart;
    s.NotCrossTab = !crossTab;
  }
  return s;
}

WideString ExportMailFileName(const WideString& tempFile, const WideString& documentFile, const WideString& ext) {
  const WideString name = ExtractFileName(documentFile);
  const size_t dot = name.find(u'.');
  if (dot == WideString::npos) return tempFile;
  return ExtractFilePath(tempFile) + name.substr(0, dot) + ext;
}

WideString JpegWriterFileName(const WideString& fileName) {
  const WideString ext = ExtractFileExt(fileName);
  return fileName.substr(0, fileName.size() - ext.size()) + u"1" + ext;
}

WideString DisableChartAnimation(const WideString& vars) {
  static const WideString kKey = u"ANIMATION=1";
  const WideString up = UpperCase(vars);
  WideString out = vars;
  for (size_t at = up.find(kKey); at != WideString::npos; at = up.find(kKey, at + 1)) {
    const size_t digit = at + kKey.size() - 1;
    // "animation=10" is another setting.
    if (digit + 1 < up.size() && up[digit + 1] >= u'0' && up[digit + 1] <= u'9') continue;
    out[digit] = u'0';
  }
  return out;
}

TChartPictureSize CaptureTargetSize(int bitmapWidth, int bitmapHeight, int printerPageWidth) {
  TChartPictureSize s;
  s.Width = MulDiv(printerPageWidth, 76, 100);
  s.Height = bitmapWidth > 0 ? MulDiv(s.Width, bitmapHeight, bitmapWidth) : 0;
  return s;
}

WideString GetDocumentTitle(const WideString& productName, const WideString& url) {
  return Format(u"%s - %s", {productName, ExtractFileName(url)});
}

void ExportDialog(IExportTarget& doc, IExportDialog& dialog, bool emailMode, bool canExportDataOnly,
                  const TExportSetup& setup, const std::function<void(const IExportDialog::TChoice&)>& exportToFile) {
  const WideString instruction =
      emailMode ? TranslateText("dlgExport", u"Choose a format to email into, then click Finish.") : WideString();
  IExportDialog::TChoice choice;
  if (!dialog.Execute(emailMode, canExportDataOnly, setup, instruction, choice)) return;
  if (emailMode)
    ExportAndMail(doc, choice.Kind, choice.SaveDataOnly, choice.Filter, choice.EmbedFonts, !choice.FilteredOnly);
  else if (exportToFile)
    exportToFile(choice);
}

bool ExportAndMail(IExportTarget& doc, int kind, bool saveDataOnly, IReportExportFilter* filter, bool embedFonts,
                   bool allRecords) {
  const WideString ext = doc.ExportExtension(kind);
  const WideString temp = TempExportFile(ext);
  RegisterFrameTempFile(temp);
  const WideString file = ExportMailFileName(temp, doc.LocalFileName(), ext);
  if (file != temp) RegisterFrameTempFile(file);
  doc.ExportToFile(file, kind, saveDataOnly, filter, embedFonts, allRecords);
  if (!Exists(file)) return false;
  std::vector<WideString> attachments{file};
  if (kind == 2) {
    const WideString xsl = ChangeFileExt(file, u".xsl");
    RegisterFrameTempFile(xsl);
    if (Exists(xsl)) attachments.push_back(xsl);
  }
  return Mail().Compose(attachments);
}

void WriteChartPicture(IChartPictures& pictures, const TBitmap& bitmap, int format, const WideString& fileName) {
  switch (format) {
    case 0: pictures.WritePdf(bitmap, fileName); break;
    case 1: pictures.WriteBmp(bitmap, fileName); break;
    case 2: {
      pictures.WriteJpeg(bitmap, fileName);
      const WideString written = JpegWriterFileName(fileName);
      if (Exists(written)) {
        std::error_code ec;
        fs::rename(fs::path(WideToUtf8(written)), fs::path(WideToUtf8(fileName)), ec);
      }
      break;
    }
    default: break;
  }
}

bool ExportChartImage(IChartPictures& pictures) {
  WideString file;
  int format = 0;
  if (!pictures.ShowExportForm(TranslateText("", u"Export Chart"), true, file, format) || Trim(file).empty())
    return false;
  TBitmap bitmap;
  pictures.PaintChart(bitmap);
  WriteChartPicture(pictures, bitmap, format, file);
  Shell().OpenDocument(file);
  return true;
}

bool EmailChart(IChartPictures& pictures, const WideString& documentFile) {
  WideString file;
  int format = 0;
  if (!pictures.ShowExportForm(Format(u"Email Chart %s", {W(ProductName())}), false, file, format)) return false;
  TBitmap bitmap;
  pictures.PaintChart(bitmap);
  static const char16_t* kExt[] = {u".pdf", u".bmp", u".jpg"};
  const WideString ext = format >= 0 && format <= 2 ? kExt[format] : u".pdf";
  const WideString temp = TempExportFile(ext);
  RegisterFrameTempFile(temp);
  const WideString target = ExportMailFileName(temp, documentFile, ext);
  RegisterFrameTempFile(target);
  WriteChartPicture(pictures, bitmap, format, target);
  if (!Exists(target)) return false;
  try {
    // The mail program reads the file after this returns: it stays on the temporary list.
    Mail().Compose({target});
  } catch (const std::exception&) {
  }
  return true;
}

void CapturePicture(IChartPictures& pictures, TBitmap& bitmap) {
  const int pageWidth = pictures.PrinterPageWidth();
  if (pageWidth <= 0) return;
  const TChartPictureSize size = CaptureTargetSize(bitmap.Width(), bitmap.Height(), pageWidth);
  if (size.Width <= 0 || size.Height <= 0) return;
  TBitmap still;
  if (pictures.PaintStillChart(size.Width, size.Height, still)) bitmap = still;
}

bool SendChartToPhone(IChartPictures& pictures, const WideString& documentFile, int width, int height) {
  TBitmap bitmap;
  if (!pictures.PaintStillChart(width, height, bitmap)) return false;
  if (Dialogs().MessageBox(TranslateText("", u"Confirm Send To ?"), W(ProductName()), mb::YesNo | mb::IconQuestion) !=
      id::Yes)
    return false;
  CapturePicture(pictures, bitmap);
  const WideString temp = TempExportFile(u".jpg");
  RegisterFrameTempFile(temp);
  const WideString target = ExportMailFileName(temp, documentFile, u".jpg");
  RegisterFrameTempFile(target);
  WriteChartPicture(pictures, bitmap, 2, target);
  if (!Exists(target)) return false;
  try {
    Mail().Compose({target});
  } catch (const std::exception&) {
  }
  return true;
}

}  // namespace dozo
