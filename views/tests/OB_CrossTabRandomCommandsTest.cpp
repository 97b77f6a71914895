// Random sequences of the pivot's commands (fixed seeds): after each sequence every body cell,
// subtotal and grand total of every definition is checked against a computation over the
// source records, and the whole sequence is undone and redone, the state, the layout and the
// cells compared with those at the start and at the end. A failing seed is cut down to its
// shortest failing prefix, which the failure names command by command.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "AUNDOLIST.h"
#include "CrossTabGridTestSupport.h"
#include "DemoWrapperTest.h"
#include "DatafileStartup.h"
#include "GridTestSupport.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabBars.h"
#include "OB_CrossTabCondFormats.h"
#include "OB_Evaluator.h"
#include "OB_Util.h"
#include "OB_WrapperCrossTab.h"
#include "RtlStrings.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"

namespace dozo {
namespace {

using test::TCellValue;
using test::TNull;
using Names = std::vector<AnsiString>;
using Strings = std::vector<std::string>;

const Strings kFields{"Genre:text", "Rating:text", "Creative:text", "Studio:text", "Gross:int", "Budget:float"};
const Strings kDimensions{"Genre", "Rating", "Creative", "Studio"};
constexpr int kGross = 4, kBudget = 5;
const std::vector<TobTotalKind> kKinds{obtkSum, obtkCount, obtkAverage, obtkMin, obtkMax, obtkDistinctCount};

// The source: a fixed table, some budgets missing.
const std::vector<std::vector<TCellValue>>& Rows() {
  static const std::vector<std::vector<TCellValue>> rows = [] {
    const Strings genres{"Drama", "Comedy", "Action", "Horror"}, ratings{"G", "PG", "R"},
        creatives{"Original", "Adaptation", "Sequel"}, studios{"Alpha", "Beta"};
    std::mt19937 g(7);
    std::vector<std::vector<TCellValue>> out;
    for (int i = 0; i < 60; ++i) {
      std::vector<TCellValue> r;
      r.emplace_back(genres[g() % genres.size()]);
      r.emplace_back(ratings[g() % ratings.size()]);
      r.emplace_back(creatives[g() % creatives.size()]);
      r.emplace_back(studios[g() % studios.size()]);
      r.emplace_back(static_cast<int32_t>(1 + g() % 100));
      if (g() % 7 == 0)
        r.emplace_back(TNull{});
      else
        r.emplace_back(static_cast<double>(g() % 400) / 4.0);
      out.push_back(std::move(r));
    }
    return out;
  }();
  return rows;
}

int FieldIndex(const std::string& name) {
  for (size_t i = 0; i < kFields.size(); ++i)
    if (kFields[i].substr(0, kFields[i].find(':')) == name) return static_cast<int>(i);
  return -1;
}

Strings Split(const std::string& text) {
  Strings parts;
  std::string cur;
  for (char c : text) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// The records a row or column caption stands for: each level's value up to the first total.
bool Matches(const std::vector<TCellValue>& record, const Names& fields, const Strings& parts) {
  for (size_t i = 0; i < fields.size() && i < parts.size(); ++i) {
    if (parts[i] == "Total" || parts[i].empty()) return true;
    if (std::get<std::string>(record[static_cast<size_t>(FieldIndex(fields[i].c_str()))]) != parts[i]) return false;
  }
  return true;
}

double Expected(TobTotalKind kind, const std::vector<double>& values) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  switch (kind) {
    case obtkCount: return static_cast<double>(values.size());
    case obtkDistinctCount: return static_cast<double>(std::set<double>(values.begin(), values.end()).size());
    default: break;
  }
  if (values.empty()) return nan;
  double sum = 0, lo = values[0], hi = values[0];
  for (double v : values) {
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  switch (kind) {
    case obtkSum: return sum;
    case obtkAverage: return sum / static_cast<double>(values.size());
    case obtkMin: return lo;
    case obtkMax: return hi;
    default: return nan;
  }
}

bool Close(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

Names FieldNames(const TobVariantColumns& fields) {
  Names out;
  for (TobgVerticalBar* b : fields)
    if (auto* c = dynamic_cast<TobgColumn*>(b)) out.push_back(c->FieldName);
  return out;
}

// (row caption, column caption, definition) -> value, and what stands for the whole table.
using TCells = std::map<std::tuple<std::string, std::string, int32_t>, double>;

TCells CellsOf(TobCustomCrossTabGrid& grid) {
  TCells out;
  if (!grid.HasDataArea()) return out;
  const Strings rows = test::RowCaptions(grid);
  const Strings cols = test::ColumnCaptions(grid);
  const auto columns = grid.DataColumns();
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols.size() && c < columns.size(); ++c)
      for (int32_t d = 0; d < grid.DataDefs.Count(); ++d)
        out[{rows[r], cols[c], d}] = test::TotalNumber(grid, *grid.PivotRows.Bar(static_cast<int32_t>(r)), *columns[c],
                                                       d, grid.DataDefs[d]->GetTotalKind());
  return out;
}

std::string SameCells(const TCells& a, const TCells& b) {
  if (a.size() != b.size()) return std::to_string(a.size()) + " cells against " + std::to_string(b.size());
  for (const auto& [at, v] : a) {
    const auto it = b.find(at);
    if (it == b.end()) return "no cell " + std::get<0>(at) + " / " + std::get<1>(at);
    if (!Close(v, it->second)) {
      std::ostringstream s;
      s << std::get<0>(at) << " / " << std::get<1>(at) << " #" << std::get<2>(at) << ": " << v << " against "
        << it->second;
      return s.str();
    }
  }
  return {};
}

// The filters the sequence set, by field: the value kept.
using TFilters = std::map<std::string, std::string>;

// Every cell of every definition against the records it stands for.
std::string CheckCells(TobCustomCrossTabGrid& grid, const TFilters& filters) {
  if (!grid.HasDataArea()) return {};
  const Names rowFields = FieldNames(grid.RowFields), colFields = FieldNames(grid.ColumnFields);
  const Strings rows = test::RowCaptions(grid);
  const Strings cols = test::ColumnCaptions(grid);
  const auto columns = grid.DataColumns();
  if (rows.size() != static_cast<size_t>(grid.PivotRows.Count())) return "row captions and rows differ";
  if (cols.size() != columns.size()) return "column captions and columns differ";
  const auto& records = Rows();
  std::vector<bool> kept(records.size(), true);
  for (size_t i = 0; i < records.size(); ++i)
    for (const auto& [field, value] : filters)
      if (std::get<std::string>(records[i][static_cast<size_t>(FieldIndex(field))]) != value) kept[i] = false;
  for (size_t r = 0; r < rows.size(); ++r) {
    const Strings rp = Split(rows[r]);
    for (size_t c = 0; c < cols.size(); ++c) {
      const Strings cp = Split(cols[c]);
      for (int32_t d = 0; d < grid.DataDefs.Count(); ++d) {
        const TobCrossDataDef& def = *grid.DataDefs[d];
        const int field = def.SourceColumn() ? FieldIndex(def.SourceColumn()->FieldName.c_str()) : -1;
        if (field < 0) continue;
        std::vector<double> values;
        for (size_t i = 0; i < records.size(); ++i) {
          if (!kept[i] || !Matches(records[i], rowFields, rp) || !Matches(records[i], colFields, cp)) continue;
          const TCellValue& v = records[i][static_cast<size_t>(field)];
          if (const auto* n = std::get_if<int32_t>(&v)) values.push_back(*n);
          if (const auto* x = std::get_if<double>(&v)) values.push_back(*x);
        }
        const double want = Expected(def.GetTotalKind(), values);
        const double got = test::TotalNumber(grid, *grid.PivotRows.Bar(static_cast<int32_t>(r)), *columns[c], d,
                                             def.GetTotalKind());
        if (!Close(got, want)) {
          std::ostringstream s;
          s << "cell " << rows[r] << " / " << cols[c] << " of " << WideToUtf8(def.Name) << ": " << got << ", expected "
            << want;
          return s.str();
        }
      }
    }
  }
  return {};
}

struct TSnapshot {
  std::string State, Layout;
  TCells Cells;
};

class CrossTabRandomCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewtest::StartPivotWrapperTests();
    window_ = viewtest::ShownWindow(900, 600);
  }
  void TearDown() override {
    wrapper_.reset();
    viewtest::EndPivotWrapperTests();
  }

  TobCustomCrossTabGrid& Fresh() {
    wrapper_.reset();
    UndoList().Clear();
    wrapper_.reset(CreateWrapper<TobgWrapperCrossTab>(nullptr, true, window_.get()));
    TobCustomCrossTabGrid& p = *wrapper_->CrossTab();
    UndoList().SuspendRecording(true);
    p.SetSourceData(test::MakeSource(kFields, Rows()), test::FieldNamesOf(kFields));
    const Names rows{"Genre"}, cols{"Rating"};
    p.SetDesign(rows, cols);
    p.DefineData("Gross", obtkSum, 0, 0, 0);
    UndoList().SuspendRecording(false);
    UndoList().Clear();
    return p;
  }

  TSnapshot Snapshot(TobCustomCrossTabGrid& p) {
    // Laid out as on screen, so that measured widths are in every snapshot alike.
    p.WidthsDirty = true;
    p.UpdateLayout();
    TSnapshot s;
    TXmlDocument state;
    p.SaveToXML(state.CreateDocumentElement(u"V3-OPTIONS"), 3);
    s.State = state.SaveToUtf8();
    TXmlDocument layout;
    TXmlNode table = layout.CreateDocumentElement(u"TABLE");
    wrapper_->SaveXMLLayout(table);
    // Column widths are compared; the widest and longest texts a column has measured are a
    // cache that only the next measuring fills in.
    std::function<void(TXmlNode)> unmeasured = [&](TXmlNode e) {
      for (const char16_t* a : {u"DataWidth", u"DataLength", u"TotalsWidth", u"TotalsLength"}) e.RemoveAttribute(a);
      for (TXmlNode c : e.ChildElements()) unmeasured(c);
    };
    unmeasured(table);
    s.Layout = layout.SaveToUtf8();
    s.Cells = CellsOf(p);
    return s;
  }

  // The first line where two texts differ, with its neighbours.
  static std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string l, m;
    std::vector<std::string> before;
    while (true) {
      const bool more = static_cast<bool>(std::getline(x, l));
      const bool other = static_cast<bool>(std::getline(y, m));
      if (!more && !other) return "equal";
      if (!more || !other || l != m) {
        std::string out = before.empty() ? std::string() : before.back() + "\n";
        return out + "- " + (more ? l : "(end)") + "\n+ " + (other ? m : "(end)");
      }
      before.push_back(l);
    }
  }
  static std::string Differs(const TSnapshot& a, const TSnapshot& b) {
    if (a.State != b.State) return "state XML:\n" + FirstDifference(a.State, b.State);
    if (a.Layout != b.Layout) return "layout XML:\n" + FirstDifference(a.Layout, b.Layout);
    return SameCells(a.Cells, b.Cells);
  }

  // One command picked by the generator; its description goes to the log.
  void Step(TobCustomCrossTabGrid& p, std::mt19937& g, bool filters, TFilters& active, std::vector<std::string>& log) {
    using T = TobCustomCrossTabGrid::TctMenuTarget;
    auto pick = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(g() % n); };
    auto pickFields = [&](const Names& other) {
      Names out;
      const size_t n = pick(3);
      for (size_t i = 0; i < 8 && out.size() < n; ++i) {
        const AnsiString f = kDimensions[pick(kDimensions.size())].c_str();
        if (std::find(other.begin(), other.end(), f) == other.end() && std::find(out.begin(), out.end(), f) == out.end())
          out.push_back(f);
      }
      return out;
    };
    auto joined = [](const Names& n) {
      std::string s;
      for (const AnsiString& a : n) s += (s.empty() ? "" : ",") + std::string(a.c_str());
      return s;
    };
    const int what = static_cast<int>(pick(filters ? 11 : 10));
    switch (what) {
      case 0: {
        const Names f = pickFields(FieldNames(p.ColumnFields));
        log.push_back("rows " + joined(f));
        p.SetRowFields(&f);
        break;
      }
      case 1: {
        const Names f = pickFields(FieldNames(p.RowFields));
        log.push_back("columns " + joined(f));
        p.SetColumnFields(&f);
        break;
      }
      case 2:
      case 3: {
        const bool gross = pick(2) == 0;
        const TobTotalKind kind = kKinds[pick(kKinds.size())];
        log.push_back(std::string("define ") + (gross ? "Gross" : "Budget") + " kind " + std::to_string(kind));
        const int32_t line = static_cast<int32_t>(pick(2)), position = static_cast<int32_t>(pick(3));
        p.DefineData(gross ? "Gross" : "Budget", kind, 0, line, position);
        break;
      }
      case 4: {
        if (p.DataDefs.Count() <= 1) break;
        const int32_t i = static_cast<int32_t>(pick(static_cast<size_t>(p.DataDefs.Count())));
        log.push_back("undefine " + std::to_string(i));
        p.UndefineData(i);
        break;
      }
      case 5:
        log.push_back("transpose");
        p.Transpose();
        break;
      case 6:
        if (p.Headings.Count() == 0) break;
        log.push_back(pick(2) ? "expand all" : "collapse all");
        p.SetMenuTarget({T::mtHeading, nullptr, p.Headings[0], nullptr, p.SideHeads.Count() ? p.SideHeads[0] : nullptr});
        p.ExecuteMenuCommand(log.back() == "expand all" ? 16 : 17);
        break;
      case 7: {
        if (p.Headings.Count() < 2) break;
        const bool all = pick(2) == 0;
        log.push_back(all ? "show/hide all totals" : "show/hide heading 0 total");
        p.SetMenuTarget({T::mtHeading, nullptr, p.Headings[0], nullptr, p.SideHeads.Count() ? p.SideHeads[0] : nullptr});
        p.ExecuteMenuCommand(all ? 49 : 48);
        break;
      }
      case 8: {
        if (p.DataDefs.Count() == 0) break;
        const int32_t i = static_cast<int32_t>(pick(static_cast<size_t>(p.DataDefs.Count())));
        log.push_back("format on definition " + std::to_string(i));
        TobCrossDataDef* def = p.DataDefs[i];
        auto f = std::make_unique<TobGreater>();
        f->Args.Add(TobCrossTabCellAsFloat::Create(*def));
        f->Args.Add(std::make_unique<TobFloatConst>(40.0));
        TobConditionFormats list;
        for (int32_t k = 0; k < p.ConditionFormats.Count(); ++k) list.Add(p.ConditionFormats.GetItem(k)->Clone());
        list.Add(std::make_unique<TobgDataDefCondFormat>(&p, "", nullptr, clRed, CondFlag(cfBackground), std::move(f), def));
        p.SetConditionFormats(list);
        break;
      }
      case 9: {
        const int32_t n = static_cast<int32_t>(p.PivotRows.Count());
        if (n == 0 || p.Headings.Count() == 0) break;
        log.push_back("expand or collapse a total column");
        for (TctGenericColumn* c : p.DataColumns())
          if (auto* t = dynamic_cast<TctTotalColumn*>(c); t && t != p.GrandTotalColumn.get() && pick(3) == 0) {
            t->SetExpanded(t->Expanded ? 0 : 1);
            break;
          }
        break;
      }
      default: {
        const std::string field = kDimensions[pick(kDimensions.size())];
        if (pick(3) == 0 || active.count(field)) {
          log.push_back("clear filter " + field);
          active.erase(field);
          p.FindDataColumn(field.c_str())->Filter->Clear();
        } else {
          const auto& r = Rows()[pick(Rows().size())];
          const std::string value = std::get<std::string>(r[static_cast<size_t>(FieldIndex(field))]);
          log.push_back("filter " + field + " = " + value);
          active[field] = value;
          TobgColumn* c = p.FindDataColumn(field.c_str());
          c->Filter->SetFunction(c->CreateCondition(0, true, Utf8ToWide(value)));
        }
        break;
      }
    }
  }

  // Runs the first length commands of the seed; the failure found, or "".
  std::string Run(uint32_t seed, size_t length, bool filters, std::vector<std::string>& log) {
    TobCustomCrossTabGrid& p = Fresh();
    std::mt19937 g(seed);
    TFilters active;
    log.clear();
    const TSnapshot start = Snapshot(p);
    try {
      for (size_t i = 0; i < length; ++i) Step(p, g, filters, active, log);
    } catch (const std::exception& e) {
      return std::string("raised: ") + e.what();
    }
    if (std::string e = CheckCells(p, active); !e.empty()) return e;
    if (filters) return {};
    const TSnapshot end = Snapshot(p);
    while (UndoList().CanUndo()) UndoList().Undo();
    if (std::string e = Differs(Snapshot(p), start); !e.empty()) return "undone all: " + e;
    while (UndoList().CanRedo()) UndoList().Redo();
    if (std::string e = Differs(Snapshot(p), end); !e.empty()) return "redone all: " + e;
    if (std::string e = CheckCells(p, active); !e.empty()) return "redone all: " + e;
    return {};
  }

  void RunSeeds(uint32_t first, uint32_t count, size_t length, bool filters) {
    for (uint32_t seed = first; seed < first + count; ++seed) {
      std::vector<std::string> log;
      std::string failure = Run(seed, length, filters, log);
      if (failure.empty()) continue;
      // The shortest prefix that still fails.
      size_t n = 1;
      for (; n < length; ++n)
        if (std::string f = Run(seed, n, filters, log); !f.empty()) {
          failure = f;
          break;
        }
      if (n == length) Run(seed, length, filters, log);
      std::string steps;
      for (const std::string& s : log) steps += "\n  " + s;
      ADD_FAILURE() << "seed " << seed << ", " << n << " commands:" << steps << "\n" << failure;
      return;
    }
  }

  std::unique_ptr<TCustomControl> window_;
  std::unique_ptr<TobgWrapperCrossTab> wrapper_;
};

TEST_F(CrossTabRandomCommandsTest, EveryCellMatchesTheRecordsAfterRandomCommandsWithFilters) {
  RunSeeds(1, 60, 14, true);
}

TEST_F(CrossTabRandomCommandsTest, UndoingAndRedoingEverythingGivesBackTheStartAndTheEnd) {
  RunSeeds(1001, 60, 12, false);
}

// Undoing back to the start gives back its widths: every value column and the grand total
// (which outlives rebuilds) measure what they show now, not what they showed before.
TEST_F(CrossTabRandomCommandsTest, ColumnsAreAsWideAsWhatTheyShowNow) {
  TobCustomCrossTabGrid& p = Fresh();
  const std::string start = Snapshot(p).Layout;
  const Names none, genre{"Genre"};
  p.SetRowFields(&none);
  p.SetColumnFields(&genre);
  Snapshot(p);
  while (UndoList().CanUndo()) UndoList().Undo();
  EXPECT_EQ(FirstDifference(start, Snapshot(p).Layout), "equal") << "rows and columns changed and undone";
  p.DefineData("Budget", obtkMax, 0, 0, 1);
  ASSERT_EQ(p.DataDefs.Count(), 2);
  Snapshot(p);
  while (UndoList().CanUndo()) UndoList().Undo();
  EXPECT_EQ(FirstDifference(start, Snapshot(p).Layout), "equal") << "a definition added and undone";
}

}  // namespace
}  // namespace dozo
