// Formulas: compile errors with their position, evaluation over a note's items, and searches.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <string>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesTestWorld.h"
#include "NotesValues.h"
#include "NotesWorld.h"

using namespace dozo;
using dozo::test::TNotesTestWorld;
using json = nlohmann::ordered_json;

namespace {
json SmallWorld() {
  return json{{"user", "Ann Lee/Acme"},
              {"databases",
               json::array({{{"path", "f.nsf"},
                             {"documents",
                              json::array({{{"items", {{"Form", "Order"}, {"Region", "North"}, {"Amount", 10}, {"Tags", {"a", "b"}}, {"When", {{"time", "2024-03-05T10:00:00Z"}}}}}},
                                           {{"items", {{"Form", "Order"}, {"Region", "South"}, {"Amount", 25.5}}}},
                                           {{"items", {{"Form", "Memo"}, {"Subject", "  hello   world "}}}},
                                           {{"items", {{"Form", "$DSViewLayouts"}, {"Name", "CN=Ann Lee/O=Acme"}}}}})}}})}};
}

struct Compiled {
  FORMULAHANDLE h = 0;
  STATUS status = 0;
  uint16_t line = 0, column = 0, offset = 0, length = 0, size = 0;
  explicit Compiled(const std::string& text) {
    STATUS ce = 0;
    status = NSFFormulaCompile(nullptr, 0, text.data(), uint16_t(text.size()), &h, &size, &ce, &line, &column,
                               &offset, &length);
    if (status) {
      EXPECT_EQ(ce, status);
    }
  }
  ~Compiled() {
    if (h) OSMemFree(h);
  }
};

// Evaluates text on the note (0: none) and returns the result value (type word included).
std::vector<uint8_t> Eval(const std::string& text, NOTEHANDLE note = 0, STATUS* status = nullptr, bool* matches = nullptr) {
  Compiled c(text);
  EXPECT_EQ(c.status, 0) << text;
  if (c.status) return {};
  HCOMPUTE comp;
  EXPECT_EQ(NSFComputeStart(0, OSLockObject(c.h), &comp), 0);
  DHANDLE result = 0;
  uint32_t length = 0;
  bool m = false;
  STATUS s = NSFComputeEvaluate(comp, note, &result, &length, &m, nullptr, nullptr);
  if (status) *status = s;
  else EXPECT_EQ(s, 0) << text;
  if (matches) *matches = m;
  std::vector<uint8_t> out;
  if (result) {
    auto p = static_cast<uint8_t*>(OSLockObject(result));
    out.assign(p, p + length);
    OSMemFree(result);
  }
  NSFComputeStop(comp);
  OSUnlockObject(c.h);
  return out;
}

std::string Text(const std::vector<uint8_t>& v) { return nsf::ValueToText(v.data(), v.size(), ';'); }

std::vector<NOTEID> Search(DBHANDLE db, const std::string& formula, std::vector<std::string>* forms = nullptr) {
  Compiled c(formula);
  EXPECT_EQ(c.status, 0);
  struct Ctx {
    std::vector<NOTEID> ids;
    std::vector<std::string>* forms;
  } ctx{{}, forms};
  auto cb = [](void* context, const SEARCH_MATCH* m, const void* summary) -> STATUS {
    auto* x = static_cast<Ctx*>(context);
    if (!(m->MatchFlags & kMatchSelected)) return 0;
    x->ids.push_back(m->ID);
    if (x->forms && summary) {
      const uint8_t* v;
      uint16_t len, type;
      if (NSFLocateSummaryValue(summary, "form", &v, &len, &type)) x->forms->emplace_back(reinterpret_cast<const char*>(v), len);
    }
    return 0;
  };
  EXPECT_EQ(NSFSearch(db, OSLockObject(c.h), nullptr, search::Summary, nclass::Document, nullptr, cb, &ctx, nullptr), 0);
  OSUnlockObject(c.h);
  return ctx.ids;
}
}  // namespace

TEST(NotesApiFormula, CompileErrorsReportTheirPosition) {
  TNotesTestWorld world(SmallWorld());
  struct Case {
    const char* text;
    STATUS status;
    uint16_t line, column, offset, length;
  } cases[] = {
      {"Form = \"Order", nerr::FormulaSyntax, 1, 8, 7, 6},
      {"@Bogus(1)", nerr::FormulaUnknownFunction, 1, 1, 0, 6},
      {"1 +\n  * 2", nerr::FormulaSyntax, 2, 3, 6, 1},
      {"@If(1; 2)", nerr::FormulaArguments, 1, 1, 0, 3},
      {"(1", nerr::FormulaSyntax, 1, 3, 2, 1},
      {"", nerr::FormulaSyntax, 1, 1, 0, 1},
      {"a := ;", nerr::FormulaSyntax, 1, 6, 5, 1},
  };
  for (const auto& c : cases) {
    Compiled f(c.text);
    EXPECT_EQ(f.status, c.status) << c.text;
    EXPECT_EQ(f.h, 0u) << c.text;
    EXPECT_EQ(f.line, c.line) << c.text;
    EXPECT_EQ(f.column, c.column) << c.text;
    EXPECT_EQ(f.offset, c.offset) << c.text;
    EXPECT_EQ(f.length, c.length) << c.text;
  }
  char text[254];
  EXPECT_GT(OSLoadString(0, nerr::FormulaSyntax, text, sizeof text), 0);
  EXPECT_STREQ(text, "Formula syntax error");
  std::string deep(200, '(');
  deep += "1" + std::string(200, ')');
  EXPECT_EQ(Compiled(deep).status, nerr::FormulaTooDeep);
  std::string deepNot(5000, '!');
  EXPECT_EQ(Compiled(deepNot + "1").status, nerr::FormulaTooDeep);
  std::string chain = "1";
  for (int i = 0; i < 2000; ++i) chain += "+1";
  EXPECT_EQ(Compiled(chain).status, nerr::FormulaTooDeep);  // operator chains count too
  EXPECT_EQ(Compiled(chain.substr(0, 201)).status, 0);
}

TEST(NotesApiFormula, ValuesStayBounded) {
  TNotesTestWorld world(SmallWorld());
  std::string grow = "x := \"ab\"";
  for (int i = 0; i < 40; ++i) grow += "; x := x : x";
  STATUS s = 0;
  Eval(grow, 0, &s);
  EXPECT_EQ(s, nerr::FormulaValueTooLarge);
  std::string longer = "x := \"abcdefgh\"";
  for (int i = 0; i < 40; ++i) longer += "; x := x + x";
  Eval(longer, 0, &s);
  EXPECT_EQ(s, nerr::FormulaValueTooLarge);
}

TEST(NotesApiFormula, LongChainsCompileOnASmallStack) {
  TNotesTestWorld world(SmallWorld());
  std::string rems;
  while (rems.size() + 6 < 59991) rems += "REM\"\"";
  rems += "1";
  std::string statements = "1";
  while (statements.size() + 2 < 59991) statements += ";1";
  std::string sums = "1";
  while (sums.size() + 2 < 59991) sums += "+1";
  std::string nested(2000, '(');
  nested += "1" + std::string(2000, ')');
  struct Case {
    std::string text;
    STATUS status;
    STATUS got = 0xFFFF;
  } cases[] = {{rems, 0}, {"REM \"a\"; REM {b}; 2", 0}, {"REM 1", nerr::FormulaSyntax}, {statements, 0}, {sums, nerr::FormulaTooDeep},
               {nested, nerr::FormulaTooDeep}};
  // Compiled on a thread of 256 KB stack: a recursion per comment would overflow it; a tree too
  // high fails cleanly.
  auto run = [](void* arg) -> void* {
    auto* list = static_cast<std::vector<Case*>*>(arg);
    NotesInitThread();
    for (Case* c : *list) {
      FORMULAHANDLE h = 0;
      uint16_t size, line, column, offset, length;
      STATUS ce = 0;
      c->got = NSFFormulaCompile(nullptr, 0, c->text.data(), uint16_t(c->text.size()), &h, &size, &ce, &line, &column,
                                 &offset, &length);
      if (h) OSMemFree(h);
    }
    NotesTermThread();
    return nullptr;
  };
  std::vector<Case*> list;
  for (auto& c : cases) list.push_back(&c);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run, &list), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  for (const auto& c : cases) EXPECT_EQ(c.got, c.status) << c.text.substr(0, 40);
  EXPECT_EQ(Text(Eval(rems)), "1");
}

TEST(NotesApiFormula, DecompileGivesTheSourceBack) {
  TNotesTestWorld world(SmallWorld());
  std::string src = "SELECT Form = \"Order\" & Amount > 5";
  Compiled c(src);
  ASSERT_EQ(c.status, 0);
  DHANDLE text;
  uint16_t len;
  ASSERT_EQ(NSFFormulaDecompile(OSLockObject(c.h), c.size, &text, &len), 0);
  EXPECT_EQ(std::string(static_cast<char*>(OSLockObject(text)), len), src);
  OSMemFree(text);
  const char junk[] = "not a formula";
  EXPECT_EQ(NSFFormulaDecompile(junk, sizeof junk, &text, &len), nerr::NotAFormula);
  OSUnlockObject(c.h);
}

TEST(NotesApiFormula, EvaluatesOverTheNotesItems) {
  TNotesTestWorld world(SmallWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("f.nsf", &db), 0);
  std::vector<NOTEID> ids = Search(db, "@All");
  ASSERT_EQ(ids.size(), 4u);
  NOTEHANDLE first, memo;
  ASSERT_EQ(NSFNoteOpen(db, ids[0], 0, &first), 0);
  ASSERT_EQ(NSFNoteOpen(db, ids[2], 0, &memo), 0);
  struct Case {
    const char* formula;
    NOTEHANDLE note;
    const char* text;
  } cases[] = {
      {"1 + 2", 0, "3"},
      {"Amount * 2 + 1", first, "21"},
      {"Region + \"-\" + Form", first, "North-Order"},
      {"Tags + \"x\"", first, "ax;bx"},
      {"(1 : 2 : 3) + (10 : 20)", 0, "11;22;23"},
      {"@Elements(Tags)", first, "2"},
      {"@Elements(Missing)", first, "0"},
      {"@If(Amount > 5; \"big\"; \"small\")", first, "big"},
      {"@If(Amount > 50; \"big\"; Amount > 5; \"mid\"; \"small\")", first, "mid"},
      {"@Text(Amount)", first, "10"},
      {"@TextToNumber(\"12.5\") * 2", 0, "25"},
      {"@Length(\"h\xC3\xA9llo\")", 0, "5"},
      {"@Left(\"abcdef\"; 2) + @Right(\"abcdef\"; 2)", 0, "abef"},
      {"@Left(\"key=value\"; \"=\") + \"|\" + @Right(\"key=value\"; \"=\")", 0, "key|value"},
      {"@Contains(Tags; \"b\")", first, "1"},
      {"@Contains(Region; \"x\")", first, "0"},
      {"@UpperCase(Region) + @LowerCase(\"AbC\")", first, "NORTHabc"},
      {"@Trim(Subject)", memo, "hello world"},
      {"@Sum(1 : 2; 3)", 0, "6"},
      {"@Year(When) * 10000 + @Month(When) * 100 + @Day(When)", first, "20240305"},
      {"@IsAvailable(Tags) & !@IsAvailable(Nothing)", first, "1"},
      {"@Name([CN]; \"CN=Ann Lee/O=Acme\")", 0, "Ann Lee"},
      {"@Name([Abbreviate]; \"CN=Ann Lee/O=Acme\")", 0, "Ann Lee/Acme"},
      {"@Implode(Tags; \",\")", first, "a,b"},
      {"@Explode(\"x y,z\")", 0, "x;y;z"},
      {"x := 2; y := x * 3; y + 1", 0, "7"},
      {"Form = 'Order' | Form = {Memo}", memo, "1"},
      {"Tags = \"b\"", first, "1"},
      {"Tags != \"a\"", first, "1"},
      {"2 <= 2 & 3 >= 4", 0, "0"},
      {"-Amount", first, "-10"},
      {"@UserName", 0, "CN=Ann Lee/O=Acme"},
      {"@Date(2024; 2; 29) = @Date(@Date(2024; 2; 29))", 0, "1"},
      {"@Today - @Yesterday", 0, "86400"},
      {"@Tomorrow > @Now", 0, "1"},
      {"@Created <= @Modified & @Modified <= @Now & @Year(@Created) > 2000", first, "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(Eval(c.formula, c.note)), c.text) << c.formula;
  // A number is a one-entry number list; a single text stays a text.
  auto v = Eval("3", 0);
  ASSERT_GE(v.size(), 2u);
  EXPECT_EQ(v[0] | (v[1] << 8), ntype::NumberRange);
  v = Eval("\"x\"", 0);
  EXPECT_EQ(v[0] | (v[1] << 8), ntype::Text);
  v = Eval("\"x\" : \"y\"", 0);
  EXPECT_EQ(v[0] | (v[1] << 8), ntype::TextList);
  // Type errors fail the evaluation.
  STATUS s = 0;
  Eval("1 + \"a\"", 0, &s);
  EXPECT_EQ(s, nerr::FormulaDataType);
  Eval("1 / 0", 0, &s);
  EXPECT_EQ(s, nerr::FormulaDataType);
  bool m = true;
  Eval("SELECT Form = \"Memo\"", first, nullptr, &m);
  EXPECT_FALSE(m);
  Eval("SELECT Form = \"Order\"", first, nullptr, &m);
  EXPECT_TRUE(m);
  char buf[32];
  std::snprintf(buf, sizeof buf, "NT%08X", ids[0]);
  EXPECT_EQ(Text(Eval("@NoteID", first)), buf);
  EXPECT_EQ(Text(Eval("@DocumentUniqueID", first)).size(), 32u);
  NSFNoteClose(first);
  NSFNoteClose(memo);
  NSFDbClose(db);
}

TEST(NotesApiFormula, SearchFindsTheSelectedDocuments) {
  TNotesTestWorld world(SmallWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("f.nsf", &db), 0);
  std::vector<std::string> forms;
  EXPECT_EQ(Search(db, "Form='Order'", &forms).size(), 2u);
  EXPECT_EQ(forms, (std::vector<std::string>{"Order", "Order"}));
  EXPECT_EQ(Search(db, "Form='$DSViewLayouts'").size(), 1u);
  EXPECT_EQ(Search(db, "SELECT @All").size(), 4u);
  EXPECT_EQ(Search(db, "SELECT Amount > 20").size(), 1u);  // "" > 20 fails quietly on the memos
  // A callback's non-zero return stops the search and is returned.
  Compiled all("@All");
  int calls = 0;
  auto stop = [](void* c, const SEARCH_MATCH*, const void*) -> STATUS {
    ++*static_cast<int*>(c);
    return 0x1234;
  };
  EXPECT_EQ(NSFSearch(db, OSLockObject(all.h), nullptr, 0, nclass::Document, nullptr, stop, &calls, nullptr), 0x1234);
  EXPECT_EQ(calls, 1);
  // Since: only notes changed afterwards.
  TIMEDATE later;
  OSCurrentTIMEDATE(&later);
  auto none = [](void* c, const SEARCH_MATCH*, const void*) -> STATUS {
    ++*static_cast<int*>(c);
    return 0;
  };
  calls = 0;
  EXPECT_EQ(NSFSearch(db, OSLockObject(all.h), nullptr, 0, nclass::Document, &later, none, &calls, nullptr), 0);
  EXPECT_EQ(calls, 0);
  NSFDbClose(db);
}

TEST(NotesApiFormula, ASearchForAnItemsTextSelectsWhatTheFullFormulaSelects) {
  // "Item = text" reads only the notes whose item can hold the text; every other kind of value
  // must still be judged by the formula itself. "& @True" keeps the same formula off that road.
  json docs = json::array();
  const json forms[] = {"Layout", "layout", "LayoutX", "xLayout", json::array({"a", "Layout"}), json::array({"a", "b"}),
                        json{{"number", 7}}, json{{"richtext", "Layout"}}, json{{"texts", json::array()}}, "", "Order"};
  for (const json& f : forms) docs.push_back({{"items", {{"Form", f}, {"Tag", "x"}}}});
  docs.push_back({{"items", {{"Tag", "no form at all"}}}});
  docs.push_back({{"items", {{"Subject", "Layout"}, {"Tag", "Layout"}}}});  // the text in other items
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "s.nsf"}, {"documents", docs}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("s.nsf", &db), 0);
  struct Case {
    const char* formula;
    const char* reference;
  } cases[] = {{"Form = \"Layout\"", "(Form = \"Layout\") & @True"},
               {"SELECT Form = 'Layout'", "SELECT (Form = 'Layout') & @True"},
               {"\"Layout\" = form", "@True & \"Layout\" = Form"},
               {"Form = \"b\"", "@True & Form = \"b\""},
               {"Tag = \"Layout\"", "@True & Tag = \"Layout\""},
               {"Missing = \"Layout\"", "@True & Missing = \"Layout\""}};
  for (const Case& c : cases) EXPECT_EQ(Search(db, c.formula), Search(db, c.reference)) << c.formula;
  const std::vector<NOTEID> layouts = Search(db, "Form = \"Layout\"");
  EXPECT_EQ(layouts.size(), 3u);  // the text, the list holding it, the rich text
  // A deleted note is no longer found.
  ASSERT_EQ(NSFNoteDelete(db, layouts[0], 0), 0);
  EXPECT_EQ(Search(db, "Form = \"Layout\""), std::vector<NOTEID>(layouts.begin() + 1, layouts.end()));
  NSFDbClose(db);
}

TEST(NotesApiFormula, DirectorySearchListsDatabasesTemplatesAndFolders) {
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "a.nsf"}, {"title", "Alpha"}},
                                                        {{"path", "sub/b.nsf"}, {"title", "Beta"}},
                                                        {{"path", "t.ntf"}, {"title", "Template"}}})}});
  DBHANDLE dir;
  ASSERT_EQ(NSFDbOpen("", &dir), 0);
  struct Entry {
    std::string title, type, info;
  };
  auto list = [&](uint16_t fileType) {
    std::vector<Entry> out;
    auto cb = [](void* c, const SEARCH_MATCH* m, const void* summary) -> STATUS {
      EXPECT_TRUE(m->MatchFlags & kMatchSelected);
      auto get = [&](const char* name) {
        const uint8_t* v;
        uint16_t len, type;
        return NSFLocateSummaryValue(summary, name, &v, &len, &type) ? std::string(reinterpret_cast<const char*>(v), len)
                                                                     : std::string("?");
      };
      static_cast<std::vector<Entry>*>(c)->push_back({get("$title"), get("$type"), get("$info")});
      return 0;
    };
    EXPECT_EQ(NSFSearch(dir, nullptr, nullptr, search::Summary | search::FileType, fileType, nullptr, cb, &out, nullptr), 0);
    return out;
  };
  auto names = [](const std::vector<Entry>& es) {
    std::vector<std::string> r;
    for (const auto& e : es) r.push_back(e.title + "=" + e.type);
    return r;
  };
  EXPECT_EQ(names(list(filetype::AnyDatabase | filetype::NoSubfolders | filetype::Folders)),
            (std::vector<std::string>{"a.nsf=$NOTEFILE", "sub=$dir", "t.ntf=$NOTEFILE"}));
  EXPECT_EQ(names(list(filetype::Templates | filetype::NoSubfolders)), (std::vector<std::string>{"t.ntf=$NOTEFILE"}));
  EXPECT_EQ(names(list(filetype::Databases)), (std::vector<std::string>{"a.nsf=$NOTEFILE", "sub/b.nsf=$NOTEFILE"}));
  auto any = list(filetype::AnyDatabase | filetype::NoSubfolders);
  ASSERT_EQ(any.size(), 2u);
  EXPECT_EQ(any[0].info, "Alpha\n#1");
  // A database handle does not list files; a directory handle needs the file-type flag.
  auto none = [](void*, const SEARCH_MATCH*, const void*) -> STATUS { return 0; };
  EXPECT_EQ(NSFSearch(dir, nullptr, nullptr, search::Summary, nclass::Document, nullptr, none, nullptr, nullptr), nerr::NotADatabase);
  NSFDbClose(dir);
}
