#include "FR_csDxTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RtlStreams.h"

using namespace dozo;

namespace {

using namespace std::string_literals;

// Hand-made stream parts: 16-bit little-endian length, the characters, a zero byte.
std::string S(const std::string& text) {
  return std::string{static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)} + text + '\0';
}
std::string W16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// Two plain fields, open, filtered.
const std::string kPlain = S("Amount > 5") + "\x01"s + S("/data/orders.obwd") + W16(2) +
                           "\x01"s + S("Name") + "\x00"s + W16(20) +   // ftString, size 20
                           "\x03"s + S("Amount") + "\x00"s + W16(0);    // ftInteger
// A key field and a lookup field over "Customers", closed, no filter.
const std::string kLookup = S("") + "\x00"s + S("") + W16(2) + "\x03"s + S("CustId") + "\x00"s + W16(0) +
                            "\x01"s + S("City") + "\x01"s + W16(30) + S("CustId") + S("Customers") + S("Id") + S("City");

TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream m;
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  return m;
}
std::string BytesOf(TMemoryStream& m) {
  std::string out(static_cast<size_t>(m.Size()), '\0');
  m.SetPosition(0);
  if (!out.empty()) m.ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  return out;
}
std::string Saved(TfrdxTable& t) {
  TMemoryStream m;
  t.SaveToStream(m);
  return BytesOf(m);
}
void Load(TfrdxTable& t, const std::string& bytes) {
  TMemoryStream m = StreamOf(bytes);
  t.LoadFromStream(m);
}

TEST(frdxTable, DefaultsAndNames) {
  TComponent owner;
  TfrdxTable t(&owner);
  EXPECT_EQ(t.Name(), "Query");
  EXPECT_EQ(t.Flags & kfrdxTableFlag, kfrdxTableFlag);
  EXPECT_EQ(t.Table(), t.OwnTable());
  EXPECT_EQ(t.Source()->DataSet(), t.Table());
  EXPECT_EQ(t.EngineDataSet().DataSource, t.Source());
  EXPECT_EQ(t.Source()->Name(), "SQuery");
  EXPECT_EQ(t.EngineDataSet().Name, "_Query");
  t.SetPropValue("name", Variant(AnsiString("Orders")));
  EXPECT_EQ(t.Name(), "Orders");
  EXPECT_EQ(t.Source()->Name(), "SOrders");
  EXPECT_EQ(t.EngineDataSet().Name, "_Orders");
  EXPECT_EQ(t.PublishedProperties(),
            (std::vector<AnsiString>{"Active", "Fields", "FieldCount", "Filter", "EOF", "RecordCount", "IsEmpty"}));
}

TEST(frdxTable, PlainFieldsReadAndWrittenBackByteForByte) {
  TComponent owner;
  TfrdxTable t(&owner);
  Load(t, kPlain);
  EXPECT_EQ(t.Table()->Filter, "Amount > 5");
  EXPECT_TRUE(t.Table()->Filtered());
  EXPECT_EQ(t.Hint, "/data/orders.obwd");
  EXPECT_TRUE(t.Table()->Active());
  ASSERT_EQ(t.Table()->Fields().Count(), 2);
  TField* name = t.Table()->Fields()[0];
  EXPECT_EQ(name->FieldName, "Name");
  EXPECT_EQ(name->DataType(), ftString);
  EXPECT_EQ(name->Size, 20);
  EXPECT_FALSE(name->Required);
  EXPECT_EQ(t.Table()->Fields()[1]->DataType(), ftInteger);
  ASSERT_EQ(t.Table()->FieldDefs().Count(), 2);
  EXPECT_EQ(t.Table()->FieldDefs().Items(0)->Size, 20);
  ASSERT_EQ(t.Fixups.size(), 1u);
  EXPECT_EQ(t.Fixups[0].first, "Active");
  EXPECT_TRUE(t.Fixups[0].second.AsBoolean());
  EXPECT_EQ(Saved(t), kPlain);
  EXPECT_TRUE(t.Table()->Active());  // restored after writing
}

TEST(frdxTable, LookupFieldsAndTheirFixups) {
  TComponent owner;
  TfrdxTable t(&owner);
  Load(t, kLookup);
  ASSERT_EQ(t.Table()->Fields().Count(), 2);
  TField* city = t.Table()->FieldByName("City");
  EXPECT_TRUE(city->Lookup());
  EXPECT_EQ(city->KeyFields, "CustId");
  EXPECT_EQ(city->LookupKeyFields, "Id");
  EXPECT_EQ(city->LookupResultField, "City");
  EXPECT_EQ(city->LookupDataSet, nullptr);  // read before the dataset it names
  ASSERT_EQ(t.Fixups.size(), 2u);
  EXPECT_EQ(t.Fixups[0].first, ".City");
  EXPECT_EQ(VarToStr(t.Fixups[0].second), "Customers");
  EXPECT_EQ(t.Fixups[1].first, "Active");

  auto* customers = new TMemoryDataSet(&owner);
  customers->SetName("Customers");
  t.Loaded();
  EXPECT_EQ(city->LookupDataSet, customers);
  EXPECT_FALSE(t.Table()->Active());
  EXPECT_EQ(Saved(t), kLookup);

  // A dataset of another owner is written with that owner's name in front.
  TComponent other;
  other.SetName("Other");
  auto* elsewhere = new TMemoryDataSet(&other);
  elsewhere->SetName("Cities");
  city->LookupDataSet = elsewhere;
  std::string expected = kLookup;
  expected.replace(expected.find(S("Customers")), S("Customers").size(), S("Other.Cities"));
  EXPECT_EQ(Saved(t), expected);
  city->LookupDataSet = nullptr;
  expected.replace(expected.find(S("Other.Cities")), S("Other.Cities").size(), S(""));
  EXPECT_EQ(Saved(t), expected);
}

TEST(frdxTable, RecIdIsSkipped) {
  const std::string bytes = S("") + "\x00"s + S("") + W16(2) + "\x0E"s + S("RecId") + "\x00"s + W16(0) +
                            "\x01"s + S("Name") + "\x00"s + W16(10);
  TfrdxTable t;
  Load(t, bytes);
  ASSERT_EQ(t.Table()->Fields().Count(), 1);
  EXPECT_EQ(t.Table()->Fields()[0]->FieldName, "Name");
  EXPECT_EQ(t.Table()->FieldDefs().Count(), 1);
}

TEST(frdxTable, BadStreamsAreRefusedAndChangeNothing) {
  struct Case { const char* what; std::string bytes; const char16_t* message; } cases[] = {
      {"field count beyond the bytes", S("") + "\x00"s + S("") + W16(0xFFFF) + "\x01"s + S("A") + "\x00"s + W16(0),
       u"field count of 65535 cannot be right"},
      {"string length beyond the bytes", W16(0xFFFF) + "abc"s, u"the filter needs 65536 bytes, 3 left"},
      {"unknown data type", S("") + "\x00"s + S("") + W16(1) + "\xFF"s + S("A") + "\x00"s + W16(0),
       u"field 1 has the unknown data type 255"},
      {"lookup flag not 0 or 1", S("") + "\x00"s + S("") + W16(1) + "\x01"s + S("A") + "\x07"s + W16(0),
       u"a field's lookup flag is 7"},
      {"active flag not 0 or 1", S("") + "\x02"s + S("") + W16(0), u"the active flag is 2"},
      {"no zero byte after a string", W16(1) + "ab"s, u"the filter does not end in a zero byte"},
      {"a field without a name", S("") + "\x00"s + S("") + W16(1) + "\x01"s + S(" ") + "\x00"s + W16(0),
       u"field 1 has no name"},
      {"a field twice", S("") + "\x00"s + S("") + W16(2) + "\x01"s + S("A") + "\x00"s + W16(0) + "\x01"s + S("a") +
                            "\x00"s + W16(0),
       u"field 'a' is there twice"},
      {"lookup strings cut off", kLookup.substr(0, kLookup.size() - 3), u"a lookup field's result field needs"},
  };
  TComponent owner;
  TfrdxTable t(&owner);
  Load(t, kPlain);
  for (const auto& c : cases) {
    try {
      Load(t, c.bytes);
      ADD_FAILURE() << c.what;
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(c.message), WideString::npos) << c.what << ": " << WideToUtf8(e.Message());
    }
    EXPECT_EQ(Saved(t), kPlain) << c.what;
  }
  for (size_t n = 0; n < kPlain.size(); ++n) {
    EXPECT_THROW(Load(t, kPlain.substr(0, n)), EReadError) << n;
    EXPECT_EQ(t.Table()->Fields().Count(), 2) << n;
  }
  EXPECT_EQ(Saved(t), kPlain);
}

TEST(frdxTable, WritingRefusesWhatTheFormCannotHold) {
  TfrdxTable t;
  t.Hint = AnsiString(70000, 'x');
  TMemoryStream m;
  EXPECT_THROW(t.SaveToStream(m), EWriteError);
  TfrdxStreamData d;
  d.Fields.resize(1);
  d.Fields[0] = {ftString, "Long", false, 0};
  TMemoryStream m2;
  WritefrdxTableStream(m2, d);
  m2.SetPosition(0);
  EXPECT_EQ(ReadfrdxTableStream(m2), d);
}

class frdxTableData : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.Table()->FieldDefs().Add("Name", ftString, 20);
    t_.Table()->FieldDefs().Add("Amount", ftInteger);
    t_.SetPropValue("Active", Variant(true));
    for (auto [n, a] : {std::pair{"Ann", 3}, {"Bob", 8}, {"Cid", 12}})
      t_.Table()->AppendRecord({Variant(AnsiString(n)), Variant(int32_t{a})});
    t_.DoMethod("FIRST", {});
  }
  TfrdxTable t_;
};

TEST_F(frdxTableData, PropertiesAndScriptMethods) {
  EXPECT_TRUE(t_.GetPropValue("active").AsBoolean());
  EXPECT_EQ(t_.GetPropValue("RECORDCOUNT").AsInteger(), 3);
  EXPECT_EQ(t_.GetPropValue("FieldCount").AsInteger(), 2);
  EXPECT_FALSE(t_.GetPropValue("IsEmpty").AsBoolean());
  auto field = [&](const char* name) { return t_.DoMethod("GetIndexProperty", {Variant(AnsiString("FIELDS")), Variant(AnsiString(name))}); };
  EXPECT_EQ(VarToStr(field("Name")), "Ann");
  t_.DoMethod("next", {});
  EXPECT_EQ(field("Amount").AsInteger(), 8);
  t_.DoMethod("LAST", {});
  EXPECT_EQ(VarToStr(field("Name")), "Cid");
  t_.DoMethod("NEXT", {});
  EXPECT_TRUE(t_.GetPropValue("EOF").AsBoolean());
  t_.DoMethod("PRIOR", {});
  EXPECT_EQ(VarToStr(field("Name")), "Bob");
  EXPECT_THROW(field("Missing"), EDatabaseError);
  EXPECT_THROW(t_.DoMethod("Refresh", {}), EfrObjectError);
  EXPECT_THROW(t_.GetPropValue("Color"), EfrObjectError);

  t_.SetPropValue("Filter", Variant(AnsiString("  ")));
  EXPECT_EQ(VarToStr(t_.GetPropValue("FILTER")), "  ");
  EXPECT_FALSE(t_.Table()->Filtered());
  t_.SetPropValue("FILTER", Variant(AnsiString("Amount > 5")));
  EXPECT_TRUE(t_.Table()->Filtered());

  t_.DoMethod("CLOSE", {});
  EXPECT_FALSE(t_.GetPropValue("ACTIVE").AsBoolean());
  t_.DoMethod("OPEN", {});
  EXPECT_TRUE(t_.Table()->Active());
}

TEST_F(frdxTableData, FieldsEditorWithTheTableClosedThenRestored) {
  auto engine = std::make_unique<TRecordingFrEngine>();
  auto* rec = engine.get();
  bool closedMeanwhile = false;
  rec->onFieldsEditor = [&](TDataSet* ds) { closedMeanwhile = !ds->Active(); };
  SetFrEngine(std::move(engine));
  t_.EditFields();
  ASSERT_EQ(rec->fieldsEditorShownOn.size(), 1u);
  EXPECT_EQ(rec->fieldsEditorShownOn[0], t_.Table());
  EXPECT_TRUE(closedMeanwhile);
  EXPECT_EQ(rec->modified, 1);
  EXPECT_TRUE(t_.Table()->Active());
  SetFrEngine(nullptr);
  EXPECT_THROW(t_.EditFields(), EfrEngineNotAvailable);
}

// The engine opening the dataset brings in the rows of the hint's file; a missing file changes
// nothing, a file the table refuses raises and leaves the rows that were there.
TEST_F(frdxTableData, OpeningTheEngineDataSetLoadsTheHintFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("dozo-frdx-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path good = dir / "orders.tbl";
  {
    TMemoryDataSet source;
    source.FieldDefs().Add("Name", ftString, 20);
    source.FieldDefs().Add("Amount", ftInteger);
    source.Open();
    source.AppendRecord({Variant(AnsiString("Dora")), Variant(int32_t{41})});
    source.AppendRecord({Variant(AnsiString("Emil")), Variant(int32_t{42})});
    source.SaveToFile(Utf8ToWide(good.string()));
  }
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 20u);
  auto write = [&](const char* name, const std::string& content) {
    std::ofstream(dir / name, std::ios::binary) << content;
    return AnsiString((dir / name).string());
  };
  auto names = [&] {
    std::vector<AnsiString> out;
    for (t_.Table()->First(); !t_.Table()->Eof(); t_.Table()->Next()) out.push_back(t_.Table()->FieldByName("Name")->AsString());
    return out;
  };
  const std::vector<AnsiString> before{"Ann", "Bob", "Cid"};
  ASSERT_TRUE(t_.EngineDataSet().OnOpen);

  struct Case {
    const char* what;
    AnsiString hint;
    bool raises;
  };
  for (const Case& c : std::vector<Case>{
           {"no hint", "", false},
           {"blank hint", "   ", false},
           {"missing file", AnsiString((dir / "none.tbl").string()), false},
           {"a folder", AnsiString(dir.string()), false},
           {"truncated file", write("cut.tbl", bytes.substr(0, bytes.size() - 3)), true},
           {"not a table", write("text.tbl", "Name;Amount\nZed;1\n"), true},
           {"empty file", write("empty.tbl", ""), true},
       }) {
    t_.Hint = c.hint;
    if (c.raises)
      EXPECT_THROW(t_.EngineDataSet().OnOpen(), EDatabaseError) << c.what;
    else
      EXPECT_NO_THROW(t_.EngineDataSet().OnOpen()) << c.what;
    EXPECT_TRUE(t_.Table()->Active()) << c.what;
    EXPECT_EQ(names(), before) << c.what;
  }

  t_.Hint = AnsiString(good.string());
  t_.EngineDataSet().OnOpen();
  EXPECT_TRUE(t_.Table()->Active());
  EXPECT_EQ(names(), (std::vector<AnsiString>{"Dora", "Emil"}));
  t_.Table()->Last();
  EXPECT_EQ(t_.Table()->FieldByName("Amount")->AsInteger(), 42);
  fs::remove_all(dir);
}

TEST(frdxTableEngine, RegisteredInThePaletteAndTheProductionEngineIsMissing) {
  TRecordingFrEngine engine;
  RegisterfrdxTable(engine);
  RegisterfrdxTable(engine);
  ASSERT_EQ(engine.classes.size(), 1u);
  EXPECT_EQ(engine.classes.begin()->second.Hint, u"Insert table");
  auto obj = engine.CreateObject("tfrdxtable");
  ASSERT_NE(dynamic_cast<TfrdxTable*>(obj.get()), nullptr);
  EXPECT_EQ(obj->Name(), "Query");
  EXPECT_EQ(engine.CreateObject("TfrNoSuch"), nullptr);
  try {
    CreateFrEngine();
    ADD_FAILURE();
  } catch (const EfrEngineNotAvailable& e) {
    EXPECT_EQ(e.Message(), u"The report engine is not available.");
  }
}

}  // namespace
