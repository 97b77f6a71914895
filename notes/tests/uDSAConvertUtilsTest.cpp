// The columns-and-fields model: its writers (from column-info lists and from grid columns), its
// readers and their defaults, and how UpdateDataSet applies it to a view dataset.
#include <gtest/gtest.h>

#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "qelLNDataSet.h"
#include "qelLNUtils.h"
#include "uDSAConvertUtils.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

TobColumnInfo Info(const char16_t* caption, const char16_t* field, int32_t type, bool checked = false) {
  TobColumnInfo c;
  c.Name = caption;
  c.Formula = field;
  c.DataType = type;
  c.Checked = checked;
  return c;
}

std::vector<TXmlNode> Kids(const TXmlDocument& doc, const char16_t* holder) {
  return doc.DocumentElement().FindChildElement(holder).ChildElements();
}

TEST(ConvertModelWriter, OneColumnOneFieldGivesTwoRequestedEntriesFieldFirst) {
  TXmlDocument doc;
  doc.LoadFromUtf8("<old/>");
  GetFieldsnFuncsLn2DozoXML({Info(u"Köln", u"City", 2)}, {Info(u"Age", u"Age", 0, true)}, {}, doc);
  ASSERT_EQ(doc.DocumentElement().Name(), u"COLUMNS_AND_FIELDS");
  const auto cols = Kids(doc, u"COLUMNS");
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(cols[0].GetAttribute(u"Name"), u"City");
  EXPECT_EQ(cols[0].GetAttribute(u"caption"), u"Köln");
  EXPECT_EQ(cols[0].GetAttribute(u"LnViewField"), u"City");
  EXPECT_EQ(cols[0].GetAttribute(u"LnDataType"), u"2");
  const auto fields = Kids(doc, u"FIELDS");
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].GetAttribute(u"LnViewField"), u"Age");
  EXPECT_EQ(fields[0].GetAttribute(u"LnDataType"), u"0");
  EXPECT_TRUE(Kids(doc, u"FORMULAS").empty());
  const auto req = Kids(doc, u"REQUESTED_FIELDS");
  ASSERT_EQ(req.size(), 2u);
  EXPECT_EQ(req[0].GetAttribute(u"Formula"), u"Age");
  EXPECT_EQ(req[0].GetAttribute(u"Checked"), u"-1");
  EXPECT_EQ(req[1].GetAttribute(u"Formula"), u"City");
  EXPECT_EQ(req[1].GetAttribute(u"Name"), u"Köln");
  EXPECT_EQ(req[1].GetAttribute(u"Checked"), u"0");
}

TEST(ConvertModelWriter, EmptyCaptionEmptyFieldAndUnknownTypeAreLeftOut) {
  TXmlDocument doc;
  GetFieldsnFuncsLn2DozoXML({Info(u"", u"", -1)}, {}, {Info(u"Total", u"A+B", 0, true)}, doc);
  const auto cols = Kids(doc, u"COLUMNS");
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_TRUE(cols[0].HasAttribute(u"Name"));
  EXPECT_FALSE(cols[0].HasAttribute(u"caption"));
  EXPECT_FALSE(cols[0].HasAttribute(u"LnViewField"));
  EXPECT_FALSE(cols[0].HasAttribute(u"LnDataType"));
  const auto funcs = Kids(doc, u"FORMULAS");
  ASSERT_EQ(funcs.size(), 1u);
  EXPECT_EQ(funcs[0].Name(), u"Formula");
  EXPECT_EQ(funcs[0].GetAttribute(u"Name"), u"Total");
  EXPECT_EQ(funcs[0].GetAttribute(u"Formula"), u"A+B");
  EXPECT_EQ(funcs[0].GetAttribute(u"Checked"), u"-1");
}

// A grid stand-in: field name, caption, type, and whether it is a data column.
struct FakeColumn {
  std::u16string field, caption;
  uint8_t type;
  bool data = true;
};
class FakeGrid : public IobGridColumnSource {
 public:
  explicit FakeGrid(std::vector<FakeColumn> c) : cols_(std::move(c)) {}
  int ColumnCount() const override { return int(cols_.size()); }
  bool IsDataColumn(int i) const override { return cols_[i].data; }
  WideString ColumnFieldName(int i) const override { return cols_[i].field; }
  WideString ColumnCaption(int i) const override { return cols_[i].caption; }
  uint8_t ColumnDozoType(int i) const override { return cols_[i].type; }

 private:
  std::vector<FakeColumn> cols_;
};

TEST(ConvertModelWriter, GridTypesMapToModelTypes) {
  const int expected[22] = {0, 0, 0, 0, 1, 1, 1, 2, 2, -1, -1, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, -1};
  for (int t = 0; t < 22; ++t) EXPECT_EQ(LnDataTypeOfDozoType(uint8_t(t)), expected[t]) << t;
}

TEST(ConvertModelWriter, GridColumnsSkipOtherKindsAndDropCaptionEqualToName) {
  FakeGrid grid({{u"Amount", u"AMOUNT", 3}, {u"Seq", u"Seq", 0, false}, {u"Paid", u"Bezahlt ✓", 10},
                 {u"Tags", u"Tags", 19}});
  TXmlDocument doc;
  GetLn2DozoXML(grid, doc);
  const auto cols = Kids(doc, u"COLUMNS");
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].GetAttribute(u"Name"), u"Amount");
  EXPECT_FALSE(cols[0].HasAttribute(u"caption"));
  EXPECT_EQ(cols[0].GetAttribute(u"LnDataType"), u"0");
  EXPECT_EQ(cols[1].GetAttribute(u"caption"), u"Bezahlt ✓");
  EXPECT_FALSE(cols[1].HasAttribute(u"LnDataType"));  // Boolean
  EXPECT_EQ(cols[2].GetAttribute(u"LnDataType"), u"2");
  EXPECT_EQ(doc.DocumentElement().ChildElements().size(), 1u);
}

TEST(ConvertModelReader, TypeChangeEntriesTakeViewFieldAndRangeCheckTheType) {
  TXmlDocument doc;
  doc.LoadFromUtf8(
      "<COLUMNS_AND_FIELDS><COLUMNS>"
      "<COLUMN Name='A' LnViewField='ItemA' LnDataType='1'/>"
      "<COLUMN Name='B' LnDataType='5'/>"
      "<COLUMN Name='C' LnDataType='x'/>"
      "<COLUMN Name='D'/>"
      "<COLUMN Name='E' LnDataType='0'/>"
      "</COLUMNS><FIELDS><FIELD LnViewField='R&amp;D' LnDataType='-3'/><FIELD LnViewField='F' LnDataType='2'/></FIELDS>"
      "</COLUMNS_AND_FIELDS>");
  TobTypeChanges ch;
  GetFieldTypeChanged(doc.DocumentElement().FindChildElement(u"COLUMNS"), ch);
  ASSERT_EQ(ch.size(), 5u);
  EXPECT_EQ(ch[0].FieldName, "ItemA");
  EXPECT_EQ(ch[0].DataType, 1);
  EXPECT_EQ(ch[1].FieldName, "B");
  for (int i : {1, 2, 3}) EXPECT_EQ(ch[i].DataType, -1) << i;
  EXPECT_EQ(ch[4].DataType, 0);
  AddNewFields(doc.DocumentElement().FindChildElement(u"FIELDS"), ch);
  ASSERT_EQ(ch.size(), 2u);
  EXPECT_EQ(ch[0].FieldName, "R&D");
  EXPECT_EQ(ch[0].DataType, -1);
  EXPECT_EQ(ch[1].DataType, 2);
  GetFieldTypeChanged(TXmlNode(), ch);
  EXPECT_TRUE(ch.empty());
}

TEST(ConvertModelReader, FunctionListDefaultsSkipsIncompleteAndRejectsBadText) {
  TXmlDocument doc;
  doc.LoadFromUtf8(
      "<R><Formula Name='A' Formula='x &lt; 1'/>"
      "<Formula Name='B'/><Formula Formula='y'/>"
      "<Formula Name='C' Formula='z' Checked='-1' LnDataType='1'/><Other Name='D' Formula='d'/></R>");
  TobColumnInfoList list;
  GetFuncListFromXML(u"Formula", doc.DocumentElement(), list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, u"A");
  EXPECT_EQ(list[0].Formula, u"x < 1");
  EXPECT_FALSE(list[0].Checked);
  EXPECT_EQ(list[0].DataType, 2);
  EXPECT_TRUE(list[1].Checked);
  EXPECT_EQ(list[1].DataType, 1);
  GetFuncListFromXML(u"Formula", TXmlNode(), list);
  EXPECT_TRUE(list.empty());

  for (const char* bad : {"<R><Formula Name='A' Formula='f' Checked='maybe'/></R>",
                          "<R><Formula Name='A' Formula='f' LnDataType='two'/></R>"}) {
    doc.LoadFromUtf8(bad);
    EXPECT_THROW(GetFuncListFromXML(u"Formula", doc.DocumentElement(), list), EConvertError) << bad;
  }
}

TEST(ConvertModelReader, FindRequestedComparesExactly) {
  const TobColumnInfoList list = {Info(u"Shown", u"Name", 1), Info(u"Other", u"name", 0)};
  TobColumnInfo info;
  ASSERT_TRUE(FindRequested(list, u"name", info));
  EXPECT_EQ(info.Name, u"Other");
  EXPECT_EQ(info.DataType, 0);
  EXPECT_FALSE(FindRequested(list, u"NAME", info));
}

// ---- applying the model ----------------------------------------------------------------------

json World() {
  json docs = json::array();
  for (int i = 0; i < 4; ++i)
    docs.push_back({{"items",
                     {{"Form", "P"}, {"Name", "n" + std::to_string(i)}, {"Num", i}, {"City", "C" + std::to_string(i)},
                      {"Zip", std::to_string(1000 + i)}, {"Extra", 10 * i}, {"Note", "x"}}}});
  json view = {{"title", "People"},
               {"selection", "SELECT Form = \"P\""},
               {"columns", json::array({{{"item", "Name"}, {"title", "Name"}},
                                        {{"item", "Num"}, {"title", "Num"}},
                                        {{"item", "City"}, {"title", "City"}},
                                        {{"item", "Zip"}, {"title", "Zip"}},
                                        {{"item", "Note"}, {"title", "Note"}}})}};
  return json{{"databases", json::array({{{"path", "people.nsf"}, {"documents", docs}, {"views", json::array({view})}}})}};
}

class ConvertApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    StartupLNUtils();
    StartupLNDataSetClasses();
    db_.SetDatabaseName(u"people.nsf");
    ds_.SetDatabase(&db_);
    ds_.SetDocsView(u"People");
    for (const char* n : {"Name", "Num", "City", "Zip", "Note"}) {
      TqelLNField* f = ds_.DataFields().Add();
      f->SetName(n);
      f->SetField(n);
      f->SetDataType(std::string(n) == "Num" ? ldNumber : ldUnicode);
    }
  }
  void TearDown() override {
    ds_.Close();
    db_.Close();
  }
  TqelLNDataSet* Apply(const char* xml) {
    model_.LoadFromUtf8(xml);
    return UpdateDataSet(&ds_, &model_, captions_);
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int i = 0; i < captions_.Count(); ++i) out.push_back(captions_.Strings(i));
    return out;
  }
  dozo::test::TNotesTestWorld world_{World()};
  TqelLNDatabase db_;
  TqelLNDataSet ds_;
  TXmlDocument model_;
  TStringList captions_;
};

TEST_F(ConvertApplyTest, RequestedFieldsHideTheOthersAndTakeCaptionsInDataSetOrder) {
  ASSERT_EQ(Apply("<COLUMNS_AND_FIELDS><REQUESTED_FIELDS>"
                  "<REQUESTED_FIELD Name='Stadt Zürich' Formula='City' LnDataType='2'/>"
                  "<REQUESTED_FIELD Name='Nummer' Formula='Num' LnDataType='1'/>"
                  "<REQUESTED_FIELD Name='NoFormula'/>"
                  "</REQUESTED_FIELDS></COLUMNS_AND_FIELDS>"),
            &ds_);
  EXPECT_TRUE(ds_.Active());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Nummer", WideToUtf8(u"Stadt Zürich")}));
  std::vector<bool> visible;
  for (int i = 0; i < ds_.DataFields().Count(); ++i) visible.push_back(ds_.DataFields().Items(i)->Visible());
  EXPECT_EQ(visible, (std::vector<bool>{false, true, true, false, false}));
  EXPECT_EQ(ds_.DataFields().FindByName("Num")->DataType(), ldTime);
  EXPECT_EQ(ds_.FieldCount(), 2);
}

TEST_F(ConvertApplyTest, TypesChangeFieldsAndCheckedFormulasJoin) {
  Apply("<COLUMNS_AND_FIELDS>"
        "<COLUMNS><COLUMN Name='Zip' LnDataType='0'/><COLUMN Name='City' LnDataType='5'/></COLUMNS>"
        "<FIELDS><FIELD LnViewField='Extra' LnDataType='0'/><FIELD LnViewField='Name' LnDataType='0'/>"
        "<FIELD LnViewField='Missing' LnDataType='2'/></FIELDS>"
        "<FORMULAS><Formula Name='Twice' Formula='Num*2' Checked='-1' LnDataType='0'/>"
        "<Formula Name='Off' Formula='1' Checked='0'/></FORMULAS>"
        "</COLUMNS_AND_FIELDS>");
  TqelLNFields& f = ds_.DataFields();
  EXPECT_EQ(f.FindByName("Zip")->DataType(), ldNumber);
  EXPECT_EQ(f.FindByName("City")->DataType(), ldUnicode);
  EXPECT_EQ(f.FindByName("Name")->DataType(), ldUnicode);  // already a field: not re-added
  ASSERT_NE(f.FindByName("Extra"), nullptr);
  EXPECT_EQ(f.FindByName("Extra")->DataType(), ldNumber);
  EXPECT_EQ(f.FindByName("Missing"), nullptr);
  ASSERT_NE(f.FindByName("Twice"), nullptr);
  EXPECT_EQ(f.FindByName("Twice")->Formula(), "Num*2");
  EXPECT_EQ(f.FindByName("Off"), nullptr);
  EXPECT_EQ(f.Count(), 7);
  ds_.Last();
  EXPECT_DOUBLE_EQ(ds_.FieldByName("Twice")->AsFloat(), 6.0);
  EXPECT_DOUBLE_EQ(ds_.FieldByName("Extra")->AsFloat(), 30.0);
}

TEST_F(ConvertApplyTest, CachedDocumentFieldsStayUntouched) {
  // Out of range: the field keeps its own type; in range: only the copy changes.
  Apply("<COLUMNS_AND_FIELDS><FIELDS><FIELD LnViewField='Extra' LnDataType='9'/></FIELDS></COLUMNS_AND_FIELDS>");
  EXPECT_EQ(ds_.DataFields().FindByName("Extra")->DataType(), ldNumber);
  ds_.Close();
  ds_.DataFields().Delete(ds_.DataFields().IndexOfName("Extra"));
  Apply("<COLUMNS_AND_FIELDS><FIELDS><FIELD LnViewField='Extra' LnDataType='2'/></FIELDS></COLUMNS_AND_FIELDS>");
  EXPECT_EQ(ds_.DataFields().FindByName("Extra")->DataType(), ldUnicode);
  EXPECT_EQ(ds_.GetDocsFieldsCached()->FindByName("Extra")->DataType(), ldNumber);
}

TEST_F(ConvertApplyTest, EmptyRequestedListHidesEveryFieldButKeepsLaterAdditions) {
  Apply("<COLUMNS_AND_FIELDS><REQUESTED_FIELDS/>"
        "<FORMULAS><Formula Name='One' Formula='1' Checked='-1' LnDataType='0'/></FORMULAS></COLUMNS_AND_FIELDS>");
  EXPECT_EQ(captions_.Count(), 0);
  EXPECT_EQ(ds_.FieldCount(), 1);
  EXPECT_NE(ds_.FindField("One"), nullptr);
}

TEST_F(ConvertApplyTest, NoDocumentElementLeavesTheDataSetAsItIs) {
  captions_.Add("kept");
  TXmlDocument empty;
  EXPECT_EQ(UpdateDataSet(&ds_, &empty, captions_), &ds_);
  EXPECT_EQ(UpdateDataSet(&ds_, nullptr, captions_), &ds_);
  EXPECT_FALSE(ds_.Active());
  EXPECT_EQ(captions_.Count(), 1);
  EXPECT_EQ(ds_.DataFields().Count(), 5);
}

TEST_F(ConvertApplyTest, BadCheckedTextEndsTheUpdate) {
  EXPECT_THROW(Apply("<COLUMNS_AND_FIELDS><FORMULAS><Formula Name='A' Formula='1' Checked='yes please'/>"
                     "</FORMULAS></COLUMNS_AND_FIELDS>"),
               EConvertError);
}

}  // namespace
