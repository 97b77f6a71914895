// The fields and formulae page: what the lists hold after a load (the check rules, the limit,
// the data of each row), what the user's ticks do to Apply, the formula row icons, the
// selections handed back, and how the page looks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "NotesTestWorld.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "RtlNumbers.h"
#include "RtlThread.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "obDSAGrid.h"
#include "obDSFormatExplorerPage.h"
#include "obLnDSASideBar.h"
#include "obLnViewGrid.h"
#include "uCoreNotesConsts.h"
#include "uDSAConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

// The user's mouse on a widget (press and release, or a move without buttons).
void Send(QWidget* w, QEvent::Type type, QPoint p) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Click(QWidget* w, QPoint p) {
  Send(w, QEvent::MouseButtonPress, p);
  Send(w, QEvent::MouseButtonRelease, p);
}

TobColumnInfo Col(const char16_t* field, const char16_t* caption, int32_t type = 2, uint8_t viewKind = 0) {
  TobColumnInfo c;
  c.Server = viewKind ? u"Hub/Acme" : u"";
  c.Database = viewKind ? u"crm.nsf" : u"sales.nsf";
  c.View = viewKind ? u"Customers" : u"By Region";
  c.ViewKind = viewKind;
  c.Formula = field;
  c.Name = caption;
  c.DataType = type;
  return c;
}

TobColumnInfo Formula(const char16_t* name, const char16_t* text, bool checked, uint8_t viewKind = 0) {
  TobColumnInfo f = Col(u"", name, 0, viewKind);
  f.ColumnKind = 2;
  f.Name = name;
  f.Formula = text;
  f.Checked = checked;
  return f;
}

class FormatExplorerPage : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupCoreNotesConsts();
    StartupDSAGrids();
    world = std::make_unique<test::TNotesTestWorld>(json{{"user", "Ann Lee/Acme"}, {"databases", json::array()}});
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 260, 480);
    page = new TobDSFormatExplorerPage(form.get());
    page->SetParent(form.get());
    page->SetAlign(alClient);
    page->OnApply = [this](const TobColumnInfoList& a, const TobColumnInfoList& b) {
      log.push_back("Apply " + std::to_string(a.size() + b.size()));
    };
    page->OnAddFormula = [this] { log.push_back("Add"); };
    page->OnEditFormula = [this](const TobColumnInfo& f) { log.push_back("Edit " + WideToUtf8(f.Name)); edited = f; };
    page->OnDeleteFormula = [this](const TobColumnInfo& f) { log.push_back("Delete " + WideToUtf8(f.Name)); };
    gridWindow = std::make_unique<TCustomControl>();
    gridWindow->SetBounds(0, 0, 400, 200);
    file = (std::filesystem::temp_directory_path() / ("fmtexp-" + std::to_string(::getpid()) + ".dozo")).string();
    saved = {DSaConsts().LimitedFields, DSaConsts().LimitedFieldCount};
  }
  void TearDown() override {
    DSaConsts().LimitedFields = saved.first;
    DSaConsts().LimitedFieldCount = saved.second;
    form.reset();
    delete wrapper;
    gridWindow.reset();
    world.reset();
    ShutdownCoreCommonConsts();
    std::filesystem::remove(file);
  }
  // A data grid over a file of these fields; "Amount" is hidden.
  TobCustomDBGrid* Grid() {
    {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(file), deUtf16LE);
      const std::pair<const char*, uint8_t> defs[] = {{"Region", dzString},   {"Amount", dzFloat},
                                                      {"OrderDate", dzDate},  {"Link_Customer", dzWideString},
                                                      {"Notes", dzString},    {"Flag", dzBoolean},
                                                      {"DSANoteID", dzString}};
      for (const auto& [name, type] : defs) w->AddFieldDef(name, type);
      w->WriteHeader();
      w->AddString("North");
      w->AddFloat(1.5);
      w->AddDate(45000);
      w->AddWideString(u"Acme");
      w->AddString("n");
      w->AddBoolean(true);
      w->AddString("1F2");
      w->PostRecord();
      w->Close();
    }
    wrapper = CreateWrapper<TobgDSAWrapper>(nullptr, true, gridWindow.get());
    TobDSAGrid& g = *wrapper->DSAGrid();
    g.SetDataFileName(Utf8ToWide(file));
    wrapper->BindReader();
    g.UpdateLayout();
    g.FindColumnByFieldName("Amount")->SetVisible(false);
    g.FindColumnByFieldName("Region")->SetCaption(u"Sales Region");
    return &g;
  }
  void LoadStandard(TobCustomDBGrid* grid, const WideString& applied = u"Discount") {
    page->LoadFields({Col(u"Notes", u"Notes"), Col(u"Body", u"Body")}, {Col(u"Phone", u"Phone", 2, 1)},
                     {Col(u"Region", u"Region"), Col(u"Amount", u"Amount", 0), Col(u"DSANoteID", u"DSANoteID"),
                      Col(u"Discount", u"Discount", 0), Col(u"Cost", u"Cost", 0)},
                     {Col(u"Customer", u"Customer", 2, 1)}, applied, u"", grid);
  }
  TReportListItem* Field(const char16_t* caption) {
    for (int i = 0; i < page->lvFields->Count(); ++i)
      if (page->lvFields->Item(i)->Caption() == caption) return page->lvFields->Item(i);
    return nullptr;
  }
  std::vector<std::string> Checked(TReportListView* v) {
    std::vector<std::string> out;
    for (int i = 0; i < v->Count(); ++i)
      if (v->Item(i)->Checked()) out.push_back(WideToUtf8(v->Item(i)->Caption()));
    return out;
  }
  QWidget* Viewport(TReportListView* v) { return static_cast<QTreeWidget*>(v->Widget())->viewport(); }
  QPoint Centre(TReportListView* v, TReportListItem* item, int column) {
    const TRect r = v->CellRect(item, column);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void ClickCheckBox(TReportListView* v, TReportListItem* item) {
    auto* tree = static_cast<QTreeWidget*>(v->Widget());
    QStyleOptionViewItem opt;
    opt.initFrom(tree->viewport());
    const TRect cell = v->CellRect(item, 0);
    opt.rect = QRect(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, tree);
    Click(tree->viewport(), box.center());
  }
  void ShowPage() {
    form->Show();
    QApplication::processEvents();
  }

  std::unique_ptr<test::TNotesTestWorld> world;
  std::unique_ptr<TForm> form;
  TobDSFormatExplorerPage* page = nullptr;
  std::unique_ptr<TCustomControl> gridWindow;
  TobgDSAWrapper* wrapper = nullptr;
  std::string file;
  std::vector<std::string> log;
  TobColumnInfo edited;
  std::pair<bool, int32_t> saved;
};

}  // namespace

TEST_F(FormatExplorerPage, BuildsItsChildrenInCode) {
  ShowPage();
  EXPECT_EQ(page->pnlTop->Height(), 200);
  EXPECT_EQ(page->pnlTop->Align(), alTop);
  EXPECT_EQ(page->pnlTop->Color(), RGB(235, 238, 243));
  EXPECT_EQ(page->pnlTop->BevelOuter(), TBevelCut::bvNone);
  EXPECT_EQ(page->pnlClient->Align(), alClient);
  EXPECT_EQ(page->pnlFieldsHeader->Height(), 27);
  EXPECT_EQ(page->lblFields->Caption(), u" Notes Fields");
  EXPECT_EQ(page->lblFormula->Caption(), u" Notes Formula");
  EXPECT_EQ(page->lblFields->Left(), 4);
  EXPECT_EQ(page->lblFields->Top(), 6);
  struct Button {
    TobOvalButton* B;
    const char16_t* Caption;
    const char16_t* Hint;
    bool Enabled;
  } buttons[] = {{page->btnApplyFields, u"Apply", u"Apply Fields", false},
                 {page->btnApplyFormula, u"Apply", u"Apply Formulae", false},
                 {page->btnAddFormula, u"Add", u"Add Formula", true}};
  for (const Button& b : buttons) {
    EXPECT_EQ(b.B->Caption(), b.Caption);
    EXPECT_EQ(b.B->Hint(), b.Hint);
    EXPECT_EQ(b.B->Enabled(), b.Enabled);
    EXPECT_EQ(b.B->Width(), 60);
    EXPECT_EQ(b.B->Top(), 2);
  }
  EXPECT_EQ(page->btnApplyFields->Left() + 60 + 7, page->pnlFieldsHeader->Width());
  EXPECT_EQ(page->btnAddFormula->Left(), page->btnApplyFormula->Left() - 62);
  // The lists: no headers, check boxes, the hidden columns holding the row's data.
  ASSERT_EQ(page->lvFields->ColumnCount(), 8);
  EXPECT_EQ(page->lvFields->ColumnShownWidth(0), 36);
  EXPECT_EQ(page->lvFields->ColumnShownWidth(1), 16);
  EXPECT_GT(page->lvFields->ColumnShownWidth(2), 100);
  for (int c = 3; c < 8; ++c) EXPECT_EQ(page->lvFields->ColumnShownWidth(c), 0);
  ASSERT_EQ(page->lvFormula->ColumnCount(), 10);
  for (int c = 4; c < 10; ++c) EXPECT_EQ(page->lvFormula->ColumnShownWidth(c), 0);
  EXPECT_TRUE(page->lvFields->CheckBoxes());
  EXPECT_TRUE(page->lvFields->RowSelect());
  EXPECT_FALSE(page->lvFields->ShowColumnHeaders());
  EXPECT_TRUE(page->lvFormula->SortByText());
  // One image list for every page.
  TobDSFormatExplorerPage other;
  EXPECT_EQ(other.lvFields->SmallImages(), page->lvFields->SmallImages());
  EXPECT_EQ(page->lvFields->SmallImages(), &DataModule1().ImgFormatExp);
  EXPECT_EQ(DataModule1().ImgFormatExp.List().Count(), 9);
  // The splitter comes with the first showing, below the top panel, and follows the page.
  ASSERT_NE(page->Splitter(), nullptr);
  EXPECT_EQ(page->Splitter()->Control(), page->pnlTop);
  EXPECT_EQ(page->Splitter()->Cursor(), crVSplit);
  EXPECT_EQ(page->Splitter()->Top(), 200);
  page->SetVisible(false);
  EXPECT_FALSE(page->Splitter()->Visible());
  EXPECT_EQ(other.Splitter(), nullptr);
}

TEST_F(FormatExplorerPage, LoadFieldsListsColumnsThenFieldsWithTheirCheckRules) {
  TobCustomDBGrid* grid = Grid();
  LoadStandard(grid);
  std::vector<std::string> captions;
  for (int i = 0; i < page->lvFields->Count(); ++i) captions.push_back(WideToUtf8(page->lvFields->Item(i)->Caption()));
  // No "DSANoteID"; view columns (base, linked) before the fields (base, linked).
  EXPECT_EQ(captions, (std::vector<std::string>{"Region", "Amount", "Discount", "Cost", "Customer", "Notes", "Body", "Phone"}));
  // Shown in the grid: ticked; hidden there: not (unless applied); applied but not in the
  // grid: ticked; a linked column is looked for as "Link_" + name; a field is ticked when the
  // grid has it at all.
  EXPECT_EQ(Checked(page->lvFields), (std::vector<std::string>{"Region", "Discount", "Customer", "Notes"}));
  EXPECT_EQ(page->FieldsAtLoad, (std::vector<WideString>{u"Region", u"Discount", u"Customer", u"Notes"}));
  EXPECT_EQ(page->AppliedFields, (std::vector<WideString>{u"Discount"}));
  EXPECT_EQ(page->FieldCount(), 8);
  EXPECT_FALSE(page->btnApplyFields->Enabled());

  struct Row {
    const char16_t* Field;
    int32_t Image, TypeImage;
    const char16_t* Caption;
    const char16_t* Type;
    const char16_t* ViewKind;
    TColor Color;
  } rows[] = {
      {u"Region", 3, 2, u"Sales Region", u"2", u"0", clBlack},  // caption and type from the grid
      {u"Amount", 3, 0, u"Amount", u"0", u"0", clBlack},
      {u"Discount", 3, 0, u"Discount", u"0", u"0", RGB(128, 128, 128)},
      {u"Customer", 3, 2, u"Link Customer", u"2", u"1", clBlack},
      {u"Notes", 4, 2, u"Notes", u"2", u"0", clBlack},
      {u"Phone", 4, 2, u"Phone", u"2", u"1", clBlack},
  };
  for (const Row& r : rows) {
    TReportListItem* item = Field(r.Field);
    ASSERT_NE(item, nullptr) << WideToUtf8(r.Field);
    EXPECT_EQ(item->ImageIndex(), r.Image) << WideToUtf8(r.Field);
    EXPECT_EQ(item->SubItem(0), u"");
    EXPECT_EQ(item->SubItemImage(0), r.TypeImage) << WideToUtf8(r.Field);
    EXPECT_EQ(item->SubItem(1), r.Caption);
    EXPECT_EQ(item->SubItem(2), r.Type) << WideToUtf8(r.Field);
    EXPECT_EQ(item->SubItem(6), r.ViewKind);
    EXPECT_EQ(item->TextColor(), r.Color) << WideToUtf8(r.Field);
  }
  EXPECT_EQ(Field(u"Customer")->SubItem(3), u"Hub/Acme");
  EXPECT_EQ(Field(u"Customer")->SubItem(4), u"crm.nsf");
  EXPECT_EQ(Field(u"Customer")->SubItem(5), u"Customers");
}

TEST_F(FormatExplorerPage, AFieldHiddenInTheGridIsTickedWhenApplied) {
  LoadStandard(Grid(), u"Amount\r\nCost");
  EXPECT_TRUE(Field(u"Amount")->Checked());
  EXPECT_TRUE(Field(u"Cost")->Checked());
  EXPECT_FALSE(Field(u"Discount")->Checked());
}

TEST_F(FormatExplorerPage, UntickingAnAppliedFieldTicksItAgain) {
  LoadStandard(Grid());
  ShowPage();
  TReportListItem* applied = Field(u"Discount");
  ClickCheckBox(page->lvFields, applied);
  EXPECT_TRUE(applied->Checked());
  applied->SetChecked(false);
  EXPECT_TRUE(applied->Checked());
  EXPECT_FALSE(page->btnApplyFields->Enabled());
  // Any other field may be unticked.
  ClickCheckBox(page->lvFields, Field(u"Region"));
  EXPECT_FALSE(Field(u"Region")->Checked());
}

TEST_F(FormatExplorerPage, ApplyIsEnabledExactlyWhileTheTicksDifferFromTheLoad) {
  LoadStandard(Grid());
  ShowPage();
  ClickCheckBox(page->lvFields, Field(u"Cost"));
  EXPECT_TRUE(page->btnApplyFields->Enabled());
  ClickCheckBox(page->lvFields, Field(u"Cost"));
  EXPECT_FALSE(page->btnApplyFields->Enabled());
  // A selection change alone leaves it as it is.
  Field(u"Body")->SetSelected(true);
  EXPECT_FALSE(page->btnApplyFields->Enabled());
  Field(u"Body")->SetChecked(true);
  EXPECT_TRUE(page->btnApplyFields->Enabled());
  page->btnApplyFields->Click();
  EXPECT_EQ(log, (std::vector<std::string>{"Apply 0"}));
  EXPECT_FALSE(page->btnApplyFields->Enabled());

  page->LoadFormulas({Formula(u"Net", u"Price - Cost", true), Formula(u"Big", u"Amount > 100", false)});
  EXPECT_FALSE(page->btnApplyFormula->Enabled());
  page->lvFormula->Item(0)->SetChecked(true);
  EXPECT_TRUE(page->btnApplyFormula->Enabled());
  // Either Apply raises the event with empty lists and disables both.
  page->btnApplyFormula->Click();
  EXPECT_EQ(log, (std::vector<std::string>{"Apply 0", "Apply 0"}));
  EXPECT_FALSE(page->btnApplyFields->Enabled());
  EXPECT_FALSE(page->btnApplyFormula->Enabled());
  page->btnAddFormula->Click();
  EXPECT_EQ(log.back(), "Add");
}

TEST_F(FormatExplorerPage, TheFieldLimitHoldsAcrossAllFourGroups) {
  TobColumnInfoList base, linked, fields, linkedFields;
  for (int i = 0; i < 80; ++i) {
    base.push_back(Col((u"B" + IntToStrW(i)).c_str(), u"b"));
    linked.push_back(Col((u"L" + IntToStrW(i)).c_str(), u"l", 2, 1));
    fields.push_back(Col((u"F" + IntToStrW(i)).c_str(), u"f"));
    linkedFields.push_back(Col((u"G" + IntToStrW(i)).c_str(), u"g", 2, 1));
  }
  struct Case {
    bool Limited;
    int32_t Count;
    int Expect;
  } cases[] = {{true, 100, 100}, {true, 170, 170}, {false, 100, 320}, {true, 0, 0}};
  for (const Case& c : cases) {
    DSaConsts().LimitedFields = c.Limited;
    DSaConsts().LimitedFieldCount = c.Count;
    page->LoadFields(fields, linkedFields, base, linked, u"", u"", nullptr);
    EXPECT_EQ(page->lvFields->Count(), c.Expect) << c.Limited << " " << c.Count;
    EXPECT_EQ(page->FieldCount(), c.Expect);
  }
  // The first 80 are the base columns, then the linked ones.
  DSaConsts().LimitedFields = true;
  DSaConsts().LimitedFieldCount = 100;
  page->LoadFields(fields, linkedFields, base, linked, u"", u"", nullptr);
  EXPECT_EQ(page->lvFields->Item(79)->Caption(), u"B79");
  EXPECT_EQ(page->lvFields->Item(99)->Caption(), u"L19");
}

TEST_F(FormatExplorerPage, FormulaRowsRaiseEditAndDeleteFromTheirIconsOnly) {
  page->LoadFormulas({Formula(u"Net", u"Price - Cost", true), Formula(u"Big", u"Amount > 100", false, 1)});
  ShowPage();
  TReportListView* v = page->lvFormula;
  ASSERT_EQ(v->Count(), 2);
  EXPECT_EQ(v->Item(0)->Caption(), u"Big");  // sorted by text
  EXPECT_EQ(Checked(v), (std::vector<std::string>{"Net"}));
  EXPECT_EQ(page->FormulasAtLoad, (std::vector<WideString>{u"Net"}));
  EXPECT_EQ(v->Item(1)->SubItem(0), u"Net");
  EXPECT_EQ(v->Item(1)->SubItemImage(1), 7);
  EXPECT_EQ(v->Item(1)->SubItemImage(2), 8);

  Click(Viewport(v), Centre(v, v->Item(0), 1));  // the name
  EXPECT_TRUE(log.empty());
  Click(Viewport(v), Centre(v, v->Item(0), 2));
  Click(Viewport(v), Centre(v, v->Item(1), 3));
  EXPECT_EQ(log, (std::vector<std::string>{"Edit Big", "Delete Net"}));
  EXPECT_EQ(edited, [] {
    TobColumnInfo f = Formula(u"Big", u"Amount > 100", false, 1);
    f.DataType = 0;
    return f;
  }());

  // The hand and the hint over the two icons only.
  struct Move {
    int Row, Column;
    TCursor Cursor;
    const char16_t* Hint;
  } moves[] = {{0, 2, crHandPoint, u"Edit Formula"}, {1, 1, crDefault, u""}, {1, 3, crHandPoint, u"Delete Formula"},
               {0, 0, crDefault, u""}};
  for (const Move& m : moves) {
    Send(Viewport(v), QEvent::MouseMove, Centre(v, v->Item(m.Row), m.Column));
    EXPECT_EQ(v->Cursor(), m.Cursor) << m.Row << "/" << m.Column;
    EXPECT_EQ(v->Hint(), m.Hint);
  }
}

TEST_F(FormatExplorerPage, SelectionsComeBackWholeAndAsDescriptions) {
  TobColumnInfoList base;
  for (int i = 0; i < 300; ++i) base.push_back(Col((u"C" + IntToStrW(i)).c_str(), (u"Caption " + IntToStrW(i)).c_str(), i % 3));
  TobColumnInfoList formulas;
  for (int i = 0; i < 300; ++i) formulas.push_back(Formula((u"F" + IntToStrW(1000 + i)).c_str(), u"1", i % 2 == 0));
  page->LoadFields({Col(u"Notes", u"Notes", 1)}, {}, base, {}, u"", u"", nullptr);
  for (int i = 0; i < page->lvFields->Count(); ++i) page->lvFields->Item(i)->SetChecked(true);
  page->LoadFormulas(formulas);
  TobColumnInfoList fields, gotFormulas;
  page->GetSelections(fields, gotFormulas);
  ASSERT_EQ(fields.size(), 301u);
  ASSERT_EQ(gotFormulas.size(), 300u);
  for (int i = 0; i < 300; ++i) {
    TobColumnInfo expect = base[size_t(i)];
    expect.Checked = true;
    EXPECT_EQ(fields[size_t(i)], expect) << i;
    EXPECT_EQ(gotFormulas[size_t(i)], formulas[size_t(i)]) << i;
  }
  EXPECT_EQ(fields[300].ColumnKind, 1);
  EXPECT_EQ(fields[300].DataType, 1);
}

TEST_F(FormatExplorerPage, UncheckNotAppliedAndCheckByNames) {
  LoadStandard(Grid());
  page->LoadFormulas({Formula(u"Net", u"Price - Cost", true), Formula(u"Big", u"Amount > 100", false)});
  page->UncheckNotApplied();
  EXPECT_EQ(Checked(page->lvFields), (std::vector<std::string>{"Discount"}));
  EXPECT_TRUE(Checked(page->lvFormula).empty());
  // Linked entries are named with "Link_"; checking never unchecks.
  page->CheckByNames({u"Cost", u"Customer", u"Link_Phone", u"Body"}, {u"Big"});
  EXPECT_EQ(Checked(page->lvFields), (std::vector<std::string>{"Discount", "Cost", "Body", "Phone"}));
  EXPECT_EQ(Checked(page->lvFormula), (std::vector<std::string>{"Big"}));
}

TEST_F(FormatExplorerPage, TheSideBarsFieldsPageIsThisPage) {
  TForm f;
  auto* bar = new TobLnDSASideBar(&f);
  bar->SetParent(&f);
  bar->OnAddFormula = [this] { log.push_back("Add"); };
  bar->HandleNeeded();
  auto* p = dynamic_cast<TobDSFormatExplorerPage*>(bar->FieldsPage());
  ASSERT_NE(p, nullptr);
  p->btnAddFormula->Click();
  EXPECT_EQ(log, (std::vector<std::string>{"Add"}));
}

TEST_F(FormatExplorerPage, Golden) {
  LoadStandard(Grid());
  page->LoadFormulas({Formula(u"Net", u"Price - Cost", true), Formula(u"Big", u"Amount > 100", false),
                      Formula(u"Quarter", u"@Text(Q)", false)});
  ShowPage();
  const QImage image = form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(addintest::CompareGolden(image, "obDSFormatExplorerPage.png"), "");
}
