// Distinguished names and formula evaluation against documents.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {
class NotesNameFormula : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
  }
  dozo::test::TNotesTestWorld world_{json{{"databases", json::array({{{"path", "f.nsf"}}})}}};
};

ELnFormulaCompile CompileError(const WideString& formula) {
  uint16_t type;
  Variant v;
  try {
    EvaluateFormula(nullptr, formula, type, v, false, smode::Wide, vkind::Plain);
  } catch (const ELnFormulaCompile& e) {
    return e;
  }
  ADD_FAILURE() << "compiled: " << WideToUtf8(formula);
  return ELnFormulaCompile(0, u"none");
}
}  // namespace

TEST_F(NotesNameFormula, NamesAreHeldInCanonicalForm) {
  struct Case {
    const char* in;
    const char* canonical;
    const char* abbreviated;
  };
  const Case cases[] = {
      {"Ann Lee/Acme", "CN=Ann Lee/O=Acme", "Ann Lee/Acme"},
      {"Ann Lee/Sales/Acme", "CN=Ann Lee/OU=Sales/O=Acme", "Ann Lee/Sales/Acme"},
      {"Ann Lee/Sales/Acme/DE", "CN=Ann Lee/OU=Sales/O=Acme/C=DE", "Ann Lee/Sales/Acme/DE"},
      {"CN=Ann Lee/O=Acme", "CN=Ann Lee/O=Acme", "Ann Lee/Acme"},   // canonical: kept unchanged
      {"cn=Bob/ou=X/o=Acme", "cn=Bob/ou=X/o=Acme", "Bob/X/Acme"},  // keys in any case
      {"Local", "Local", "Local"},                                   // a flat name stays flat
  };
  for (const Case& c : cases) {
    TNotesName name(c.in);
    EXPECT_EQ(name.Name(), c.canonical) << c.in;
    EXPECT_EQ(name.GetAbbreviated(), c.abbreviated) << c.in;
  }
  EXPECT_TRUE(TNotesName::IsCanonical("CN=A/O=B"));
  EXPECT_TRUE(TNotesName::IsCanonical("x/ou=y"));
  EXPECT_FALSE(TNotesName::IsCanonical("CN=Ann"));  // no part after a "/"
  EXPECT_FALSE(TNotesName::IsCanonical("Ann Lee/Acme"));
  EXPECT_EQ(TNotesName::ConvertName("Ann", true, "CN=Server/OU=Hub/O=Acme"), "CN=Ann/OU=Hub/O=Acme");
  EXPECT_EQ(TNotesName::ConvertName("CN=Ann/O=Acme", false), "Ann/Acme");
  try {
    TNotesName::ConvertName("Ann//Acme", true);
    ADD_FAILURE() << "no exception";
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Code(), nerr::BadName);
  }
  TNotesName changing("Ann/Acme");
  EXPECT_EQ(changing.GetComponent(0), "Ann");
  changing.SetName("Bob/Acme");  // parsed again after a change
  EXPECT_EQ(changing.GetComponent(0), "Bob");
}

TEST_F(NotesNameFormula, EveryComponentSelector) {
  TNotesName name("CN=Ann Lee/G=Ann/S=Lee/I=AL/Q=Jr/OU=U1/OU=U2/OU=U3/OU=U4/O=Acme/PRMD=Pr/ADMD=Ad/C=DE");
  const char* expected[13] = {"Ann Lee", "Ann", "Lee", "AL", "Jr", "DE", "U1", "U2", "U3", "U4", "Ad", "Pr", "Acme"};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(name.GetComponent(i), expected[i]) << i;
  EXPECT_EQ(name.GetComponent(13), "");
  EXPECT_EQ(name.GetComponent(-1), "");
  TNotesName noCommon("OU=Sales/O=Acme");
  EXPECT_EQ(noCommon.GetComponent(0), "OU=Sales/O=Acme");  // the whole name
  EXPECT_EQ(noCommon.GetComponent(6), "Sales");
  EXPECT_EQ(noCommon.GetComponent(7), "");
}

TEST_F(NotesNameFormula, ConstantFormulaByKind) {
  const size_t before = NotesWorld::LiveHandleCount();
  uint16_t type = 0;
  Variant v;
  EvaluateFormula(nullptr, u"1+2", type, v, false, smode::Wide, vkind::Float);
  EXPECT_EQ(type, ntype::NumberRange);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.HighBound(), 0);
  EXPECT_EQ(v.Get(0).AsDouble(), 3.0);
  EvaluateFormula(nullptr, u"1+2", type, v, false, smode::Wide, vkind::Plain);
  EXPECT_EQ(v.VarType(), varDouble);
  EXPECT_EQ(v.AsDouble(), 3.0);
  EvaluateFormula(nullptr, u"\"a\" : \"\u00E4\u65E5\"", type, v, false, smode::Wide, vkind::WideString);
  EXPECT_EQ(type, ntype::TextList);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Get(1).AsWideString(), u"\u00E4\u65E5");
  EXPECT_EQ(NotesWorld::LiveHandleCount(), before);
}

TEST_F(NotesNameFormula, FormulasOverItemValuesAndTextLists) {
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("f.nsf", &db), 0);
  NOTEHANDLE h;
  ASSERT_EQ(NSFNoteCreate(db, &h), 0);
  {
    TNotesDocument doc(h, true);
    std::unique_ptr<TNotesItem> amount(TNotesItem::CreateNew(&doc, "Amount"));
    amount->SetNumber(12.5);
    std::unique_ptr<TNotesItem> tags(TNotesItem::CreateNew(&doc, "Tags"));
    tags->SetValue(VarArrayOf({Variant(u"red"), Variant(u"gr\u00FCn")}));
    std::unique_ptr<TNotesItem> when(TNotesItem::CreateNew(&doc, "When"));
    when->SetTime(EncodeDateTime(2024, 6, 1, 8, 0, 0, 0));
    uint16_t type;
    Variant v;
    EvaluateFormula(&doc, u"Amount * 2", type, v, false, smode::Wide, vkind::Plain);
    EXPECT_EQ(v.AsDouble(), 25.0);
    EvaluateFormula(&doc, u"Tags : \"blue\"", type, v, false, smode::Wide, vkind::WideString);
    ASSERT_TRUE(v.IsArray());
    ASSERT_EQ(v.HighBound(), 2);
    EXPECT_EQ(v.Get(1).AsWideString(), u"gr\u00FCn");
    EXPECT_EQ(v.Get(2).AsWideString(), u"blue");
    EvaluateFormula(&doc, u"@Implode(Tags; \"+\")", type, v, false, smode::Native, vkind::Plain);
    EXPECT_EQ(v.VarType(), varString);
    EXPECT_EQ(v.AsAnsiString(), "red+gr\xFCn");
    EvaluateFormula(&doc, u"@Year(When)", type, v, false, smode::Wide, vkind::Automatic);
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(v.Get(0).AsDouble(), 2024.0);
    EvaluateFormula(&doc, u"When", type, v, false, smode::Wide, vkind::DateTime);
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(YearOf(v.Get(0).AsDateTime()), 2024);
    EvaluateFormula(&doc, u"Missing", type, v, false, smode::Native, vkind::Plain);
    EXPECT_EQ(VarToStr(v), "");
  }
  NSFDbClose(db);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
}

TEST_F(NotesNameFormula, CompileErrorsCarryTheirPositionAndFreeEverything) {
  const size_t before = NotesWorld::LiveHandleCount();
  ELnFormulaCompile e = CompileError(u"1 + (2 * ");
  const std::string message = e.what();
  const std::string tail = " (at " + std::to_string(e.ErrorOffset()) + ":" + std::to_string(e.ErrorLength()) + ")";
  ASSERT_GE(message.size(), tail.size());
  EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
  EXPECT_EQ(message.rfind("Error $", 0), 0u);
  EXPECT_NE(e.CompileError(), 0u);
  EXPECT_EQ(e.Code(), int32_t(e.CompileError() & 0x3FFF));
  EXPECT_FALSE(e.CompileErrorText().empty());
  ELnFormulaCompile unknown = CompileError(u"@NoSuchFunction(1)");
  EXPECT_EQ(unknown.CompileError(), nerr::FormulaUnknownFunction);
  EXPECT_EQ(unknown.ErrorOffset(), 0);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), before);
}

TEST_F(NotesNameFormula, EvaluationErrorsFreeEveryHandle) {
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("f.nsf", &db), 0);
  NOTEHANDLE h;
  ASSERT_EQ(NSFNoteCreate(db, &h), 0);
  const size_t before = NotesWorld::LiveHandleCount();
  {
    TNotesNote note(h, false);
    uint16_t type;
    Variant v;
    try {
      EvaluateFormula(&note, u"\"text\" * 2", type, v, false, smode::Wide, vkind::Plain);
      ADD_FAILURE() << "evaluated";
    } catch (const ELnFormulaCompile&) {
      ADD_FAILURE() << "a run-time failure is no compile error";
    } catch (const ELotusNotes& e) {
      EXPECT_EQ(e.Code(), nerr::FormulaDataType);
    }
    EXPECT_THROW(EvaluateFormula(&note, u"\"x\"", type, v, false, 9, vkind::Plain), Exception);  // bad string mode
    EXPECT_EQ(NotesWorld::LiveHandleCount(), before);
  }
  EXPECT_EQ(NotesWorld::LiveHandleCount(), before);  // not owned: the handle stays open
  NSFNoteClose(h);
  NSFDbClose(db);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
}

TEST_F(NotesNameFormula, CompiledFormulasAreKeptByTextWithinTheirLimit) {
  SetCompiledFormulaCacheLimit(0);
  EXPECT_EQ(CompiledFormulaCacheCount(), 0u);
  SetCompiledFormulaCacheLimit(3);
  const size_t before = NotesWorld::LiveHandleCount();
  uint16_t type;
  Variant v;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) {
      EvaluateFormula(nullptr, u"10 * " + Utf8ToWide(std::to_string(i)), type, v, false, smode::Wide, vkind::Plain);
      EXPECT_EQ(v.AsDouble(), 10.0 * i);
    }
    EXPECT_EQ(CompiledFormulaCacheCount(), 3u);
  }
  EXPECT_EQ(NotesWorld::LiveHandleCount(), before);  // the cache holds no client handle
  // A fourth formula pushes out the oldest; results stay right either way.
  EvaluateFormula(nullptr, u"7 + 1", type, v, false, smode::Wide, vkind::Plain);
  EXPECT_EQ(v.AsDouble(), 8.0);
  EXPECT_EQ(CompiledFormulaCacheCount(), 3u);
  EvaluateFormula(nullptr, u"10 * 0", type, v, false, smode::Wide, vkind::Plain);
  EXPECT_EQ(v.AsDouble(), 0.0);
  // Formulas that do not compile are never kept, and fail every time.
  SetCompiledFormulaCacheLimit(8);
  const size_t kept = CompiledFormulaCacheCount();
  CompileError(u"1 +");
  CompileError(u"1 +");
  EXPECT_EQ(CompiledFormulaCacheCount(), kept);
  SetCompiledFormulaCacheLimit(0);
  EXPECT_EQ(CompiledFormulaCacheCount(), 0u);
  EvaluateFormula(nullptr, u"2 * 2", type, v, false, smode::Wide, vkind::Plain);
  EXPECT_EQ(CompiledFormulaCacheCount(), 0u);
  EXPECT_EQ(v.AsDouble(), 4.0);
  SetCompiledFormulaCacheLimit(kCompiledFormulaCacheDefault);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), before);
}
