// Random sequences of the user's grid commands (fixed seeds) over the demo file, undone in full
// and redone in full: the state XML, the layout XML and the cells the user sees must be those of
// the start and of the end. A failing sequence is cut down to its shortest failing prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AUNDO.h"
#include "DemoWrapperTest.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_GridBands.h"
#include "OB_GroupingDialogs.h"
#include "OB_Wrapper.h"
#include "RtlNumbers.h"
#include "RtlStrings.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"

namespace dozo {
namespace {

// The formula and highlight dialogs answer what the command script put in.
class TAnsweringDialogs : public IobGridDialogs {
 public:
  WideString Caption, Formula, Value;
  bool GroupByCalendar(TobDBGrid&, TobgColumn&, TobCalendarGrouping&) override { return false; }
  bool RangeGrouping(TobDBGrid&, TobgColumn&, TobFunctionPtr&) override { return false; }
  bool CustomGrouping(TobDBGrid&, TobCustomGrouping&) override { return false; }
  bool EditFormula(TobDBGrid&, TobFuncDlgData& d) override {
    d.ColumnName = Caption;
    d.FormulaText = Formula;
    return true;
  }
  bool Highlight(TobDBGrid&, TobHighlightRequest& r) override {
    r.Value = Value;
    r.Color = 0x00FFFF;
    return true;
  }
};

// The widest and longest data a column has measured are a cache the first measuring fills in
// (a rename or a sort measures a column the start had not measured yet); no step sets them.
std::string WithoutMeasures(const std::string& text) {
  static const std::regex measures(R"(( DataWidth="[0-9]+")|( DataLength="[0-9]+"))");
  return std::regex_replace(text, measures, "");
}

std::string Everything(TobgWrapper& w) {
  TXmlDocument layout;
  w.SaveXMLLayout(layout.CreateDocumentElement(u"TABLE"));
  TXmlDocument state;
  WriteGridState(*w.Grid, state.CreateDocumentElement(u"STATE"), 0);
  return WithoutMeasures("layout\n" + std::string(layout.SaveToUtf8()) + "\nstate\n" + std::string(state.SaveToUtf8()) +
                       "\nseen\n" + viewtest::SeenGrid(*w.DBGrid(), 20));
}

class UndoSequences : public ::testing::Test {
 protected:
  void SetUp() override {
    viewtest::StartWrapperTests();
    dialogs_ = std::make_shared<TAnsweringDialogs>();
    SetGridDialogs(dialogs_);
    window_ = viewtest::ShownWindow(900, 400);
  }
  void TearDown() override {
    SetGridDialogs(nullptr);
    window_.reset();
  }

  // One step: a command and the random numbers it draws its column and values from.
  struct TStep {
    int32_t command;
    uint32_t a, b;
  };
  static std::vector<TStep> Script(uint32_t seed, int32_t length) {
    std::mt19937 rng(seed);
    std::vector<TStep> steps;
    for (int32_t i = 0; i < length; ++i) steps.push_back({static_cast<int32_t>(rng() % 9), static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())});
    return steps;
  }
  static std::string Describe(const std::vector<TStep>& steps, size_t n) {
    static const char* const kNames[] = {"sort", "group", "ungroup", "hide/show", "rename", "width",
                                         "move",  "new formula column", "highlight"};
    std::string out;
    for (size_t i = 0; i < n; ++i)
      out += std::string(kNames[steps[i].command]) + "(" + std::to_string(steps[i].a % 97) + "," +
             std::to_string(steps[i].b % 97) + ") ";
    return out;
  }

  // Runs the first n steps on a fresh grid, undoes all and redoes all; empty when everything
  // came back, else what differed.
  std::string Run(const std::vector<TStep>& steps, size_t n) {
    std::unique_ptr<TobgWrapper> owner = viewtest::DemoWrapper(*window_);
    TobgWrapper& w = *owner;
    TobDBGrid& g = *w.DBGrid();
    std::vector<std::unique_ptr<TUndoItem>> items;
    g.OnAddUndoItem = [&](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
      items.push_back(std::move(item));
      return nullptr;
    };
    const std::string start = Everything(w);
    int32_t formulas = 0, renames = 0;
    for (size_t i = 0; i < n; ++i) {
      const TStep& s = steps[i];
      std::vector<TobgColumn*> cols;
      for (TobgVerticalBar* bar : g.Cols)
        if (auto* c = dynamic_cast<TobgColumn*>(bar); c && !c->FieldName.empty() && static_cast<TobgCol*>(c) != static_cast<TobgCol*>(g.SeqNoColumn)) cols.push_back(c);
      if (cols.empty()) continue;
      TobgColumn& c = *cols[s.a % cols.size()];
      TobgColumn& other = *cols[s.b % cols.size()];
      switch (s.command) {
        case 0:
          if (!c.Grouped) c.SetSortOrder(static_cast<uint8_t>(1 + s.b % 2));
          break;
        case 1:
          if (!c.Grouped && g.GroupCount < 2 && c.GetVisible()) g.GroupByColumn(&c);
          break;
        case 2:
          if (g.GroupCount > 0) g.UngroupColumn(g.GetGroupColumns().back());
          break;
        case 3:
          if (!c.Grouped) c.SetVisible(!c.Visible);
          break;
        case 4:
          c.SetCaption((s.b % 2 ? u"Größe " : u"Name ") + IntToStrW(++renames));
          break;
        case 5:
          if (c.GetVisible() && !c.Grouped) c.SetWidth(40 + static_cast<int32_t>(s.b % 60));
          break;
        case 6:
          if (c.Band && other.Band == c.Band && &c != &other && c.GetVisible() && other.GetVisible() && g.ColumnCaptions) {
            const TRect r = c.Band->CellRect(other, *g.ColumnCaptions);
            c.Band->MoveColumnTo(&c, s.b % 2 ? r.Right - 2 : r.Left + 2, nullptr, r.Top + 2);
          }
          break;
        case 7:
          if (formulas < 2 && c.GetVisible() && !c.Grouped && c.GetTypeClass() == other.GetTypeClass() &&
              !dynamic_cast<TobgComputableColumn*>(&c)) {
            dialogs_->Caption = (s.b % 2 ? u"Durée " : u"Formula ") + IntToStrW(++formulas);
            dialogs_->Formula = u"'" + c.GetCaption() + u"'";
            g.ExecuteColumnCommand(34, &c);
          }
          break;
        case 8:
          if (c.GetVisible() && !c.Grouped) {
            WideString text;
            c.GetCellWideText(*g.DataRows->Bar(static_cast<int32_t>(s.b % 50)), text);
            dialogs_->Value = text;
            try {
              g.HighlightColumnValue(TobEqual::Class(), u"is equal to", c);
            } catch (const Exception&) {
              // a value the comparison cannot take is refused, as the menu refuses it
            }
          }
          break;
      }
      g.UpdateLayout();
    }
    const std::string end = Everything(w);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      (*it)->DoUndo();
      g.UpdateLayout();
    }
    const std::string undone = Everything(w);
    if (undone != start) return "undo all:\n" + FirstDifference(start, undone);
    for (auto& item : items) {
      item->DoRedo();
      g.UpdateLayout();
    }
    const std::string redone = Everything(w);
    if (redone != end) return "redo all:\n" + FirstDifference(end, redone);
    g.OnAddUndoItem = nullptr;
    return {};
  }
  static std::string FirstDifference(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string la, lb;
    while (true) {
      const bool ra = static_cast<bool>(std::getline(a, la)), rb = static_cast<bool>(std::getline(b, lb));
      if (!ra && !rb) return "(same)";
      if (la != lb || ra != rb) return "want: " + la + "\n got: " + lb;
    }
  }

  std::shared_ptr<TAnsweringDialogs> dialogs_;
  std::unique_ptr<TCustomControl> window_;
};

TEST_F(UndoSequences, UndoingAllAndRedoingAllGivesTheStartAndTheEnd) {
  constexpr int32_t kLength = 12;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    const std::vector<TStep> steps = Script(seed, kLength);
    std::string failure = Run(steps, steps.size());
    if (failure.empty()) continue;
    // The shortest prefix that still fails.
    size_t n = 1;
    for (; n < steps.size(); ++n)
      if (std::string f = Run(steps, n); !f.empty()) {
        failure = f;
        break;
      }
    ADD_FAILURE() << "seed " << seed << ", steps " << Describe(steps, n) << "\n" << failure;
  }
}

// Short sequences that once came back wrong: a sort handed over by a grouping step, the width a
// rename or a sort arrow measures, the arrow counted again by a redone width, the room a band
// gives its last column after a width, a move or a grouping.
TEST_F(UndoSequences, StepsThatMeasureOrHandOverTheSortComeBack) {
  // Columns are picked by a % count (Region 1, Date 7, Tags 8 among the demo file's fields).
  const std::vector<std::vector<TStep>> cases = {
      {{0, 7, 1}, {1, 1, 0}},  // sort Date, group by Region
      {{0, 7, 0}, {1, 7, 0}},  // sort Date, group by Date itself
      {{4, 8, 0}},             // rename Tags
      {{0, 7, 1}},             // sort Date
      {{0, 8, 0}, {0, 7, 1}},  // sort Tags, then Date
      // The band gives what is left to its last column: undoing gives the widths back.
      {{5, 55, 94}},  // a new width
      {{6, 39, 12}},  // a move
      {{1, 18, 4}},   // a grouping
  };
  for (const std::vector<TStep>& steps : cases)
    EXPECT_EQ(Run(steps, steps.size()), "") << Describe(steps, steps.size());
}

}  // namespace
}  // namespace dozo
