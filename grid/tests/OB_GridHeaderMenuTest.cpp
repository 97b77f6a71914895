#include <gtest/gtest.h>

#include <QImage>

#include "GroupTestSupport.h"
#include "OBMenu.h"
#include "OB_DB_Aux.h"
#include "OB_GridHeaderMenu.h"
#include "OB_GridThreads.h"
#include "OB_GridTypes.h"
#include "OB_UNDO.h"
#include "OB_Util.h"
#include "RtlServices.h"
#include "UiForms.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

// Keeps every item; a compound item stays open for its sub-items, as the undo list does.
struct TUndoOwner {
  explicit TUndoOwner(TobCustomDBGrid& grid) {
    grid.OnAddUndoItem = [this](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
      auto* compound = dynamic_cast<TCompoundUndoItem*>(item.get());
      Items.push_back(std::move(item));
      return compound;
    };
  }
  std::vector<std::unique_ptr<TUndoItem>> Items;
};

struct HeaderMenuFixture : ::testing::Test {
  TGroupHost host{600, 400};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(12);
  std::vector<WideString> trace;
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &Prepare(host, *storage);
  }
  static TGroupGrid& Prepare(TGroupHost& h, TobDataStorage& s) {
    TGroupGrid& g = h.MakeGrid();
    g.Open(s, {u"Region", u"Product", u"Amount"});
    for (int i = 0; i < 3; ++i) g.Column(i)->Sortable = true;
    g.BehaviourOptions.Include(boColSorting);
    g.BehaviourOptions.Include(boColEditing);
    g.Relayout();
    return g;
  }
  void TearDown() override {
    SetReportProgressHandler(nullptr);
    SetGridConsoleProcess(false);
  }
  // The menu on the columns, its states worked out as for a popup.
  void PopupOn(std::vector<TobgCol*> cols) {
    grid->HeaderMenu->Cols.Clear();
    for (TobgCol* c : cols) grid->HeaderMenu->Cols.Add(c);
    ASSERT_TRUE(grid->HeaderMenu->Prepare());
  }
  TColMenuItem* Item(int32_t command) { return grid->FindHeaderMenuItem(command); }
  // Any item of the command, top level or in a submenu.
  TColMenuItem* AnyItem(int32_t command) {
    TMenuItem* root = grid->HeaderMenu->Items();
    for (int i = 0; i < root->Count(); ++i) {
      if (auto* c = dynamic_cast<TColMenuItem*>(root->Items(i)); c && c->Command == command) return c;
      for (int j = 0; j < root->Items(i)->Count(); ++j)
        if (auto* c = dynamic_cast<TColMenuItem*>(root->Items(i)->Items(j)); c && c->Command == command) return c;
    }
    return nullptr;
  }
  void Run(int32_t command) {
    TColMenuItem* item = Item(command);
    ASSERT_NE(item, nullptr);
    item->Click();
  }
};

TEST_F(HeaderMenuFixture, TheMenuHoldsTheCommandsInOrderWithSubmenusAndSeparators) {
  TMenuItem* root = grid->HeaderMenu->Items();
  std::vector<int32_t> commands;
  int separators = 0;
  for (int i = 0; i < root->Count(); ++i) {
    if (root->Items(i)->IsLine()) {
      ++separators;
      // A separator stands before 7, 34, 37 and 40 only.
      auto* next = dynamic_cast<TColMenuItem*>(root->Items(i + 1));
      ASSERT_NE(next, nullptr);
      EXPECT_TRUE(next->Command == 7 || next->Command == 34 || next->Command == 37 || next->Command == 40);
      continue;
    }
    commands.push_back(static_cast<TColMenuItem*>(root->Items(i))->Command);
  }
  EXPECT_EQ(separators, 4);
  EXPECT_EQ(commands.size(), 51u - 3 - 4 - 3 - 3 - 6);
  EXPECT_TRUE(std::is_sorted(commands.begin(), commands.end()));
  EXPECT_EQ(Item(7)->Count(), 3);
  EXPECT_EQ(Item(11)->Count(), 4);
  EXPECT_EQ(Item(27)->Count(), 3);
  EXPECT_EQ(static_cast<TColMenuItem*>(Item(27)->Items(1))->Command, 29);  // left, centre, right
  ASSERT_EQ(Item(19)->Count(), 3);
  EXPECT_EQ(Item(19)->Items(0)->Count(), 6);  // the six comparisons of "New"
  EXPECT_EQ(Item(19)->Items(0)->Items(4)->Caption(), u"is lesser than");
  // "Clear" under "Highlight" and "New" itself have no click of their own.
  EXPECT_FALSE(Item(19)->Items(1)->OnClick);
  EXPECT_FALSE(Item(19)->Items(0)->OnClick);
  EXPECT_TRUE(Item(19)->Items(2)->OnClick);
  EXPECT_EQ(grid->FindHeaderMenuItem(8), nullptr);  // children are not found at top level
}

// The fifteen rules over grid states, one case per state and command.
TEST_F(HeaderMenuFixture, StatesFollowTheRulesOverGridStates) {
  struct Case {
    const char* name;
    std::function<std::vector<TobgCol*>(TGroupGrid&)> setup;
    int32_t command;
    bool visible, enabled, checked;
  };
  auto one = [](int i) { return [i](TGroupGrid& g) { return std::vector<TobgCol*>{g.Column(i)}; }; };
  auto two = [](TGroupGrid& g) { return std::vector<TobgCol*>{g.Column(0), g.Column(1)}; };
  const std::vector<Case> cases = {
      {"ascending shown, unchecked", one(0), 0, true, true, false},
      {"ascending checked when sorted so",
       [](TGroupGrid& g) {
         g.Column(2)->SortOrder = 2;
         return std::vector<TobgCol*>{g.Column(2)};
       },
       0, true, true, true},
      {"sort by hidden on an ungrouped column", one(0), 2, false, true, false},
      {"sorting off hides ascending",
       [](TGroupGrid& g) {
         g.BehaviourOptions.Exclude(boColSorting);
         return std::vector<TobgCol*>{g.Column(0)};
       },
       0, false, true, false},
      {"sorting off hides descending",
       [](TGroupGrid& g) {
         g.BehaviourOptions.Exclude(boColSorting);
         return std::vector<TobgCol*>{g.Column(0)};
       },
       1, false, true, false},
      {"sorting off hides sort by",
       [](TGroupGrid& g) {
         g.BehaviourOptions.Exclude(boColSorting);
         g.GroupColumns(0, {g.Column(0)});
         return std::vector<TobgCol*>{g.Column(0)};
       },
       2, false, true, false},
      {"sort by on two grouped columns is disabled",
       [](TGroupGrid& g) {
         g.GroupColumns(0, {g.Column(0), g.Column(1)});
         return std::vector<TobgCol*>{g.Column(0), g.Column(1)};
       },
       2, true, false, false},
      {"group visible for a sortable column", one(1), 3, true, true, false},
      {"group checked when all are grouped",
       [](TGroupGrid& g) {
         g.GroupColumns(0, {g.Column(1)});
         return std::vector<TobgCol*>{g.Column(0)};
       },
       3, true, true, true},
      {"group hidden for an unsortable column",
       [](TGroupGrid& g) {
         g.Column(1)->Sortable = false;
         return std::vector<TobgCol*>{g.Column(1)};
       },
       3, false, true, false},
      {"group disabled under a maximum expand level",
       [](TGroupGrid& g) {
         g.MaxExpandLevel = 1;
         return std::vector<TobgCol*>{g.Column(1)};
       },
       3, true, false, false},
      {"numbering mode only for the sequence column", one(0), 7, false, true, false},
      {"clear filters disabled without a filter", one(0), 18, true, false, false},
      {"highlight hidden in the base grid", one(0), 19, false, true, false},
      {"font shown with col editing", one(0), 23, true, true, false},
      {"font hidden without col editing",
       [](TGroupGrid& g) {
         g.BehaviourOptions.Exclude(boColEditing);
         return std::vector<TobgCol*>{g.Column(0)};
       },
       23, false, true, false},
      {"default font disabled while default", one(0), 24, true, false, true},
      {"colour disabled when grouped",
       [](TGroupGrid& g) {
         g.GroupColumns(0, {g.Column(0)});
         return std::vector<TobgCol*>{g.Column(0)};
       },
       25, true, false, false},
      {"default colour enabled once coloured",
       [](TGroupGrid& g) {
         g.Column(0)->SetColor(0x123456);
         return std::vector<TobgCol*>{g.Column(0)};
       },
       26, true, true, false},
      {"left alignment checked by default", one(0), 28, true, true, true},
      {"right alignment unchecked", one(0), 30, true, true, false},
      {"wrap text unchecked", one(0), 31, true, true, false},
      {"stretch hidden for other columns", one(0), 32, false, true, false},
      {"format hidden without the event", one(0), 33, false, true, false},
      {"new column never shown", one(0), 34, false, true, false},
      {"width dialog shown with best fit", one(0), 37, true, true, false},
      {"best fit hidden without col editing",
       [](TGroupGrid& g) {
         g.BehaviourOptions.Exclude(boColEditing);
         return std::vector<TobgCol*>{g.Column(0)};
       },
       38, false, false, false},
      {"best fit enabled while widths are unmeasured",
       [](TGroupGrid& g) {
         g.Column(0)->DataWidthsInvalid = true;
         return std::vector<TobgCol*>{g.Column(0)};
       },
       38, true, true, false},
      {"best fit all hidden", one(0), 39, false, true, false},
      {"hide shown for a data column", one(0), 40, true, true, false},
      {"hide hidden when grouped",
       [](TGroupGrid& g) {
         g.GroupColumns(0, {g.Column(0)});
         return std::vector<TobgCol*>{g.Column(0)};
       },
       40, false, true, false},
      {"unhide all disabled when nothing is hidden", one(0), 41, true, false, false},
      {"unhide all enabled when a data column is hidden",
       [](TGroupGrid& g) {
         g.Column(2)->SetVisible(false);
         return std::vector<TobgCol*>{g.Column(0)};
       },
       41, true, true, false},
      {"group totals not in the base grid", one(0), 48, false, false, false},
      {"column properties", two, 50, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGroupHost fresh{600, 400};
    grid = &Prepare(fresh, *storage);
    PopupOn(c.setup(*grid));
    TColMenuItem* item = AnyItem(c.command);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Visible(), c.visible);
    EXPECT_EQ(item->Enabled(), c.enabled);
    EXPECT_EQ(item->Checked(), c.checked);
    grid = nullptr;
  }
}

TEST_F(HeaderMenuFixture, TwoColumnsGetPluralCaptions) {
  PopupOn({grid->Column(0), grid->Column(1)});
  EXPECT_EQ(Item(3)->Caption(), u"Group by these columns");
  EXPECT_EQ(Item(38)->Caption(), u"Best fit these columns");
  PopupOn({grid->Column(0)});
  EXPECT_EQ(Item(3)->Caption(), u"Group by this column");
  EXPECT_EQ(Item(38)->Caption(), u"Best fit this column");
  grid->GroupColumns(0, {grid->Column(0)});
  PopupOn({grid->Column(0)});
  EXPECT_EQ(Item(3)->Caption(), u"Ungroup this column");
}

TEST_F(HeaderMenuFixture, TheStatesEventMayChangeTheSets) {
  grid->OnHeaderMenuStates = [](TobCustomDBGrid&, uint64_t& visible, uint64_t& checked, uint64_t& enabled) {
    visible |= HeaderCommandBit(48);
    enabled |= HeaderCommandBit(48);
    checked |= HeaderCommandBit(48);
  };
  PopupOn({grid->Column(0)});
  EXPECT_TRUE(Item(48)->Visible() && Item(48)->Enabled() && Item(48)->Checked());
}

TEST_F(HeaderMenuFixture, UnhideAllIsOneUndoStep) {
  TUndoOwner owner(*grid);
  grid->Column(0)->SetVisible(false);
  grid->Column(2)->SetVisible(false);
  owner.Items.clear();
  grid->ClearCompoundUndo();
  PopupOn({grid->Column(1)});
  Run(41);
  EXPECT_TRUE(grid->Column(0)->Visible);
  EXPECT_TRUE(grid->Column(2)->Visible);
  ASSERT_EQ(owner.Items.size(), 1u);
  auto* compound = dynamic_cast<TCompoundUndoItem*>(owner.Items[0].get());
  ASSERT_NE(compound, nullptr);
  EXPECT_EQ(compound->Caption(), u"Unhide all columns");
  EXPECT_EQ(compound->Count(), 2);
  compound->Undo();
  EXPECT_FALSE(grid->Column(0)->Visible);
  EXPECT_FALSE(grid->Column(2)->Visible);
  EXPECT_TRUE(grid->Column(1)->Visible);
  compound->Redo();
  EXPECT_TRUE(grid->Column(0)->Visible && grid->Column(2)->Visible);
}

TEST_F(HeaderMenuFixture, CommandsActOnEveryColumnAndAreReported) {
  SetReportProgressHandler([this](void*, const WideString& m) { trace.push_back(m); });
  PopupOn({grid->Column(0), grid->Column(2)});
  Run(0);
  EXPECT_EQ(grid->Column(0)->SortOrder, 2);
  EXPECT_EQ(grid->Column(2)->SortOrder, 2);
  EXPECT_EQ(grid->Column(1)->SortOrder, 0);
  EXPECT_NE(std::find(trace.begin(), trace.end(), u"User action Ascending"), trace.end());
  Run(1);
  EXPECT_EQ(grid->Column(0)->SortOrder, 1);
  // Alignment through its submenu item, then hiding.
  Item(27)->Items(2)->Click();  // right
  EXPECT_EQ(grid->Column(0)->Alignment, 1);
  EXPECT_EQ(grid->Column(2)->Alignment, 1);
  // Grouping by the menu's columns from the current depth.
  TobgColumn* product = grid->Column(1);
  PopupOn({product});
  Run(3);
  EXPECT_EQ(grid->GroupCount, 1);
  EXPECT_TRUE(product->Grouped);
  PopupOn({product});
  Run(3);  // checked now: ungroups
  EXPECT_EQ(grid->GroupCount, 0);
  PopupOn({grid->Column(0)});
  TobgColumn* first = grid->Column(0);
  Run(40);
  EXPECT_FALSE(first->Visible);
}

TEST_F(HeaderMenuFixture, GroupInsteadOfSortingRegroupsByTheColumnAlone) {
  grid->BehaviourOptions.Include(boGroupInsteadOfSorting);
  grid->GroupColumns(0, {grid->Column(0)});
  TobgColumn* amount = nullptr;
  for (int i = 0; i < 3; ++i)
    if (grid->Column(i)->GetCaption() == u"Amount") amount = grid->Column(i);
  ASSERT_NE(amount, nullptr);
  grid->GroupBy({grid->GetGroupColumns(0)});
  PopupOn({amount});
  Run(0);
  EXPECT_EQ(grid->GroupCount, 1);
  EXPECT_EQ(grid->GetGroupColumns(0), amount);
}

// Font and colour go through the dialog service; a cancelled dialog changes nothing.
TEST_F(HeaderMenuFixture, FontAndColourDialogs) {
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  PopupOn({grid->Column(0), grid->Column(1)});
  TRecordingDialogService::Reply cancel;
  cancel.Ok = false;
  dialogs->QueueReply(cancel);
  Run(25);
  EXPECT_TRUE(grid->Column(0)->DefaultColor);
  TRecordingDialogService::Reply red;
  red.Color = 0x0000FF;
  dialogs->QueueReply(red);
  Run(25);
  EXPECT_EQ(grid->Column(0)->GetColor(), 0x0000FF);
  EXPECT_EQ(grid->Column(1)->GetColor(), 0x0000FF);
  TRecordingDialogService::Reply font;
  font.Font.Name = u"Courier New";
  font.Font.Size = 14;
  dialogs->QueueReply(font);
  Run(23);
  EXPECT_FALSE(grid->Column(0)->HasDefaultFont());
  EXPECT_EQ(grid->Column(1)->GetFont().Size(), 14);
  PopupOn({grid->Column(0)});
  Run(24);
  EXPECT_TRUE(grid->Column(0)->HasDefaultFont());
  EXPECT_FALSE(grid->Column(1)->HasDefaultFont());
  SetDialogs(nullptr);
}

// The sort-by and width dialogs are answered by the installed dialogs.
TEST_F(HeaderMenuFixture, SortByAndWidthDialogs) {
  struct Dialogs : IobHeaderMenuDialogs {
    TobSortByRequest seen;
    bool SortBy(TobCustomDBGrid&, TobSortByRequest& r) override {
      seen = r;
      r.SortBy = r.Columns.back();
      r.Direction = 1;
      return true;
    }
    bool Width(TobCustomDBGrid&, TobWidthRequest& r) override {
      for (TobgVerticalBar* b : r.Bars) b->SetWidth(55);
      r.Unit = wuInches;
      return true;
    }
  };
  auto d = std::make_shared<Dialogs>();
  SetHeaderMenuDialogs(d);
  grid->GroupColumns(0, {grid->Column(0)});
  TobgColumn* grouped = grid->GetGroupColumns(0);
  PopupOn({grouped});
  ASSERT_TRUE(Item(2)->Visible());
  Run(2);
  EXPECT_EQ(d->seen.Caption, u" Sort " + grouped->GetCaption() + u" by ");
  EXPECT_EQ(d->seen.Columns.front(), grouped);
  EXPECT_EQ(grouped->SortByCol, d->seen.Columns.back());
  grid->SetSizingMode(2);
  PopupOn({grid->Column(2)});
  Run(37);
  EXPECT_EQ(grid->Column(2)->GetWidth(), 55);
  EXPECT_EQ(grid->WidthUnit, wuInches);
  EXPECT_EQ(grid->SizingMode, smNone);
  SetHeaderMenuDialogs(nullptr);
}

TEST_F(HeaderMenuFixture, GoldenHeaderMenu) {
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 14, 3));
  PopupOn({grid->Column(0), grid->Column(1)});
  TForm form;
  TOBMenu ob(&form);
  ob.UseSystemColors = false;
  ob.Color = clWhite;
  ob.IconBackColor = 0xE8E8E8;
  ob.SeparatorColor = 0xA0A0A0;
  ob.SetActive(true);
  TMenuItem* root = grid->HeaderMenu->Items();
  TCanvas measure;
  std::vector<std::pair<TMenuItem*, int32_t>> shown;
  int32_t width = 0, height = 0;
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!item->Visible()) continue;
    int32_t w = 0, h = 0;
    TMenu::DefaultItemSize(*item, measure, w, h);
    ob.MeasureItem(item, measure, w, h);
    shown.emplace_back(item, h);
    width = std::max(width, w);
    height += h;
  }
  ASSERT_GT(height, 0);
  QImage out(width, height, QImage::Format_RGB32);
  out.fill(Qt::white);
  {
    TCanvas c(&out);
    int32_t y = 0;
    for (auto& [item, h] : shown) {
      ob.DrawItem(item, c, Rect(0, y, width, y + h), item == Item(0));
      y += h;
    }
    c.ReleasePainter();
  }
  SetDefaultTextMeasurer(nullptr);
  const std::string diff = grouptest::CompareGolden(out, "header_menu.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

}  // namespace
}  // namespace dozo
