// The frame's predefined filters (the main grid's named column filters the menu switches on and
// off), spreading the main grid's filters over every page, and the layouts kept on the server.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "KelvraImpl.h"
#include "OB_CrossTab.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_Wrapper.h"
#include "RtlServices.h"
#include "RtlStrings.h"
#include "XmlDom.h"
#include "obCommonOBW.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

WideString FilterText(const WideString& text) { return TranslateText("TCommonFrame", text); }

TobCustomDBGrid* MainGrid(IFrameFilterViews* views) {
  TobgWrapper* w = views ? views->MainWrapper() : nullptr;
  return w ? w->Grid : nullptr;
}

void Read(TXmlNode e, const char16_t* name, WideString& value) {
  WideString v;
  if (e.TryGetAttribute(name, v)) value = v;
}

WideString Build(const TPredefinedFilterValues& v, const WideString& check) {
  // Escaped: a quote or an ampersand in a value would otherwise break the element.
  return BuildPredefinedFilter(v.Name, v.Column, v.Val1, v.Val2, v.Index1, v.Index2, v.Index3, check);
}

}  // namespace

bool ReadPredefinedFilterText(const WideString& text, TPredefinedFilterValues& values) {
  TXmlDocument doc;
  try {
    // The stored string is a bare element (or several): wrap it so it parses as one document.
    doc.LoadFromUtf8(WideToUtf8(u"<F>" + text + u"</F>"));
  } catch (const Exception&) {
    return false;
  }
  const std::vector<TXmlNode> filters = doc.Root().GetElementsByTagName(u"FILTER");
  if (filters.empty()) return false;
  const TXmlNode e = filters.back();
  values = TPredefinedFilterValues();
  Read(e, u"Name", values.Name);
  Read(e, u"Column", values.Column);
  Read(e, u"Val1", values.Val1);
  Read(e, u"Val2", values.Val2);
  Read(e, u"Index1", values.Index1);
  Read(e, u"Index2", values.Index2);
  Read(e, u"Index3", values.Index3);
  Read(e, u"Check", values.Check);
  return true;
}

int TCommonFrame::GetPredefinedFilterCount() const {
  TobCustomDBGrid* grid = MainGrid(filterViews_);
  return grid ? static_cast<int>(grid->PredefinedFilters.size()) : 0;
}

WideString TCommonFrame::GetPredefinedFilterName(int index) const {
  TobCustomDBGrid* grid = MainGrid(filterViews_);
  if (!grid || index < 0 || index >= static_cast<int>(grid->PredefinedFilters.size())) return {};
  TPredefinedFilterValues v;
  return ReadPredefinedFilterText(grid->PredefinedFilters[size_t(index)], v) ? v.Name : WideString();
}

bool TCommonFrame::IsPredefinedFilterChecked(int index) const {
  TobCustomDBGrid* grid = MainGrid(filterViews_);
  if (!grid || index < 0 || index >= static_cast<int>(grid->PredefinedFilters.size())) return false;
  TPredefinedFilterValues v;
  return ReadPredefinedFilterText(grid->PredefinedFilters[size_t(index)], v) && v.Check == u"1";
}

void TCommonFrame::ApplyPredefinedFilter(int index) {
  TobgWrapper* wrapper = filterViews_ ? filterViews_->MainWrapper() : nullptr;
  TobCustomDBGrid* grid = wrapper ? wrapper->Grid : nullptr;
  if (!grid || index < 0 || index >= static_cast<int>(grid->PredefinedFilters.size())) return;
  TPredefinedFilterValues v;
  if (!ReadPredefinedFilterText(grid->PredefinedFilters[size_t(index)], v) || v.Column.empty()) return;
  const WideString check = filterViews_->PredefinedFilterCheck() ? u"1" : u"0";
  TobgColumn* column = nullptr;
  if (auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(grid))
    column = pivot->FindDataColumn(WideToAnsi(v.Column));
  else
    column = grid->FindColumnByFieldName(WideToAnsi(v.Column));
  // A filter whose column has gone is passed over without a message.
  if (!column) return;
  std::vector<WideString>& list = grid->PredefinedFilters;
  list[size_t(index)] = Build(v, check);
  // Only one filter of a column is on at a time.
  for (size_t i = 0; i < list.size(); ++i) {
    if (int(i) == index) continue;
    TPredefinedFilterValues other;
    if (ReadPredefinedFilterText(list[i], other) && other.Column == v.Column) list[i] = Build(other, u"0");
  }
  if (check == u"1")
    wrapper->ApplyPredefinedFilter(*column, v.Val1, check, v.Index3, v.Index2, v.Index1, v.Val2);
  else
    column->ClearFilter();
}

void TCommonFrame::SynchronizeFilters(bool withoutAsking) {
  IFrameFilterViews* views = filterViews_;
  if (!views) return;
  if (!withoutAsking &&
      Dialogs().MessageBox(FilterText(u"Do you want to Synchronize Filters across all pages?"), W(ProductName()),
                           mb::YesNo | mb::IconQuestion) != id::Yes)
    return;
  for (int i = 1; i < views->PageCount(); ++i)
    if (views->IsChartOrCrossTabSheet(i)) views->CopyMainFilters(i);

  const WideString file = Utf8ToWide(MakeTempFileName());
  if (file.empty()) throw Exception(u"No temporary file for the layout could be made");
  RegisterTemporaryFile(file);
  // Registered in case the process ends midway; otherwise it goes whatever happens here.
  struct TRemoveLayoutFile {
    TCommonFrame& frame;
    const WideString& file;
    ~TRemoveLayoutFile() {
      std::error_code ec;
      std::filesystem::remove(WideToUtf8(file), ec);
      std::erase(frame.temporaries_, file);
      UnregisterFrameTempFile(file);
    }
  } removeLayoutFile{*this, file};
  const int front = views->ActivePageIndex();
  const WideString frontCaption = front >= 0 ? views->PageCaption(front) : WideString();
  if (!views->WriteLayout(file, frontCaption)) throw Exception(u"The layout could not be written to " + file);
  views->SetFrameVisible(false);
  try {
    const int count = views->PageCount();
    int start = 1;
    while (start < count && views->PageTag(start) == -10) ++start;
    if (start >= count) start = 0;
    // Closing a page moves the later ones down: follow each original page to where it is now.
    int at = start;
    for (int original = start; original < count && at < views->PageCount(); ++original) {
      views->ActivatePage(at);
      views->SetPageCaption(at, W(std::to_string(original)) + u"X");
      if (views->IsMainSheet(at)) {
        ++at;
        continue;
      }
      const int before = views->PageCount();
      views->ClosePage(at);
      if (views->PageCount() == before) ++at;
    }
    views->LoadLayout(file);
    for (int i = 1; i < views->PageCount(); ++i) {
      if (views->PageTag(i) != -10 && views->PageCaption(i) == frontCaption) {
        views->ActivatePage(i);
        break;
      }
    }
  } catch (...) {
    views->SetFrameVisible(true);
    throw;
  }
  views->SetFrameVisible(true);
}

void TCommonFrame::OpenServerLayout(int menuIndex) {
  if (menuIndex < 0 || menuIndex >= static_cast<int>(ServerLayouts.size())) return;
  if (!ServerLayout) ServerLayout = std::make_unique<TServerLayout>();
  *ServerLayout = ServerLayouts[size_t(menuIndex)];
  const std::string folder = MakeTempFileName();
  if (folder.empty() || ::mkdir(folder.c_str(), 0700) != 0)
    throw Exception(u"No temporary folder for the layout could be made");
  const WideString file = Utf8ToWide(folder + "/layout.obwl");
  RegisterTemporaryFile(file);
  const WideString url = ServerLayout->URL;
  // The downloaded file is ours alone: it goes whatever happens.
  auto removeFile = [&] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    temporaries_.erase(std::remove(temporaries_.begin(), temporaries_.end(), file), temporaries_.end());
    UnregisterFrameTempFile(file);
  };
  try {
    if (DownloadURL(url, file)) {
      if (filterViews_) filterViews_->OpenLayoutDialog(file);
    } else {
      Dialogs().MessageBox(FilterText(u"Unable to download the layout file from \r") + url + u"\r" +
                               FilterText(u"Please check with Server administrator"),
                           W(ProductName()), mb::OK | mb::IconWarning);
    }
  } catch (...) {
    removeFile();
    throw;
  }
  removeFile();
}

void TCommonFrame::OrganizeServerLayouts() {
  if (!serverLayouts_) return;
  std::vector<TServerLayout> list;
  if (!serverLayouts_->ReadLayoutList(list) || list.empty()) return;
  serverLayouts_->ShowOrganizeDialog(list, UserID, filterViews_ ? filterViews_->LastLayoutReportID() : WideString());
}

void TCommonFrame::SaveServerLayoutAs() {
  if (serverLayouts_) serverLayouts_->ShowLayoutListForm(FilterText(u"Save layout as"));
}

}  // namespace dozo
