// A layout saved from a data grid over the demo file and applied to a fresh grid, through the
// layout parser as a document applies it: every column type, formula columns with non-ASCII and
// changed captions, a hidden column and a sort order. Nothing the user sees may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "DBGridTestHost.h"
#include "DatafileStartup.h"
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

std::string U8(const WideString& s) { return WideToUtf8(s); }

// Columns (name, caption, visibility, band, line, place, width, sort order), then the texts of
// the first rows in the order shown, column by column in the bands' order.
std::string Seen(TobDBGrid& g) {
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
    o << U8(c->GetName()) << " '" << U8(c->GetCaption()) << "' visible " << c->Visible << " band "
      << (c->Band ? g.Bands.IndexOf(c->Band) : -1) << " @" << c->RowIndex << ',' << c->ColIndex << " width "
      << c->GetWidth();
    if (auto* column = dynamic_cast<TobgColumn*>(c)) o << " sort " << static_cast<int>(column->SortOrder);
    o << '\n';
  }
  for (TobgVerticalBar* band : g.Bands) o << "band " << U8(band->GetCaption()) << ' ' << band->GetWidth() << '\n';
  const int32_t rows = std::min(g.Root()->Children.Count(), 25);
  for (int32_t r = 0; r < rows; ++r) {
    TobgRow& row = *g.Root()->Children.Bar(r);
    for (TobgCol* c : order) {
      if (!c->GetVisible()) continue;
      WideString text;
      c->GetCellWideText(row, text);
      o << U8(text) << " | ";
    }
    o << '\n';
  }
  return o.str();
}

class LayoutRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    StartupXMLToolsV3();
    window_ = std::make_unique<TCustomControl>();
    window_->SetBounds(0, 0, 900, 500);
    window_->Show();
  }
  void TearDown() override {
    for (TobgWrapper* w : made_) delete w;
    window_.reset();
  }
  TobgWrapper& Make() {
    TobgWrapper* w = CreateWrapper<TobgWrapper>(nullptr, true, window_.get());
    made_.push_back(w);
    w->DBGrid()->SetDataFileName(Utf8ToWide(dbgridtest::DemoDataFile()));
    w->BindReader();
    if (w->Grid->Bands.Empty()) w->Grid->AddBand();
    w->Grid->UpdateLayout();
    return *w;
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
  std::vector<TobgWrapper*> made_;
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
  const std::string before = Seen(*a.DBGrid());
  ASSERT_NE(before.find(" 50.00 | "), std::string::npos) << before;  // a decimal column in its own format
  const Utf8String layout = SaveLayout(a);

  TobgWrapper& b = Make();
  ApplyLayout(b, layout);
  EXPECT_EQ(Seen(*b.DBGrid()), before);
  // Saved again, the layout is the same text: nothing drifts from one save to the next.
  EXPECT_EQ(SaveLayout(b), layout);
  // The same layout applied to the grid it came from changes nothing either.
  ApplyLayout(a, layout);
  EXPECT_EQ(Seen(*a.DBGrid()), before);
}

}  // namespace
}  // namespace dozo
