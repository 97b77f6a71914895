#include <gtest/gtest.h>

#include "RtlClasses.h"
#include "RtlFormatSettings.h"
#include "RtlTypInfo.h"

using namespace dozo;

namespace {

enum class TColorKind { ckRed, ckGreen, ckBlue };
DOZO_ENUM_NAMES(TColorKind, "ckRed", "ckGreen", "ckBlue")

class TSampleBase : public TPersistent {
  DOZO_CLASS(TSampleBase, TPersistent)
 public:
  int32_t count = 0;
  bool flag = true;
};

class TSample : public TSampleBase {
  DOZO_CLASS(TSample, TSampleBase)
 public:
  TColorKind kind = TColorKind::ckRed;
  TSet<TColorKind> kinds;
  double ratio = 0;
  AnsiString title;
  WideString caption;
  char letter = 'a';
  int64_t big = 0;
  TSample* next = nullptr;
  int32_t hidden = 0;
  int32_t GetDouble() const { return count * 2; }
  void SetHidden(int32_t v) { hidden = v; }
};

DOZO_CLASS_IMPL(TSampleBase) {
  p.Prop("Count", &TSampleBase::count);
  p.Prop("Flag", &TSampleBase::flag).Default(true);
}

DOZO_CLASS_IMPL(TSample) {
  p.Prop("Kind", &TSample::kind).Default(TColorKind::ckRed);
  p.Prop("Kinds", &TSample::kinds);
  p.Prop("Ratio", &TSample::ratio);
  p.Prop("Title", &TSample::title);
  p.Prop("Caption", &TSample::caption);
  p.Prop("Letter", &TSample::letter);
  p.Prop("Big", &TSample::big);
  p.Prop("Next", &TSample::next);
  p.ReadOnly("Double", &TSample::GetDouble);
  p.WriteOnly("Hidden", &TSample::SetHidden);
  p.Event("OnChange");
  p.Prop("Count", &TSampleBase::count).Default(5);  // redeclared with a default
}

class TNotified : public TComponent {
  DOZO_CLASS(TNotified, TComponent)
 public:
  using TComponent::TComponent;
  std::vector<std::pair<TComponent*, TOperation>> heard;
  TComponent* link = nullptr;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    heard.emplace_back(c, op);
    if (op == TOperation::opRemove && c == link) link = nullptr;
  }
};
DOZO_CLASS_IMPL(TNotified) {}

class TItem : public TCollectionItem {
  DOZO_CLASS(TItem, TCollectionItem)
 public:
  int32_t value = 0;
  void Assign(const TPersistent* src) override {
    if (auto* i = dynamic_cast<const TItem*>(src)) {
      value = i->value;
      return;
    }
    TCollectionItem::Assign(src);
  }
};
DOZO_CLASS_IMPL(TItem) { p.Prop("Value", &TItem::value); }

}  // namespace

TEST(RtlTypInfo, PropertiesAreListedAncestorsFirstAndRedeclarationsKeepTheirPlace) {
  const auto& props = TSample::StaticClass()->Properties();
  std::vector<std::string> names;
  for (auto* p : props) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Count", "Flag", "Kind", "Kinds", "Ratio", "Title", "Caption", "Letter",
                                             "Big", "Next", "Double", "Hidden", "OnChange"}));
  const TPropInfo* count = TSample::StaticClass()->FindProperty("count");
  ASSERT_NE(count, nullptr);
  EXPECT_TRUE(count->HasDefault);
  EXPECT_EQ(count->Default, 5);
  EXPECT_FALSE(TSampleBase::StaticClass()->FindProperty("Count")->HasDefault);
}

TEST(RtlTypInfo, KindsAndAccessRights) {
  auto* c = TSample::StaticClass();
  struct Case {
    const char* name;
    TTypeKind kind;
    bool readable, writable;
  } cases[] = {
      {"Count", TTypeKind::tkInteger, true, true},     {"Flag", TTypeKind::tkEnumeration, true, true},
      {"Kinds", TTypeKind::tkSet, true, true},         {"Ratio", TTypeKind::tkFloat, true, true},
      {"Title", TTypeKind::tkLString, true, true},     {"Caption", TTypeKind::tkWString, true, true},
      {"Letter", TTypeKind::tkChar, true, true},       {"Big", TTypeKind::tkInt64, true, true},
      {"Next", TTypeKind::tkClass, true, true},        {"Double", TTypeKind::tkInteger, true, false},
      {"Hidden", TTypeKind::tkInteger, false, true},   {"OnChange", TTypeKind::tkMethod, false, false},
  };
  for (const auto& k : cases) {
    const TPropInfo* p = c->FindProperty(k.name);
    ASSERT_NE(p, nullptr) << k.name;
    EXPECT_EQ(p->Kind, k.kind) << k.name;
    EXPECT_EQ(p->IsReadable(), k.readable) << k.name;
    EXPECT_EQ(p->IsWritable(), k.writable) << k.name;
  }
  EXPECT_EQ(c->FindProperty("Next")->PropClass(), TSample::StaticClass());
  EXPECT_STREQ(TypeKindName(TTypeKind::tkWString), "WideString");
  EXPECT_STREQ(TypeKindName(static_cast<TTypeKind>(99)), "Unknown");
}

TEST(RtlTypInfo, TextRoundTripOfEveryKind) {
  TSample s;
  struct Case {
    const char* name;
    WideString text;
  } cases[] = {{"Count", u"-42"},          {"Flag", u"False"},         {"Kind", u"ckBlue"},
               {"Kinds", u"ckRed,ckBlue"}, {"Ratio", u"1.5"},          {"Title", u"Abc \u00e9"},
               {"Caption", u"\u0416x"},    {"Letter", u"90"},          {"Big", u"-9000000000"}};
  for (const auto& k : cases) {
    SetPropText(s, k.name, k.text);
    EXPECT_EQ(GetPropText(s, k.name), k.text) << k.name;
  }
  EXPECT_EQ(s.letter, 'Z');
  EXPECT_EQ(s.kinds, (TSet<TColorKind>{TColorKind::ckRed, TColorKind::ckBlue}));
  SetPropText(s, "kind", u"CKGREEN");  // identifiers compare without case
  EXPECT_EQ(s.kind, TColorKind::ckGreen);
  SetPropText(s, "Kinds", u"[ ckGreen , ckBlue ]");
  EXPECT_EQ(GetPropText(s, "Kinds"), u"ckGreen,ckBlue");
  SetPropText(s, "Hidden", u"7");
  EXPECT_EQ(s.hidden, 7);
}

TEST(RtlTypInfo, BadTextRaisesAndLeavesTheValue) {
  TSample s;
  s.count = 3;
  struct Case {
    const char* name;
    WideString text;
  } cases[] = {{"Count", u"x1"}, {"Count", u""}, {"Kind", u"ckPink"}, {"Kinds", u"ckRed,bad"},
               {"Ratio", u"1.2.3"}, {"Letter", u"300"}, {"Count", u"99999999999"}};
  for (const auto& k : cases) EXPECT_THROW(SetPropText(s, k.name, k.text), EPropertyConvertError) << k.name;
  EXPECT_EQ(s.count, 3);
  EXPECT_THROW(SetPropText(s, "Double", u"1"), EPropertyError);
  EXPECT_THROW(GetPropText(s, "Hidden"), EPropertyError);
  EXPECT_THROW(GetPropText(s, "Nope"), EPropertyError);
}

TEST(RtlTypInfo, FloatsUseTheLocaleSeparatorAndReadEither) {
  TFormatSettings saved = DefaultFormatSettings();
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0"}, {1.5, "1.5"}, {-0.1, "-0.1"}, {1e20, "1E20"}, {-1e15, "-1E15"}, {1e-6, "1E-6"}, {0.00001, "0.00001"}, {123456789012345.0, "123456789012345"},
               {1.25e-7, "1.25E-7"}, {0.0001, "0.0001"}, {1.0 / 3, "0.3333333333333333"}};
  for (const auto& k : cases) {
    EXPECT_EQ(FloatToPropText(k.v), Utf8ToWide(k.text));
    double back = -1;
    ASSERT_TRUE(PropTextToFloat(Utf8ToWide(k.text), back)) << k.text;
    EXPECT_EQ(back, k.v);
  }
  SetDefaultFormatSettings(DeDeFormatSettings());
  EXPECT_EQ(FloatToPropText(2.75), u"2,75");
  double v = 0;
  EXPECT_TRUE(PropTextToFloat(u"2,75", v));
  EXPECT_EQ(v, 2.75);
  EXPECT_TRUE(PropTextToFloat(u"3.5", v));  // written under another locale
  EXPECT_EQ(v, 3.5);
  SetDefaultFormatSettings(saved);
  EXPECT_TRUE(PropTextToFloat(u"4,25", v));
  EXPECT_EQ(v, 4.25);
  EXPECT_FALSE(PropTextToFloat(u"1,2.3", v));
  EXPECT_FALSE(PropTextToFloat(u"", v));
}

TEST(RtlTypInfo, RegistryFindsRegisteredClassesOnlyWithoutCase) {
  EXPECT_EQ(GetClass("TSample"), nullptr);
  RegisterClass(TSample::StaticClass());
  EXPECT_EQ(GetClass("tsample"), TSample::StaticClass());
  EXPECT_EQ(FindClass("TSAMPLE"), TSample::StaticClass());
  UnRegisterClass(TSample::StaticClass());
  EXPECT_EQ(GetClass("TSample"), nullptr);
  try {
    FindClass("TSample");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), u"Class TSample not found");
  }
  StartupRtlClasses();
  StartupRtlClasses();
  EXPECT_EQ(GetClass("TStringList"), TStringList::StaticClass());
}

TEST(RtlTypInfo, VirtualConstructorMakesTheExactClass) {
  std::unique_ptr<TObject> o(TSample::StaticClass()->Create());
  EXPECT_EQ(o->ClassName(), "TSample");
  EXPECT_TRUE(o->InheritsFrom(TPersistent::StaticClass()));
  EXPECT_FALSE(TStrings::StaticClass()->CanCreate());
  EXPECT_THROW(TStrings::StaticClass()->Create(), EInvalidOperation);
}

TEST(RtlClasses, AssignErrorNamesBothClasses) {
  TSample a;
  TStringList l;
  try {
    l.Assign(&a);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a TSample to a TStringList");
  }
  try {
    a.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a nil to a TSample");
  }
}

TEST(RtlClasses, OwnerFreesItsComponentsAndNotifies) {
  auto* form = new TNotified();
  auto* a = new TNotified(form);
  auto* b = new TComponent(form);
  a->SetName("Button1");
  b->SetName("Label1");
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->FindComponent("button1"), a);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_THROW(b->SetName("BUTTON1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_EQ(b->Name(), "Label1");
  // Owned siblings hear of each other through the owner.
  a->heard.clear();
  delete b;
  ASSERT_EQ(a->heard.size(), 1u);
  EXPECT_EQ(a->heard[0].second, TOperation::opRemove);
  EXPECT_EQ(form->ComponentCount(), 1);
  // A component of another owner is heard of through FreeNotification.
  auto* other = new TComponent();
  a->link = other;
  a->FreeNotification(other);
  delete other;
  EXPECT_EQ(a->link, nullptr);
  delete form;  // frees a as well (ASan checks)
}

TEST(RtlClasses, CreateComponentThroughTheClassReference) {
  TComponent owner;
  TComponent* c = TComponent::CreateComponent(TNotified::StaticClass(), &owner);
  EXPECT_EQ(c->Owner(), &owner);
  EXPECT_EQ(c->ClassName(), "TNotified");
  EXPECT_THROW(TComponent::CreateComponent(TSample::StaticClass(), &owner), EInvalidCast);
}

TEST(RtlClasses, CollectionAddsAssignsAndFreesItems) {
  TOwnedCollection owned(nullptr, TItem::StaticClass());
  auto* i0 = static_cast<TItem*>(owned.Add());
  auto* i1 = static_cast<TItem*>(owned.Add());
  i0->value = 1;
  i1->value = 2;
  EXPECT_EQ(i1->Index(), 1);
  EXPECT_EQ(i1->ID(), 1);
  i1->SetIndex(0);
  EXPECT_EQ(owned.Items(0), i1);
  TCollection copy(TItem::StaticClass());
  copy.Add();
  copy.Assign(&owned);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(static_cast<TItem*>(copy.Items(0))->value, 2);
  delete i0;  // leaves its collection
  EXPECT_EQ(owned.Count(), 1);
  owned.Delete(0);
  EXPECT_EQ(owned.Count(), 0);
  EXPECT_THROW(owned.Items(0), EListError);
  EXPECT_THROW(TCollection(TSample::StaticClass()), EInvalidCast);
}

TEST(RtlClasses, InterfacedObjectIsFreedAtTheLastRelease) {
  static int freed = 0;
  struct TCounted : TInterfacedObject {
    ~TCounted() override { ++freed; }
  };
  {
    TIntfRef<IInterface> a(new TCounted());
    TIntfRef<IInterface> b = a;
    EXPECT_EQ(static_cast<TCounted*>(dynamic_cast<TInterfacedObject*>(a.Get()))->RefCount(), 2);
  }
  EXPECT_EQ(freed, 1);
  TInterfacedPersistent p;
  EXPECT_EQ(p._AddRef(), -1);
  EXPECT_NE(Supports<IInterface>(&p), nullptr);
  TSample s;
  EXPECT_EQ(Supports<IInterface>(&s), nullptr);
}

TEST(RtlStringList, CommaTextQuotesAndSplitsLikeThePlatform) {
  TStringList l;
  struct Case {
    std::vector<std::string> items;
    std::string text;
  } cases[] = {
      {{"a", "b c", "d\"e", ""}, "a,\"b c\",\"d\"\"e\","},
      {{""}, "\"\""},
      {{}, ""},
      {{"x,y"}, "\"x,y\""},
  };
  for (const auto& k : cases) {
    l.Clear();
    for (auto& s : k.items) l.Add(s);
    EXPECT_EQ(l.CommaText(), k.text);
    TStringList back;
    back.SetCommaText(k.text);
    ASSERT_EQ(back.Count(), static_cast<int>(k.items.size())) << k.text;
    for (int i = 0; i < back.Count(); ++i) EXPECT_EQ(back.Get(i), k.items[static_cast<size_t>(i)]);
  }
  l.SetCommaText("one two, three,");  // unquoted blanks split; a trailing comma adds an empty item
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.Get(1), "two");
  EXPECT_EQ(l.Get(3), "");
  l.SetDelimiter(';');
  l.SetDelimitedText("a;b c");
  EXPECT_EQ(l.Count(), 3);
  // A NUL ends the text, quoted or not.
  l.SetDelimitedText(std::string("x;y\0;z", 7));
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Get(1), "y");
  l.SetDelimitedText(std::string("\0a", 2));
  EXPECT_EQ(l.Count(), 0);
  l.SetDelimitedText(std::string("\"p\0q\";r", 7));
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Get(0), "p");
}

TEST(RtlStringList, TextNamesValuesAndObjects) {
  TStringList l;
  l.SetText("a=1\r\nb=2\nc\r");
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Text(), "a=1\r\nb=2\r\nc\r\n");
  EXPECT_EQ(l.Names(0), "a");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.Values("B"), "2");
  l.SetValue("b", "");
  EXPECT_EQ(l.Count(), 2);
  l.SetValue("d", "4");
  EXPECT_EQ(l.Get(2), "d=4");
  TSample obj;
  l.AddObject("o", &obj);
  EXPECT_EQ(l.Objects(3), &obj);
  EXPECT_EQ(l.IndexOfObject(&obj), 3);
  EXPECT_THROW(l.Get(9), EStringListError);
}

TEST(RtlStringList, SortedDuplicatesAndCase) {
  TStringList l;
  l.SetSorted(true);
  l.Add("b");
  l.Add("A");
  l.Add("c");
  EXPECT_EQ(l.CommaText(), "A,b,c");
  EXPECT_EQ(l.Add("B"), 1);  // dupIgnore: the existing one (case-insensitive)
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.IndexOf("C"), 2);
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  l.SetDuplicates(TDuplicates::dupError);
  try {
    l.Add("a");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
  }
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("C"), -1);
  l.SetDuplicates(TDuplicates::dupAccept);
  l.Add("c");
  EXPECT_EQ(l.Count(), 4);
  int changes = 0;
  l.OnChange = [&](TObject*) { ++changes; };
  l.BeginUpdate();
  l.Add("d");
  l.Add("e");
  l.EndUpdate();
  EXPECT_EQ(changes, 1);
}
