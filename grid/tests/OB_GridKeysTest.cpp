// The current cell and the key map, hit zones with their 2-pixel edges, cursors, clicks on cells,
// hot tracking and hints, hyperlink cells and the filter button.
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridGroups.h"
#include "RtlServices.h"
#include "UiKeys.h"
#include "UiTypes.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

TShiftState Shift(std::initializer_list<TShiftStateItem> items) {
  TShiftState s;
  for (auto i : items) s.Include(i);
  return s;
}

struct KeysFixture : ::testing::Test {
  TGroupHost host{600, 400};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(60);
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"}, 150);
    grid->BehaviourOptions.Exclude(boRowSelect);
    grid->ColCaptions->Visible = true;
    grid->Relayout();
  }
  void TearDown() override { SetGridConsoleProcess(false); }
  void Key(uint16_t key, TShiftState shift = {}) {
    TMessage m{WM_KEYDOWN, key, 0, 0, shift};
    grid->Perform(m);
  }
  int RowIndex(const TobgRow* r) const { return grid->OwnedRows.IndexOf(r); }
  int ColIndex(const TobgVerticalBar* c) const { return grid->Cols.IndexOf(c); }
  void Place(int row, int col) {
    grid->SetCurrentRow(grid->Row(row));
    grid->SetCurrentCol(grid->Column(col));
  }
};

TEST_F(KeysFixture, TheKeyMap) {
  struct Case {
    const char* name;
    uint16_t key;
    TShiftState shift;
    int fromRow, fromCol;
    int toRow, toCol;
  };
  const std::vector<Case> cases = {
      {"Down", vk::DOWN, {}, 3, 1, 4, 1},
      {"Up", vk::UP, {}, 3, 1, 2, 1},
      {"Up at the top", vk::UP, {}, 0, 1, 0, 1},
      {"Tab", vk::TAB, {}, 3, 0, 3, 1},
      {"Tab at the last column", vk::TAB, {}, 3, 2, 3, 2},
      {"Shift+Tab", vk::TAB, Shift({ssShift}), 3, 1, 3, 0},
      {"Right", vk::RIGHT, {}, 3, 0, 3, 1},
      {"Left", vk::LEFT, {}, 3, 2, 3, 1},
      {"Home", vk::HOME, {}, 3, 2, 3, 0},
      {"End", vk::END, {}, 3, 0, 3, 2},
      {"Ctrl+Home", vk::HOME, Shift({ssCtrl}), 30, 1, 0, 1},
      {"Ctrl+End", vk::END, Shift({ssCtrl}), 3, 1, 59, 1},
      {"Ctrl+C does not move", 'C', Shift({ssCtrl}), 3, 1, 3, 1},
      {"other Ctrl keys do nothing", vk::DOWN, Shift({ssCtrl}), 3, 1, 3, 1},
      {"Alt keys do nothing", vk::DOWN, Shift({ssAlt}), 3, 1, 3, 1},
      {"other Shift keys do nothing", 'Q', Shift({ssShift}), 3, 1, 3, 1},
      {"other keys do nothing", 'Q', {}, 3, 1, 3, 1},
      {"Space on a data row", vk::SPACE, {}, 3, 1, 3, 1},
  };
  for (const Case& c : cases) {
    Place(c.fromRow, c.fromCol);
    Key(c.key, c.shift);
    EXPECT_EQ(RowIndex(grid->CurrentRow), c.toRow) << c.name;
    EXPECT_EQ(ColIndex(grid->CurrentCol), c.toCol) << c.name;
    // The current row is on screen afterwards.
    EXPECT_GE(grid->CurrentRow->GetTop(), grid->DataRect.Top) << c.name;
    EXPECT_LE(grid->CurrentRow->GetBottom(), grid->DataRect.Bottom) << c.name;
  }
}

TEST_F(KeysFixture, PageKeysMoveAPageAndFindTheLastRowNearTheEnd) {
  Place(0, 0);
  Key(vk::NEXT);
  const int after = RowIndex(grid->CurrentRow);
  // The row a page below the data area's bottom.
  EXPECT_GT(after, 25);
  EXPECT_LT(after, 45);
  Key(vk::PRIOR);
  EXPECT_LT(RowIndex(grid->CurrentRow), after);
  // Near the end no row lies a page below: the search retries closer and finds the last row.
  Key(vk::END, Shift({ssCtrl}));
  grid->VertScrollPos = grid->ContentHeight - grid->DataRect.Height() - 5;
  grid->Relayout();
  Place(50, 0);
  Key(vk::NEXT);
  TobgRow* footer = grid->Root().Summaries.Bar(0);  // the last row of the grid
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(grid->CurrentRow, footer);
}

TEST_F(KeysFixture, CtrlPageKeysStayOnScreen) {
  // Ctrl+PageUp with the current row at the top of the window leaves it current.
  TobgRow* top = grid->RowAtY(grid->DataRect.Top + 1, true);
  grid->SetCurrentRow(top);
  Key(vk::PRIOR, Shift({ssCtrl}));
  EXPECT_EQ(grid->CurrentRow, top);
  EXPECT_EQ(grid->VertScrollPos, 0);
  grid->SetCurrentRow(grid->Row(4));
  Key(vk::PRIOR, Shift({ssCtrl}));
  EXPECT_EQ(grid->CurrentRow, top);
  // Ctrl+PageDown takes the last row wholly or partly on screen and scrolls it in.
  Key(vk::NEXT, Shift({ssCtrl}));
  ASSERT_NE(grid->CurrentRow, nullptr);
  EXPECT_GT(RowIndex(grid->CurrentRow), 10);
  EXPECT_LE(grid->CurrentRow->GetBottom(), grid->DataRect.Bottom);
}

TEST_F(KeysFixture, WithRowSelectTabAndLeftScrollByATenth) {
  grid->BehaviourOptions.Include(boRowSelect);
  grid->Open(*storage, {u"A", u"B", u"C"}, 400);  // three more columns: wider than the window
  grid->Relayout();
  const int32_t tenth = grid->ScrollRect.Width() / 10;
  Place(3, 0);
  TobgCol* col = grid->CurrentCol;
  Key(vk::TAB);
  EXPECT_EQ(grid->HorzScrollPos, tenth);
  Key(vk::RIGHT);
  EXPECT_EQ(grid->HorzScrollPos, 2 * tenth);
  Key(vk::LEFT);
  EXPECT_EQ(grid->HorzScrollPos, tenth);
  Key(vk::TAB, Shift({ssShift}));
  EXPECT_EQ(grid->HorzScrollPos, 0);
  EXPECT_EQ(grid->CurrentCol, col);
}

TEST_F(KeysFixture, GroupKeysExpandAndCollapse) {
  grid->GroupBy({grid->Column(0), grid->Column(1)});
  grid->Relayout();
  TobgGroup* g = grid->Group(0);
  ASSERT_NE(g, nullptr);
  struct Case {
    const char* name;
    uint16_t key;
    TShiftState shift;
    bool before, after;
  };
  const Case cases[] = {
      {"Space collapses", vk::SPACE, {}, true, false},
      {"Space expands", vk::SPACE, {}, false, true},
      {"Left collapses", vk::LEFT, {}, true, false},
      {"Right expands", vk::RIGHT, {}, false, true},
      {"numeric minus collapses", vk::SUBTRACT, {}, true, false},
      {"minus collapses", vk::OEM_MINUS, {}, true, false},
      {"numeric plus expands", vk::ADD, {}, false, true},
      {"Shift+= expands", vk::OEM_PLUS, Shift({ssShift}), false, true},
  };
  for (const Case& c : cases) {
    g->SetExpanded(c.before);
    grid->Relayout();
    grid->SetCurrentRow(g);
    ASSERT_EQ(grid->CurrentRow, g) << c.name;
    Key(c.key, c.shift);
    EXPECT_EQ(g->Expanded, c.after) << c.name;
    EXPECT_EQ(grid->CurrentRow, g) << c.name;
  }
  // Shift+8 and numeric "*" expand the whole subtree.
  for (uint16_t key : {uint16_t('8'), vk::MULTIPLY}) {
    TobgGrouper::CollapseAll(*g);
    grid->Relayout();
    grid->SetCurrentRow(g);
    Key(key, key == '8' ? Shift({ssShift}) : TShiftState{});
    EXPECT_TRUE(g->Expanded);
    for (TobgRow* child : g->Children) EXPECT_TRUE(child->AsGrouper()->Expanded) << key;
  }
}

TEST_F(KeysFixture, ShiftKeysExtendARangeFromTheAnchor) {
  Place(3, 0);
  Key(vk::SHIFT, Shift({ssShift}));
  EXPECT_EQ(grid->AnchorRow, grid->Row(3));
  EXPECT_EQ(grid->AnchorCol, grid->Column(0));
  Key(vk::DOWN, Shift({ssShift}));
  Key(vk::DOWN, Shift({ssShift}));
  EXPECT_EQ(grid->CurrentRow, grid->Row(5));
  EXPECT_EQ(grid->RangeRow, grid->Row(5));
  Key(vk::RIGHT, Shift({ssShift}));
  EXPECT_EQ(grid->CurrentCol, grid->Column(1));
  EXPECT_EQ(grid->AnchorRow, grid->Row(3));  // the anchor stays
}

// ---- hit zones ----

TEST_F(KeysFixture, HitZonesAtTheTwoPixelEdges) {
  grid->BehaviourOptions.Include(boColSizing);
  grid->BehaviourOptions.Include(boRowSizing);
  grid->SetCellMargins(2, 2, 1, 2);  // a right margin of 1: caption rows take 1 pixel left of an edge
  grid->Relayout();
  TobgVerticalBar* a = grid->Column(0);
  TobgVerticalBar* b = grid->Column(1);
  TobgRow* row = grid->Row(2);
  const int32_t y = row->GetTop() + 3;
  const int32_t capY = grid->ColCaptions->GetTop() + 3;
  const int32_t right = a->GetRight();
  struct Case {
    const char* name;
    int32_t x, y;
    int zone;
    TobgVerticalBar* col;
  };
  const std::vector<Case> cases = {
      {"on the right edge", right, y, gsColSizing, a},
      {"2 px right of it: still the left column", right + 2, y, gsColSizing, a},
      {"3 px right of it: the next column", right + 3, y, gsNormal, b},
      {"2 px left on a data row", right - 2, y, gsColSizing, a},
      {"3 px left on a data row", right - 3, y, gsNormal, a},
      {"1 px left on the caption row", right - 1, capY, gsColSizing, a},
      {"2 px left on the caption row", right - 2, capY, gsNormal, a},
      {"inside a cell", a->GetLeft() + 20, y, gsNormal, a},
      {"a row's bottom edge", a->GetLeft() + 20, row->GetBottom(), gsRowSizing, a},
  };
  for (const Case& c : cases) {
    TobgVerticalBar* band = nullptr;
    TobgRow* r = nullptr;
    TobgCol* col = nullptr;
    int zone = -1;
    grid->GetHitInfo(c.x, c.y, band, r, col, zone);
    EXPECT_EQ(zone, c.zone) << c.name;
    EXPECT_EQ(col, c.col) << c.name;
  }
  // Without the sizing option an edge is no zone.
  grid->BehaviourOptions.Exclude(boColSizing);
  TobgVerticalBar* band = nullptr;
  TobgRow* r = nullptr;
  TobgCol* col = nullptr;
  int zone = -1;
  grid->GetHitInfo(right + 1, y, band, r, col, zone);
  EXPECT_EQ(zone, gsNormal);
  // Nothing while busy.
  grid->PushState(gsIndexing);
  grid->GetHitInfo(right, y, band, r, col, zone);
  EXPECT_EQ(zone, gsNormal);
  EXPECT_EQ(r, nullptr);
  grid->PopState();
}

TEST_F(KeysFixture, BandEdgesAreZoneElevenAndEndTheTest) {
  grid->BeginUpdate();
  grid->ShowBands = true;
  grid->BandCaptions = grid->Captions->BandCaptions.get();
  auto* left = new TobgListBand(grid);
  auto* right = new TobgListBand(grid);
  grid->Bands.Add(left);
  grid->Bands.Add(right);
  left->Width = 200;
  right->Width = 200;
  left->AddColumn(grid->Column(0));
  right->AddColumn(grid->Column(1));
  right->AddColumn(grid->Column(2));
  grid->BehaviourOptions.Include(boBandSizing);
  grid->BehaviourOptions.Include(boColSizing);
  grid->WidthsDirty = true;
  grid->EndUpdate();
  grid->Relayout();
  TobgRow* row = grid->Row(2);
  const int32_t y = row->GetTop() + 3;
  const int32_t edge = left->GetRight();
  ASSERT_GT(edge, grid->ScrollRect.Left);
  struct Case {
    const char* name;
    int32_t x;
    int zone;
    TobgVerticalBar* band;
  };
  const Case cases[] = {
      {"on the band's right edge", edge, gsBandSizing, left},
      {"2 px right of it", edge + 2, gsBandSizing, left},
      {"2 px left of it on a data row", edge - 2, gsBandSizing, left},
      {"inside the band", edge - 40, gsNormal, left},
      {"inside the next band", edge + 40, gsNormal, right},
  };
  for (const Case& c : cases) {
    TobgVerticalBar* band = nullptr;
    TobgRow* r = nullptr;
    TobgCol* col = nullptr;
    int zone = -1;
    grid->GetHitInfo(c.x, y, band, r, col, zone);
    EXPECT_EQ(zone, c.zone) << c.name;
    EXPECT_EQ(band, c.band) << c.name;
  }
  grid->BandCaptions = nullptr;
}

TEST_F(KeysFixture, CursorsFollowTheZonesAndTheState) {
  grid->BehaviourOptions.Include(boColSizing);
  grid->BehaviourOptions.Include(boRowSizing);
  TobgRow* row = grid->Row(2);
  const int32_t right = grid->Column(0)->GetRight();
  EXPECT_EQ(grid->CursorAt({right, row->GetTop() + 3}), crHSplit);
  EXPECT_EQ(grid->CursorAt({right - 20, row->GetBottom()}), crVSplit);
  EXPECT_EQ(grid->CursorAt({right - 20, row->GetTop() + 3}), crDefault);
  struct Case {
    TobGridState state;
    TCursor cursor;
  };
  for (const Case c : {Case{gsCalculations, crHourGlass}, Case{gsSaving, crHourGlass}, Case{gsLoadingData, crSQLWait},
                       Case{gsIndexing, crHourGlass}}) {
    grid->State = c.state;
    EXPECT_EQ(grid->CursorAt({right - 20, row->GetTop() + 3}), c.cursor) << int(c.state);
  }
  grid->State = gsNormal;
  // The message carries the hit point of the last WM_NCHITTEST.
  const TPoint screen = grid->ClientToScreen({right, row->GetTop() + 3});
  grid->Perform(WM_NCHITTEST, 0, MakeLParam(screen.X, screen.Y));
  EXPECT_EQ(grid->HitTestPoint, (TPoint{right, row->GetTop() + 3}));
  EXPECT_EQ(grid->Perform(WM_SETCURSOR, 0, MakeLParam(ht::CLIENT, WM_MOUSEMOVE)), 1);
}

// ---- clicks ----

TEST_F(KeysFixture, AClickSelectsTheCellAndStartsSelecting) {
  grid->ClickCell(grid->Row(4), grid->Column(1), {});
  EXPECT_EQ(grid->CurrentRow, grid->Row(4));
  EXPECT_EQ(grid->CurrentCol, grid->Column(1));
  EXPECT_EQ(grid->State, gsSelecting);
  EXPECT_EQ(grid->AnchorRow, grid->Row(4));
  EXPECT_TRUE(grid->HasTimer(1));
  EXPECT_EQ(grid->Column(1)->SelectedCells, (std::vector<TobgRow*>{grid->Row(4)}));
  // The release ends the selecting and its timer.
  grid->Perform(WM_LBUTTONUP, 0, MakeLParam(30, 80));
  EXPECT_EQ(grid->State, gsNormal);
  EXPECT_FALSE(grid->HasTimer(1));
  // Ctrl with range selection toggles the cell.
  grid->BehaviourOptions.Include(boRangeSelection);
  grid->ClickCell(grid->Row(6), grid->Column(1), Shift({ssCtrl}));
  EXPECT_EQ(grid->Column(1)->SelectedCells.size(), 2u);
  grid->ClickCell(grid->Row(6), grid->Column(1), Shift({ssCtrl}));
  EXPECT_EQ(grid->Column(1)->SelectedCells.size(), 1u);
  EXPECT_EQ(grid->CurrentRow, grid->Row(4));
  // Shift extends the range from the current cell.
  grid->ClickCell(grid->Row(7), grid->Column(2), Shift({ssShift}));
  EXPECT_EQ(grid->CurrentRow, grid->Row(7));
  EXPECT_EQ(grid->RangeCol, grid->Column(2));
  // A click without a column, or on a grouped column, is ignored.
  grid->ClickCell(grid->Row(9), nullptr, {});
  EXPECT_EQ(grid->CurrentRow, grid->Row(7));
}

TEST_F(KeysFixture, ClickIsPassedOnOnlyWhenTheGridTakesIt) {
  int clicks = 0;
  grid->OnClick = [&](TObject*) { ++clicks; };
  auto click = [&] {
    grid->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(30, 80));
    grid->Perform(WM_LBUTTONUP, 0, MakeLParam(30, 80));
  };
  click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(grid->MouseUpPoint, (TPoint{30, 80}));
  // A press decides the gesture state itself; while the grid works it takes no click.
  grid->State = gsIndexing;
  click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(grid->State, gsIndexing);
  grid->State = gsNormal;
}

TEST_F(KeysFixture, SettingTheCurrentRowAndColumn) {
  std::vector<TobgRow*> announced;
  grid->OnCurrentRowChanged = [&](TobCustomDBGrid&, TobgRow* r) { announced.push_back(r); };
  grid->SetCurrentRow(grid->Row(50));  // far below: scrolled into view
  EXPECT_LE(grid->Row(50)->GetBottom(), grid->DataRect.Bottom);
  EXPECT_EQ(grid->Row(50)->GetBottom(), grid->DataRect.Bottom);
  grid->SetCurrentRow(grid->Row(0));
  EXPECT_EQ(grid->VertScrollPos, 0);
  EXPECT_EQ(announced, (std::vector<TobgRow*>{grid->Row(50), grid->Row(0)}));
  // A row that cannot take the focus is refused.
  grid->Row(1)->Focusable = false;
  grid->SetCurrentRow(grid->Row(1));
  EXPECT_EQ(grid->CurrentRow, grid->Row(0));
  grid->Row(1)->Focusable = true;
  grid->SetCurrentCol(grid->Column(2));
  EXPECT_TRUE(grid->Column(2)->Selected);
  grid->SetCurrentCol(grid->Column(0));
  EXPECT_FALSE(grid->Column(2)->Selected);
  EXPECT_TRUE(grid->Column(0)->Selected);
}

TEST_F(KeysFixture, ADoubleClickOnAnEdgeSizesTheBarBehindIt) {
  int dbl = 0;
  grid->OnDblClick = [&](TObject*) { ++dbl; };
  TobgColumn* col = grid->Column(1);
  const int32_t best = std::max(col->CalcBestWidth(false), grid->MinColWidth);
  ASSERT_NE(col->Width, best);
  grid->State = gsColSizing;  // the press found the column's edge
  grid->SizingBar = col;
  grid->Perform(WM_LBUTTONDBLCLK, mk::LBUTTON, MakeLParam(col->GetRight(), grid->Row(1)->GetTop() + 3));
  EXPECT_EQ(grid->State, gsNormal);
  EXPECT_EQ(col->Width, best);
  EXPECT_EQ(dbl, 1);
  // In a plain cell the double click is only announced, once.
  grid->SizingBar = nullptr;
  grid->Perform(WM_LBUTTONDBLCLK, mk::LBUTTON, MakeLParam(20, grid->Row(1)->GetTop() + 3));
  EXPECT_EQ(dbl, 2);
}

// ---- hot tracking and hints ----

// A data column whose caption has a button at its right end (the caption row's hit test).
class TButtonColumn : public TobgColumn {
 public:
  using TobgColumn::TobgColumn;
  int HitTest(TobgRow* row, TPoint point) override {
    ++Calls;
    return row && (ClaimEverywhere || row == Grid()->ColCaptions) && point.X > GetRight() - 16 ? 1 : 0;
  }
  int Calls = 0;
  bool ClaimEverywhere = false;
};

TEST_F(KeysFixture, HotTrackingFollowsTheHeaderButtonsAndClicksOnThemSelectNothing) {
  auto* col = new TButtonColumn(grid, storage->GetFieldType(2), 2, storage.get());
  col->FieldName = "Buttoned";
  col->SetCaption(u"Buttoned");
  col->Width = 100;
  grid->Cols.Add(col);
  grid->ShowOptions.Include(soButtonsHighlighting);
  grid->Relayout();
  const int32_t capY = grid->ColCaptions->GetTop() + 3;
  grid->UpdateHotTracking(col->GetRight() - 5, capY);
  EXPECT_EQ(grid->HotHead, col);
  grid->UpdateHotTracking(col->GetLeft() + 5, capY);  // not on the button
  EXPECT_EQ(grid->HotHead, nullptr);
  grid->UpdateHotTracking(col->GetRight() - 5, capY);
  grid->UpdateHotTracking(col->GetRight() - 5, grid->Row(1)->GetTop() + 3);  // a data row
  EXPECT_EQ(grid->HotHead, nullptr);
  // Without buttons highlighting nothing is hot.
  grid->ShowOptions.Exclude(soButtonsHighlighting);
  grid->UpdateHotTracking(col->GetRight() - 5, capY);
  EXPECT_EQ(grid->HotHead, nullptr);
  // Nothing while busy.
  grid->ShowOptions.Include(soButtonsHighlighting);
  grid->PushState(gsLoadingData);
  grid->UpdateHotTracking(col->GetRight() - 5, capY);
  EXPECT_EQ(grid->HotHead, nullptr);
  grid->PopState();
  // A press that the column's own hit test claims selects no cell.
  grid->SetCurrentRow(grid->Row(0));
  col->ClaimEverywhere = true;
  grid->MouseDownPoint = {col->GetRight() - 5, grid->Row(3)->GetTop() + 3};
  grid->ClickCell(grid->Row(3), col, {});
  EXPECT_EQ(grid->CurrentRow, grid->Row(0));
  EXPECT_EQ(grid->State, gsNormal);
  grid->MouseDownPoint = {col->GetLeft() + 5, grid->Row(3)->GetTop() + 3};  // beside the button
  grid->ClickCell(grid->Row(3), col, {});
  EXPECT_EQ(grid->CurrentRow, grid->Row(3));
  EXPECT_EQ(grid->CurrentCol, col);
  grid->SetState(gsNormal);
}

TEST_F(KeysFixture, HintsOnlyForClippedAsciiTexts) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftWideString);
  const WideString texts[] = {u"short", u"a rather long text that cannot fit into the narrow column",
                              u"a rather long text with \u00fcmlauts that cannot fit into the column"};
  for (const WideString& t : texts) {
    auto rec = std::make_unique<TobDataRecord>(1);
    rec->Add(TobDozoCell::CreateFromWideString(t));
    s->AddRecord(std::move(rec));
  }
  TGroupHost h{600, 400};
  TGroupGrid& g = h.MakeGrid();
  g.Open(*s, {u"Text"}, 80);
  g.Column(0)->UseWideText = true;
  g.SetShowHint(true);
  g.Relayout();
  const WideString expect[] = {u"", texts[1], u""};
  for (int i = 0; i < 3; ++i) {
    TobgRow* r = g.Row(i);
    g.UpdateHotTracking(g.Column(0)->GetLeft() + 10, r->GetTop() + 3);
    EXPECT_EQ(g.CurrentHint, expect[i]) << i;
  }
  g.SetShowHint(false);
  g.CurrentHint.clear();
  g.UpdateHotTracking(g.Column(0)->GetLeft() + 10, g.Row(1)->GetTop() + 3);
  EXPECT_TRUE(g.CurrentHint.empty());
}

// ---- hyperlinks ----

struct LinkFixture : ::testing::Test {
  TGroupHost host{600, 400};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobRAMStorage> storage = std::make_unique<TobRAMStorage>();
  std::shared_ptr<TRecordingShellService> shell = std::make_shared<TRecordingShellService>();
  const std::vector<AnsiString> texts = {"http://example.com/a",
                                         "https://example.com/b?x=1",
                                         "mailto:someone@example.com",
                                         "ftp://files.example.com/c",
                                         "file:///etc/passwd",
                                         "javascript:alert(1)",
                                         "plain text",
                                         "see http://example.com",
                                         "HTTP://EXAMPLE.COM/UP",
                                         "http://example.com/\nsecond line",
                                         "  http://example.com/padded  "};
  void SetUp() override {
    SetGridConsoleProcess(true);
    SetShell(shell);
    storage->SetFieldType(0, ftString);
    for (const AnsiString& t : texts) {
      auto rec = std::make_unique<TobDataRecord>(1);
      rec->Add(TobDozoCell::CreateFromString(t));
      storage->AddRecord(std::move(rec));
    }
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Link"}, 300);
    grid->Relayout();
  }
  void TearDown() override {
    SetShell(nullptr);
    SetGridConsoleProcess(false);
  }
};

TEST_F(LinkFixture, OnlyAllowedSchemesAreLinksAndOnlyTheyOpen) {
  const bool links[] = {true, true, true, true, false, false, false, false, true, false, true};
  TobgColumn* col = grid->Column(0);
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_FALSE(grid->IsCellHyperlink(grid->Row(int(i)), col)) << i;
  col->ShowHyperlinks = true;
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(grid->IsCellHyperlink(grid->Row(int(i)), col), links[i]) << texts[i];
    grid->HyperlinkClick(grid->Row(int(i)), col, {});
  }
  EXPECT_EQ(shell->opened,
            (std::vector<WideString>{u"http://example.com/a", u"https://example.com/b?x=1", u"mailto:someone@example.com",
                                     u"ftp://files.example.com/c", u"HTTP://EXAMPLE.COM/UP",
                                     u"http://example.com/padded"}));
}

TEST_F(LinkFixture, TheOwnerMayDecideButNeverOpensAnotherScheme) {
  TobgColumn* col = grid->Column(0);
  grid->OnIsHyperlink = [](TobCustomDBGrid&, TobgRow*, TobgCol*, const WideString& text, bool& answer) {
    answer = text == u"plain text";
  };
  EXPECT_TRUE(grid->IsCellHyperlink(grid->Row(6), col));
  EXPECT_FALSE(grid->IsCellHyperlink(grid->Row(0), col));
  // The click handler may cancel or change the text; a changed text to another scheme stays shut.
  grid->OnHyperlinkClick = [](TobCustomDBGrid&, TobgCol*, bool& open, WideString& text, TShiftState, TobgRow*) {
    if (text == u"plain text") open = false;
    if (text == u"http://example.com/a") text = u"file:///bin/sh";
    if (text == u"mailto:someone@example.com") text = u"https://example.com/changed";
  };
  grid->State = gsHyperLink;
  for (int i : {0, 2, 6}) grid->HyperlinkClick(grid->Row(i), col, {});
  EXPECT_EQ(shell->opened, (std::vector<WideString>{u"https://example.com/changed"}));
  EXPECT_EQ(grid->State, gsNormal);
}

TEST_F(LinkFixture, ALinkCellIsHitZoneFourteenAndShowsTheHand) {
  TobgColumn* col = grid->Column(0);
  col->ShowHyperlinks = true;
  const int32_t x = col->GetLeft() + 30;
  TobgVerticalBar* band = nullptr;
  TobgRow* row = nullptr;
  TobgCol* c = nullptr;
  int zone = -1;
  grid->GetHitInfo(x, grid->Row(0)->GetTop() + 3, band, row, c, zone);
  EXPECT_EQ(zone, gsHyperLink);
  EXPECT_EQ(grid->CursorAt({x, grid->Row(0)->GetTop() + 3}), crHandPoint);
  grid->GetHitInfo(x, grid->Row(4)->GetTop() + 3, band, row, c, zone);  // file: is no link
  EXPECT_EQ(zone, gsNormal);
  // A group row answers for its first data row.
  grid->GroupBy({col});
  grid->Relayout();
  TobgGroup* g = nullptr;
  for (TobgRow* r : grid->Root().Children)
    if (auto* gr = dynamic_cast<TobgGroup*>(r); gr && gr->Children.Bar(0) == grid->Row(0)) g = gr;
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(grid->IsCellHyperlink(g, col));
}

TEST_F(LinkFixture, TheFilterButtonIsTheSquareAtTheCaptionsRightEnd) {
  grid->ColCaptions->Visible = true;
  grid->Relayout();
  TobgColumn* col = grid->Column(0);
  TRect r;
  grid->GetColRect(col, false, r);
  ASSERT_GT(r.Height(), 0);
  grid->MouseDownPoint = {r.Left + 5, r.Top + 2};
  EXPECT_FALSE(grid->TryDropDownFilter(col));  // not on the button
  grid->MouseDownPoint = {r.Right - 2, r.Top + 2};
  grid->BehaviourOptions.Exclude(boColFiltering);
  EXPECT_FALSE(grid->TryDropDownFilter(col));  // filtering is off
  EXPECT_FALSE(grid->TryDropDownFilter(nullptr));
}

}  // namespace
}  // namespace dozo
