#include "DemoWrapperTest.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

#include "AUNDOLIST.h"
#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "GuiText.h"
#include "OB_CT_Func.h"
#include "OB_Evaluator.h"
#include "OB_GridBands.h"
#include "OB_GridGroups.h"
#include "RtlStrings.h"
#include "UiApplication.h"
#include "XMLToolsV3.h"

namespace dozo::viewtest {

void StartWrapperTests() {
  EnsureUiApplication();
  SetMainThread();
  StartupGridRows();
  StartupDatafileLibrary();
  StartupEvaluatorFunctions();
  StartupXMLToolsV3();
}

void StartPivotWrapperTests() {
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
  StartWrapperTests();
  StartupCTFunctions();
  UndoList().Clear();
  while (UndoList().IsSuspended()) UndoList().SuspendRecording(false);
  UndoEnabled = true;
}

void EndPivotWrapperTests() {
  UndoList().Clear();
  UndoList().SuspendRecording(true);
  UndoEnabled = false;
  SetDefaultTextMeasurer(nullptr);
}

std::unique_ptr<TCustomControl> ShownWindow(int32_t width, int32_t height) {
  auto window = std::make_unique<TCustomControl>();
  window->SetBounds(0, 0, width, height);
  window->Show();
  return window;
}

std::unique_ptr<TobgWrapper> DemoWrapper(TCustomControl& window) {
  std::unique_ptr<TobgWrapper> w(CreateWrapper<TobgWrapper>(nullptr, true, &window));
  w->DBGrid()->SetDataFileName(Utf8ToWide(dbgridtest::DemoDataFile()));
  w->BindReader();
  if (w->Grid->Bands.Empty()) w->Grid->AddBand();
  w->Grid->UpdateLayout();
  return w;
}

std::string SeenGrid(TobDBGrid& g, int32_t rowCount) {
  const auto u8 = [](const WideString& s) { return WideToUtf8(s); };
  std::ostringstream o;
  std::vector<TobgCol*> order;
  for (TobgVerticalBar* band : g.Bands)
    if (auto* lb = dynamic_cast<TobgListBand*>(band))
      for (TobgVerticalBar* b : lb->Cols)
        if (auto* c = dynamic_cast<TobgCol*>(b)) order.push_back(c);
  for (TobgVerticalBar* b : g.Cols)
    if (auto* c = dynamic_cast<TobgCol*>(b); c && std::find(order.begin(), order.end(), c) == order.end())
      order.push_back(c);
  for (TobgCol* c : order) {
    o << u8(c->GetName()) << " '" << u8(c->GetCaption()) << "' visible " << c->Visible << " band "
      << (c->Band ? g.Bands.IndexOf(c->Band) : -1) << " @" << c->RowIndex << ',' << c->ColIndex << " width "
      << c->GetWidth();
    if (auto* column = dynamic_cast<TobgColumn*>(c)) o << " sort " << static_cast<int>(column->SortOrder);
    o << '\n';
  }
  for (TobgVerticalBar* band : g.Bands) o << "band " << u8(band->GetCaption()) << ' ' << band->GetWidth() << '\n';
  o << "groups " << g.GroupCount << " formats " << g.ConditionFormats.Count() << '\n';
  std::vector<TobgRow*> rows;
  std::function<void(TobgGrouper&)> walk = [&](TobgGrouper& gr) {
    for (TobgRow* r : gr.Children) {
      if (static_cast<int32_t>(rows.size()) >= rowCount) return;
      if (!r->GetVisible()) continue;
      rows.push_back(r);
      if (auto* sub = r->AsGrouper(); sub && sub->Expanded) walk(*sub);
    }
  };
  walk(*g.Root());
  for (TobgRow* r : rows) {
    for (TobgCol* c : order) {
      if (!c->GetVisible()) continue;
      WideString text;
      c->GetCellWideText(*r, text);
      o << u8(text) << " | ";
    }
    o << '\n';
  }
  return o.str();
}

}  // namespace dozo::viewtest
