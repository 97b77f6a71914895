#include "SRF_Funcs.h"

#include <gtest/gtest.h>

#include "DatafileStartup.h"
#include "DatafileTestSupport.h"
#include "OB_Storage.h"
#include "SRF_FieldDefs.h"
#include "SRF_Utils.h"

namespace dozo {
namespace {

// A table of typed cells in memory that answers like the data-file reader: multi-value cells
// give their items, GetValue at an item position gives the item with the item type.
class TCellStorage : public TobDataStorage, public IDozoFieldDefSource {
 public:
  TDozoFieldDefList defs;
  std::vector<std::vector<TDozoVariant>> rows;

  int AddField(const char* name, uint8_t type, const char* display = nullptr) {
    auto* d = defs.Add(std::make_unique<TDozoFieldDef>(name, defs.Count(), type));
    if (display) d->DisplayName = AnsiToWide(display);
    for (auto& r : rows) r.emplace_back();
    return d->Index;
  }
  void AddRow(std::vector<TDozoVariant> cells) { rows.push_back(std::move(cells)); }

  const TDozoFieldDef* GetFieldDef(int32_t field) const override { return defs.GetItem(field); }

  int32_t GetRecordCount() override { return static_cast<int32_t>(rows.size()); }
  int32_t GetFieldCount() override { return defs.Count(); }
  uint8_t GetDozoType(int32_t field) override {
    CheckField(field);
    return defs[field]->DataType;
  }
  TFieldType GetFieldType(int32_t field) override {
    CheckField(field);
    return DozoTypeToFieldType(defs[field]->DataType);
  }
  void SetFieldType(int32_t, TFieldType) override {}
  const TDozoVariant& Cell(int32_t row, int32_t field) {
    CheckCell(row, field);
    return rows[static_cast<size_t>(row)][static_cast<size_t>(field)];
  }
  int32_t GetValueCount(int32_t row, int32_t field) override {
    const TDozoVariant& c = Cell(row, field);
    if (c.IsNull) return 0;
    return IsMultiValueDozoType(c.DataType) ? static_cast<int32_t>(c.ItemCount()) : 1;
  }
  AnsiString GetMvSeparator(int32_t field) override { return defs[field]->MvSeparator; }
  Variant GetItemAsVariant(int32_t row, int32_t field, int32_t i) override {
    const TDozoVariant& c = Cell(row, field);
    if (i < 0 || static_cast<size_t>(i) >= c.ItemCount()) return Variant::Null();
    return MvItemToVariant((*c.Items)[static_cast<size_t>(i)], c.DataType);
  }
  bool IsNull(int32_t row, int32_t field) override { return Cell(row, field).IsNull; }
  AnsiString GetAsString(int32_t row, int32_t field) override {
    return DozoVariantToStr(Cell(row, field), GetMvSeparator(field));
  }
  Variant GetAsVariant(int32_t row, int32_t field) override { return DozoVariantToVariant(Cell(row, field)); }
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& pos) override {
    const TDozoVariant& c = Cell(row, field);
    if (pos.Mode != 0 || !IsMultiValueDozoType(c.DataType)) return c;
    TDozoVariant v;
    v.DataType = MvTypeToItemType(c.DataType);
    if (pos.ItemIndex < 0 || static_cast<size_t>(pos.ItemIndex) >= c.ItemCount()) return v;
    static_cast<TDozoValueBase&>(v) = (*c.Items)[static_cast<size_t>(pos.ItemIndex)];
    v.DataType = MvTypeToItemType(c.DataType);
    return v;
  }
  AnsiString GetDisplayText(int32_t row, int32_t field, const TobFormatRec&, const TobLocality&,
                            const TobMvPosition&) override {
    return GetAsString(row, field);
  }

  // The evaluation callback: the row into the record number, the position into every other node.
  int32_t curRow = 0;
  TobMvPosition curPos = WholeValuePosition;
  void SetValueContext(TobFunction& node) {
    if (auto* r = dynamic_cast<TobRecordNumber*>(&node)) {
      r->Value = curRow;
    } else {
      SetValuePosition(node, curPos);
    }
  }
  TobEvalCallback At(int32_t row, TobMvPosition pos = WholeValuePosition) {
    curRow = row;
    curPos = pos;
    return TobEvalCallback::Of<&TCellStorage::SetValueContext>(this);
  }
};

TDozoVariant Int(int32_t v) { return DozoInteger(v); }
TDozoVariant Int64(int64_t v) { return DozoInt64(v); }
TDozoVariant Dbl(double v, uint8_t type = dzFloat) { return DozoDouble(v, type); }
TDozoVariant Null(uint8_t type) { return DozoNullOf(type); }
TDozoVariant Str(const char* s) { return DozoString(s); }
TDozoVariant MvInts(std::vector<int32_t> items) {
  TDozoVariant d;
  d.DataType = dzMvInteger;
  TDozoMvVarArray a;
  for (int32_t i : items) {
    TDozoMvVariant it;
    it.IsNull = false;
    it.DataType = dzInteger;
    it.SetAsInteger(i);
    a.push_back(it);
  }
  d.IsNull = items.empty();
  d.SetItems(std::move(a));
  return d;
}
TDozoVariant MvStrs(std::vector<const char*> items) {
  TDozoVariant d;
  d.DataType = dzMvString;
  TDozoMvVarArray a;
  for (const char* s : items) {
    TDozoMvVariant it;
    it.IsNull = false;
    it.DataType = dzString;
    it.AsString = s;
    a.push_back(it);
  }
  d.IsNull = false;
  d.SetItems(std::move(a));
  return d;
}

class SRF_Funcs : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupDatafileLibrary();
    amount = s.AddField("Amt", dzFloat, "Amount");
    count = s.AddField("Cnt", dzInteger);
    big = s.AddField("Big", dzInt64);
    when = s.AddField("When", dzDateTime);
    mv = s.AddField("Mv", dzMvInteger);
    texts = s.AddField("Texts", dzMvString);
    name = s.AddField("Name", dzString);
    flag = s.AddField("Flag", dzBoolean);
    bin = s.AddField("Bin", dzBinary);
    s.AddRow({Dbl(2.5), Int(4), Int64((int64_t{1} << 32) + 1), Dbl(45000.25, dzDateTime), MvInts({1, 2, 3}),
              MvStrs({"a", "b"}), Str("x"), Null(dzBoolean), Null(dzBinary)});
    s.AddRow({Null(dzFloat), Null(dzInteger), Null(dzInt64), Null(dzDateTime), MvInts({}), MvStrs({}), Null(dzString),
              Null(dzBoolean), Null(dzBinary)});
  }
  TCellStorage s;
  int amount, count, big, when, mv, texts, name, flag, bin;
};

TEST_F(SRF_Funcs, TypedReadsOfValues) {
  auto f = CreateFieldTerm(&s, amount);
  ASSERT_TRUE(dynamic_cast<TobDozoFieldAsFloat*>(f.get()));
  EXPECT_EQ(f->AsFloat(s.At(0)), 2.5);
  EXPECT_EQ(f->GetFormulaText(), u"'Amount'");
  EXPECT_EQ(f->GetDataDependency(), 2);

  auto i = CreateFieldTerm(&s, count);
  ASSERT_TRUE(dynamic_cast<TobDozoFieldAsInteger*>(i.get()));
  EXPECT_EQ(i->AsInteger(s.At(0)), 4);
  EXPECT_EQ(i->GetFormulaText(), u"'Cnt'");

  auto d = CreateFieldTerm(&s, when);
  ASSERT_TRUE(dynamic_cast<TobDozoFieldAsDateTime*>(d.get()));
  EXPECT_EQ(d->AsDateTime(s.At(0)), 45000.25);

  auto n = CreateFieldTerm(&s, name);
  ASSERT_TRUE(dynamic_cast<TobDozoFieldAsString*>(n.get()));
  EXPECT_EQ(n->AsString(s.At(0)), "x");

  TobDozoFieldAsDozo dz(&s, count);
  TDozoVariant v = dz.AsDozoValue(s.At(0));
  EXPECT_EQ(v.DataType, dzInteger);
  EXPECT_EQ(v.AsInteger(), 4);
  EXPECT_EQ(dz.AsVariant(s.At(0)).AsInteger(), 4);
}

TEST_F(SRF_Funcs, Int64FieldsKeepTheirValueThroughCreateFieldTerm) {
  auto t = CreateFieldTerm(&s, big);
  ASSERT_TRUE(dynamic_cast<TobDozoFieldAsFloat*>(t.get()));
  EXPECT_EQ(t->AsFloat(s.At(0)), 4294967297.0);
  // The integer term itself gives the low 32 bits.
  TobDozoFieldAsInteger low(&s, big);
  EXPECT_EQ(low.AsInteger(s.At(0)), 1);
}

TEST_F(SRF_Funcs, NullCells) {
  TobDozoFieldAsFloat f(&s, amount);
  EXPECT_THROW(f.AsFloat(s.At(1)), EFuncIsNull);
  TDozoVariant v;
  EXPECT_TRUE(f.TryAsDozoValue(s.At(1), v));
  EXPECT_TRUE(v.IsNull);
  EXPECT_THROW(f.AsVariant(s.At(1)), EFuncIsNull);
  TobDozoFieldAsWideString w(&s, amount);
  EXPECT_EQ(w.AsWideString(s.At(1)), u"");
  EXPECT_EQ(w.AsWideString(s.At(0)), u"2.5");
  TobDozoFieldAsInteger i(&s, count);
  EXPECT_THROW(i.AsInteger(s.At(1)), EFuncIsNull);
  TobDozoFieldAsDateTime d(&s, when);
  EXPECT_THROW(d.AsDateTime(s.At(1)), EFuncIsNull);
}

TEST_F(SRF_Funcs, MultiValuePositions) {
  TobDozoFieldEvaluator e(&s, mv);
  EXPECT_EQ(e.AsVariant(s.At(0, {0, 1})).AsInteger(), 2);
  const Variant whole = e.AsVariant(s.At(0));
  ASSERT_TRUE(whole.IsArray());
  EXPECT_EQ(whole.HighBound(), 2);
  EXPECT_EQ(e.GetValueCount(s.At(0)), 3);
  EXPECT_THROW(e.AsVariant(s.At(1, {0, 0})), EFuncIsNull);  // empty cell at an item position
  TDozoVariant item = e.AsDozoValue(s.At(0, {0, 2}));
  EXPECT_EQ(item.DataType, dzInteger);
  EXPECT_EQ(item.AsInteger(), 3);

  TobDozoFieldAsFloat f(&s, mv);
  EXPECT_EQ(f.AsFloat(s.At(0, {0, 0})), 1.0);

  TobDozoFieldAsString str(&s, texts);
  EXPECT_EQ(str.AsString(s.At(0, {0, 1})), "a,b");  // the whole cell, whatever the position
  TobDozoFieldAsWideString wide(&s, texts);
  EXPECT_EQ(wide.AsWideString(s.At(0, {0, 1})), u"b");
}

TEST_F(SRF_Funcs, WrongFieldTypesAreRefused) {
  try {
    TobDozoFieldAsDateTime d(&s, amount);
    FAIL();
  } catch (const EIncorrectFuncParam& e) {
    EXPECT_STREQ(e.what(), "Wrong argument type. A date or time value is expected.");
  }
  EXPECT_THROW(TobDozoFieldAsFloat(&s, name), EIncorrectFuncParam);
  EXPECT_THROW(TobDozoFieldAsInteger(&s, amount), EIncorrectFuncParam);
  EXPECT_NO_THROW(TobDozoFieldAsInteger(&s, big));
  EXPECT_NO_THROW(TobDozoFieldAsString(&s, bin));
  EXPECT_EQ(CreateFieldTerm(&s, flag), nullptr);
  EXPECT_EQ(CreateFieldTerm(&s, bin), nullptr);
  auto t = CreateFieldTerm(&s, texts);  // multi-value text: the string term of its item type
  EXPECT_TRUE(dynamic_cast<TobDozoFieldAsString*>(t.get()));
}

TEST_F(SRF_Funcs, RegistrationAndCloning) {
  for (const char* id : {"DozoFieldAsDozo", "DozoFieldAsString", "DozoFieldAsWideString", "DozoFieldAsDateTime",
                         "DozoFieldAsFloat", "DozoFieldAsInteger"}) {
    EXPECT_NE(FindFunctionClass(id), nullptr) << id;
  }
  EXPECT_EQ(FindFunctionClass("DozoFieldAsFloat"), &TobDozoFieldAsFloat::Class());
  const size_t before = RegisteredFunctionOrder().size();
  StartupDatafileLibrary();
  EXPECT_EQ(RegisteredFunctionOrder().size(), before);
  for (const auto& info : EnumerateFunctions()) {
    if (info.FuncClass == &TobDozoFieldAsFloat::Class()) { EXPECT_FALSE(info.Listed); }
  }

  TobDozoFieldAsFloat f(&s, amount);
  auto copy = f.Clone();
  EXPECT_EQ(copy->AsFloat(s.At(0)), 2.5);
  EXPECT_EQ(copy->GetFormulaText(), u"'Amount'");
}

TEST_F(SRF_Funcs, CalculatedFieldsKnowWhichFieldsTheyRead) {
  TDozoFieldDef calc("C", 9, dzFloat);
  calc.SetFormulaText(u"'Amount'");
  calc.SetFormula(std::make_unique<TobDozoFieldAsFloat>(&s, amount));
  EXPECT_TRUE(calc.Calculated());
  EXPECT_EQ(calc.DataType, dzFloat);
  EXPECT_TRUE(calc.DependsOn(*s.defs[amount]));
  EXPECT_FALSE(calc.DependsOn(*s.defs[count]));
  TDozoFieldDef stored("S", 10, dzFloat);
  EXPECT_FALSE(stored.DependsOn(*s.defs[amount]));
  // A clone carries a clone of the formula.
  auto c = calc.Clone();
  EXPECT_TRUE(c->DependsOn(*s.defs[amount]));
  ASSERT_TRUE(c->Formula);
  EXPECT_EQ(c->Formula->AsFloat(s.At(0)), 2.5);
}

}  // namespace
}  // namespace dozo
