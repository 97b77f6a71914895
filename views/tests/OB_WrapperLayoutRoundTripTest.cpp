// A layout saved from a data grid over the demo file and applied to a fresh grid, through the
// layout parser as a document applies it: every column type, formula columns with non-ASCII and
// changed captions, a hidden column and a sort order. Nothing the user sees may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "DemoWrapperTest.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_GridBands.h"
#include "OB_LayoutParser.h"
#include "OB_Wrapper.h"
#include "RtlStrings.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"

namespace dozo {
namespace {

class LayoutRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    viewtest::StartWrapperTests();
    window_ = viewtest::ShownWindow(900, 500);
  }
  void TearDown() override {
    made_.clear();
    window_.reset();
  }
  TobgWrapper& Make() {
    made_.push_back(viewtest::DemoWrapper(*window_));
    return *made_.back();
  }
  static TobgColumn& Col(TobgWrapper& w, const AnsiString& field) {
    TobgColumn* c = w.Grid->FindColumnByFieldName(field);
    if (!c) throw Exception(u"no column " + AnsiToWide(field));
    return *c;
  }
  // A formula column over the column, as the formula dialog makes one, in the first band.
  static TobgComputableColumn& AddFormula(TobgWrapper& w, const WideString& caption, const AnsiString& source) {
    TobDBGrid& g = *w.DBGrid();
    auto* c = new TobgComputableColumn(&g, WideToUtf8(caption), Col(w, source).CreateCellFunction(false));
    g.Cols.Add(c);
    c->TobgColumn::SetCaption(caption);
    dynamic_cast<TobgListBand*>(g.Bands.Bar(0))->AddColumn(c);
    return *c;
  }
  static Utf8String SaveLayout(TobgWrapper& w) {
    TXmlDocument doc;
    TXmlNode table = doc.CreateDocumentElement(u"LAYOUT").AppendElement(u"TABLE");
    w.SaveXMLLayout(table);
    return doc.SaveToUtf8();
  }
  static void ApplyLayout(TobgWrapper& w, const Utf8String& text) {
    TXMLLayoutParser parser;
    parser.OnSettings = [](TCustomLayoutParser&, TobgWrapper& to, int32_t, TXmlNode s) { to.LoadXMLSettings(s); };
    parser.Model->LoadFromUtf8(text);
    parser.ApplyToWrapper(w, true);
    w.Grid->UpdateLayout();
  }

  std::unique_ptr<TCustomControl> window_;
  std::vector<std::unique_ptr<TobgWrapper>> made_;
};

TEST_F(LayoutRoundTrip, AFreshGridShowsEveryCellCaptionPlaceWidthAndSortOrderAlike) {
  TobgWrapper& a = Make();
  {
    TGridUpdateBracket update(a.Grid);
    // Widths the user gave by dragging the column edges.
    int32_t width = 60;
    for (TobgVerticalBar* bar : a.Grid->Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar)) c->SetWidth(width += 3);
    AddFormula(a, u"Durée", "Amount");
    AddFormula(a, u"Tax", "Price").SetCaption(u"Größe × 2");  // renamed after it was made
    Col(a, "Customer").SetVisible(false);
    Col(a, "Price").SetSortOrder(2);
  }
  a.Grid->UpdateLayout();
  const std::string before = viewtest::SeenGrid(*a.DBGrid(), 25);
  ASSERT_NE(before.find(" 50.00 | "), std::string::npos) << before;  // a decimal column in its own format
  const Utf8String layout = SaveLayout(a);

  TobgWrapper& b = Make();
  ApplyLayout(b, layout);
  EXPECT_EQ(viewtest::SeenGrid(*b.DBGrid(), 25), before);
  // Saved again, the layout is the same text: nothing drifts from one save to the next.
  EXPECT_EQ(SaveLayout(b), layout);
  // The same layout applied to the grid it came from changes nothing either.
  ApplyLayout(a, layout);
  EXPECT_EQ(viewtest::SeenGrid(*a.DBGrid(), 25), before);
}

}  // namespace
}  // namespace dozo
