#include "obData.h"

#include <QImage>
#include <filesystem>

#include "GuiGraphic.h"
#include "GuiTypes.h"
#include "OB_Util.h"
#include "RtlFieldTypes.h"
#include "RtlFormat.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiFocus.h"
#include "UiImgList.h"
#include "UiStdCtrls.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {

namespace {

const std::array<TActionDef, kDataModuleActionCount> kDefs = {{
    {u"actFilters", u"View", u"&Filters", u"Filters", u"", 0, -1, false, 0, 0, false, true, false, hkEmpty},
    {u"actSearch", u"Search", u"Search", u"Search Options", u"", 28, 21, false, 0, 0, false, false, false, hkOwn},
    {u"actChart", u"Charts", u"&Chart", u"", u"", 0, -1, false, 0, 0, false, false, false, hkEmpty},
    {u"actColumns", u"View", u"Column &Properties...", u"Column Properties", u"F11", 17, 2, false, 0, 0, false, false, false, hkOwn},
    {u"actToolbars", u"Toolbars", u"&Toolbars", u"Toolbars", u"", 0, -1, false, 0, 0, false, false, false, hkEmpty},
    {u"actShowSearch", u"Toolbars", u"S&earch", u"Search toolbar", u"", 2301, -1, true, 0, 0, false, false, false, hkOwn},
    {u"actSelectTheme", u"Toolbars", u"Select &Theme", u"Select from available Themes", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actShowButtons", u"Toolbars", u"&Standard", u"Standard toolbar", u"", 2300, -1, true, 0, 0, true, false, false, hkOwn},
    {u"actPredefinedFilters", u"", u"actPredefinedFilters", u"", u"", 0, 133, false, 0, 0, false, false, false, hkEmpty},
    {u"actShowChartsbar", u"Toolbars", u"&Charts", u"Chart toolbar", u"", 2302, -1, true, 0, 0, false, false, false, hkOwn},
    {u"actShowPane", u"Toolbars", u"&Show Pane", u"Show pane", u"", 2052, 102, true, 0, 0, true, false, false, hkOwn},
    {u"actShowFR3Tools", u"Toolbars", u"&Report Tools", u"Report toolbar", u"", 0, -1, true, 0, 0, false, false, false, hkOwn},
    {u"actFileNew", u"File", u"&New Window", u"New file", u"", 32, 56, false, 0, 0, false, false, false, hkOwn},
    {u"actOpen", u"File", u"&Open...", u"Open (Ctrl+O)", u"", 1, 0, false, 0, 0, false, false, false, hkEmpty},
    {u"actChartsGallery", u"Charts", u"Chart &Types...", u"Chart Types", u"", 30, 101, false, 0, 0, false, false, false, hkOwn},
    {u"actFileClose", u"File", u"&Close", u"Close file", u"", 35, 45, false, 0, 0, false, false, false, hkOwn},
    {u"actExport", u"File", u"Export", u"Export", u"", 5, 32, false, 0, 0, false, false, false, hkOwn},
    {u"actEmail", u"File", u"E-Mail", u"E-Mail", u"", 4, 39, false, 0, 0, false, false, false, hkOwn},
    {u"actPrint", u"File", u"Print", u"Print", u"Ctrl+P", 6, 3, false, 0, 0, false, false, false, hkOwn},
    {u"actPageSetup", u"File", u"Page Set&up...", u"Page Setup", u"", 42, 19, false, 0, 0, false, false, false, hkOwn},
    {u"actPrintPreview", u"File", u"Print Pre&view...", u"Print Preview", u"", 7, 4, false, 0, 0, false, false, false, hkOwn},
    {u"actOpenData", u"FileOpen", u"&Open...", u"Open", u"Ctrl+O", 1, 0, false, 0, 0, false, false, false, hkOwn},
    {u"actOpenLayout", u"FileOpen", u"Open &Layout...", u"Open Kelvra layout file", u"Ctrl+L", 2, 27, false, 0, 0, false, false, false, hkOwn},
    {u"actSave", u"FileSave", u"&Save Data", u"Save", u"Ctrl+S", 3, 5, false, 0, 0, false, false, false, hkOwn},
    {u"actSaveDataLayout", u"FileSave", u"Data File &with Layout...", u"Save current data and layout", u"", 2004, 40, false, 0, 0, false, false, false, hkOwn},
    {u"actSaveLayout", u"FileSave", u"Save &Layout to File...", u"Save current layout", u"", 38, 40, false, 0, 0, false, false, false, hkOwn},
    {u"actHelpAbout", u"Help", u"", u"", u"", 67, 142, false, 0, 0, false, false, false, hkOwn},
    {u"actHelpUsing", u"Help", u"", u"", u"F1", 66, 143, false, 0, 0, false, false, false, hkOwn},
    {u"actAutoSize", u"View", u"A&uto Size", u"Auto Size", u"Ctrl+U", 21, 6, false, 0, 0, false, false, false, hkOwn},
    {u"actBestFitAll", u"View", u"&Best Fit All", u"Best Fit (all columns)", u"Ctrl+B", 22, 7, false, 0, 0, false, false, false, hkOwn},
    {u"actFullCollapse", u"View", u"C&ollapse All", u"Collapse All", u"", 23, 8, false, 0, 0, false, false, false, hkOwn},
    {u"actFullExpand", u"View", u"E&xpand All", u"Expand All", u"", 24, 9, false, 0, 0, false, false, false, hkOwn},
    {u"actSwapTiles", u"View", u"&Swap Tiles", u"Swap Tiles", u"", 0, 99, false, 0, 0, false, false, false, hkOwn},
    {u"actDefFont", u"View", u"&Font...", u"Font", u"", 25, 17, false, 0, 0, false, false, false, hkOwn},
    {u"actFindNext", u"Search", u"&Find", u"Perform search", u"F3", 28, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actColorsMore", u"", u"&More Colors", u"", u"", 2027, -1, false, 0, 0, false, false, false, hkNone},
    {u"actClearSearch", u"Search", u"&Clear Search", u"Clear Search", u"", 28, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actColorSearch", u"Search", u"&Highlight Color...", u"Color Search", u"", 28, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actExit", u"File", u"E&xit", u"Exit Application", u"Alt+F4", 44, 1, false, 0, 0, false, false, false, hkOwn},
    {u"actOCXTools", u"View", u"OCX Tools", u"Toolbars", u"", 0, 87, false, 0, 0, false, false, false, hkNone},
    {u"actChartExport", u"Charts", u"&Export Chart...", u"Export Chart", u"", 31, 41, false, 0, 0, false, false, false, hkOwn},
    {u"actChartEditTitles", u"Charts", u"C&hart Properties...", u"Chart Properties...", u"", 29, 91, false, 0, 0, false, false, false, hkOwn},
    {u"actShowMatching", u"Search", u"&Show Only Matching Records", u"Show Only Matching Records", u"", 28, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actGridSettings", u"View", u"Grid S&ettings...", u"Grid Settings", u"", 18, 100, false, 0, 0, false, false, false, hkOwn},
    {u"actAxisWizard", u"Charts", u"Axis Wizard", u"Axis Wizard", u"", 0, -1, false, 0, 0, false, true, false, hkNone},
    {u"actExportChart", u"File", u"&Export Chart...", u"Export Chart", u"", 0, 41, false, 0, 0, false, false, false, hkOwn},
    {u"actSaveAs", u"FileSave", u"Save Data &As...", u"Save As|Save curent file under a new file name", u"", 37, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actRevertOptions", u"View", u"&Revert View...", u"Revert View", u"", 19, 96, false, 0, 0, false, false, false, hkOwn},
    {u"actEdit", u"Edit", u"&Edit", u"", u"", 0, -1, false, 0, 0, false, false, false, hkEmpty},
    {u"actEditCut", u"Edit", u"Cu&t", u"", u"", 45, 115, false, 0, 0, false, false, true, hkEmpty},
    {u"actEditCopy", u"Edit", u"&Copy", u"", u"", 46, 114, false, 0, 0, false, false, false, hkOwn},
    {u"actEditPaste", u"Edit", u"&Paste", u"", u"", 47, 116, false, 0, 0, false, false, true, hkEmpty},
    {u"actChartRefresh", u"Charts", u"Refresh", u"Refresh Chart", u"", 0, 96, false, 0, 0, false, false, false, hkOwn},
    {u"actConditionalFormat", u"View", u"&Conditional Formatting...", u"Conditional Formatting", u"", 20, 82, false, 0, 0, false, false, false, hkOwn},
    {u"actFormatBold", u"Format", u"&Bold", u"Bold", u"", 8, 104, true, 0, 0, false, false, false, hkOwn},
    {u"actFormatItalic", u"Format", u"&Italic", u"Italics", u"", 9, 105, true, 0, 1, false, false, false, hkOwn},
    {u"actFormatUnderline", u"Format", u"&Underline", u"Underline", u"", 10, 106, true, 0, 2, false, false, false, hkOwn},
    {u"actFormatLeft", u"Format", u"&Left", u"Align Left", u"", 11, 107, true, 1, 3, false, false, false, hkOwn},
    {u"actFormatCenter", u"Format", u"&Center", u"Center", u"", 12, 108, true, 1, 4, false, false, false, hkOwn},
    {u"actFormatRight", u"Format", u"&Right", u"Align Right", u"", 13, 109, true, 1, 5, false, false, false, hkOwn},
    {u"actFormatCurrency", u"Format", u"Currenc&y", u"Currency Style", u"", 14, 110, false, 0, 6, false, false, false, hkOwn},
    {u"actFormatComma", u"Format", u"Co&mma", u"Comma Style", u"", 15, 111, false, 0, 7, false, false, false, hkOwn},
    {u"actViewNewTab", u"Charts", u"&Create Chart/Pivot Table", u"Create Chart/Pivot Table", u"", 26, 98, false, 0, 0, false, false, false, hkOwn},
    {u"actFileOpenDatabase", u"File", u"Open &Database...", u"Select a new database", u"", 0, 121, false, 0, 0, false, false, false, hkOwn},
    {u"actWhatsThis", u"Help", u"&What's This?", u"What's This?", u"", 0, 23, false, 0, 0, false, false, false, hkOwn},
    {u"actEditUndo", u"Edit", u"&Undo", u"", u"Ctrl+Z", 0, 124, false, 0, 0, false, false, false, hkOwn},
    {u"actEditRedo", u"Edit", u"&Redo", u"", u"Ctrl+Y", 0, 125, false, 0, 0, false, false, false, hkOwn},
    {u"actTranspose", u"View", u"&Transpose", u"Transpose the crosstab definition", u"", 0, 103, false, 0, 0, false, false, false, hkOwn},
    {u"actHTMLViewClose", u"", u"&Close HTML", u"", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actHTMLViewOpen", u"", u"&Open HTML", u"", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actFR3Outline", u"FR3Tools", u"Outline", u"Outline", u"", 0, 11, true, 0, 0, true, false, false, hkOwn},
    {u"actFR3DragTool", u"FR3Tools", u"Drag Tool", u"Drag Tool", u"", 0, 12, true, 4, 0, true, false, false, hkOwn},
    {u"actFR3ZoomTool", u"FR3Tools", u"Zoom Tool", u"Zoom Tool", u"", 0, 20, true, 4, 0, false, false, false, hkOwn},
    {u"actFR3FirstPage", u"FR3Tools", u"First Page", u"First Page", u"", 0, 13, false, 0, 0, false, false, false, hkOwn},
    {u"actFR3PriorPage", u"FR3Tools", u"Prior Page", u"Prior Page", u"", 0, 14, false, 0, 0, false, false, false, hkOwn},
    {u"actFR3PageNumber", u"FR3Tools", u"Page Number", u"Page Number", u"", 0, -1, false, 0, 0, false, false, false, hkEmpty},
    {u"actFR3NextPage", u"FR3Tools", u"Next Page", u"Next Page", u"", 0, 15, false, 0, 0, false, false, false, hkOwn},
    {u"actFR3LastPage", u"FR3Tools", u"Last Page", u"Last Page", u"", 0, 16, false, 0, 0, false, false, false, hkOwn},
    {u"actZoomPageWidth", u"Zoom", u"&Page width", u"Page width", u"", 0, 34, true, 22, 2, false, false, false, hkOwn},
    {u"actZoomWholePage", u"Zoom", u"&Whole page", u"Whole page", u"", 0, 33, true, 22, 1, false, false, false, hkOwn},
    {u"actZoomPage100", u"Zoom", u"100%", u"100%", u"", 0, 35, true, 22, 100, true, false, false, hkOwn},
    {u"actZoomTwoPages", u"Zoom", u"&Two pages", u"", u"", 0, 36, true, 22, 3, false, false, false, hkOwn},
    {u"actZoom", u"Zoom", u"Zoom GLOBAL", u"", u"", 0, -1, false, 0, 0, false, false, false, hkEmpty},
    {u"actReopen", u"File", u"&Reopen", u"", u"", 0, -1, false, 0, 0, false, true, false, hkEmpty},
    {u"actDateAnalitics", u"View", u"Date &Analitics", u"", u"F7", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actDateAnaliticsSettings", u"View", u"Settings", u"", u"F8", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actIncrementDec", u"", u"Increment Decimal", u"Increment Decimal", u"", 0, 127, false, 0, 0, false, false, false, hkOwn},
    {u"actDecrementDec", u"", u"Decrement Decimal", u"Decrement Decimal", u"", 0, 128, false, 0, 0, false, false, false, hkOwn},
    {u"actDateRudovidid", u"View", u"Date Verozavir", u"Date Verozavir", u"", 0, 129, false, 0, 0, false, false, false, hkOwn},
    {u"actRefresh", u"", u"Refresh", u"", u"", 0, 136, false, 0, 0, false, true, false, hkNone},
    {u"actPieChart", u"", u"Pie Chart", u"", u"", 0, 135, false, 0, 0, false, false, false, hkOwn},
    {u"actColumnChart", u"", u"Column Chart", u"", u"", 0, 134, false, 0, 0, false, false, false, hkOwn},
    {u"actFormatfrm", u"", u"Format", u"Format", u"", 0, 131, false, 0, 0, false, false, false, hkNone},
    {u"actChartNew", u"Charts", u"Chart/Pivot", u"Create Charts or Pivots", u"", 0, 132, false, 0, 0, false, false, false, hkOwn},
    {u"actSetGrouponSort", u"", u"Group on Sort", u"", u"", 0, -1, true, 0, 0, false, false, false, hkOwn},
    {u"actAutoSummary", u"", u"Auto Summary", u"", u"", 0, -1, true, 0, 0, false, false, false, hkOwn},
    {u"actShowGroupFooter", u"", u"Show GroupFooter", u"", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actshowColumnFooter", u"", u"Show Column Footer", u"", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actBarChart", u"", u"Bar Chart", u"", u"", 0, 139, false, 0, 0, false, false, false, hkOwn},
    {u"actAreaChart", u"", u"Area Chart", u"", u"", 0, 137, false, 0, 0, false, false, false, hkOwn},
    {u"actLineChart", u"", u"Line Chart", u"", u"", 0, 138, false, 0, 0, false, false, false, hkOwn},
    {u"actDoughnut", u"", u"Doughnut Chart", u"", u"", 0, 136, false, 0, 0, false, false, false, hkOwn},
    {u"actDynamicPivot", u"", u"Pivot", u"", u"", 0, 103, false, 0, 0, false, false, false, hkOwn},
    {u"actShowCountOnGroupHeaders", u"", u"Show Count on Group Headers", u"", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actSaveLayoutLocalAs", u"", u"Save Layout As", u"", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actSaveLayoutAs", u"FileSave", u"Save Layout As", u"", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actSaveLayoutLocal", u"", u"Save Layout", u"", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actSmartphoneOthers", u"", u"Smartphone/Others", u"", u"", 0, -1, false, 0, 0, false, true, true, hkOwn},
    {u"actSendiPhone", u"", u"iPhone", u"", u"", 0, -1, false, 0, 0, false, true, true, hkOwn},
    {u"actRefreshView", u"", u"RefreshView", u"", u"", 0, 96, false, 0, 0, false, true, true, hkNone},
    {u"actOrganizeLayouts", u"", u"Manage Smart Views", u"Manage Smart Views", u"", 0, -1, false, 0, 0, false, false, false, hkOwn},
    {u"actOtherSettings", u"", u"actOther", u"", u"", 0, 141, false, 0, 0, false, false, true, hkOwn},
    {u"actAutoSynchronize", u"", u"actAutoSynchronize", u"", u"", 0, -1, false, 0, 0, false, false, false, hkNone},
    {u"actQuickStartGuide", u"Help", u"Quick Start &Guide", u"", u"", 0, 149, false, 0, 0, false, true, false, hkNone},
    {u"actGettingStarted", u"Help", u"Quick Start &Demos", u"", u"", 0, 150, false, 0, 0, false, true, false, hkNone},
    {u"actReferFriend", u"Help", u"&Invite a Friend", u"", u"", 0, 165, false, 0, 0, false, true, false, hkNone},
}};

TobaDataModule* gModule = nullptr;

constexpr char16_t kSection[] = u"Form\\TKelvraX";

// Registry value → the action whose checked state it holds.
struct TStoredCheck {
  const char16_t* Value;
  TActionId Id;
};
constexpr TStoredCheck kStoredChecks[] = {
    {u"ViewSearch", TActionId::actShowSearch},
    {u"ViewButtons", TActionId::actShowButtons},
    {u"ViewChartbar", TActionId::actShowChartsbar},
    {u"ViewFR3bar", TActionId::actShowFR3Tools},
    {u"GrouponSort", TActionId::actSetGrouponSort},
    {u"AutoSummary", TActionId::actAutoSummary},
    {u"ShowCountOnGroupHeaders", TActionId::actShowCountOnGroupHeaders},
    {u"DSAutoSynch", TActionId::actAutoSynchronize},
    {u"ShowGroupFooter", TActionId::actShowGroupFooter},
    {u"ShowColumnFooter", TActionId::actshowColumnFooter},
};

bool IsNumericOrdinal(int t) {
  switch (t) {
    case 2: case 3: case 4: case 6: case 7: case 8: case 14: case 25: return true;
    default: return false;
  }
}

bool IsDateOrdinal(int t) { return t == 9 || t == 10 || t == 11; }

WideString ModuleText(const WideString& text) { return TranslateText("TobaDataModule", text); }

// Opens the frame's section below the key settings is open on; the key is restored after.
class TSectionScope {
 public:
  TSectionScope(TRegistry& r, bool create) : r_(r), path_(r.CurrentPath()) { open_ = r_.OpenKey(kSection, create); }
  ~TSectionScope() {
    if (open_) r_.OpenKey(u"\\" + path_, false);
  }
  bool Open() const { return open_; }

 private:
  TRegistry& r_;
  WideString path_;
  bool open_;
};

}  // namespace

DOZO_CLASS_IMPL(TobaDataModule) {}

const std::array<TActionDef, kDataModuleActionCount>& DataModuleActionDefs() { return kDefs; }

TActionId FindActionId(const WideString& name) {
  for (size_t k = 0; k < kDefs.size(); ++k)
    if (name == kDefs[k].Name) return TActionId(k);
  return TActionId::Count;
}

void TActionFrameState::ReadFocusAndClipboard() {
  FocusIsEdit = FocusedControlIsEdit();
  ClipboardHasText = Clipboard().HasText();
}

TobaDataModule* DataModule() { return gModule; }
void SetDataModule(TobaDataModule* module) { gModule = module; }

std::vector<WideString> SplitFeatureList(const WideString& list) {
  const WideString up = UpperCase(list);
  char16_t sep = 0;
  if (up.find(u';') != WideString::npos) sep = u';';
  else if (up.find(u',') != WideString::npos) sep = u',';
  else if (up.find(u'|') != WideString::npos) sep = u'|';
  std::vector<WideString> out;
  if (!sep) {
    if (!up.empty()) out.push_back(up);
    return out;
  }
  size_t start = 0;
  for (;;) {
    const size_t at = up.find(sep, start);
    WideString piece = up.substr(start, at == WideString::npos ? WideString::npos : at - start);
    if (!piece.empty()) out.push_back(std::move(piece));
    if (at == WideString::npos) break;
    start = at + 1;
  }
  return out;
}

TobaDataModule::TobaDataModule(TComponent* owner) : TComponent(owner) {
  SetName("obaDataModule");
  images_ = new TCustomImageList(this, 16, 16);
  Actions = new TActionList(this);
  Actions->SetName("Actions");
  Actions->SetImages(images_);
  Actions->OnExecute = [this](TAction* a, bool& handled) { ListExecute(a, handled); };
  TAction** fields[] = {
#define DOZO_OBDATA_ADDR(n) &n,
      DOZO_OBDATA_ACTIONS(DOZO_OBDATA_ADDR)
#undef DOZO_OBDATA_ADDR
  };
  for (size_t k = 0; k < kDefs.size(); ++k) {
    const TActionDef& d = kDefs[k];
    auto* a = new TAction(this);
    a->SetName(WideToUtf8(d.Name));
    a->SetCategory(d.Category);
    a->SetCaption(d.Caption);
    a->SetHint(d.Hint);
    a->SetShortCut(TextToShortCut(d.ShortCut));
    a->SetHelpContext(d.HelpContext);
    a->SetImageIndex(d.ImageIndex);
    a->SetAutoCheck(d.AutoCheck);
    a->SetGroupIndex(d.GroupIndex);
    a->SetTag(d.Tag);
    a->SetActionList(Actions);
    if (d.Checked) a->SetChecked(true);
    if (d.Hidden) a->SetVisible(false);
    if (d.Disabled || d.Handler == hkNone) a->SetEnabled(false);
    const TActionId id = TActionId(k);
    if (d.Handler != hkNone) a->OnExecute = [this, id](TObject* s) { ActionExecute(id, static_cast<TAction*>(s)); };
    *fields[k] = a;
    byId_[k] = a;
  }
  if (!gModule) gModule = this;
}

TobaDataModule::~TobaDataModule() {
  if (gModule == this) gModule = nullptr;
}

void TobaDataModule::ListExecute(TAction* action, bool& handled) {
  // Every command is logged before its handler runs; the handler still runs.
  ReportProgress(this, u"User action " + Utf8ToWide(action->Name()) + u" \"" + action->Caption() + u"\"");
  handled = false;
}

void TobaDataModule::ActionExecute(TActionId id, TAction* action) {
  if (kDefs[size_t(id)].Handler == hkEmpty) return;
  switch (id) {
    case TActionId::actShowPane:
      client_->ShowTaskPane(action->Checked());
      return;
    case TActionId::actFileNew:
      // Inside the host the executable is the host program itself: start nothing, say so.
      if (LibraryMode) {
        Dialogs().MessageBox(ModuleText(u"A new window cannot be opened from inside the host program."),
                             W(ProductName()), mb::OK | mb::IconInformation);
        return;
      }
      break;
    case TActionId::actExport:
    case TActionId::actEmail:
      RunExport(id == TActionId::actEmail);
      return;
    default:
      break;
  }
  client_->ActionExecuted(id, *action);
}

void TobaDataModule::RunExport(bool email) {
  try {
    if (ChartSheetInFront && ChartSheetInFront()) {
      if (email) {
        if (EmailChart) EmailChart();
      } else if (ExportChartImage) {
        ExportChartImage();
      }
    } else if (ExportDialog) {
      ExportDialog(email);
    }
  } catch (const std::exception& e) {
    Dialogs().MessageBox(Utf8ToWide(e.what()), W(ProductName()), mb::OK);
  }
}

void TobaDataModule::RunToolbarHandlers() {
  for (TAction* a : {actShowButtons, actShowSearch, actShowChartsbar, actShowFR3Tools}) client_->ActionExecuted(FindActionId(Utf8ToWide(a->Name())), *a);
}

void TobaDataModule::LoadSettings(TRegistry& settings) {
  FeatureOpenFile = FeatureOpenLayout = FeatureSaveFile = FeatureExport = FeatureEmail = FeaturePrint = FeatureChart =
      FeaturePivotTable = true;
  actConditionalFormat->SetVisible(true);
  actAxisWizard->SetVisible(false);
  actChartRefresh->SetVisible(false);
  actExit->SetVisible(!LibraryMode);
  actFileClose->SetVisible(!LibraryMode);
  actShowButtons->SetVisible(!LibraryMode);
  actOCXTools->SetVisible(LibraryMode);
  actShowPane->SetVisible(false);
  bool reopen = false;
  {
    TSectionScope scope(settings, false);
    if (scope.Open()) {
      for (const TStoredCheck& s : kStoredChecks) {
        TAction* a = Action(s.Id);
        try {
          if (settings.ValueExists(s.Value)) a->SetChecked(settings.ReadBool(s.Value));
        } catch (const std::exception&) {
          // A value of another type keeps the action's state.
        }
      }
      try {
        if (settings.ValueExists(u"ReOpen")) reopen = settings.ReadBool(u"ReOpen");
      } catch (const std::exception&) {
      }
    }
  }
  actFileOpenDatabase->SetVisible(ShowDatabase);
  actReopen->SetVisible(reopen);
  const WideString product = W(ProductName());
  actHelpAbout->SetCaption(u"&About " + product);
  actHelpUsing->SetCaption(u"Using " + product);
  actQuickStartGuide->SetVisible(false);
  actGettingStarted->SetVisible(false);
  actReferFriend->SetVisible(false);
  actHelpAbout->SetHint(Format(u"About|About %s", {product}));
  actHelpUsing->SetHint(StringReplace(actHelpUsing->Caption(), u"&", u"", rfReplaceAll));
  RunToolbarHandlers();
  if (LibraryMode)
    for (TAction* a : {actSave, actColumns, actFindNext, actOpenData, actOpenLayout, actViewNewTab, actHelpUsing, actExit})
      a->SetShortCut(scNone);
  actEditUndo->SetVisible(UndoSwitch);
  actEditRedo->SetVisible(UndoSwitch);
  actSaveLayoutLocal->SetCaption(u"Save Layout to Server");
  actSaveLayoutLocal->SetHint(u"Save Layout to Server");
  actSaveLayoutLocalAs->SetCaption(u"Save Layout to Server As");
  actSaveLayoutLocalAs->SetHint(u"Save Layout to Server As");
}

void TobaDataModule::SaveSettings(TRegistry& settings) {
  TSectionScope scope(settings, true);
  if (!scope.Open()) return;
  for (const TStoredCheck& s : kStoredChecks) settings.WriteBool(s.Value, Action(s.Id)->Checked());
}

void TobaDataModule::LoadActionImages(const WideString& fileName) {
  if (fileName.empty()) return;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(fileName)), ec)) return;
  TBitmap strip;
  try {
    strip.LoadFromFile(fileName);
  } catch (const std::exception&) {
    return;  // an unreadable file leaves the images as they were
  }
  // The bitmap is a strip of images of the list's size, left to right.
  const int w = images_->Width(), h = images_->Height();
  const QImage& all = strip.Image();
  if (w <= 0 || all.width() < w) return;
  images_->Clear();
  for (int x = 0; x + w <= all.width(); x += w) {
    TBitmap one;
    one.SetImage(all.copy(x, 0, w, std::min(h, all.height())));
    images_->AddMasked(one, clFuchsia);
  }
  Actions->SetImages(images_);
}

void TobaDataModule::EnableSearchActions(bool enabled) {
  actFindNext->SetEnabled(enabled);
  actColorSearch->SetEnabled(enabled);
  actClearSearch->SetEnabled(enabled);
}

void TobaDataModule::DisableFeatures(const WideString& list) {
  bool* switches[] = {&FeatureOpenFile, &FeatureOpenLayout, &FeatureSaveFile, &FeatureExport,
                      &FeatureEmail,    &FeaturePrint,      &FeatureChart,    &FeaturePivotTable};
  for (const WideString& key : SplitFeatureList(list))
    for (size_t k = 0; k < std::size(kFeatureKeywords); ++k)
      if (key == kFeatureKeywords[k]) *switches[k] = false;
}

void TobaDataModule::ApplyButtonSettings(const std::function<bool(const WideString&, WideString&)>& attribute) {
  auto flag = [&](const char16_t* name, const char16_t* def) {
    WideString v;
    if (!attribute || !attribute(name, v)) v = def;
    return StrToBoolDef(std::u16string_view(v), true);
  };
  actColumns->SetVisible(true);
  actOpenData->SetVisible(flag(u"openbutton", u"1"));
  actEmail->SetVisible(flag(u"mailbutton", u"1"));
  const bool save = flag(u"savebutton", u"1");
  actSave->SetVisible(save && !LibraryMode);
  actSaveAs->SetVisible(save);
  actExport->SetVisible(true);
  actPrint->SetVisible(flag(u"printbutton", u"1"));
  actPageSetup->SetVisible(actPrint->Visible());
  actPrintPreview->SetVisible(actPrint->Visible());
  actSearch->SetVisible(flag(u"searchbutton", u"1"));
  actAutoSize->SetVisible(actGridSettings->Visible());
  actBestFitAll->SetVisible(actGridSettings->Visible());
  actConditionalFormat->SetVisible(actGridSettings->Visible());
  ColumnsHidden = !actColumns->Visible();
}

void TobaDataModule::ResetButtons() {
  for (TAction* a : {actOpenLayout, actColumns, actOpenData, actEmail, actExport, actSaveAs, actPrint, actPageSetup})
    a->SetVisible(true);
  actSave->SetVisible(!LibraryMode);
  ColumnsHidden = false;
}

void TobaDataModule::UpdateMatchingCaption(IActionGrid& grid) {
  actShowMatching->SetCaption(grid.ShowsMatchingOnly() ? ModuleText(u"&Show All Records")
                                                       : ModuleText(u"&Show Only Matching Records"));
  actClearSearch->SetEnabled(true);
}

void TobaDataModule::UpdateFormatActions(IActionGrid& grid) {
  TAction* fontAlign[] = {actFormatBold, actFormatItalic, actFormatUnderline, actFormatLeft, actFormatCenter, actFormatRight};
  TAction* number[] = {actFormatCurrency, actFormatComma, actIncrementDec, actDecrementDec};
  if (grid.HasFocusedColumn()) {
    for (TAction* a : fontAlign) a->SetEnabled(true);
    const uint8_t style = grid.FocusedFontStyle();
    actFormatBold->SetChecked(style & 1);
    actFormatItalic->SetChecked(style & 2);
    actFormatUnderline->SetChecked(style & 4);
    const int al = grid.FocusedAlignment();
    actFormatLeft->SetChecked(al == 0);
    actFormatCenter->SetChecked(al == 2);
    actFormatRight->SetChecked(al == 1);
    for (TAction* a : number) {
      a->SetChecked(false);
      a->SetEnabled(false);
    }
    actBestFitAll->SetChecked(false);
    actAutoSize->SetChecked(false);
    if (grid.SizingMode() == 3) actBestFitAll->SetChecked(true);
    else if (grid.SizingMode() == 2) actAutoSize->SetChecked(true);
    if (grid.IsCrossTab()) {
      const bool on = grid.DataDefinitionCount() > 0 && IsNumericOrdinal(grid.FirstDefinitionFieldType());
      for (TAction* a : number) a->SetEnabled(on);
    } else {
      const bool on = IsNumericOrdinal(grid.FocusedFieldType());
      for (TAction* a : number) a->SetEnabled(on);
      const WideString fmt = grid.FocusedDisplayFormat();
      actFormatCurrency->SetChecked(fmt.find(u'$') != WideString::npos);
      actFormatComma->SetChecked(fmt.find(u',') != WideString::npos);
    }
    actEditCopy->SetEnabled(true);
  } else {
    for (TAction* a : fontAlign) a->SetEnabled(false);
    for (TAction* a : number) a->SetEnabled(false);
  }
  grid.UpdateWrapperActions();
}

void TobaDataModule::UpdateUndoActions(bool canUndo, bool canRedo, const WideString& undoCaption,
                                       const WideString& redoCaption) {
  actEditUndo->SetEnabled(canUndo);
  actEditRedo->SetEnabled(canRedo);
  actEditUndo->SetCaption(undoCaption);
  actEditRedo->SetCaption(redoCaption);
}

void TobaDataModule::UpdatePrintActions(IActionDocument* d, int printerIndex) {
  if (printerIndex != -1 && d) {
    actPrint->SetEnabled(FeaturePrint && d->CanPrint());
    actPrintPreview->SetEnabled(FeaturePrint && d->CanPrintPreview());
  } else {
    actPrint->SetEnabled(false);
    actPrintPreview->SetEnabled(false);
  }
  actPageSetup->SetEnabled(actPrint->Enabled());
  actZoom->SetVisible(d && d->HasZoom());
  actPrintPreview->SetVisible(actPrintPreview->Enabled() && !actZoom->Visible());
}

void TobaDataModule::UpdateActions(IActionDocument* D, int K, IActionGrid* W, const TActionFrameState& f) {
  const int T = f.TypeCode, C = f.ContainerKind;
  // 1
  actFileClose->SetEnabled(D != nullptr);
  actRevertOptions->SetEnabled(T == 1 || T == 2 || T == 4);
  // 2
  if (f.Opening) return;
  // 3
  bool hasGrid = W != nullptr, isChart = false, isPivot = false, isReportEngine = false;
  switch (K) {
    case 1: hasGrid = true; break;
    case 2: hasGrid = true; isPivot = true; break;
    case 3: case 4: case 7: case 9: case 10: isChart = true; break;
    case 5:
      hasGrid = f.TiledMainIsDataGrid;
      isPivot = hasGrid;
      isChart = !hasGrid;
      break;
    case 6: isReportEngine = D && D->IsReportEngine3(); break;
    default: break;
  }
  // A view kind may claim a grid the wrapper does not have: the grid rules need one.
  if (!W) hasGrid = false;
  const bool isDataGrid = hasGrid && !W->IsCrossTab();
  const bool isGrouped = isDataGrid && W->GroupColumnCount() > 0;
  const bool isLayoutReport = C == 3;
  // 4
  actOpenData->SetEnabled(FeatureOpenFile);
  actOpenLayout->SetEnabled(D && FeatureOpenLayout && !isLayoutReport);
  actOpen->SetEnabled(actOpenData->Enabled() || actOpenLayout->Enabled());
  actSaveAs->SetEnabled(D && FeatureSaveFile);
  actSaveLayout->SetEnabled(D && FeatureSaveFile && !isLayoutReport);
  actSave->SetEnabled(actSaveAs->Enabled() && f.Modified && C == 2 && T == 4);
  // 5
  if (D) {
    actShowChartsbar->SetEnabled(isChart);
    client_->ActionExecuted(TActionId::actShowChartsbar, *actShowChartsbar);
    if (K == 6) {
      actShowFR3Tools->SetEnabled(true);
      actShowFR3Tools->SetChecked(true);
      client_->ActionExecuted(TActionId::actShowFR3Tools, *actShowFR3Tools);
    }
  }
  if (!D || K != 6) {
    actShowFR3Tools->SetChecked(false);
    actShowFR3Tools->SetEnabled(false);
    client_->ActionExecuted(TActionId::actShowFR3Tools, *actShowFR3Tools);
  }
  // 6
  for (TAction* a : {actViewNewTab, actChartNew, actAutoSize, actBestFitAll, actGridSettings, actRevertOptions,
                     actDateAnalitics, actFullCollapse, actFullExpand, actDefFont})
    a->SetVisible(!isLayoutReport);
  actColumns->SetVisible(!isLayoutReport && !ColumnsHidden);
  actTranspose->SetVisible(false);
  // 7
  actPredefinedFilters->SetEnabled(hasGrid && D && D->HasReportWrapper() && W->PredefinedFilterCount() > 0);
  // 8
  actViewNewTab->SetEnabled(D && (FeatureChart || FeaturePivotTable) && f.MainPageActive);
  actChartNew->SetEnabled(actViewNewTab->Enabled());
  actHTMLViewOpen->SetVisible(D && f.MainPageActive);
  actHTMLViewClose->SetVisible(D && f.MainPageActive);
  // 9
  actAutoSize->SetEnabled(hasGrid);
  actBestFitAll->SetEnabled(actAutoSize->Enabled());
  actGridSettings->SetEnabled(hasGrid);
  actColumns->SetEnabled(hasGrid);
  actFilters->SetEnabled(hasGrid);
  actDateRudovidid->SetEnabled(isDataGrid);
  // 10
  bool dateColumn = false;
  if (hasGrid && !isPivot) {
    const int n = W->ColumnCount();
    for (int k = 0; k < n && !dateColumn; ++k) dateColumn = IsDateOrdinal(W->ColumnFieldType(k));
  }
  actDateAnalitics->SetEnabled(dateColumn);
  // 11
  actTranspose->SetEnabled(isPivot);
  actFullCollapse->SetEnabled(isGrouped || isPivot);
  actFullExpand->SetEnabled(isGrouped || isPivot);
  actDefFont->SetEnabled(hasGrid);
  actConditionalFormat->SetEnabled(isDataGrid);
  actConditionalFormat->SetVisible(!isLayoutReport);
  // 12
  actSearch->SetEnabled(D && !isChart);
  actFindNext->SetEnabled(D != nullptr);
  actShowMatching->SetEnabled(!isLayoutReport && !f.SearchTextEmpty);
  actColorSearch->SetEnabled(actFindNext->Enabled());
  actClearSearch->SetEnabled(actFindNext->Enabled());
  // 13
  if (hasGrid && D && D->HasReportWrapper()) UpdateMatchingCaption(*W);
  // 14
  actEdit->SetEnabled(UndoSwitch || (D && !isChart));
  actEditCut->SetEnabled(false);
  actEditCopy->SetEnabled(f.FocusIsEdit || (hasGrid && W->HasKeyboardFocus()));
  actEditPaste->SetEnabled(f.ClipboardHasText && f.FocusIsEdit);
  // 15
  for (TAction* a : {actChartExport, actChartEditTitles, actChartsGallery, actAxisWizard}) a->SetEnabled(isChart);
  actExportChart->SetVisible(isChart);
  actChartRefresh->SetChecked(isChart && f.ChartAutoRefresh);
  actChartRefresh->SetEnabled(actChartRefresh->Checked() || (isChart && D && D->MainHasFilteredColumns()));
  // 16
  for (TAction* a : {actFormatBold, actFormatItalic, actFormatUnderline, actFormatLeft, actFormatCenter, actFormatRight,
                     actFormatCurrency, actFormatComma, actIncrementDec, actDecrementDec, actDefFont, actColumns})
    a->SetEnabled(hasGrid);
  for (TAction* a : {actShowGroupFooter, actshowColumnFooter, actShowCountOnGroupHeaders, actSetGrouponSort, actAutoSummary})
    a->SetEnabled(isDataGrid);
  if (W) {
    actShowGroupFooter->SetChecked(!W->NoGroupSummaries());
    actshowColumnFooter->SetChecked(W->ColCalculations());
  }
  if (hasGrid) UpdateFormatActions(*W);
  // 17
  actExport->SetEnabled(D && FeatureExport && D->ExportAvailable());
  actEmail->SetEnabled(D && FeatureEmail && D->ExportAvailable());
  // 18
  actSwapTiles->SetVisible(K == 5);
  for (TAction* a : {actFR3Outline, actFR3DragTool, actFR3ZoomTool}) a->SetVisible(isReportEngine);
  for (TAction* a : {actFR3FirstPage, actFR3PriorPage, actFR3PageNumber, actFR3NextPage, actFR3LastPage})
    a->SetEnabled(D && isLayoutReport);
  // 19
  UpdatePrintActions(D, f.PrinterIndex);
  for (TAction* a : {actZoomPageWidth, actZoomWholePage, actZoomPage100, actZoomTwoPages}) a->SetVisible(actZoom->Visible());
  // 20
  if (isReportEngine) {
    actFR3FirstPage->SetEnabled(!D->PreviewOnFirstPage());
    actFR3PriorPage->SetEnabled(!D->PreviewOnFirstPage());
    actFR3LastPage->SetEnabled(!D->PreviewOnLastPage());
    actFR3NextPage->SetEnabled(!D->PreviewOnLastPage());
  }
  // 21
  actPageSetup->SetEnabled(hasGrid);
  actPrintPreview->SetEnabled(hasGrid);
  actHelpAbout->SetVisible(true);
  actHelpAbout->SetEnabled(true);
  actPrintPreview->SetVisible(hasGrid);
  // Actions without a handler stay disabled whatever the rules said.
  for (size_t k = 0; k < kDefs.size(); ++k)
    if (kDefs[k].Handler == hkNone) byId_[k]->SetEnabled(false);
}

}  // namespace dozo
