#include "OB_LayoutParser.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <system_error>

#include "AUNDOLIST.h"
#include "RtlServices.h"
#include "RtlStrings.h"
#include "qelAlert.h"
#include "qelXMLTools.h"
#include "uDate.h"

namespace dozo {

bool LayoutParamsEncoded = false;

namespace {

constexpr const char16_t* kSectionNames[10] = {u"BANDS",  u"COLUMNS", u"SETTINGS",     u"PARAMS",     u"CHART",
                                               u"PAGESETUP", u"FILTERS", u"LINKING_INFO", u"V3-OPTIONS", u"PREDEFINEDFILTERS"};

bool IsChartLayout(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".obwc";
}

// Leaves the undo list as it was found, also when a section fails.
class TUndoSuspension {
 public:
  TUndoSuspension() { UndoList().SuspendRecording(true); }
  ~TUndoSuspension() { UndoList().SuspendRecording(false); }
};

class TGridStateScope {
 public:
  explicit TGridStateScope(TobCustomDBGrid& grid) : grid_(grid) { grid_.PushState(gsCreatingDefs); }
  ~TGridStateScope() { grid_.PopState(); }

 private:
  TobCustomDBGrid& grid_;
};

}  // namespace

TCustomLayoutParser::TCustomLayoutParser() { LayoutParamsEncoded = false; }

TXMLLayoutParser::TXMLLayoutParser() : ownModel_(std::make_unique<TXmlDocument>()) { Model = ownModel_.get(); }

bool TXMLLayoutParser::LoadFromFile() {
  std::error_code ec;
  if (!std::filesystem::exists(FileName, ec)) {
    const WideString text = u"Can not open layout file " + Utf8ToWide(FileName);
    Alert(EAlertWarning(text));
    Dialogs().MessageBox(text, u"Warning", mb::OK | mb::IconWarning);
    return false;
  }
  struct TDeleteAfter {
    const TXMLLayoutParser& parser;
    ~TDeleteAfter() {
      std::error_code ignored;
      if (parser.DeleteFileAfter) std::filesystem::remove(parser.FileName, ignored);
    }
  } deleteAfter{*this};
  Model->Clear();
  Alert(EAlertInfo(u"Loading layout file " + Utf8ToWide(FileName)));
  try {
    Model->LoadFromFile(FileName);
  } catch (const EXmlException& e) {
    ShowXmlLoadError(e);
    return false;  // the document marks its layout as failed
  } catch (...) {
    if (OnStatus) OnStatus(WideString());
    throw;
  }
  if (!IsChartLayout(FileName)) {
    ApplyLayout();
    return true;
  }
  // A chart layout: only its chart, from the table element ApplyToWrapper would take.
  Tables = Model->Root().GetElementsByTagName(u"TABLE");
  if (Tables.empty()) Tables = Model->Root().GetElementsByTagName(u"OBJECT");
  if (!Tables.empty()) {
    TXmlNode chart = Tables.front().FindChildElement(u"CHART");
    if (chart && OnChart) OnChart(*this, chart, true);
  }
  Tables.clear();
  return true;
}

void TXMLLayoutParser::ApplyLayout() {
  if (OnBeforeApply) OnBeforeApply(*this, *Model);
  if (OnApply) OnApply(*this, *Model, [this](TobgWrapper& w, bool isMain) { ApplyToWrapper(w, isMain); });
  if (OnAfterApply) OnAfterApply(*this);
}

void TXMLLayoutParser::ApplySection(TobgWrapper& wrapper, int32_t number, int32_t argument) {
  if (Tables.empty() || number < 0 || number > 9) return;
  const TXmlNode table = Tables.front();
  const TXmlNode e = table.FindChildElement(kSectionNames[number]);
  if (!e && number != 3) return;
  switch (number) {
    case 0: wrapper.LoadXMLBands(e.FindChildElements(u"BAND"), argument == 1); break;
    case 1: wrapper.LoadXMLColumnList(e, argument); break;
    case 2:
      if (OnSettings) OnSettings(*this, wrapper, argument, e);
      break;
    case 3:
      for (const TXmlNode& p : table.FindChildElements(u"PARAMS"))
        if (!p.GetAttribute(u"encode").empty()) LayoutParamsEncoded = true;
      break;
    case 4:
      if (OnChart) OnChart(*this, e, argument == 100);
      break;
    case 5:
      if (OnPageSetup) OnPageSetup(*this, e);
      break;
    case 6: wrapper.LoadXMLFilters(e, u""); break;
    case 7:
      if (OnLinkingInfo) OnLinkingInfo(*this, e);
      break;
    case 8: wrapper.LoadXMLGridState(e); break;
    case 9:
      wrapper.Grid->PredefinedFilters.clear();
      wrapper.LoadXMLPredefinedFilters(e, u"");
      break;
  }
}

void TXMLLayoutParser::ApplyToWrapper(TobgWrapper& wrapper, bool isMain) {
  TobCustomDBGrid& grid = *wrapper.Grid;
  {
    TUndoSuspension noUndo;  // a layout is not a step the user undoes
    TGridUpdateBracket update(grid);
    struct TClearTables {
      std::vector<TXmlNode>& tables;
      ~TClearTables() { tables.clear(); }
    } clearTables{Tables};
    const TXmlNode root = Model->Root();
    TXmlNode mainTable;
    if (isMain) {
      Tables = root.GetElementsByTagName(u"TABLE");
      if (Tables.empty()) Tables = root.GetElementsByTagName(u"OBJECT");
      if (!Tables.empty()) mainTable = Tables.front();
      DASettings().LoadFromDocument(*Model);
    } else {
      Tables = root.GetElementsByTagName(u"DETAIL-TABLE");
    }
    if (!Tables.empty()) {
      ApplySection(wrapper, 3, 0);
      ApplySection(wrapper, 5, 0);
      ApplySection(wrapper, 2, isMain ? 2 : 3);
      {
        TGridStateScope state(grid);
        ApplySection(wrapper, 0, 0);
        ApplySection(wrapper, 1, 0);
        ApplySection(wrapper, 9, 0);
        if (isMain) {
          if (OnBeforeLinking) OnBeforeLinking(*this);
          ApplySection(wrapper, 7, 0);
        }
        ApplySection(wrapper, 8, 0);
        ApplySection(wrapper, 1, 1);
        ApplySection(wrapper, 1, 2);
        ApplySection(wrapper, 0, 1);
        if (isMain) {
          if (OnColumnsApplied) OnColumnsApplied(*this, *Model);
          if (mainTable) {
            grid.ResetColumnFormats();
            wrapper.LoadXMLColumns(mainTable, u"COLUMNS", 1);
          }
        }
        if (wrapper.DBGrid()) wrapper.LoadXMLExpansion(Tables.front());
        ApplySection(wrapper, 6, 0);
        TXmlNode options = Tables.front().FindChildElement(u"GRIDOPTIONS");
        if (!options) options = root.FindFirstElement(u"SETTINGS");
        if (options) wrapper.LoadXMLGridOptions(options);
      }
      if (isMain) ApplySection(wrapper, 4, 0);
    }
  }
  grid.SetModified(false);
}

}  // namespace dozo
