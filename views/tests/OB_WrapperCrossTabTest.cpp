// The pivot wrapper's settings on the layout element: written and read back value by value,
// descending headings included, and columns matched by type when their identifiers changed.
#include "OB_WrapperCrossTab.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CrossTabGridTestSupport.h"
#include "OB_CrossTabBars.h"
#include "OB_CrossTabDefs.h"
#include "OB_Evaluator.h"
#include "OB_Util.h"
#include "RtlStrings.h"
#include "UiApplication.h"
#include "Util_XML.h"

namespace dozo {
namespace {

using test::MakeSource;
using test::TCellValue;

const std::vector<std::string> kFields{"Region:text", "Product:text", "Amount:int"};
const std::vector<std::vector<TCellValue>> kRows{
    {std::string("North"), std::string("Pen"), 3},
    {std::string("North"), std::string("Ink"), 4},
    {std::string("South"), std::string("Pen"), 5},
};

class WrapperCrossTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    window_ = std::make_unique<TCustomControl>();
    window_->SetBounds(0, 0, 700, 400);
    window_->Show();
    a_.reset(Make());
  }
  TobgWrapperCrossTab* Make() {
    auto* w = CreateWrapper<TobgWrapperCrossTab>(nullptr, true, window_.get());
    TobCustomCrossTabGrid& p = *w->CrossTab();
    p.SetSourceData(MakeSource(kFields, kRows), test::FieldNamesOf(kFields));
    const std::vector<AnsiString> rows{"Region"}, cols{"Product"};
    p.SetRowFields(&rows);
    p.SetColumnFields(&cols);
    p.DefineData("Amount", obtkSum, 0, 0, 0);
    return w;
  }
  static TctSideHead& Side(TobgWrapperCrossTab& w) { return *w.CrossTab()->SideHeads.Items(0); }

  std::unique_ptr<TCustomControl> window_;
  std::unique_ptr<TobgWrapperCrossTab> a_;
};

TEST_F(WrapperCrossTabTest, PivotSettingsRoundTripIncludingADescendingHeading) {
  TobCustomCrossTabGrid& p = *a_->CrossTab();
  ASSERT_EQ(p.Headings.Count(), 1);
  ASSERT_EQ(p.SideHeads.Count(), 1);
  TobFormatRec f = DefaultNumberFormatRec;
  ParseFormatSpec(u"Sum=#,##0.0", -1, f);
  p.DataDefs[0]->SetFormat(f);
  p.Headings.Items(0)->SetSortOrder(1);  // descending
  Side(*a_).SetSortOrder(1);
  Side(*a_).SetWidth(111);
  p.SetAlternateColor(0x010203);
  a_->SetGroupSummary(false);

  TXmlDocument doc;
  TXmlNode l = doc.CreateDocumentElement(u"VIEW");
  a_->SaveXMLSettings(l);
  EXPECT_FALSE(l.FindChildElement(u"SETTINGS"));  // on the element itself
  EXPECT_EQ(l.GetAttribute(u"rowcolor"), u"#030201");
  EXPECT_EQ(l.GetAttribute(u"groupsummary"), u"0");
  const TXmlNode heading = l.FindChildElement(u"OPT-HEADINGS").FindChildElement(u"HEADING");
  EXPECT_EQ(heading.GetAttribute(u"ascending"), u"0");
  std::vector<TXmlNode> columns = l.FindChildElement(u"OPT-COLUMNS").FindChildElements(u"LCOLUMN");
  ASSERT_EQ(static_cast<int32_t>(columns.size()), p.Cols.Count());
  bool sawSide = false, sawBody = false, sawTotal = false;
  for (const TXmlNode& c : columns) {
    const WideString type = c.GetAttribute(u"type");
    if (type == u"TctSideHead") {
      sawSide = true;
      EXPECT_EQ(c.GetAttribute(u"Name"), u"Region");
      EXPECT_EQ(c.GetAttribute(u"ascending"), u"0");
    } else if (type.empty()) {
      sawBody = true;
      EXPECT_FALSE(c.GetAttribute(u"Name").empty());  // the heading text it stands under
      EXPECT_FALSE(c.HasAttribute(u"bandindex"));
      EXPECT_FALSE(c.HasAttribute(u"formatmask"));
    } else if (type == u"TctCrossTabTotalColumn") {
      sawTotal = true;
      EXPECT_EQ(c.GetAttribute(u"Name"), u"Total");
    }
  }
  EXPECT_TRUE(sawSide && sawBody && sawTotal);

  std::unique_ptr<TobgWrapperCrossTab> b(Make());
  TobCustomCrossTabGrid& q = *b->CrossTab();
  int steps = 0, positions = 0;
  b->LoadXMLPivotSettings(l, [&] { ++steps; }, [&] { ++positions; });
  EXPECT_GE(steps, 1);
  EXPECT_EQ(positions, 1);
  EXPECT_EQ(q.DataDefs[0]->Format.Prefix, u"Sum=");
  EXPECT_EQ(q.DataDefs[0]->Format.Format, u"#,##0.0");
  EXPECT_EQ(q.Headings.Items(0)->SortOrder, 1);
  EXPECT_EQ(Side(*b).SortOrder, 1);
  EXPECT_EQ(Side(*b).GetWidth(), 111);
  EXPECT_EQ(q.AlternateColor & 0xFFFFFF, 0x010203u);
  EXPECT_FALSE(b->GroupSummary());
  EXPECT_EQ(q.Font().Name(), p.Font().Name());
}

TEST_F(WrapperCrossTabTest, ColumnsAreMatchedByTypeAndExtraElementsAreIgnored) {
  TXmlDocument doc;
  doc.LoadFromUtf8(R"(<VIEW>
    <OPT-DATADEFS><LDATADEF format="0.00"/><LDATADEF format="0.0"/></OPT-DATADEFS>
    <OPT-COLUMNS>
      <LCOLUMN Id="Gone" type="TctSideHead" Name="region" width="77" ascending="0"/>
      <LCOLUMN Id="Gone2" type="TctCrossTabTotalColumn" Name="Total" expanded="0" width="66"/>
      <LCOLUMN Id="Gone3" type="Unknown" Name="x"/>
    </OPT-COLUMNS>
    <OPT-HEADINGS><HEADING/><HEADING ascending="0"/></OPT-HEADINGS>
  </VIEW>)");
  TobCustomCrossTabGrid& p = *a_->CrossTab();
  p.Headings.Items(0)->SetSortOrder(1);
  a_->LoadXMLPivotSettings(doc.DocumentElement(), nullptr, nullptr);
  EXPECT_EQ(Side(*a_).GetWidth(), 77);
  EXPECT_EQ(Side(*a_).SortOrder, 1);
  EXPECT_EQ(p.GrandTotalColumn->Expanded, 0);
  EXPECT_EQ(p.DataDefs[0]->Format.Format, u"0.00");
  EXPECT_EQ(p.Headings.Items(0)->SortOrder, 2);  // missing "ascending" reads as ascending
  a_->LoadXMLPivotSettings(TXmlNode(), nullptr, nullptr);  // nothing for a missing element
}

TEST_F(WrapperCrossTabTest, DataDefinitionFormatsGoThroughTheDialogService) {
  TobCustomCrossTabGrid& p = *a_->CrossTab();
  ASSERT_TRUE(p.OnDataDefFormat);
  AnsiString key;
  SetNumberFormatDialog([&](TobFormatRec& f, uint8_t, const AnsiString& k, const AnsiString&) {
    key = k;
    f.Format = u"0.000";
    return true;
  });
  p.OnDataDefFormat(p, *p.DataDefs[0]);
  SetNumberFormatDialog(nullptr);
  EXPECT_EQ(p.DataDefs[0]->Format.Format, u"0.000");
  EXPECT_EQ(key, "Software\\Morvane\\Kelvra Client\\");
  p.OnDataDefFormat(p, *p.DataDefs[0]);  // without a dialog nothing happens
  EXPECT_EQ(p.DataDefs[0]->Format.Format, u"0.000");
}

}  // namespace
}  // namespace dozo
