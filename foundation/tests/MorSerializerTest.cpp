#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "MorSerializer.h"
#include "RtlFormatSettings.h"
#include "SerializerSampleModel.h"

using namespace dozo;
using namespace dozo::sample;

namespace {

// Creates the model's owned Child from the "Class" attribute (only registered, fitting classes).
void CreateChild(TClassSerializer& s, TBaseReader& reader, TXmlNode node, TObject*& obj, const WideString& name,
                 TClassRef cls, TObject*) {
  if (name == u"Child" || name == u"Helper") obj = s.CreateStreamedObject(reader, node, cls);
}

class MorSerializer : public ::testing::Test {
 protected:
  void SetUp() override { StartupSampleModel(); }

  // A model with a value of every kind, a forward link and two collection items.
  static void Fill(TSampleModel& m) {
    m.Count = 0;
    m.Visible = false;
    m.Shape = TShape::shTriangle;
    m.Shapes = {TShape::shCircle, TShape::shSquare};
    m.Ratio = -12.625;
    m.Stamp = 46000.5;
    m.Title = "Quarter \xE9t\xE9";  // 8-bit, code page 1252
    m.Caption = u"\u0417\u0430\u043a\u0430\u0437 & <more>";
    m.Letter = 'Q';
    m.Big = 1234567890123LL;
    m.Extra = Variant(int32_t{42});
    m.Origin->X = 1.5;
    m.Origin->Y = -2;
    m.Origin->Z = 0.1;
    m.Target = m.Origin;  // the link's target is written after the link
    m.Lines->Add("first line");
    m.Lines->Add("second, with \"quotes\"");
    m.Lines->Add("");
    m.WideLines->Add(u"\u65e5\u672c, \"quoted\"");
    m.WideLines->Add(u"plain");
    auto* a = static_cast<TSampleItem*>(m.Items->Add());
    a->Name = u"alpha";
    a->Value = 7;
    auto* b = static_cast<TSampleSpecialItem*>(m.Items->AddOfClass(TSampleSpecialItem::StaticClass()));
    b->Name = u"beta";
    b->Extra = "x";
  }

  static std::string Xml(TXMLWriter& w) { return WideToUtf8(w.DOM()->DocumentElement().OuterXml(false)); }

  static std::string Write(TObject& obj, TClassSerializer& s, TXMLWriter& w, const WideString& name = u"Model") {
    w.CreateOwnDOM();
    s.SerializeObject(w, name, &obj);
    return WideToUtf8(w.DOM()->DocumentElement().OuterXml(false));
  }
};

}  // namespace

TEST_F(MorSerializer, WritesTheDocumentedForm) {
  TSampleModel m;
  m.Count = 3;
  m.Lines->Add("a b");
  TClassSerializer s;
  TXMLWriter w;
  std::string xml = Write(m, s, w);
  // Defaults (Visible, Shape, Shapes) are left out, Count without a default is written, the
  // write-only property says so, the root gets ID0 and its first nested object ID1, collection
  // items none.
  EXPECT_EQ(xml,
            "<Model Class=\"TSampleModel\" Count=\"3\" Ratio=\"0\" Stamp=\"0\" Title=\"\" Caption=\"\" "
            "Letter=\"65\" Big=\"0\" Secret=\"(write-only)\" __Obj_ID___=\"ID0\">"
            "<Origin Class=\"TPoint3\" X=\"0\" Y=\"0\" Z=\"0\" __Obj_ID___=\"ID1\"/>"
            "<Lines Class=\"TStringList\" __Obj_ID___=\"ID2\" Strings=\"&quot;a b&quot;\"/>"
            "<WideLines Class=\"TWideStringList\" __Obj_ID___=\"ID3\" Strings=\"\"/>"
            "<Items Class=\"TOwnedCollection\" __Obj_ID___=\"ID4\"/>"
            "</Model>");
  // The counter survives between writes, so a second document continues after ID4.
  TXMLWriter w2;
  TPoint3 p;
  EXPECT_NE(Write(p, s, w2, u"P").find("__Obj_ID___=\"ID5\""), std::string::npos);
}

TEST_F(MorSerializer, RoundTripOfEveryKindComparesEqual) {
  TSampleModel m;
  Fill(m);
  TClassSerializer s;
  TXMLWriter w;
  Write(m, s, w);
  TXMLReader r;
  r.SetDOM(w.DOM());
  TSampleModel back;
  back.Items->Add();  // cleared before the restore
  std::vector<WideString> errors;
  s.OnError = [&](TClassSerializer&, const WideString& msg) { errors.push_back(msg); };
  s.DeserializeObject(r.DocumentElement(), r, nullptr, u"Model", &back);
  EXPECT_TRUE(errors.empty()) << WideToUtf8(errors.empty() ? u"" : errors[0]);
  EXPECT_EQ(back.Count, 0);
  EXPECT_FALSE(back.Visible);
  EXPECT_EQ(back.Shape, TShape::shTriangle);
  EXPECT_EQ(back.Shapes, m.Shapes);
  EXPECT_EQ(back.Ratio, -12.625);
  EXPECT_EQ(back.Stamp, 46000.5);
  EXPECT_EQ(back.Title, m.Title);
  EXPECT_EQ(back.Caption, m.Caption);
  EXPECT_EQ(back.Letter, 'Q');
  EXPECT_EQ(back.Big, 1234567890123LL);
  EXPECT_EQ(back.Extra.VarType(), varInteger);  // the typed parse of the stored text
  EXPECT_TRUE(back.Extra == Variant(int32_t{42}));
  EXPECT_EQ(back.Origin->Z, 0.1);
  EXPECT_EQ(back.Target, back.Origin);  // forward link resolved at the end
  EXPECT_TRUE(back.Lines->Equals(*m.Lines));
  ASSERT_EQ(back.WideLines->Count(), 2);
  EXPECT_EQ(back.WideLines->Get(0), m.WideLines->Get(0));
  ASSERT_EQ(back.Items->Count(), 2);
  EXPECT_EQ(back.Items->Items(0)->ClassName(), "TSampleItem");
  EXPECT_EQ(static_cast<TSampleItem*>(back.Items->Items(0))->Value, 7);
  ASSERT_EQ(back.Items->Items(1)->ClassName(), "TSampleSpecialItem");
  EXPECT_EQ(static_cast<TSampleSpecialItem*>(back.Items->Items(1))->Extra, "x");

  TXMLReader r2;
  r2.SetDOM(w.DOM());
  EXPECT_TRUE(s.CompareObject(r2.DocumentElement(), r2, u"Model", &back));
  EXPECT_TRUE(s.CompareObject(r2.DocumentElement(), r2, u"Model", &m));
  EXPECT_TRUE(s.CompareObject(r2.DocumentElement(), r2, u"Model", nullptr));
}

TEST_F(MorSerializer, CompareStopsAtTheFirstDifference) {
  TSampleModel m;
  Fill(m);
  TClassSerializer s;
  TXMLWriter w;
  Write(m, s, w);
  TXMLReader r;
  r.SetDOM(w.DOM());
  struct Change {
    const char* what;
    std::function<void(TSampleModel&)> apply;
  } changes[] = {
      {"integer", [](TSampleModel& x) { x.Count = 1; }},
      {"enumeration", [](TSampleModel& x) { x.Shape = TShape::shSquare; }},
      {"set", [](TSampleModel& x) { x.Shapes = {}; }},
      {"float", [](TSampleModel& x) { x.Ratio = -12.6251; }},
      {"variant", [](TSampleModel& x) { x.Extra = Variant(u"forty-two"); }},
      {"wide string", [](TSampleModel& x) { x.Caption += u"!"; }},
      {"nested object", [](TSampleModel& x) { x.Origin->Y = 5; }},
      {"string list", [](TSampleModel& x) { x.Lines->Add("more"); }},
      {"wide string list", [](TSampleModel& x) { x.WideLines->Add(u"more"); }},
      {"collection item", [](TSampleModel& x) { static_cast<TSampleItem*>(x.Items->Items(0))->Value = 8; }},
      {"missing item", [](TSampleModel& x) { x.Items->Delete(1); }},
  };
  for (const auto& c : changes) {
    TSampleModel other;
    Fill(other);
    c.apply(other);
    int readAfter = 0;
    bool seenCount = false;
    s.OnNotify = [&](TClassSerializer&, TObject*, int kind, const WideString& name) {
      if (kind == 1 && seenCount) ++readAfter;
      if (name == u"Count") seenCount = true;
    };
    EXPECT_FALSE(s.CompareObject(r.DocumentElement(), r, u"Model", &other)) << c.what;
    if (std::string(c.what) == "integer") {
      EXPECT_EQ(readAfter, 0);  // nothing read after Count
    }
  }
  s.OnNotify = nullptr;
  // A stored property the object lacks is a difference.
  TXMLReader r2;
  r2.CreateOwnDOM();
  r2.LoadFromString("<Model Count=\"0\" Nope=\"1\"/>");
  TSampleModel plain;
  EXPECT_FALSE(s.CompareObject(r2.DocumentElement(), r2, u"Model", &plain));
}

TEST_F(MorSerializer, ReadingEdgeCases) {
  TClassSerializer s;
  std::vector<WideString> errors;
  s.OnError = [&](TClassSerializer&, const WideString& msg) { errors.push_back(msg); };
  struct Case {
    const char* name;
    const char* xml;
    std::function<void(TClassSerializer&)> setup;
    std::function<void(TSampleModel&)> check;
    size_t errors;
  } cases[] = {
      {"unknown ID leaves the link unchanged", "<Model Target=\"ID99\" Count=\"4\"/>", nullptr,
       [](TSampleModel& m) {
         EXPECT_EQ(m.Target, m.Origin);  // preset below
         EXPECT_EQ(m.Count, 4);
       },
       0},
      {"collections append without ClearCollectionsBeforeRestore",
       "<Model><Items><Item Name=\"n\" Value=\"2\"/></Items></Model>",
       [](TClassSerializer& x) { x.ClearCollectionsBeforeRestore = false; },
       [](TSampleModel& m) {
         ASSERT_EQ(m.Items->Count(), 2);
         EXPECT_EQ(static_cast<TSampleItem*>(m.Items->Items(1))->Value, 2);
       },
       0},
      {"collections are cleared by default", "<Model><Items><Item Value=\"2\"/></Items></Model>", nullptr,
       [](TSampleModel& m) { EXPECT_EQ(m.Items->Count(), 1); }, 0},
      {"a bad value is reported and reading goes on", "<Model Count=\"x\" Shape=\"shPink\" Ratio=\"1,5\" Big=\"9\"/>",
       nullptr,
       [](TSampleModel& m) {
         EXPECT_EQ(m.Count, 11);
         EXPECT_EQ(m.Ratio, 1.5);  // either decimal separator is read
         EXPECT_EQ(m.Big, 9);
       },
       2},
      {"an unregistered class is an error, never created",
       "<Model><Child Class=\"TNotRegistered\" Count=\"1\"/></Model>", [](TClassSerializer& x) { x.OnCreateObject = CreateChild; },
       [](TSampleModel& m) { EXPECT_EQ(m.Child, nullptr); }, 1},
      {"a registered class of the wrong kind is refused", "<Model><Child Class=\"TStringList\"/></Model>", [](TClassSerializer& x) { x.OnCreateObject = CreateChild; },
       [](TSampleModel& m) { EXPECT_EQ(m.Child, nullptr); }, 1},
      {"a registered fitting class is created", "<Model><Child Class=\"TSampleModel\" Count=\"5\"/></Model>", [](TClassSerializer& x) { x.OnCreateObject = CreateChild; },
       [](TSampleModel& m) {
         ASSERT_NE(m.Child, nullptr);
         EXPECT_EQ(m.Child->Count, 5);
       },
       0},
      {"a link to a later object in the element form",
       "<Model><Target __Link_with___=\"P\"/><Origin X=\"3\" __Obj_ID___=\"P\"/></Model>", nullptr,
       [](TSampleModel& m) {
         EXPECT_EQ(m.Target, m.Origin);
         EXPECT_EQ(m.Origin->X, 3);
       },
       0},
      {"nesting deeper than the cap is reported",
       "<Model><Child><Child><Child><Child Count=\"9\"/></Child></Child></Child></Model>",
       [](TClassSerializer& x) {
         x.MaxDepth = 2;
         x.OnCreateObject = CreateChild;
       },
       [](TSampleModel& m) {
         ASSERT_NE(m.Child, nullptr);
         ASSERT_NE(m.Child->Child, nullptr);
         EXPECT_EQ(m.Child->Child->Child, nullptr);
       },
       1},
      {"a link into an owned property is refused", "<Model __Obj_ID___=\"me\" Child=\"me\"><Origin __Obj_ID___=\"o\"/><Lines Strings=\"a\"/></Model>",
       nullptr, [](TSampleModel& m) { EXPECT_EQ(m.Child, nullptr); }, 1},
      {"a component property is not created", "<Model><Helper Class=\"TComponent\"/></Model>",
       [](TClassSerializer& x) { x.OnCreateObject = CreateChild; },
       [](TSampleModel& m) { EXPECT_EQ(m.Helper, nullptr); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TClassSerializer ser;
    errors.clear();
    ser.OnError = s.OnError;
    if (c.setup) c.setup(ser);
    TSampleModel m;
    m.Count = 11;
    m.Target = m.Origin;
    m.Items->Add();
    TXMLReader r;
    r.CreateOwnDOM();
    r.LoadFromString(c.xml);
    ser.DeserializeObject(r.DocumentElement(), r, nullptr, u"Model", &m);
    c.check(m);
    EXPECT_EQ(errors.size(), c.errors);
  }
}

TEST_F(MorSerializer, ElementNamesDifferingInCaseNeedIgnoreCase) {
  const std::string xml = "<doc><tsamplemodel COUNT=\"6\"><ORIGIN X=\"2\"/></tsamplemodel></doc>";
  TClassSerializer s;
  TSampleModel m;
  EXPECT_FALSE(LoadObjectFromXML(s, xml, u"", &m));  // looks for "TSampleModel"
  TXMLReader r;
  r.CreateOwnDOM();
  r.LoadFromString(xml);
  s.DeserializeObject(r.FindNode(u"tsamplemodel"), r, nullptr, u"", &m);
  EXPECT_EQ(m.Count, 0);
  EXPECT_EQ(m.Origin->X, 0);
  TXMLReader ri;
  ri.SetIgnoreCase(true);
  ri.CreateOwnDOM();
  ri.LoadFromString(xml);
  TXmlNode node = ri.FindNode(u"TSampleModel");
  ASSERT_TRUE(node);
  s.DeserializeObject(node, ri, nullptr, u"", &m);
  EXPECT_EQ(m.Count, 6);
  EXPECT_EQ(m.Origin->X, 2);
}

TEST_F(MorSerializer, LinkageOffWritesNoIdsAndLinksStayUnresolved) {
  TSampleModel m;
  Fill(m);
  TClassSerializer s;
  s.SkipAutomaticLinkage = true;
  TXMLWriter w;
  std::string xml = Write(m, s, w);
  EXPECT_EQ(xml.find("__Obj_ID___"), std::string::npos);
  EXPECT_EQ(xml.find("Target="), std::string::npos);
  TClassSerializer all;
  all.ExportDefaultProperties = true;
  TXMLWriter w2;
  TSampleModel d;
  EXPECT_NE(Write(d, all, w2).find("Visible=\"True\""), std::string::npos);
}

TEST_F(MorSerializer, ComponentsAreWrittenOnlyWhenAsked) {
  TSampleModel m;
  TComponent helper;
  helper.SetName("Helper1");
  m.Helper = &helper;
  TClassSerializer s;
  TXMLWriter w;
  EXPECT_EQ(Write(m, s, w).find("<Helper"), std::string::npos);
  s.ExportComponents = true;
  s.ExportOnlyOwnedComponents = false;
  TXMLWriter w2;
  EXPECT_NE(Write(m, s, w2).find("<Helper Class=\"TComponent\" Name=\"Helper1\""), std::string::npos);
}

TEST_F(MorSerializer, ElementFormWithTypesRoundTrips) {
  TSampleModel m;
  Fill(m);
  TClassSerializer s;
  TXMLWriter w;
  w.SavePropertiesAsAttribute = false;
  w.SaveDataType = true;
  w.SaveDataTypeCode = true;
  w.AutoCreateRootNode = true;
  w.RootElementName = u"Doc";
  w.AutoCreateProccessingInstructions = true;
  w.CreateOwnDOM();
  s.SerializeObject(w, u"Model", &m);
  std::string all = w.DOM()->SaveToUtf8();
  EXPECT_EQ(all.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  EXPECT_NE(all.find("<Count Value=\"0\" DataType=\"Integer\" DataTypeCode=\"1\""), std::string::npos);
  EXPECT_NE(all.find("<Caption Value=\""), std::string::npos);
  TXMLReader r;
  r.SaveDataType = true;
  r.SaveDataTypeCode = true;
  r.SetDOM(w.DOM());
  TXmlNode node = r.FindChildElement(r.DocumentElement(), u"Model");
  ASSERT_TRUE(node);
  TSampleModel back;
  s.DeserializeObject(node, r, nullptr, u"Model", &back);
  EXPECT_EQ(back.Caption, m.Caption);
  EXPECT_EQ(back.Shape, TShape::shTriangle);
  EXPECT_EQ(back.Target, back.Origin);
  EXPECT_EQ(back.Items->Count(), 2);
  EXPECT_TRUE(s.CompareObject(node, r, u"Model", &back));
}

TEST_F(MorSerializer, FloatsFollowTheLocaleWhenWrittenAndReadUnderAnother) {
  TFormatSettings saved = DefaultFormatSettings();
  SetDefaultFormatSettings(DeDeFormatSettings());
  TSampleModel m;
  m.Ratio = 2.5;
  TClassSerializer s;
  TXMLWriter w;
  std::string xml = Write(m, s, w);
  SetDefaultFormatSettings(saved);
  EXPECT_NE(xml.find("Ratio=\"2,5\""), std::string::npos);
  TXMLReader r;
  r.SetDOM(w.DOM());
  TSampleModel back;
  s.DeserializeObject(r.DocumentElement(), r, nullptr, u"Model", &back);
  EXPECT_EQ(back.Ratio, 2.5);
}

TEST_F(MorSerializer, EventsAndHooksTakePart) {
  TSampleModel m;
  Fill(m);
  TClassSerializer s;
  s.OnWriteProperty = [](TClassSerializer&, TObject*, int& action, const WideString& name) {
    if (name == u"Title") action = 1;
    if (name == u"Letter") action = 2;
  };
  s.OnGetObjectID = [](TClassSerializer&, TObject* obj, WideString& id) {
    if (dynamic_cast<TPoint3*>(obj)) id = u"origin";
  };
  TXMLWriter w;
  std::string xml = Write(m, s, w);
  EXPECT_EQ(xml.find("Title="), std::string::npos);
  EXPECT_EQ(xml.find("Big="), std::string::npos);  // stopped at Letter
  TClassSerializer s2;
  s2.OnGetObjectID = s.OnGetObjectID;
  TXMLWriter w2;
  xml = Write(m, s2, w2);
  EXPECT_NE(xml.find("Target=\"origin\""), std::string::npos);
  TXMLReader r;
  r.SetDOM(w2.DOM());
  TSampleModel back;
  bool refused = false;
  s2.OnAcceptNode = [&](TClassSerializer&, TXmlNode node, bool& accept, const WideString& name, TObject*, TObject*) {
    if (name == u"Lines") {
      accept = false;
      refused = true;
    }
  };
  s2.DeserializeObject(r.DocumentElement(), r, nullptr, u"Model", &back);
  EXPECT_TRUE(refused);
  EXPECT_EQ(back.Lines->Count(), 0);
  EXPECT_EQ(back.Target, back.Origin);
}

TEST_F(MorSerializer, ReaderAndWriterFailures) {
  TXMLReader r;
  EXPECT_THROW(r.LoadFromString("<a/>"), ESerializerError);  // no DOM
  r.CreateOwnDOM();
  try {
    r.LoadFromString("<a><b></a>");
    FAIL();
  } catch (const ESerializerError& e) {
    EXPECT_EQ(e.Message(), u"Can not load XML");
  }
  r.LoadFromString("");  // loads nothing
  try {
    r.LoadFromFile(u"/nonexistent/file.xml");
    FAIL();
  } catch (const ESerializerError& e) {
    EXPECT_EQ(e.Message(), u"Can not load /nonexistent/file.xml");
  }
  TXMLWriter w;
  TClassSerializer s;
  TPoint3 p;
  try {
    s.SerializeObject(w, u"P", &p);
    FAIL();
  } catch (const ESerializerError& e) {
    EXPECT_EQ(e.Message(), u"No DOM object is assigned!");
  }
}

TEST_F(MorSerializer, EncipheredSaveRefusesNamesOutsideTheCodePageAndKeepsTheOldFile) {
  auto dir = std::filesystem::temp_directory_path() / ("morser_names_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "settings.ias").string();
  std::ofstream(path, std::ios::binary) << "old";
  TXMLWriter w;
  w.CreateOwnDOM();
  w.DOM()->LoadFromWide(u"<MorApp><Managers>text \u0416 is fine<\u0416Manager/></Managers></MorApp>");
  EXPECT_THROW(w.SaveToEncryptedFile(Utf8ToWide(path), ""), ESerializerError);
  std::ifstream in(path, std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "old");
  std::filesystem::remove_all(dir);
}

TEST_F(MorSerializer, EncryptedFilesRoundTripAndKeepWideText) {
  auto dir = std::filesystem::temp_directory_path() / ("morser_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  WideString file = Utf8ToWide((dir / "model.ias").string());
  TSampleModel m;
  Fill(m);
  TClassSerializer s;
  TXMLWriter w;
  w.AutoCreateProccessingInstructions = true;
  w.CreateOwnDOM();
  s.SerializeObject(w, u"Model", &m);
  std::string ansi = w.DocumentAnsiText();
  EXPECT_NE(ansi.find("?>\r\n<Model"), std::string::npos);
  EXPECT_NE(ansi.find("&#1047;"), std::string::npos);  // outside the code page: a reference
  w.SaveToEncryptedFile(file, "");
  EXPECT_EQ(std::filesystem::file_size(dir / "model.ias"), ansi.size());
  TXMLReader plain;
  plain.CreateOwnDOM();
  EXPECT_THROW(plain.LoadFromFile(file), ESerializerError);  // enciphered: a plain load fails
  TXMLReader r;
  r.CreateOwnDOM();
  r.LoadFromEncryptedFile(file, "");
  TSampleModel back;
  s.DeserializeObject(r.DocumentElement(), r, nullptr, u"Model", &back);
  EXPECT_EQ(back.Caption, m.Caption);
  EXPECT_EQ(back.Title, m.Title);
  EXPECT_TRUE(s.CompareObject(r.DocumentElement(), r, u"Model", &m));
  TXMLReader wrong;
  wrong.CreateOwnDOM();
  EXPECT_THROW(wrong.LoadFromEncryptedFile(file, "not the phrase"), ESerializerError);
  std::filesystem::remove_all(dir);
}

namespace {
class TRing : public TPersistent {
  DOZO_CLASS(TRing, TPersistent)
 public:
  int32_t N = 0;
  TRing* Next = nullptr;
  TRing* Other = nullptr;
};
DOZO_CLASS_IMPL(TRing) {
  p.Prop("N", &TRing::N);
  p.Prop("Next", &TRing::Next);
  p.Prop("Other", &TRing::Other);
}
}  // namespace

TEST_F(MorSerializer, CyclesBecomeLinksSharedObjectsAreWrittenInFullAndTheSerializerWritesItself) {
  TRing a, b, shared;
  a.N = 1;
  b.N = 2;
  shared.N = 3;
  a.Next = &b;
  b.Next = &a;  // a cycle
  a.Other = &shared;
  b.Other = &shared;  // shared, no cycle
  TClassSerializer s;
  TXMLWriter w;
  w.SaveClassType = false;
  EXPECT_EQ(Write(a, s, w),
            "<Model N=\"1\" __Obj_ID___=\"ID0\">"
            "<Next N=\"2\" Next=\"ID0\" __Obj_ID___=\"ID1\"><Other N=\"3\" __Obj_ID___=\"ID2\"/></Next>"
            "<Other N=\"3\" __Obj_ID___=\"ID2\"/></Model>");
  TXMLReader r;
  r.SetDOM(w.DOM());
  TRing a2, b2, s2;
  a2.Next = &b2;
  a2.Other = &s2;
  b2.Other = &s2;
  s.DeserializeObject(r.DocumentElement(), r, nullptr, u"Model", &a2);
  EXPECT_EQ(b2.N, 2);
  EXPECT_EQ(b2.Next, &a2);  // the cycle's link resolved
  EXPECT_EQ(s2.N, 3);

  TXMLWriter w2;
  TClassSerializer self;
  self.ExportDefaultProperties = true;
  w2.CreateOwnDOM();
  self.SerializeObject(w2, u"Options", nullptr);
  EXPECT_NE(WideToUtf8(w2.DOM()->DocumentElement().OuterXml()).find("ClearCollectionsBeforeRestore=\"True\""),
            std::string::npos);
}

TEST_F(MorSerializer, EightBitTextIsUtf8OrElseTheAnsiCodePage) {
  struct Case {
    std::string bytes;
    WideString title;
  } cases[] = {
      {"<M Title=\"\xC3\xA9t\xC3\xA9\"/>", u"\u00e9t\u00e9"},                               // UTF-8
      {"<M Title=\"\xE9t\xE9\"/>", u"\u00e9t\u00e9"},                                       // code page 1252
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><M Title=\"\x80\"/>", u"\u20ac"},         // declared, but 1252
      {std::string("\xFF\xFE<\0M\0/\0>\0", 10), u""},                                       // UTF-16 with a mark
  };
  for (const auto& c : cases) {
    TXMLReader r;
    r.CreateOwnDOM();
    r.LoadFromString(c.bytes);
    ASSERT_TRUE(r.DocumentElement());
    EXPECT_EQ(r.DocumentElement().GetAttribute(u"Title"), c.title);
  }
}

TEST_F(MorSerializer, StreamedObjectsComeOnlyFromRegisteredClasses) {
  TXMLReader r;
  r.CreateOwnDOM();
  r.LoadFromString("<L><A Class=\"TPoint3\"/><B Class=\"TComponent\"/><C Class=\"TFileStream\"/><D/></L>");
  TClassSerializer s;
  int errors = 0;
  s.OnError = [&](TClassSerializer&, const WideString&) { ++errors; };
  TXmlNode a = r.FindNode(u"A"), b = r.FindNode(u"B"), c = r.FindNode(u"C"), d = r.FindNode(u"D");
  std::unique_ptr<TObject> p(s.CreateStreamedObject(r, a, TPersistent::StaticClass()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ClassName(), "TPoint3");
  EXPECT_EQ(s.CreateStreamedObject(r, b, TPersistent::StaticClass()), nullptr);
  std::unique_ptr<TObject> comp(s.CreateStreamedObject(r, b, TPersistent::StaticClass(), true));
  ASSERT_NE(comp, nullptr);
  EXPECT_EQ(comp->ClassName(), "TComponent");
  EXPECT_EQ(s.CreateStreamedObject(r, c, nullptr), nullptr);                          // not registered
  EXPECT_EQ(s.CreateStreamedObject(r, a, TComponent::StaticClass()), nullptr);        // does not fit
  std::unique_ptr<TObject> dflt(s.CreateStreamedObject(r, d, TPoint3::StaticClass()));  // no Class: the base
  ASSERT_NE(dflt, nullptr);
  EXPECT_EQ(errors, 3);
}

TEST_F(MorSerializer, WriterPlacesObjectsUnderTheRootOrTheGivenParent) {
  TClassSerializer s;
  TPoint3 a, b;
  TXMLWriter w;
  w.SaveClassType = false;
  w.AutoCreateRootNode = true;
  w.OnGetRootElementName = [](TXMLWriter&, WideString& name) { name = u"Points"; };
  w.CreateOwnDOM();
  s.SkipAutomaticLinkage = true;
  s.SerializeObject(w, u"A", &a);
  s.SerializeObject(w, u"B", &b);  // a second write joins the same root
  EXPECT_EQ(Xml(w), "<Points><A X=\"0\" Y=\"0\" Z=\"0\"/><B X=\"0\" Y=\"0\" Z=\"0\"/></Points>");

  TXMLWriter p;
  p.SaveClassType = false;
  p.CreateOwnDOM();
  TXmlNode under = p.DOM()->CreateDocumentElement(u"Settings").AppendElement(u"Managers");
  p.SetParentNode(under);
  s.SerializeObject(p, u"A", &a);
  EXPECT_EQ(Xml(p), "<Settings><Managers><A X=\"0\" Y=\"0\" Z=\"0\"/></Managers></Settings>");

  TXMLWriter e;
  e.CreateOwnDOM();
  TXmlNode given = e.DOM()->CreateDocumentElement(u"Given");
  e.OnGetParentNode = [&](TXMLWriter&, TXmlNode& node) { node = given; };
  s.SerializeObject(e, u"A", &a);
  EXPECT_TRUE(given.FindChildElement(u"A"));
}

TEST_F(MorSerializer, ObjectAndPropertyEventsCanTakeOver) {
  TSampleModel m;
  Fill(m);
  TClassSerializer s;
  s.OnObjectNode = [](TClassSerializer&, TObject* obj, bool& handled, TXmlNode node, TBaseWriter&) {
    if (dynamic_cast<TPoint3*>(obj)) {
      node.SetAttribute(u"Custom", u"yes");
      handled = true;  // the point's properties are not written
    }
  };
  TXMLWriter w;
  std::string xml = Write(m, s, w);
  EXPECT_NE(xml.find("<Origin Class=\"TPoint3\" Custom=\"yes\"/>"), std::string::npos);

  TXMLReader r;
  r.CreateOwnDOM();
  r.LoadFromString(
      "<Model Count=\"5\" Title=\"t\" Target=\"P\"><Origin __Obj_ID___=\"P\" X=\"4\"/><Lines Strings=\"a\"/></Model>");
  TClassSerializer rs;
  rs.OnReadObject = [](TClassSerializer&, TObject*& obj, bool& handled, TXmlNode, TBaseReader&) {
    handled = dynamic_cast<TStringList*>(obj) != nullptr;  // lists are skipped
  };
  rs.OnReadProperty = [](TClassSerializer&, TBaseReader&, bool& handled, const WideString& value,
                         const WideString& name, TXmlNode, TObject* obj) {
    if (name == u"Title") {
      static_cast<TSampleModel*>(obj)->Title = "from event: " + WideToAnsi(value);
      handled = true;
    }
  };
  int asked = 0;
  rs.OnLinkObject = [&](TClassSerializer&, TObject*, bool& assign, TObject*, TObject*) {
    ++asked;
    assign = false;
  };
  TSampleModel back;
  rs.DeserializeObject(r.DocumentElement(), r, nullptr, u"Model", &back);
  EXPECT_EQ(back.Count, 5);
  EXPECT_EQ(back.Title, "from event: t");
  EXPECT_EQ(back.Lines->Count(), 0);
  EXPECT_EQ(back.Origin->X, 4);
  // The link came before its target: resolved at the end without asking.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(back.Target, back.Origin);
  TXMLReader r2;
  r2.CreateOwnDOM();
  r2.LoadFromString("<Model><Origin __Obj_ID___=\"P\"/><Child Target=\"P\"/></Model>");
  TSampleModel back2;
  back2.Child = new TSampleModel();
  rs.DeserializeObject(r2.DocumentElement(), r2, nullptr, u"Model", &back2);
  EXPECT_EQ(asked, 1);  // a known target is offered to OnLinkObject, which refused it
  EXPECT_EQ(back2.Child->Target, nullptr);
}
