// The frame's side of layout files: opening and saving them, the handlers every layout parser
// gets, the restore of the saved views and the option keys of XML data documents.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "KelvraImpl.h"
#include "EditMsg.h"
#include "OB_LayoutParser.h"
#include "OB_Wrapper.h"
#include "RtlServices.h"
#include "Util_XML.h"
#include "obViewInfo.h"
#include "qelAlert.h"
#include "qelDictionary.h"
#include "uAlert.h"
#include "uCoreCommonConsts.h"

namespace dozo {

using frame::TobViewInfo;

namespace {

constexpr const char16_t* kFilters[kViewKindCount] = {
    u"UNKNOWN",      u"VIEW-FILTERS",      u"CROSSTAB-FILTERS",       u"CROSSCHART_FILTERS",
    u"CHART-FILTERS", u"GRIDCHART-FILTERS", u"FREEFORM",               u"DRILLDOWNCHART-FILTERS",
    u"MAPVIEW-FILTERS", u"CHART-FILTERS",  u"DRILLDOWNCHART-FILTERS"};
constexpr const char16_t* kParentFilters[kViewKindCount] = {
    u"UNKNOWN",
    u"VIEW-PARENTFILTERS",
    u"CROSSTAB-PARENTFILTERS",
    u"CROSSCHART-PARENTFILTERS",
    u"CHART-PARENTFILTERS",
    u"GRIDCHART-PARENTFILTERS",
    u"FREEFORM",
    u"DRILLDOWNCHART-PARENTFILTERS",
    u"MAPVIEW-PARENTFILTERS",
    u"FUSIONCHART-PARENTFILTERS",
    u"FUSIONDRILLDOWNCHART-PARENTFILTERS"};
constexpr const char16_t* kUserFilters[kViewKindCount] = {
    u"UNKNOWN",          u"VIEW-USERFILTERS",      u"CROSSTAB-USERFILTERS", u"CROSSCHART-USERFILTERS",
    u"CHART-USERFILTERS", u"GRIDCHART-USERFILTERS", u"FREEFORM",             u"DRILLDOWNCHART-USERFILTERS",
    u"MAPVIEW-USERFILTERS", u"CHART-USERFILTERS",  u"DRILLDOWNCHART-USERFILTERS"};

// Far above any layout a user builds; a file with more views is cut there rather than making
// pages without end.
constexpr int kMaxLayoutViews = 1000;

int KindIndex(int kind) { return kind >= 0 && kind < kViewKindCount ? kind : 0; }

// The prefix of the filter children: the element name up to and including its first "-".
WideString FilterPrefix(const WideString& elementName) {
  const size_t dash = elementName.find(u'-');
  return dash == WideString::npos ? elementName : elementName.substr(0, dash + 1);
}

// The kinds a "VIEWS" child can restore; any other element is ignored.
bool RestorableKind(int kind) {
  return kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 7 || kind == 9 || kind == 10;
}

WideString Tr(const WideString& text) { return Translate(nullptr, text); }

WideString IntText(int32_t v) { return AnsiToWide(std::to_string(v)); }

bool EndsWithIgnoringCase(const WideString& text, const WideString& tail) {
  return text.size() >= tail.size() && SameText(text.substr(text.size() - tail.size()), tail);
}

std::vector<AnsiString> SplitNames(const AnsiString& text) {
  std::vector<AnsiString> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == AnsiString::npos) comma = text.size();
    if (comma > start) out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

}  // namespace

const char16_t* ViewFiltersElement(int kind) { return kFilters[KindIndex(kind)]; }
const char16_t* ViewParentFiltersElement(int kind) { return kParentFilters[KindIndex(kind)]; }
const char16_t* ViewUserFiltersElement(int kind) { return kUserFilters[KindIndex(kind)]; }

// ---- the views' defaults ---------------------------------------------------------------------

bool IFrameLayoutViews::LoadParentFilters(int page, TXmlNode node, const WideString& elementName) {
  TobgWrapper* w = Wrapper(page, 0);
  if (!w) return false;
  TXmlNode e = node.FindChildElement(elementName);
  if (!e || !e.FirstChildElement()) return false;
  w->LoadXMLFilters(e, FilterPrefix(elementName));
  return true;
}

void IFrameLayoutViews::LoadPageSetup(TXmlNode node) {
  if (TobViewInfo::Root().PageSetup) TobViewInfo::Root().PageSetup->LoadFromXML(node);
}

std::unique_ptr<TCustomLayoutParser> IFrameLayoutViews::NewLayoutParser() { return nullptr; }

// ---- opening and saving ------------------------------------------------------------------------

bool TCommonFrame::OpenLayoutDialog(const WideString& file) {
  AskSaveLayoutChanges();
  WideString name = file;
  if (name.empty()) {
    TFileChoice choice;
    choice.Title = Tr(u"Open Layout");
    choice.Filter = u"Layout File (*.obwl)|*.obwl";
    choice.FileMustExist = true;
    if (!Dialogs().OpenDialog(choice)) return false;
    name = choice.FileName;
  }
  if (name.empty() || !layoutViews_) return false;
  IFrameLayoutViews& views = *layoutViews_;
  bool applied = false;
  auto finish = [&] {
    Parts().UpdateInfoPanel();
    SetBusy(false);
    UpdateUI(false);
    if (LayoutPageIndex() > 0) {
      try {
        views.ActivatePage(LayoutPageIndex() - 1);
      } catch (const std::exception&) {
      }
    }
    UpdateUI(false);
    enabled_ = true;
  };
  enabled_ = false;
  Parts().SetStopPanelEnabled(true);
  SetBusy(true);
  try {
    views.BeginWrapperUpdate(0, 0);
    try {
      ResetView();
      applied = views.LoadLayout(name);
    } catch (...) {
      views.EndWrapperUpdate(0, 0, false);
      throw;
    }
    views.EndWrapperUpdate(0, 0, false);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return applied;
}

bool TCommonFrame::SaveLayout(const WideString& file, bool askName) {
  // A document that keeps no layout has nothing to write: that is no failure.
  if (!layoutViews_ || !layoutViews_->CanSaveLayout()) {
    UpdateUI(false);
    return true;
  }
  WideString name;
  if (askName) {
    TFileChoice choice;
    choice.DefaultExt = u"obwl";
    choice.Filter = u"Layout File (*.obwl)|*.obwl";
    choice.InitialDir = lastLayoutFolder_;
    choice.OverwritePrompt = true;
    choice.Title = AnsiToWide(ProductName()) + u" - " + Tr(u"Save As");
    if (Dialogs().SaveDialog(choice)) name = choice.FileName;
  } else if (!file.empty()) {
    name = file;
  } else {
    TFileChoice choice;
    choice.Title = Tr(u"Save Layout");
    choice.DefaultExt = u"obwl";
    choice.Filter = u"Layout File (*.obwl)|*.obwl";
    choice.OverwritePrompt = true;
    if (Dialogs().SaveDialog(choice)) name = choice.FileName;
  }
  if (name.empty()) {
    UpdateUI(false);
    return false;
  }
  const size_t slash = name.find_last_of(u'/');
  if (slash != WideString::npos) lastLayoutFolder_ = name.substr(0, slash);
  SetBusy(true);
  try {
    layoutViews_->SaveLayout(name, layoutViews_->PageCaption(0));
  } catch (...) {
    SetBusy(false);
    UpdateUI(false);
    throw;
  }
  SetBusy(false);
  UpdateUI(false);
  return true;
}

// ---- the parser's handlers -----------------------------------------------------------------------

std::unique_ptr<TCustomLayoutParser> TCommonFrame::AttachLayoutParser() {
  if (!layoutViews_) return nullptr;
  std::unique_ptr<TCustomLayoutParser> parser = layoutViews_->NewLayoutParser();
  if (!parser) return nullptr;
  parser->OnStatus = [this](const WideString& text) { Parts().ShowStatusText(text); };
  parser->OnColumnsApplied = [this](TCustomLayoutParser&, TXmlDocument& model) { RecreateViews(model); };
  parser->OnLinkingInfo = [this](TCustomLayoutParser&, TXmlNode node) {
    if (layoutViews_) layoutViews_->LoadLinkingInfo(node);
  };
  parser->OnPageSetup = [this](TCustomLayoutParser&, TXmlNode node) {
    if (layoutViews_) layoutViews_->LoadPageSetup(node);
  };
  parser->OnChart = [this](TCustomLayoutParser&, TXmlNode node, bool chartFile) { ApplyChartElement(node, chartFile); };
  parser->OnSettings = [this](TCustomLayoutParser&, TobgWrapper& wrapper, int32_t table, TXmlNode node) {
    ApplySettingsElement(&wrapper, table, node);
  };
  parser->OnBeforeLinking = [this](TCustomLayoutParser&) { PreRenderLargeGrid(); };
  return parser;
}

void TCommonFrame::ApplySettingsElement(TobgWrapper* wrapper, int table, TXmlNode node) {
  if (!layoutViews_ || !node) return;
  IFrameLayoutViews& views = *layoutViews_;
  // A settings element that cannot be read leaves what it could not set as it was.
  try {
    views.LoadSettings(wrapper, table, node);
    if (table != 2) return;
    WideString caption;
    ReadAttrW(node, u"caption", views.PageCaption(0), false, caption);
    views.SetPageCaption(0, caption);
    SetLayoutPageIndex(ReadIntAttr(node, u"pageindex", 1));
    ColumnCalc = ReadBoolAttr(node, u"columncalc", true);
    ColumnEdit = ReadBoolAttr(node, u"columnedit", true);
    BandEdit = ReadBoolAttr(node, u"bandedit", true);
    views.ApplyButtonSettings(node);
    TLayoutLoadSwitches sw;
    auto on = [&](const char16_t* name) { return node.GetAttribute(name) == u"1"; };
    sw.LoadPDF = on(u"loadpdf");
    sw.LoadHTML = on(u"loadhtml");
    sw.LoadXML = on(u"loadxml");
    sw.LoadXLS = on(u"loadxls");
    sw.LoadTXT = on(u"loadtxt");
    sw.AddInName = node.GetAttribute(u"loadaddin");
    // No add-in is ever loaded from a layout: the name is kept and reported.
    if (!sw.AddInName.empty())
      Alert(EAlertInfo("The layout names the add-in \"" + WideToUtf8(sw.AddInName) + "\"; add-ins are not loaded"));
    views.SetLoadSwitches(sw);
  } catch (const std::exception&) {
  }
}

void TCommonFrame::ApplyChartElement(TXmlNode node, bool isChartFile) {
  if (!isChartFile || !layoutViews_) return;
  IFrameLayoutViews& views = *layoutViews_;
  const int page = views.CreateView(4, false, -1, {}, true);
  if (page >= 0) views.LoadChart(page, node, 1);
  // The page index counts from 1: the new chart page (the last) is the one shown.
  SetLayoutPageIndex(views.PageCount());
}

void TCommonFrame::PreRenderLargeGrid() {
  if (!layoutViews_) return;
  IFrameLayoutViews& views = *layoutViews_;
  if (views.MainRowCount() <= 10000 || !views.EnterPreRender()) return;
  try {
    views.RestoreViews();
  } catch (...) {
    views.LeavePreRender();
    throw;
  }
  views.LeavePreRender();
}

// ---- restoring the views -------------------------------------------------------------------------

namespace {
struct TViewElement {
  int kind = 0;
  int32_t viewId = 0, parentId = 0, parentGridIndex = 0;
  WideString caption;
  bool shadow = false, filtered = false;
};
}  // namespace

void TCommonFrame::RecreateViews(TXmlDocument& model) {
  if (!layoutViews_) return;
  IFrameLayoutViews& views = *layoutViews_;
  Parts().ShowStatusText(Tr(u"Recreating the saved views."));
  const WideString loading = Tr(u"Loading") + u" ";
  views.BeginWrapperUpdate(0, 0);
  auto close = [&] {
    views.EndWrapperUpdate(0, 0, false);
    views.ActivatePage(0);
  };
  try {
    TXmlNode root = model.DocumentElement();
    TXmlNode list = root ? root.FindChildElement(u"VIEWS") : TXmlNode();
    int restored = 0;
    for (TXmlNode e = list ? list.FirstChildElement() : TXmlNode(); e; e = e.NextSiblingElement()) {
      TViewElement v;
      v.kind = frame::ViewKindOfElement(e.Name());
      if (!RestorableKind(v.kind)) continue;
      if (++restored > kMaxLayoutViews) {
        Alert(EAlertWarning("The layout holds more than " + std::to_string(kMaxLayoutViews) +
                            " views; the rest are not restored"));
        break;
      }
      v.viewId = ReadIntAttr(e, u"viewid", 0);
      v.parentId = ReadIntAttr(e, u"parentid", 0);
      ReadAttrW(e, u"caption", {}, false, v.caption);
      v.parentGridIndex = ReadIntAttr(e, u"parentgridindex", 0);
      v.shadow = ReadBoolAttr(e, u"shadownode", false);
      v.filtered = e.GetAttribute(u"filtered") == u"1";
      // Only grid views leave shadow nodes; any other kind has nothing to act on.
      if (v.shadow && v.kind != 1) continue;

      int parentPage = -1;
      TobViewInfo* parent = nullptr;
      if (!v.shadow) {
        parent = TobViewInfo::FindView(v.parentId);
        if (!parent) throw Exception("Parent node not found");
        parentPage = views.PageOf(*parent);
        if (parentPage >= 0) views.ActivatePage(parentPage);
        if (views.MasterDetail() && parentPage == 0) views.SetMainActiveGrid(v.parentGridIndex >= 1);
        parent->Expansion = static_cast<uint8_t>(ReadIntAttr(e, u"expansion", 3));
      }
      Parts().ShowStatusText(loading + v.caption);
      bool parentFiltered = false;
      if (v.kind != 1 && v.filtered && parentPage >= 0)
        parentFiltered = views.LoadParentFilters(parentPage, e, ViewParentFiltersElement(v.kind));

      if (v.kind == 1) {
        if (v.shadow) {
          TobViewInfo* target = TobViewInfo::FindView(v.parentId);
          if (!target) throw Exception("could not find node by ID");
          const int page = views.PageOf(*target);
          TobViewInfo::CloseView(*target);
          // The new shadow node keeps its saved id, so the next save writes the same list.
          if (TobViewInfo* shadow = TobViewInfo::FindShadow(&TobViewInfo::Root(), target->ViewId()))
            shadow->SetViewId(v.viewId);
          if (page > 0) views.FreePage(page);
          continue;
        }
        TobgWrapper* w = parentPage >= 0 ? views.Wrapper(parentPage, 0) : nullptr;
        views.SetParentExpansion(parentPage, parent->Expansion);
        AnsiString oldGroups, oldHidden, newGroups, newHidden;
        ReadAttr(e, u"groupnames", {}, true, newGroups);
        ReadAttr(e, u"hiddencols", {}, true, newHidden);
        if (w) {
          w->Grid->ResetColumnFormats();
          oldGroups = w->GroupColumnNamesText();
          oldHidden = w->HiddenColumnNamesText();
          ApplyGrouping(*w, oldGroups, newGroups);
          ApplyHiddenColumns(*w, oldHidden, newHidden);
          w->LoadXMLColumns(e, u"PARENT-SUMMARIES", 0);
          w->Grid->Invalidate();
        }
        views.ClearParentFilters(parentPage);
        parentFiltered = views.LoadParentFilters(parentPage, e, u"VIEW-PARENTFILTERS");
        const int pagesBefore = views.PageCount();
        bool created = true;
        try {
          views.OpenDrillDown(parentPage, ReadIntAttr(e, u"startlevel", 0), ReadIntAttr(e, u"expandlevel", 0),
                              !parentFiltered);
        } catch (const std::exception& ex) {
          created = false;
          // Only a page the failed drill-down left behind goes, never one that was there.
          if (views.PageCount() > pagesBefore) views.FreePage(views.PageCount() - 1);
          // "Could not create %s sheet [parentid=%d  viewid=%d].\n%s"
          const WideString text = u"Could not create " + e.Name() + u" sheet [parentid=" + IntText(v.parentId) +
                                  u"  viewid=" + IntText(v.viewId) + u"].\n" + Utf8ToWide(ex.what());
          if (ShowMemoMessageHook)
            ShowMemoMessageHook(AnsiToWide(ProductName()), text);
          else
            ShowMemoMessage(AnsiToWide(ProductName()), text);
        }
        if (created && views.PageCount() > pagesBefore) {
          const int page = views.PageCount() - 1;
          if (TobViewInfo* node = views.PageNode(page)) {
            node->Alive = ReadBoolAttr(e, u"alive", true);
            node->Caption = v.caption;
            node->SetViewId(v.viewId);
            node->ParentId = v.parentId;
            views.SetPageCaption(page, v.caption);
            if (w) {
              ApplyGrouping(*w, newGroups, oldGroups);
              ApplyHiddenColumns(*w, newHidden, oldHidden);
            }
            views.BeginWrapperUpdate(page, 0);
            try {
              views.LoadViewSections(page, e);
              if (node->PageSetup)
                if (TXmlNode ps = e.FindChildElement(u"PAGESETUP")) node->PageSetup->LoadFromXML(ps);
            } catch (...) {
              views.EndWrapperUpdate(page, 0, false);
              throw;
            }
            views.EndWrapperUpdate(page, 0, false);
            continue;
          }
        }
        if (w) {
          ApplyGrouping(*w, newGroups, oldGroups);
          ApplyHiddenColumns(*w, newHidden, oldHidden);
        }
        continue;
      }

      auto takeIds = [&](int page) {
        // The node keeps the saved ids, so views opened from it find their parent again.
        if (TobViewInfo* node = views.PageNode(page)) {
          node->Caption = v.caption;
          node->SetViewId(v.viewId);
          node->ParentId = v.parentId;
        }
      };
      if (v.kind == 4) {
        Parts().ShowStatusText(loading + v.caption + Tr(u" - creating the chart memory data"));
        const int page = views.CreateView(4, !v.filtered, -1, v.caption, false);
        if (page < 0) continue;
        takeIds(page);
        views.SetPageCaption(page, v.caption);
        Parts().ShowStatusText(loading + v.caption + Tr(u" - creating the chart"));
        views.LoadChart(page, e, 1);
        views.LoadChart(page, e, 2);
        continue;
      }

      const int page = views.CreateView(v.kind, !v.filtered, -1, v.caption, false);
      if (page < 0) continue;
      takeIds(page);
      views.BeginWrapperUpdate(page, 0);
      try {
        Parts().ShowStatusText(loading + v.caption + Tr(u" - creating crosstab data"));
        views.LoadDesigner(page, e);
        if (TobViewInfo* node = views.PageNode(page); node && node->PageSetup)
          if (TXmlNode ps = e.FindChildElement(u"PAGESETUP")) node->PageSetup->LoadFromXML(ps);
        LoadViewFilters(page, 0, e, v.kind);
        if (v.kind == 2) {
          for (int i = 1; i < views.WrapperCount(page); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "MCROSSTAB%d", i);
            if (TXmlNode m = root.FindFirstElement(AnsiToWide(name))) LoadViewFilters(page, i, m, v.kind);
          }
        } else {
          if (v.kind == 7) {
            Parts().ShowStatusText(loading + v.caption + Tr(u" - setup drill filters"));
            views.SetupDrillFilters(page);
          }
          Parts().ShowStatusText(loading + v.caption + Tr(u" - loading the chart"));
          const bool chart = views.IsChartSheet(page);
          if (chart) views.LoadChart(page, e, 1);
          if (views.IsFlashChartSheet(page)) views.LoadFlashChart(page, e);
          Parts().ShowStatusText(loading + v.caption + Tr(u" - creating the chart"));
          if (chart) views.BuildChart(page);
          Parts().ShowStatusText(loading + v.caption + Tr(u" - loading the chart"));
          if (chart) views.LoadChart(page, e, 2);
        }
      } catch (...) {
        views.EndWrapperUpdate(page, 0, true);
        throw;
      }
      views.EndWrapperUpdate(page, 0, true);
    }
    ReadWebServiceInfo(model);
  } catch (...) {
    close();
    throw;
  }
  close();
}

void TCommonFrame::ReadWebServiceInfo(TXmlDocument& model) {
  ReportID = u"-1";
  CompanyID = u"-1";
  UserDetails.clear();
  TXmlNode root = model.DocumentElement();
  TXmlNode info = root ? root.FindFirstElement(u"WebServiceInfo") : TXmlNode();
  if (!info) return;
  if (firstLayoutLoad_) {
    ReadAttrW(info, u"WSDLPath", {}, true, WSDLPath);
    DataEncode = info.GetAttribute(u"DataEncode") == u"1";
    ReadAttrW(info, u"USERID", u"-1", false, UserID);
    firstLayoutLoad_ = false;
  }
  ReadAttrW(info, u"ReportID", u"-1", false, ReportID);
  ReadAttrW(info, u"CompanyID", u"-1", false, CompanyID);
  ReadAttrW(info, u"UserDetails", u"-1", false, UserDetails);
}

void TCommonFrame::ApplyGrouping(TobgWrapper& wrapper, const AnsiString& oldNames, const AnsiString& newNames) {
  if (SameText(oldNames, newNames)) return;
  TobCustomDBGrid& grid = *wrapper.Grid;
  grid.BeginUpdate();
  try {
    while (grid.GroupCount > 0) {
      TobgColumn* c = grid.GetGroupColumns(grid.GroupCount - 1);
      if (!c) break;
      grid.UngroupColumn(c);
    }
    for (const AnsiString& name : SplitNames(newNames))
      if (TobgColumn* c = grid.FindColumnByFieldName(name)) grid.GroupByColumn(c);
  } catch (...) {
    grid.EndUpdate();
    throw;
  }
  grid.EndUpdate();
}

void TCommonFrame::ApplyHiddenColumns(TobgWrapper& wrapper, const AnsiString& oldNames, const AnsiString& newNames) {
  if (SameText(oldNames, newNames)) return;
  TobCustomDBGrid& grid = *wrapper.Grid;
  grid.BeginUpdate();
  try {
    for (const AnsiString& name : SplitNames(oldNames))
      if (TobgColumn* c = grid.FindColumnByFieldName(name)) c->SetVisible(true);
    for (const AnsiString& name : SplitNames(newNames))
      if (TobgColumn* c = grid.FindColumnByFieldName(name)) c->SetVisible(false);
  } catch (...) {
    grid.EndUpdate();
    throw;
  }
  grid.EndUpdate();
}

void TCommonFrame::LoadViewFilters(int page, int index, TXmlNode node, int kind) {
  if (!layoutViews_ || Terminating) return;
  IFrameLayoutViews& views = *layoutViews_;
  views.LoadGridLayout(page, index, node);
  Parts().SetGaugePosition(100);
  if (LayoutPause)
    LayoutPause(50);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Parts().UpdateInfoPanel();
  if (Terminating) return;
  Parts().ShowStatusText(Tr(u" - loading filters"));
  TobgWrapper* w = views.Wrapper(page, index);
  if (!w) return;
  const WideString name = ViewFiltersElement(kind);
  if (w->LoadXMLFiltersFrom(name, node, FilterPrefix(name))) return;
  // Layouts this program wrote name some kinds' filters after the kind ("CROSSCHART-FILTERS"
  // where older readers looked for "CROSSCHART_FILTERS"): those are read too.
  const WideString written = WideString(frame::ViewElementName(kind)) + u"-";
  if (written + u"FILTERS" != name) w->LoadXMLFiltersFrom(written + u"FILTERS", node, written);
}

bool TCommonFrame::ApplyLayoutKey(const WideString& key, const WideString& value) {
  if (key == u"OPENLAYOUT") {
    OpenLayoutVisible = value == u"1";
    Parts().SetActionVisible(u"actOpenLayout", OpenLayoutVisible);
    return true;
  }
  if (key == u"SAVELAYOUT") {
    Parts().SetActionVisible(u"actSave", false);
    return true;
  }
  if (key == u"AUTOSAVELAYOUT") {
    // The document may only name a layout beside itself: a plain ".obwl" name next to a local
    // file, never a path, and never a symbolic link.
    const bool plain = !value.empty() && value.find(u'/') == WideString::npos &&
                       value.find(u'\\') == WideString::npos && value[0] != u'.' &&
                       EndsWithIgnoringCase(value, u".obwl") && value.size() > 5;
    const bool local = !localFile_.empty() && localFile_[0] == u'/';
    WideString target;
    if (plain && local) target = localFile_.substr(0, localFile_.find_last_of(u'/') + 1) + value;
    struct stat st {};
    const bool link = !target.empty() && ::lstat(WideToUtf8(target).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (target.empty() || link) {
      Alert(EAlertInfo("AUTOSAVELAYOUT ignored: \"" + WideToUtf8(value) +
                       "\" is not a layout file name beside a local document"));
      return true;
    }
    AutoSaveLayoutFile = target;
    return true;
  }
  if (key == u"SERVER") {
    ServerName = value;
    return true;
  }
  if (key == u"SILENT_PRINT") {
    SilentPrintRequest = value;
    Alert(EAlertInfo("Silent print requested by the document: " + WideToUtf8(value)));
    return true;
  }
  return false;
}

}  // namespace dozo
