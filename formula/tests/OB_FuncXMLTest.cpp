#include "OB_FuncXML.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FormulaTestFields.h"
#include "OB_ExprParser.h"
#include "OB_FunctionDateTime.h"
#include "OB_FunctionLists.h"
#include "SRF_Utils.h"
#include "Util_XML.h"

namespace dozo {
namespace {

using test::Dump;

class FuncXMLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupFormulaFunctions();
    test::RegisterTestFields();
    root = doc.CreateDocumentElement(u"FORMULA");
  }

  TobFunctionPtr Parse(const char* text) {
    TobExprParser parser;
    parser.OnIdentifier = test::FieldResolver();
    TobFunctionPtr f = parser.Parse(W(text));
    EXPECT_NE(f, nullptr) << text << ": " << WideToUtf8(parser.ErrorText);
    return f;
  }

  // Saves onto a fresh element, writes the document as text, reads it back and loads the tree.
  TobFunctionPtr RoundTrip(const TobFunction& f, std::string* xml = nullptr) {
    TXmlDocument out;
    TobFuncSaver().SaveFunction(out.CreateDocumentElement(u"FORMULA"), &f);
    const WideString text = out.SaveToWide();
    if (xml) *xml = WideToUtf8(text);
    TXmlDocument in;
    in.LoadFromWide(text);
    return TobFuncLoader().LoadFunction(in.DocumentElement());
  }

  // The message of the EBadFunction that loading the XML text raises, or "loaded".
  static std::string LoadError(const std::string& xml) {
    TXmlDocument in;
    in.LoadFromUtf8(xml);
    try {
      TobFuncLoader().LoadFunction(in.DocumentElement());
    } catch (const EBadFunction& e) {
      return WideToUtf8(e.Message());
    }
    return "loaded";
  }

  static TobFunctionPtr Load(const std::string& xml) {
    TXmlDocument in;
    in.LoadFromUtf8(xml);
    return TobFuncLoader().LoadFunction(in.DocumentElement());
  }

  TXmlDocument doc;
  TXmlNode root;
};

// A sample node of a field type, from the registry's constants and functions, so that every
// registered class can be given arguments of its declared types.
TobFunctionPtr SampleOf(TFieldType type, int depth);

TobFunctionPtr SampleNode(const TobFuncClass& cls, int depth) {
  TobFunctionPtr node = cls.New();
  const TobFunction& proto = cls.Prototype();
  const int32_t n = proto.GetArgCount() == AnyArgCount ? 2 : proto.GetArgCount();
  for (int32_t i = 0; i < n; ++i) {
    TFieldType t = proto.GetArgCount() == AnyArgCount ? ftUnknown : proto.GetArgType(i);
    TobFunctionPtr a = t == ftUnknown ? std::make_unique<TobIntegerConst>(4 + i) : SampleOf(t, depth + 1);
    if (!a) a = proto.CreateDefaultArg(i);
    if (!a) return nullptr;
    node->Args.Add(std::move(a));
  }
  return node;
}

TobFunctionPtr SampleOf(TFieldType type, int depth) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return std::make_unique<TobIntegerConst>(-17);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
      return std::make_unique<TobFloatConst>(2.5);
    case ftString:
      return std::make_unique<TobStringConst>("a<b & \"c\"");
    case ftWideString:
      return std::make_unique<TobWideStringConst>(W("\xC3\xBC\xE2\x82\xAC"));
    case ftBoolean:
      return std::make_unique<TobBooleanConst>(true);
    case ftVariant:
      return std::make_unique<TobIntegerConst>(3);
    default:
      break;
  }
  if (depth > 3) return nullptr;
  for (const TFuncNodeInfo& info : EnumerateFunctions()) {
    const TobFunction& proto = info.FuncClass->Prototype();
    if (proto.GetResultFieldType() != type) continue;
    if (TobFunctionPtr node = SampleNode(*info.FuncClass, depth)) return node;
  }
  return nullptr;
}

TEST_F(FuncXMLTest, WritesTheDocumentedForm) {
  TobFunctionPtr f = Parse("1 + 2");
  TobFuncSaver().SaveFunction(root, f.get());
  EXPECT_EQ(WideToUtf8(root.GetAttribute(u"Id")), "IntegerPlus");
  const std::vector<TXmlNode> args = root.ChildElements();
  ASSERT_EQ(args.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(WideToUtf8(args[i].Name()), "ARG");
    EXPECT_EQ(WideToUtf8(args[i].GetAttribute(u"Index")), std::to_string(i));
    EXPECT_EQ(WideToUtf8(args[i].GetAttribute(u"Id")), "IntegerConst");
    EXPECT_EQ(WideToUtf8(args[i].GetAttribute(u"Value")), std::to_string(i + 1));
  }
  // Parameters of the constants.
  TXmlDocument d2;
  TXmlNode e = d2.CreateDocumentElement(u"F");
  TobWideStringConst w(W("A\xE2\x82\xAC"));
  TobFuncSaver().SaveFunction(e, &w);
  EXPECT_EQ(WideToUtf8(e.GetAttribute(u"Value")), "004120AC");
  TobBooleanConst b(true);
  TobFuncSaver().SaveFunction(e, &b);
  EXPECT_EQ(WideToUtf8(e.GetAttribute(u"Id")), "BooleanConst");
  EXPECT_EQ(WideToUtf8(e.GetAttribute(u"Value")), "1");
}

TEST_F(FuncXMLTest, ArgumentsPastTheDeclaredCountAreNotWritten) {
  TobIntegerConst k(5);
  k.Args.Add(std::make_unique<TobIntegerConst>(1));  // internal to the node
  TobFuncSaver().SaveFunction(root, &k);
  EXPECT_TRUE(root.ChildElements().empty());
  TobFunctionPtr back = TobFuncLoader().LoadFunction(root);
  EXPECT_EQ(Dump(*back), "5");
  EXPECT_EQ(back->Args.Count(), 0);
}

TEST_F(FuncXMLTest, SavingNullWritesNothing) {
  TobFuncSaver().SaveFunction(root, nullptr);
  EXPECT_FALSE(root.HasAttributes());
  EXPECT_FALSE(root.HasChildNodes());
}

TEST_F(FuncXMLTest, ParsedTreesRoundTrip) {
  const char* texts[] = {
      "1 + 2 * 3",
      "(a - 1) / b % 3",
      "x ^ 2 ^ 0.5",
      "Max(a, Min(x, 3.25))",
      "NOT (a = b) AND p OR q XOR r",
      "If(a > 1, \"big <&> 'quoted'\", \"small\")",
      "If(p, 1, 2) + If(q, x, 2.5)",
      "Like(s, \"a*\", TRUE) AND NOT Like(t, \"?b\")",
      "Between(a, 1, 5) OR IsBlank(s) OR IsNotBlank(t)",
      "\"\xC3\xBC\xE2\x82\xAC\" = s",
      "TRUE AND FALSE",
  };
  for (const char* text : texts) {
    TobFunctionPtr f = Parse(text);
    ASSERT_NE(f, nullptr);
    std::string xml;
    TobFunctionPtr back = RoundTrip(*f, &xml);
    EXPECT_TRUE(f->IsEqual(back.get())) << text << "\n" << xml << "\n" << Dump(*back);
  }
}

// What a node evaluates to: the Variant's type and text, or the class of what it raises.
std::string Evaluated(TobFunction& f) {
  try {
    const Variant v = f.AsVariant();
    return std::to_string(v.VarType()) + ":" + WideToUtf8(VarToWideStr(v));
  } catch (const std::exception& e) {
    return std::string("raises ") + ExceptionClassName(e);
  }
}

TDozoVariant DozoSample(uint8_t type, std::initializer_list<double> numbers, std::initializer_list<WideString> texts) {
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = type;
  if (!IsMultiValueDozoType(type)) {
    switch (type) {
      case dzWideString: v.AsWideString = *texts.begin(); break;
      case dzString: v.AsString = WideToAnsi(*texts.begin()); break;
      case dzCurrency:
        v.SetCurrencyCode("USD ");
        v.SetAsCurrency(*numbers.begin());
        break;
      case dzInt64: v.SetAsInt64(static_cast<int64_t>(*numbers.begin())); break;
      default: v.SetAsDouble(*numbers.begin()); break;
    }
    return v;
  }
  TDozoMvVarArray items;
  for (double d : numbers) {
    TDozoMvVariant i;
    i.IsNull = false;
    i.DataType = MvTypeToItemType(type);
    i.SetAsDouble(d);
    items.push_back(i);
  }
  for (const WideString& t : texts) {
    TDozoMvVariant i;
    i.IsNull = false;
    i.DataType = MvTypeToItemType(type);
    if (type == dzMvWideString)
      i.AsWideString = t;
    else
      i.AsString = WideToAnsi(t);
    items.push_back(i);
  }
  v.SetItems(std::move(items));
  return v;
}

// Every registered class saves in a form that loads back as the same class with the same value,
// with every kind of constant in its Variant places.
TEST_F(FuncXMLTest, EveryRegisteredClassRoundTripsWithItsValue) {
  std::vector<std::function<TobFunctionPtr()>> constants{
      [] { return std::make_unique<TobIntegerConst>(-7); },
      [] { return std::make_unique<TobFloatConst>(2.5000001); },
      [] { return std::make_unique<TobFloatConst>(0.1 + 0.2); },
      [] { return std::make_unique<TobStringConst>("a<b"); },
      [] { return std::make_unique<TobWideStringConst>(u"\u0436\u20AC"); },
      [] { return std::make_unique<TobBooleanConst>(true); },
      [] { return std::make_unique<TobVariantConst>(Variant(int32_t(4))); },
      [] { return std::make_unique<TobVariantConst>(Variant(0.1 + 0.2)); },
      [] { return std::make_unique<TobVariantConst>(Variant(AnsiString("v"))); },
      [] { return std::make_unique<TobVariantConst>(Variant(true)); },
      [] { return std::make_unique<TobVariantConst>(Variant::Null()); },
      [] { return std::make_unique<TobDateTimeConst>(45364.75); },
      [] { return std::make_unique<TobDozoConst>(DozoSample(dzFloat, {0.1 + 0.2}, {})); },
      [] { return std::make_unique<TobDozoConst>(DozoSample(dzCurrency, {1.5}, {})); },
      [] { return std::make_unique<TobDozoConst>(DozoSample(dzInt64, {9007199254740993.0}, {})); },
      [] { return std::make_unique<TobDozoConst>(DozoSample(dzWideString, {}, {u"\u0436"})); },
      [] { return std::make_unique<TobDozoConst>(DozoSample(dzMvWideString, {}, {u"\u0436", u"b"})); },
      [] { return std::make_unique<TobDozoConst>(DozoSample(dzMvFloat, {0.1 + 0.2, 1e-7}, {})); },
  };
  int checked = 0;
  for (const TFuncNodeInfo& info : EnumerateFunctions()) {
    const TobFuncClass& cls = *info.FuncClass;
    const TobFunction& proto = cls.Prototype();
    for (size_t k = 0; k < constants.size(); ++k) {
      TobFunctionPtr f;
      if (proto.IsConst() && proto.GetArgCount() == 0) {
        // The constants themselves, each of its own class.
        TobFunctionPtr c = constants[k]();
        if (&c->GetClass() != &cls) continue;
        f = std::move(c);
      } else {
        f = SampleNode(cls, 0);
        ASSERT_NE(f, nullptr) << cls.Id();
        bool placed = false;
        for (int32_t i = 0; i < f->Args.Count() && i < proto.GetArgCount(); ++i) {
          if (proto.GetArgType(i) != ftVariant) continue;
          f->Args.SetItem(i, constants[k]());
          placed = true;
        }
        if (!placed && k > 0) continue;
      }
      std::string xml;
      TobFunctionPtr back = RoundTrip(*f, &xml);
      ASSERT_NE(back, nullptr) << cls.Id();
      EXPECT_EQ(back->GetClass().Id(), cls.Id()) << xml;
      EXPECT_TRUE(f->IsEqual(back.get())) << cls.Id() << "\n" << xml << "\n" << Dump(*back);
      EXPECT_EQ(Evaluated(*back), Evaluated(*f)) << cls.Id() << "\n" << xml;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// Every class the registry holds, with arguments of its declared types, survives the round trip.
TEST_F(FuncXMLTest, EveryRegisteredClassRoundTrips) {
  int checked = 0;
  for (const TFuncNodeInfo& info : EnumerateFunctions()) {
    const TobFuncClass& cls = *info.FuncClass;
    TobFunctionPtr f = SampleNode(cls, 0);
    ASSERT_NE(f, nullptr) << cls.Id();
    std::string xml;
    TobFunctionPtr back = RoundTrip(*f, &xml);
    ASSERT_NE(back, nullptr) << cls.Id();
    EXPECT_EQ(&back->GetClass(), &cls) << xml;
    EXPECT_TRUE(f->IsEqual(back.get())) << cls.Id() << "\n" << xml << "\n" << Dump(*back);
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

TEST_F(FuncXMLTest, ConstantsKeepTheirValues) {
  struct ConstCase {
    TobFunctionPtr node;
    std::string expected;
  };
  std::vector<ConstCase> cases;
  cases.push_back({std::make_unique<TobIntegerConst>(-2147483647 - 1), "-2147483648"});
  cases.push_back({std::make_unique<TobFloatConst>(1.23456), "1.23456"});  // exact, no longer 4 decimals
  cases.push_back({std::make_unique<TobFloatConst>(-0.5), "-0.5"});
  cases.push_back({std::make_unique<TobStringConst>("<a href=\"x\">&amp;</a>"), "\"<a href=\"x\">&amp;</a>\""});
  cases.push_back({std::make_unique<TobStringConst>(""), "\"\""});
  cases.push_back({std::make_unique<TobWideStringConst>(W("\xF0\x9F\x98\x80 \xE4\xB8\xAD")),
                   "W\"\xF0\x9F\x98\x80 \xE4\xB8\xAD\""});
  cases.push_back({std::make_unique<TobBooleanConst>(false), "FALSE"});
  for (const ConstCase& c : cases) EXPECT_EQ(Dump(*RoundTrip(*c.node)), c.expected);
}

// A multi-value data constant holds an internal position argument: it is not written, and the
// constant makes it again from its parameters when it is loaded.
TEST_F(FuncXMLTest, MultiValueDataConstantKeepsItsInternalArgumentOutOfTheXml) {
  const TobFuncClass* cls = FindFunctionClass("DozoConst");
  if (!cls) GTEST_SKIP() << "the list functions are not registered";
  TobFunctionPtr f = cls->New();
  f->SetParams({{u"Value", u"1,2,3"}, {u"type", u"11"}});
  ASSERT_EQ(f->Args.Count(), 1);
  TobFuncSaver().SaveFunction(root, f.get());
  EXPECT_EQ(WideToUtf8(root.GetAttribute(u"Value")), "1,2,3");
  EXPECT_EQ(WideToUtf8(root.GetAttribute(u"type")), "11");
  EXPECT_TRUE(root.ChildElements().empty());
  TobFunctionPtr back = TobFuncLoader().LoadFunction(root);
  EXPECT_EQ(back->Args.Count(), 1);
  EXPECT_TRUE(f->IsEqual(back.get()));
}

TEST_F(FuncXMLTest, ADataConstantWhoseTextIsEmptySavesAsTheNullItReadsBackAs) {
  const TobFuncClass* cls = FindFunctionClass("DozoConst");
  if (!cls) GTEST_SKIP() << "the list functions are not registered";
  // One unreadable Boolean item: a non-null list whose text is empty.
  TobFunctionPtr f = cls->New();
  f->SetParams({{u"Value", u"not a boolean"}, {u"type", u"26"}});
  TobFuncSaver().SaveFunction(root, f.get());
  EXPECT_EQ(WideToUtf8(root.GetAttribute(u"Value")), "NULL_VALUE");
  TobFunctionPtr back = TobFuncLoader().LoadFunction(root);
  TXmlDocument again;
  TobFuncSaver().SaveFunction(again.CreateDocumentElement(u"F"), back.get());
  EXPECT_EQ(again.DocumentElement().GetAttribute(u"Value"), u"NULL_VALUE");
  EXPECT_EQ(again.DocumentElement().GetAttribute(u"type"), root.GetAttribute(u"type"));
}

TEST_F(FuncXMLTest, UnicodeListItemsSurviveRepeatedSaves) {
  const TobFuncClass* cls = FindFunctionClass("DozoConst");
  if (!cls) GTEST_SKIP() << "the list functions are not registered";
  TobFunctionPtr f = cls->New();
  f->SetParams({{u"Value", u"gr\u00FC\u00DF,\u20AC5"}, {u"type", u"20"}});
  WideString text;
  for (int round = 0; round < 3; ++round) {
    TXmlDocument doc;
    TobFuncSaver().SaveFunction(doc.CreateDocumentElement(u"F"), f.get());
    const WideString saved = doc.DocumentElement().GetAttribute(u"Value");
    if (round == 0) text = saved;
    EXPECT_EQ(saved, text) << round;
    f = TobFuncLoader().LoadFunction(doc.DocumentElement());
  }
  EXPECT_EQ(text, u"gr\u00FC\u00DF,\u20AC5");
}

TEST_F(FuncXMLTest, LegacyIds) {
  TobFunctionPtr f = Load(
      "<F Id=\"If\"><ARG Index=\"0\" Id=\"BooleanConst\" Value=\"1\"/><ARG Index=\"1\" Id=\"StringConst\" "
      "Value=\"a\"/><ARG Index=\"2\" Id=\"StringConst\" Value=\"b\"/></F>");
  EXPECT_EQ(Dump(*f), "IfStr(TRUE, \"a\", \"b\")");
  EXPECT_EQ(Dump(*Load("<F Id=\"VariantConst\" Value=\"NULL_VALUE\"/>")), "\"NULL_VALUE\"");
  EXPECT_EQ(Dump(*Load("<F Id=\"variantconst\" Value=\"x\"/>")), "\"x\"");
  // An attribute holding the old id is rewritten in the document too.
  TXmlDocument in;
  in.LoadFromUtf8("<F Id=\"StringConst\" Value=\"VariantConst\"/>");
  TobFunctionPtr g = TobFuncLoader().LoadFunction(in.DocumentElement());
  EXPECT_EQ(Dump(*g), "\"StringConst\"");
  EXPECT_EQ(WideToUtf8(in.DocumentElement().GetAttribute(u"Value")), "StringConst");
  // Ids are found in any letter case.
  EXPECT_EQ(Dump(*Load("<F Id=\"integerconst\" Value=\"5\"/>")), "5");
}

TEST_F(FuncXMLTest, ArgumentsByIndex) {
  EXPECT_EQ(Dump(*Load("<F Id=\"IntegerMinus\"><ARG Index=\"1\" Id=\"IntegerConst\" Value=\"2\"/>"
                       "<ARG Index=\"0\" Id=\"IntegerConst\" Value=\"9\"/></F>")),
            "IntegerMinus(9, 2)");
  // A class of any number of arguments takes its "ARG" children in document order.
  EXPECT_EQ(Dump(*Load("<F Id=\"TestAnyArgs\"><ARG Index=\"5\" Id=\"IntegerConst\" Value=\"2\"/>"
                       "<ARG Id=\"StringConst\" Value=\"b\"/><ARG Index=\"0\" Id=\"BooleanConst\" Value=\"1\"/></F>")),
            "TestAnyArgs(2, \"b\", TRUE)");
  EXPECT_EQ(Dump(*Load("<F Id=\"TestAnyArgs\"/>")), "TestAnyArgs");
  // A missing argument takes the class's default.
  EXPECT_EQ(Dump(*Load("<F Id=\"Like\"><ARG Index=\"0\" Id=\"StringConst\" Value=\"abc\"/>"
                       "<ARG Index=\"1\" Id=\"StringConst\" Value=\"a*\"/></F>")),
            "Like(\"abc\", \"a*\", FALSE)");
  // Other children are not arguments.
  EXPECT_EQ(Dump(*Load("<F Id=\"IntegerConst\" Value=\"1\"><NOTE/>text</F>")), "1");
}

TEST_F(FuncXMLTest, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {"<F/>", "Unknown function "},
      {"<F Id=\"NoSuchFunction\"/>", "Unknown function NoSuchFunction"},
      {"<F Id=\"IntegerPlus\"><ARG Index=\"0\" Id=\"Frobnicate\"/><ARG Index=\"1\" Id=\"IntegerConst\"/></F>",
       "Unknown function Frobnicate"},
      {"<F Id=\"Un&#xFC;known\"/>", "Unknown function Un\xC3\xBCknown"},
      {"<F Id=\"Max\x7F\"/>", "Unknown function Max\x7F"},
      {"<F Id=\"\x01VariantConst\"/>", "Unknown function \x01VariantConst"},
      {"<F Id=\"IntegerPlus\"><ARG Index=\"0\" Id=\"IntegerConst\"/><ARG Index=\"0\" Id=\"IntegerConst\"/></F>",
       "Incorrect argument 1 of function IntegerPlus"},
      {"<F Id=\"IntegerPlus\"><ARG Index=\"2\" Id=\"IntegerConst\"/></F>", "Incorrect argument 0 of function IntegerPlus"},
      {"<F Id=\"IntegerPlus\"><ARG Index=\"-1\" Id=\"IntegerConst\"/></F>",
       "Incorrect argument 0 of function IntegerPlus"},
      {"<F Id=\"IntegerPlus\"><ARG Id=\"IntegerConst\"/></F>", "Incorrect argument 0 of function IntegerPlus"},
      {"<F Id=\"IntegerPlus\"><ARG Index=\"x\" Id=\"IntegerConst\"/></F>",
       "Incorrect argument 0 of function IntegerPlus"},
      {"<F Id=\"IntegerPlus\"><ARG Index=\"99999999999\" Id=\"IntegerConst\"/></F>",
       "Incorrect argument 0 of function IntegerPlus"},
      {"<F Id=\"IntegerConst\"><ARG Index=\"0\" Id=\"IntegerConst\"/></F>",
       "Incorrect argument 0 of function IntegerConst"},
      {"<F Id=\"Max\"><ARG Index=\"0\" Id=\"IntegerConst\"/></F>", "Incomplete argument list for function Max"},
      // A saved missing argument has no id.
      {"<F Id=\"Not\"><ARG Index=\"0\"/></F>", "Unknown function "},
  };
  for (const auto& [xml, message] : cases) EXPECT_EQ(LoadError(xml), message) << xml;
}

TEST_F(FuncXMLTest, DeepTreesFailInsteadOfOverflowingTheStack) {
  auto nested = [](int deep) {
    std::string xml;
    for (int i = 0; i < deep; ++i) xml += "<ARG Index=\"0\" Id=\"Not\">";
    xml += "<ARG Index=\"0\" Id=\"BooleanConst\" Value=\"1\"/>";
    for (int i = 0; i < deep; ++i) xml += "</ARG>";
    return "<F Id=\"Not\">" + xml + "</F>";
  };
  EXPECT_EQ(LoadError(nested(MaxFormulaDepth + 100)), "Function tree is nested too deeply at function Not");
  // Deeper still, the document itself is refused before any function is made.
  TXmlDocument tooDeep;
  EXPECT_THROW(tooDeep.LoadFromUtf8(nested(100000)), EXmlParserError);

  // The deepest tree the parser may build loads.
  TobFunctionPtr chain = std::make_unique<TobBooleanConst>(true);
  for (int i = 1; i < MaxFormulaDepth; ++i) {
    TobArgs args;
    args.Add(std::move(chain));
    args.Add(std::make_unique<TobBooleanConst>(false));
    chain = TobFunction::CreateWithArgs(TobOr::Class(), std::move(args));
  }
  TobFunctionPtr back = RoundTrip(*chain);
  EXPECT_TRUE(chain->IsEqual(back.get()));
}

// Hooks of descendants: a node class of their own written and read their own way.
class TFieldSaver : public TobFuncSaver {
 public:
  bool SaveNode(const TXmlNode& element, const TobFunction& f) override {
    if (&f.GetClass() != &TobTestIntField::Class()) return false;
    TXmlNode e = element;
    e.SetAttribute(u"Field", static_cast<const TobTestIntField&>(f).FieldName);
    return true;
  }
};
class TFieldLoader : public TobFuncLoader {
 public:
  TobFunctionPtr LoadNode(const TobFuncClass& cls, const TXmlNode& element) override {
    if (&cls != &TobTestIntField::Class()) return nullptr;
    auto f = std::make_unique<TobTestIntField>();
    f->FieldName = element.GetAttribute(u"Field");
    return f;
  }
};

TEST_F(FuncXMLTest, DescendantHooks) {
  TobFunctionPtr f = Parse("a + 1");
  TFieldSaver().SaveFunction(root, f.get());
  const TXmlNode field = root.FindChildElement(u"ARG");
  EXPECT_EQ(WideToUtf8(field.GetAttribute(u"Id")), "TestIntField");
  EXPECT_EQ(WideToUtf8(field.GetAttribute(u"Field")), "a");
  TobFunctionPtr back = TFieldLoader().LoadFunction(root);
  EXPECT_TRUE(f->IsEqual(back.get())) << Dump(*back);
}

}  // namespace
}  // namespace dozo
