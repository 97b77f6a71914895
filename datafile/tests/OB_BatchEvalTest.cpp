#include "OB_BatchEval.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "DatafileStartup.h"
#include "OB_ExprParser.h"
#include "OB_Filter.h"
#include "OB_FunctionStrings.h"
#include "RtlTempFolder.h"
#include "SRF_Funcs.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

namespace dozo {
namespace {

constexpr int32_t kRows = 2600;  // more than two batches
constexpr int32_t kClean = 2000;  // rows before the first 32-bit limit and huge float
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A file of integers and floats with nulls, values at the 32-bit limits, zeros and huge floats,
// texts of mixed case and non-ASCII letters, and calculated fields over them.
class BatchEvalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartupDatafileLibrary();
    path_ = PrivateTempFolder() + "/batch-eval-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path_), deUtf8);
    w->AddFieldDef("A", dzInteger);
    w->AddFieldDef("B", dzInteger);
    w->AddFieldDef("E", dzInteger);
    w->AddFieldDef("V", dzFloat);
    w->AddFieldDef("T", dzWideString);
    w->AddFieldDef("S", dzString);
    w->AddFieldDef("C1", u"V * 2");
    w->AddFieldDef("C2", u"A + B * 2");
    w->AddFieldDef("C3", u"V / A");
    w->AddFieldDef("C4", u"C1 - A * 3");
    w->AddFieldDef("C5", u"A * B");
    w->WriteHeader();
    const char16_t* texts[] = {u"Item 42 x", u"ITEM 4 2", u"stra\u00dfe 42", u"\u00c4\u00d6 42\u00fc", u"x", u"item 042"};
    const char* ansi[] = {"Item 42 x", "ITEM 4 2", "caf\xe9 42", "\xc4\xd6 42", "x", "item 042"};
    for (int32_t r = 0; r < kRows; ++r) {
      auto addInt = [&](bool null, int32_t v) { null ? w->AddNull() : w->AddInteger(v); };
      const bool far = r >= kClean;
      addInt(r % 7 == 0, far && r % 101 == 0 ? kMax : (r * 37) % 1000 - 500);
      addInt(r % 5 == 0, far && r % 211 == 0 ? kMin : r % 13 - 6);
      addInt(r % 11 == 0, (r * 7) % 1021 - 300);
      if (r % 2) w->AddNull();
      else w->AddFloat(far && r % 97 == 0 ? 1e308 : r % 89 == 0 ? 0.0 : r * 0.25 - 100);
      if (r % 3 == 0) w->AddNull();
      else w->AddWideString(texts[r % 6]);
      if (r % 4 == 0) w->AddNull();
      else w->AddString(ansi[r % 6]);
      w->PostRecord();
    }
    w->Close();
  }
  static void TearDownTestSuite() { std::filesystem::remove(path_); }

  void SetUp() override { reader_ = TDozoReader::CreateFromFile(Utf8ToWide(path_)); }

  TobFunctionPtr Parse(const WideString& text) {
    TobExprParser parser;
    parser.OnIdentifier = [&](TobExprParser&, const WideString& name, TobFunctionPtr& node) {
      node = reader_->ResolveByName(name);
    };
    return parser.Parse(text);
  }
  int32_t Field(const char* name) {
    for (int32_t f = 0; f < reader_->GetFieldCount(); ++f)
      if (reader_->FieldDefs()[f]->Name == name) return f;
    ADD_FAILURE() << name;
    return -1;
  }

  static std::string path_;
  std::unique_ptr<TDozoReader> reader_;
};
std::string BatchEvalTest::path_;

// What a call gives: its result, or the class and message of what it raised.
std::string Outcome(const std::function<std::string()>& f) {
  try {
    return f();
  } catch (const Exception& e) {
    return std::string("raised ") + typeid(e).name() + ": " + e.what();
  }
}

std::string Show(const TDozoVariant& v) {
  std::string s = std::to_string(v.DataType) + (v.IsNull ? " null" : " ");
  if (v.IsNull) return s;
  switch (v.DataType & DozoTypeMask) {
    case dzInteger: return s + std::to_string(v.AsInteger());
    case dzFloat: {
      const double d = v.AsDouble();
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      return s + std::to_string(bits);
    }
    default: return s + WideToUtf8(DozoVariantToWideStr(v, u","));
  }
}

// Accepts row by row up to the first error, as AcceptRows must answer for the same rows; true
// when a row raised.
bool ExpectSameDecisions(TobFilter& filter, int32_t first, int32_t count, const std::string& what) {
  std::vector<uint8_t> want;
  std::string wantError;
  for (int32_t r = first; r < first + count && wantError.empty(); ++r) {
    const std::string o = Outcome([&] { return std::string(filter.Accepts(r, WholeValuePosition) ? "1" : "0"); });
    if (o.size() == 1) want.push_back(o == "1");
    else wantError = o;
  }
  std::vector<uint8_t> got(static_cast<size_t>(count), 7);
  const std::string o = Outcome([&] {
    filter.AcceptRows(first, count, got.data());
    return std::string();
  });
  if (!wantError.empty()) {
    EXPECT_EQ(o, wantError) << what;
    return true;
  }
  EXPECT_EQ(o, "") << what;
  EXPECT_EQ(got, want) << what;
  return false;
}

TEST_F(BatchEvalTest, FilterBatchesDecideAsRowByRowIncludingNullsOverflowsAndErrors) {
  struct TCase {
    const char16_t* Formula;
    bool Covered;  // compiles for batches
    bool Raises = false;  // a row before kClean raises
  };
  const TCase cases[] = {
      {u"A + B * 2 > E", true},
      {u"A - B <= E AND V > 1", true},
      {u"NOT (A < E) OR B > 2", true},
      {u"V * 2 >= A", true},
      {u"A > 3.5", true},
      {u"E < A + 2147483000", true},  // integer overflow of the sum past kClean
      {u"A * B > 0", true},           // integer overflow of the product past kClean
      {u"V * V > 0", true},           // float overflow past kClean
      {u"V / A < 3", true, true},     // division by zero (row 500)
      {u"C1 > 10", true},                   // reads a calculated field through its own program
      {u"C2 < E", true},
      {u"B + 1.5 >= E - 3", true},
      {u"NOT (V - 1 < 0)", true},
      {u"A = 3", false},  // not covered: row by row
  };
  int32_t raising = 0;
  for (const TCase& c : cases) {
    const WideString text = c.Formula;
    TobFilter filter(nullptr);
    filter.SetFunction(Parse(text));
    ASSERT_TRUE(filter.Func) << WideToUtf8(text);
    if (c.Covered) {
      EXPECT_NE(TobBatchProgram::CompileFilter(*filter.Func), nullptr) << WideToUtf8(text);
    }
    const std::string what = WideToUtf8(text);
    EXPECT_EQ(ExpectSameDecisions(filter, 0, kClean, what), c.Raises) << what;
    raising += ExpectSameDecisions(filter, 0, kRows, what);
    ExpectSameDecisions(filter, 3, 1500, what + " from 3");
    ExpectSameDecisions(filter, 1030, 1, what + " one row");
    ExpectSameDecisions(filter, kRows - 10, 10, what + " last rows");
    ExpectSameDecisions(filter, 102, 98, what + " inner rows");
    ExpectSameDecisions(filter, kClean + 5, 500, what + " far rows");
  }
  // The rows past kClean raise for most formulas: errors are compared too.
  EXPECT_GE(raising, 6);
}

TEST_F(BatchEvalTest, ContainsBatchesMatchRowByRowForWideAndAnsiTexts) {
  for (const char* field : {"T", "S"}) {
    for (const char16_t* needle : {u"42", u"item 4", u"ITEM", u"\u00e4\u00f6", u"SS", u"", u"x"}) {
      for (bool caseSensitive : {false, true}) {
        for (bool negate : {false, true}) {
          TobFunctionPtr term = reader_->CreateFieldTerm(Field(field));
          auto sub = std::make_unique<TobWideStringConst>(needle);
          TobFunctionPtr f = negate ? TobFunctionPtr(std::make_unique<TobNotContains>(std::move(term), caseSensitive, std::move(sub)))
                                    : TobFunctionPtr(std::make_unique<TobContains>(std::move(term), caseSensitive, std::move(sub)));
          TobFilter filter(nullptr);
          filter.SetFunction(std::move(f));
          ASSERT_NE(TobBatchProgram::CompileFilter(*filter.Func), nullptr);
          const std::string what = std::string(field) + " " + WideToUtf8(needle) + (caseSensitive ? " cs" : "") +
                                   (negate ? " not" : "");
          ExpectSameDecisions(filter, 0, kRows, what);
        }
      }
    }
  }
}

TEST_F(BatchEvalTest, CalculatedCellsFromBatchesEqualTheTreeCellByCellAndInBatchReads) {
  for (const char* name : {"C1", "C2", "C3", "C4", "C5"}) {
    const int32_t f = Field(name);
    EXPECT_NE(TobBatchProgram::CompileNumber(*reader_->FieldDefs()[f]->Formula), nullptr) << name;
    // Rows read backwards are evaluated by the tree one at a time.
    std::vector<std::string> tree(kRows);
    for (int32_t r = kRows - 1; r >= 0; --r)
      tree[static_cast<size_t>(r)] = Outcome([&] { return Show(reader_->GetValue(r, f, WholeValuePosition)); });
    // In row order the reader evaluates batches.
    TDozoVariant kept;
    for (int32_t r = 0; r < kRows; ++r) {
      EXPECT_EQ(Outcome([&] { return Show(reader_->GetValue(r, f, WholeValuePosition)); }), tree[static_cast<size_t>(r)])
          << name << " row " << r;
      EXPECT_EQ(Outcome([&] {
                  reader_->GetValueInto(r, f, WholeValuePosition, kept);
                  return Show(kept);
                }),
                tree[static_cast<size_t>(r)])
          << name << " row " << r;
    }
    int32_t raised = 0;
    for (const std::string& t : tree) raised += t.rfind("raised", 0) == 0;
    EXPECT_GT(raised, 0) << name;  // past kClean every one of them overflows
    // Batch reads: every cell as the tree gives it, or the error of the first cell that raises.
    for (auto [first, count] : {std::pair{0, kRows}, std::pair{5, 1100}, std::pair{1023, 2}, std::pair{2000, 600}}) {
      TobCellBatch b;
      std::string firstError;
      for (int32_t r = first; r < first + count && firstError.empty(); ++r)
        if (tree[static_cast<size_t>(r)].rfind("raised", 0) == 0) firstError = tree[static_cast<size_t>(r)];
      const std::string o = Outcome([&] {
        reader_->ReadCells(f, first, count, b);
        return std::string();
      });
      if (!firstError.empty()) {
        EXPECT_EQ(o.substr(0, o.find(':')), firstError.substr(0, firstError.find(':'))) << name;
        continue;
      }
      ASSERT_EQ(o, "") << name;
      for (int32_t i = 0; i < count; ++i) {
        TDozoVariant v;
        v.DataType = b.DataType;
        v.IsNull = b.IsNull(i);
        if (b.Kind == TobCellBatch::bkInt32) v.SetAsInteger(b.Ints[static_cast<size_t>(i)]);
        else v.SetAsDouble(b.Doubles[static_cast<size_t>(i)]);
        EXPECT_EQ(Show(v), tree[static_cast<size_t>(first + i)]) << name << " row " << first + i;
      }
    }
  }
}

TEST(BatchEval, TreesWithNodesOutsideTheBatchFormDoNotCompile) {
  StartupDatafileLibrary();
  TobExprParser parser;
  for (const char16_t* text : {u"1 = 1", u"Max(1, 2) > 0", u"1 + 2"}) {
    TobFunctionPtr f = parser.Parse(text);
    EXPECT_EQ(TobBatchProgram::CompileFilter(*f), nullptr) << WideToUtf8(text);
  }
  // A number formula needs an operator at its root.
  EXPECT_EQ(TobBatchProgram::CompileNumber(*parser.Parse(u"2")), nullptr);
  EXPECT_NE(TobBatchProgram::CompileNumber(*parser.Parse(u"2 * 3.5")), nullptr);
}

TEST(BatchEval, TextNeedleAnswersAsContains) {
  StartupDatafileLibrary();
  struct TCase {
    const char16_t* Sub;
    bool CaseSensitive;
    const char* Ansi;
    bool Found;
  };
  const TCase cases[] = {
      {u"42", false, "item 42", true},  {u"ITEM", false, "an item", true}, {u"ITEM", true, "an item", false},
      {u"", false, "abc", false},       {u"\u00c9", false, "caf\xe9", true}, {u"E", false, "caf\xe9", false},
      {u"abc", false, "ab", false},
  };
  for (const TCase& c : cases) {
    TobTextNeedle n(c.Sub, c.CaseSensitive);
    EXPECT_EQ(n.FoundIn(std::string_view(c.Ansi)), c.Found) << c.Ansi;
    EXPECT_EQ(n.FoundIn(std::u16string_view(AnsiToWide(c.Ansi))), c.Found) << c.Ansi;
  }
}

}  // namespace
}  // namespace dozo
