#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>

#include "MorApplication.h"
#include "MorContainers.h"
#include "MorResources.h"
#include "MorSerializer.h"
#include "RtlSystem.h"
#include "XmlDom.h"

using namespace dozo;

namespace {

// A component-owned model with a collection of tree items, for ID paths.
class TChartStub : public TComponent {
  DOZO_CLASS(TChartStub, TComponent)
 public:
  TChartStub() : series(this, TMorTreeItem::StaticClass()) {}
  TMorCollection series;
};
DOZO_CLASS_IMPL(TChartStub) {}

TMorNamedItem* AddNamed(TMorCollection& c, const WideString& name, int32_t tag = 0, const WideString& display = {}) {
  auto* item = static_cast<TMorNamedItem*>(c.Add());
  item->SetName(name);
  item->SetTag(tag);
  if (!display.empty()) item->SetDisplayName(display);
  return item;
}

class Framework : public ::testing::Test {
 protected:
  void SetUp() override {
    MorApplication::FreeApplication();
    StartupMorFramework();
  }
  void TearDown() override { MorApplication::FreeApplication(); }
};

}  // namespace

TEST(MorNamedItem, RenamingRules) {
  TMorCollection c(nullptr, TMorNamedItem::StaticClass());
  TMorNamedItem* a = AddNamed(c, u"Alpha");
  TMorNamedItem* b = AddNamed(c, u"Beta");
  struct Case {
    TMorNamedItem* item;
    WideString newName;
    bool fails;
    WideString result;
  } cases[] = {
      {a, u"ALPHA", false, u"ALPHA"},  // own name in other letter case: no uniqueness check
      {b, u"alpha", true, u"Beta"},    // another item's name in any letter case
      {b, u"Beta", false, u"Beta"},
      {b, u"", false, u""},            // empty names are never unique-checked
      {a, u"", false, u""},            // two empty names may coexist
      {a, u"Gamma", false, u"Gamma"},
      {b, u"gamma", true, u""},
  };
  for (const auto& tc : cases) {
    if (tc.fails) {
      try {
        tc.item->SetName(tc.newName);
        ADD_FAILURE() << "renaming to " << WideToUtf8(tc.newName) << " should fail";
      } catch (const EMorCollectionError& e) {
        EXPECT_EQ(e.Message(), u"A component named " + tc.newName + u" already exists");
      }
    } else {
      EXPECT_NO_THROW(tc.item->SetName(tc.newName)) << WideToUtf8(tc.newName);
    }
    EXPECT_EQ(tc.item->Name(), tc.result) << WideToUtf8(tc.newName);
  }
  // Outside a collection nothing is checked.
  TMorNamedItem loose;
  EXPECT_NO_THROW(loose.SetName(u"Gamma"));
}

TEST(MorCollection, KeysAndLookups) {
  TMorCollection c(nullptr, TMorNamedItem::StaticClass());
  AddNamed(c, u"First", 7, u"Shown First");
  AddNamed(c, u"Second", -12);
  auto* plain = static_cast<TMorNamedItem*>(c.Add());  // no name, no display name
  struct Case {
    WideString text;
    int kind;
    int index;
  } cases[] = {
      {u"first", 0, 0},        {u"SECOND", 1, 1},       {u"7", 2, 0},           {u"-12", 2, 1},
      {u"0", 2, 2},            {u"shown first", 3, 0},  {u"Second", 3, 1},      // display name falls back to Name
      {u"TMorNamedItem", 3, 2},                                                  // then to the class name
      {u"First", 2, -1},       {u"", 4, 0},             {u"First", 4, -1},      {u"Third", 0, -1},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(c.IndexOfKey(tc.text, tc.kind), tc.index) << WideToUtf8(tc.text) << " kind " << tc.kind;
    EXPECT_EQ(c.FindItem(tc.text, tc.kind), tc.index < 0 ? nullptr : c.Items(tc.index));
  }
  EXPECT_EQ(plain->GetKeyCount(2), 1);
  TMorCollectionItem* base = TMorCollection(nullptr, TMorCollectionItem::StaticClass()).Add();
  (void)base;  // freed with its collection; the base item has one empty key of every kind
}

TEST(MorCollection, SortsByDisplayName) {
  TMorCollection c(nullptr, TMorNamedItem::StaticClass());
  AddNamed(c, u"b");
  AddNamed(c, u"C");
  AddNamed(c, u"x", 0, u"a");
  AddNamed(c, u"D");
  auto names = [&] {
    std::u16string s;
    for (int i = 0; i < c.Count(); ++i) s += static_cast<TMorNamedItem*>(c.Items(i))->GetDisplayNameW();
    return s;
  };
  c.Sort(&TMorCollection::CompareDisplayNames);
  EXPECT_EQ(names(), u"abCD");
  c.Sort(&TMorCollection::CompareDisplayNamesDesc);
  EXPECT_EQ(names(), u"DCba");
  EXPECT_EQ(c.Items(0)->Index(), 0);
}

TEST(MorCollectionItem, ObjectIdIsTheIndexPath) {
  TChartStub chart;
  chart.SetName("Chart1");
  for (int i = 0; i < 2; ++i) chart.series.Add();
  auto* parent = static_cast<TMorTreeItem*>(chart.series.Items(1));
  TMorCollection* kids = parent->GetItems();
  for (int i = 0; i < 4; ++i) kids->Add();
  WideString id;
  ASSERT_EQ(kids->Items(3)->GetObjectID(id), S_OK);
  EXPECT_EQ(id, u"Chart1.1.3");
  ASSERT_EQ(chart.series.Items(0)->GetObjectID(id), S_OK);
  EXPECT_EQ(id, u"Chart1.0");
  // Without a component at the top the path ends at the outermost item.
  TMorTreeCollection loose;
  TMorTreeItem* top = loose.Add();
  top->GetItems()->Add();
  top->GetItems()->Add();
  ASSERT_EQ(top->GetItems()->Items(1)->GetObjectID(id), S_OK);
  EXPECT_EQ(id, u"0.1");
  WideString idName, linkName;
  bool writeId = true, writeLink = true;
  ASSERT_EQ(top->GetIDProperty(idName, linkName, writeId, writeLink), S_OK);
  EXPECT_EQ(idName, u"sID");
  EXPECT_FALSE(writeId);
  EXPECT_EQ(top->Owner(), nullptr);
  EXPECT_EQ(top->GetItems()->Items(0)->Owner(), top);
}

TEST(MorNamedItem, AssignRules) {
  TMorCollection from(nullptr, TMorNamedItem::StaticClass());
  TMorCollection to(nullptr, TMorNamedItem::StaticClass());
  TMorNamedItem* src = AddNamed(from, u"Alpha", 5, u"Shown");
  TMorNamedItem* bare = AddNamed(from, u"Bare", 3);
  AddNamed(to, u"alpha");

  struct Case {
    TMorNamedItem* source;
    TMorCollection* target;  // where the copy is made (nullptr: a loose item)
    WideString name, display;
    int32_t tag;
  } cases[] = {
      {src, &to, u"", u"Shown", 5},         // "alpha" is taken there: the copy keeps an empty name
      {bare, &to, u"Bare", u"Bare", 3},     // no display name: the source's Name becomes it
      {src, &from, u"", u"Shown", 5},       // same collection: the name is never copied
      {src, nullptr, u"Alpha", u"Shown", 5},
  };
  for (const auto& tc : cases) {
    std::unique_ptr<TMorNamedItem> loose;
    TMorNamedItem* copy;
    if (tc.target) {
      copy = static_cast<TMorNamedItem*>(tc.target->Add());
    } else {
      loose = std::make_unique<TMorNamedItem>();
      copy = loose.get();
    }
    copy->Assign(tc.source);
    EXPECT_EQ(copy->Name(), tc.name) << WideToUtf8(tc.source->Name());
    EXPECT_EQ(copy->DisplayName(), tc.display);
    EXPECT_EQ(copy->Tag(), tc.tag);
  }
  TPersistent other;
  EXPECT_THROW(src->Assign(&other), EConvertError);
}

TEST(MorCollection, AssignCopiesItemsOfTheirOwnClassAndTheNextId) {
  TMorCollection from(nullptr, TMorNamedItem::StaticClass());
  AddNamed(from, u"One", 1);
  auto* tree = static_cast<TMorTreeItem*>(from.AddOfClass(TMorTreeItem::StaticClass()));
  tree->SetName(u"Two");
  static_cast<TMorNamedItem*>(tree->GetItems()->Add())->SetName(u"Leaf");
  from.Delete(0);
  AddNamed(from, u"Three");

  TMorCollection to(nullptr, TMorNamedItem::StaticClass());
  AddNamed(to, u"Old");
  to.Assign(&from);
  ASSERT_EQ(to.Count(), 2);
  EXPECT_EQ(to.Items(0)->ClassType(), TMorTreeItem::StaticClass());
  EXPECT_EQ(static_cast<TMorNamedItem*>(to.Items(0))->Name(), u"Two");
  auto* copied = static_cast<TMorTreeItem*>(to.Items(0));
  ASSERT_EQ(copied->GetItems()->Count(), 1);
  EXPECT_EQ(static_cast<TMorNamedItem*>(copied->GetItems()->Items(0))->Name(), u"Leaf");
  EXPECT_NE(copied->GetItems()->Items(0), tree->GetItems()->Items(0));
  EXPECT_EQ(static_cast<TMorNamedItem*>(to.Items(1))->Name(), u"Three");
  EXPECT_EQ(to.NextID(), from.NextID());
  EXPECT_EQ(to.DuplicateMode(), TDuplicates::dupError);
}

TEST(MorValueItem, KindTransitions) {
  TPersistent persistent;
  TObject plain;
  TPersistent other;
  enum Op { SetVar, SetObj, SetPers, SetCls, SetKindVariant };
  struct Case {
    TMorValueKind start;
    Op op;
    TMorValueKind kind;
    bool hasValue, hasObject, hasClass;
  } cases[] = {
      {TMorValueKind::svkAuto, SetVar, TMorValueKind::svkVariant, true, false, false},
      {TMorValueKind::svkAuto, SetObj, TMorValueKind::svkObject, false, true, false},
      {TMorValueKind::svkAuto, SetPers, TMorValueKind::svkPersistentObject, false, true, false},
      {TMorValueKind::svkAuto, SetCls, TMorValueKind::svkClassRef, false, false, true},
      {TMorValueKind::svkVariant, SetObj, TMorValueKind::svkVariant, false, false, false},
      {TMorValueKind::svkVariant, SetCls, TMorValueKind::svkVariant, false, false, false},
      {TMorValueKind::svkObject, SetVar, TMorValueKind::svkObject, false, false, false},
      {TMorValueKind::svkObject, SetCls, TMorValueKind::svkObject, false, false, false},
      {TMorValueKind::svkObject, SetPers, TMorValueKind::svkObject, false, true, false},
      {TMorValueKind::svkClassRef, SetObj, TMorValueKind::svkClassRef, false, false, false},
      {TMorValueKind::svkClassRef, SetVar, TMorValueKind::svkClassRef, false, false, false},
      {TMorValueKind::svkPersistentObject, SetVar, TMorValueKind::svkPersistentObject, false, false, false},
  };
  for (const auto& tc : cases) {
    TMorValueItem item;
    item.SetKind(tc.start);
    switch (tc.op) {
      case SetVar: item.SetValue(Variant(int32_t{42})); break;
      case SetObj: item.SetObject(&plain); break;
      case SetPers: item.SetObject(&persistent); break;
      case SetCls: item.SetClassRef(TPersistent::StaticClass()); break;
      case SetKindVariant: break;
    }
    const int at = static_cast<int>(&tc - cases);
    EXPECT_EQ(item.Kind(), tc.kind) << "case " << at;
    EXPECT_EQ(!item.Value().IsEmpty(), tc.hasValue) << "case " << at;
    EXPECT_EQ(item.Object() != nullptr, tc.hasObject) << "case " << at;
    EXPECT_EQ(item.ClassRef() != nullptr, tc.hasClass) << "case " << at;
  }
  // A different kind clears everything, without freeing the object.
  TMorValueItem item;
  item.SetObject(&plain);
  item.SetKind(TMorValueKind::svkVariant);
  EXPECT_EQ(item.Object(), nullptr);
  item.SetValue(Variant(u"text"));
  item.SetKind(TMorValueKind::svkClassRef);
  EXPECT_TRUE(item.Value().IsEmpty());
  // A value of another type is a new value, even when it compares equal.
  TMorValueItem zero;
  zero.SetValue(Variant(int32_t{0}));
  EXPECT_EQ(zero.Kind(), TMorValueKind::svkVariant);
  EXPECT_EQ(zero.Value().VarType(), varInteger);
}

namespace {
class TBox : public TPersistent {
  DOZO_CLASS(TBox, TPersistent)
 public:
  int32_t Size = 0;
  void Assign(const TPersistent* source) override {
    if (auto* b = dynamic_cast<const TBox*>(source)) {
      Size = b->Size;
      return;
    }
    TPersistent::Assign(source);
  }
};
DOZO_CLASS_IMPL(TBox) { p.Prop("Size", &TBox::Size).Default(0); }
}  // namespace

TEST(MorValueItem, PersistentObjectsAreCopiedIntoAndOwnershipMovesWithACopy) {
  TBox mine, theirs;
  theirs.Size = 9;
  TMorValueItem item;
  item.SetObject(&mine);
  item.SetObject(&theirs);  // the current persistent object copies the new one
  EXPECT_EQ(item.Object(), &mine);
  EXPECT_EQ(mine.Size, 9);
  item.SetObject(nullptr);  // nil clears instead of copying nothing
  EXPECT_EQ(item.Object(), nullptr);

  TMorValueCollection values;
  TMorValueItem* owner = values.Add();
  owner->SetName(u"Owned");
  owner->SetOwnObject(true);
  owner->SetObject(new TBox());
  TMorValueCollection copy;
  copy.MergeFrom(&values, true);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Items(0)->Object(), owner->Object());
  EXPECT_TRUE(copy.Items(0)->OwnObject());
  EXPECT_FALSE(owner->OwnObject());  // freed once, by the copy (the sanitizer checks)
}

TEST(MorValueCollection, NamedValuesAndMerging) {
  TMorValueCollection values;
  TMorValueItem* a = values.Add();
  a->SetName(u"Alpha");
  a->SetValue(Variant(int32_t{1}));
  TMorValueItem* b = values.Add();
  b->SetName(u"Beta");
  values.SetVariantValue(u"beta", Variant(u"two"));
  values.SetVariantValue(u"Gamma", Variant(u"ignored"));
  EXPECT_EQ(values.Count(), 2);
  EXPECT_EQ(values.GetVariantValue(u"BETA"), Variant(u"two"));
  EXPECT_TRUE(values.GetVariantValue(u"Gamma").IsEmpty());
  EXPECT_EQ(values.GetObjectValue(u"Alpha"), nullptr);

  TMorValueCollection source;
  TMorValueItem* s1 = source.Add();
  s1->SetName(u"alpha");
  s1->SetValue(Variant(int32_t{10}));
  TMorValueItem* s2 = source.Add();
  s2->SetName(u"Delta");
  s2->SetValue(Variant(int32_t{4}));
  values.MergeFrom(&source, false);
  EXPECT_EQ(values.Count(), 2);
  EXPECT_EQ(values.GetVariantValue(u"Alpha"), Variant(int32_t{10}));
  values.MergeFrom(&source, true);
  EXPECT_EQ(values.Count(), 3);
  EXPECT_EQ(values.GetVariantValue(u"Delta"), Variant(int32_t{4}));
  values.MergeFrom(nullptr, true);
  EXPECT_EQ(values.Count(), 3);
}

TEST(MorCollectionItem, ReferenceCounting) {
  auto* c = new TMorCollection(nullptr, TMorNamedItem::StaticClass());
  TMorCollectionItem* item = c->Add();
  EXPECT_EQ(item->RefCount(), 1);
  {
    TIntfRef<IMorSerializableItem> ref(item);
    EXPECT_EQ(item->RefCount(), 2);
  }
  EXPECT_EQ(item->RefCount(), 1);
  // Removed from its collection, the item lives until its last reference goes.
  item->_AddRef();
  item->SetCollection(nullptr);
  EXPECT_EQ(c->Count(), 0);
  item->_Release();  // the collection's reference
  EXPECT_EQ(item->_Release(), 0);
  delete c;
}

TEST(MorCollectionItemDeathTest, FreeingAReferencedItemStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TMorCollection c(nullptr, TMorNamedItem::StaticClass());
        c.Add()->_AddRef();
        c.Clear();
      },
      "Invalid pointer operation");
}

TEST(MorImageItem, CustomDataValues) {
  TMorImageItem item;
  item.SetCustomData(" Color = red ;flag; Empty=;size=10");
  struct Case {
    AnsiString key;
    bool found;
    AnsiString value;
  } cases[] = {{"color", true, "red"}, {"FLAG", true, "flag"}, {"empty", false, ""}, {"size", true, "10"},
               {"missing", false, ""}};
  for (const auto& tc : cases) {
    AnsiString v = "x";
    EXPECT_EQ(item.GetCustomDataValue(tc.key, v), tc.found) << tc.key;
    EXPECT_EQ(v, tc.value) << tc.key;
  }
}

namespace {
// A registered bitmap resource of w x h whose bottom-left pixel is the mask colour.
void RegisterBitmap(const WideString& name, int w, int h) {
  TBitmap b(w, h);
  b.Canvas().SetPixel(0, h - 1, clFuchsia);
  b.Canvas().SetPixel(1, 0, clBlue);
  TBytes bytes = b.SaveToBytes();
  RegisterResource(kMainModule, kBitmapResourceType, name,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

class TGalleryItem : public TMorImageItem {
  DOZO_CLASS(TGalleryItem, TMorImageItem)
};
DOZO_CLASS_IMPL(TGalleryItem) {}
}  // namespace

TEST_F(Framework, ImageIndexesFollowTheSharedListOfTheClass) {
  RegisterBitmap(u"IconWide", 20, 12);
  RegisterBitmap(u"IconSmall", 8, 8);
  TMorApplication* app = MorApplication::GetApplication();
  auto* resources = new TMorResourceMngr();
  app->RegisterManager(resources, nullptr);
  resources->RegisterClass(TGalleryItem::StaticClass(), u"Gallery", nullptr);

  TMorImageCollection items(nullptr, TGalleryItem::StaticClass());
  auto* first = static_cast<TGalleryItem*>(items.Add());
  first->SetBitmapRes("iconwide");  // resource names ignore case
  auto* second = static_cast<TGalleryItem*>(items.Add());
  second->SetId("IconSmall");  // no BitmapRes: the Id names the bitmap
  auto* missing = static_cast<TGalleryItem*>(items.Add());
  missing->SetBitmapRes("NoSuchIcon");
  auto* none = static_cast<TGalleryItem*>(items.Add());

  EXPECT_EQ(first->GetImageIndex(), 0);
  EXPECT_EQ(second->GetImageIndex(), 1);
  EXPECT_EQ(missing->GetImageIndex(), -1);
  EXPECT_TRUE(missing->GetBitmap().Empty());
  EXPECT_EQ(none->GetImageIndex(), -1);
  TImageList* list = resources->GetImageList(TGalleryItem::StaticClass());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(first->ImageList(), list);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Width(), 20);  // from the first bitmap
  EXPECT_EQ(list->Height(), 12);
  EXPECT_EQ(qAlpha(list->ImageAt(0)->pixel(0, 11)), 0);  // bottom-left colour masked out
  EXPECT_EQ(qAlpha(list->ImageAt(0)->pixel(1, 0)), 255);
  EXPECT_EQ(second->GetBitmap().Width(), 8);
  EXPECT_EQ(first->GetImageIndex(), 0);  // loaded once

  // A new BitmapRes reloads into a new position; a new Id with BitmapRes set keeps everything.
  first->SetBitmapRes("IconSmall");
  EXPECT_EQ(first->GetImageIndex(), 2);
  second->SetId("IconWide");
  EXPECT_EQ(second->GetImageIndex(), 1);
  // Assign copies the picture fields and the index, not the name.
  auto* copy = static_cast<TGalleryItem*>(items.Add());
  copy->SetName(u"Copy");
  copy->Assign(first);
  EXPECT_EQ(copy->GetImageIndex(), 2);
  EXPECT_EQ(copy->BitmapRes(), "IconSmall");
  EXPECT_EQ(copy->Name(), u"Copy");
  EXPECT_EQ(copy->GetBitmap().Width(), 8);

  // A class no category lists gets no image list.
  TMorImageItem plainItem;
  plainItem.SetBitmapRes("IconWide");
  EXPECT_EQ(plainItem.GetBitmap().Width(), 20);
  EXPECT_EQ(plainItem.GetImageIndex(), -1);
}

TEST_F(Framework, ImageCategories) {
  TMorResourceMngr m;
  TImageList external;
  EXPECT_EQ(m.RegisterClassName("TOne", u"First", nullptr), 0);
  EXPECT_EQ(m.RegisterClassName("TAnother", u"first", &external), 0);  // same category; sorted names
  EXPECT_EQ(m.Categories().Count(), 1);
  EXPECT_EQ(m.GetImageListByName("tone"), &external);
  EXPECT_FALSE(m.Categories().Items(0)->OwnsImageList());
  EXPECT_THROW(m.RegisterClassName("TONE", u"First", nullptr), EStringListError);

  m.RegisterClassNames({"TShared", "TOwn"}, nullptr, u"Second");
  m.RegisterClassName("TShared", u"Third", nullptr);
  TImageList* second = m.GetImageListByName("TShared");  // the category made first wins
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(m.Categories().Items(1)->OwnsImageList());
  TImageList late;
  m.RegisterClassName("TLate", u"Second", &late);  // a created list stays in place
  EXPECT_EQ(m.GetImageListByName("TLate"), second);
  EXPECT_EQ(m.GetImageListByName("TUnknown"), nullptr);
  EXPECT_EQ(m.GetImageList(nullptr), nullptr);

  IMorResourceProvider* found = nullptr;
  TMorApplication* app = MorApplication::GetApplication();
  EXPECT_FALSE(app->FindManagerByInterface(found));
  app->RegisterManager(new TMorResourceMngr(), nullptr);
  EXPECT_TRUE(app->FindManagerByInterface(found));
  EXPECT_EQ(GetResourceProvider(), found);
}

namespace {
class TListOwner : public TInterfacedPersistent {
  DOZO_CLASS(TListOwner, TInterfacedPersistent)
 public:
  TListOwner() : list(new TMorObjectList()) { list->SetDefaultItemClass(TBox::StaticClass()); }
  ~TListOwner() override { list->_Release(); }
  TMorObjectList* List() const { return list; }
  TMorObjectList* list;
};
DOZO_CLASS_IMPL(TListOwner) { p.ReadOnly("List", &TListOwner::List); }
}  // namespace

namespace {
// A list item that holds a list of its own kind: documents can nest them without end.
class TNestingItem : public TInterfacedPersistent {
  DOZO_CLASS(TNestingItem, TInterfacedPersistent)
 public:
  TNestingItem() : list(new TMorObjectList()) { list->SetDefaultItemClass(TNestingItem::StaticClass()); }
  ~TNestingItem() override { list->_Release(); }
  TMorObjectList* List() const { return list; }
  TMorObjectList* list;
};
DOZO_CLASS_IMPL(TNestingItem) { p.ReadOnly("List", &TNestingItem::List); }

std::string NestedItems(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "<Item Class=\"TNestingItem\"><List>";
  for (int i = 0; i < levels; ++i) s += "</List></Item>";
  return "<Model><List>" + s + "</List></Model>";
}

int ListDepth(const TNestingItem& top) {
  int depth = 0;
  for (const TNestingItem* n = &top; n->list->Count() > 0; n = static_cast<TNestingItem*>(n->list->Items(0))) ++depth;
  return depth;
}
}  // namespace

TEST_F(Framework, NestedObjectListsKeepCountingTheDepthOfTheWalk) {
  RegisterClasses({TNestingItem::StaticClass()});
  struct Case {
    int levels;
    bool refused;
  } cases[] = {{10, false}, {300, true}};
  for (const Case& c : cases) {
    TXmlDocument doc;
    doc.LoadFromUtf8(NestedItems(c.levels));
    TXMLReader reader;
    reader.SetDOM(&doc);
    TClassSerializer r;
    std::vector<WideString> errors;
    r.OnError = [&](TClassSerializer&, const WideString& m) { errors.push_back(m); };
    TNestingItem top;
    r.DeserializeObject(reader.DocumentElement(), reader, nullptr, u"Model", &top);
    if (c.refused) {
      EXPECT_LE(ListDepth(top), r.MaxDepth) << c.levels;
      ASSERT_FALSE(errors.empty()) << c.levels;
      EXPECT_NE(errors[0].find(u"nested too deeply"), WideString::npos);
    } else {
      EXPECT_EQ(ListDepth(top), c.levels);
      EXPECT_TRUE(errors.empty());
    }
  }
  // 20,000 nested items: refused by the document's own nesting cap, within bounded memory.
  ResetPeakResident();
  const uint64_t before = PeakResidentBytes();
  TClassSerializer r;
  TNestingItem top;
  EXPECT_THROW(LoadObjectFromXML(r, NestedItems(20000), u"Model", &top), Exception);
  EXPECT_EQ(top.list->Count(), 0);
  EXPECT_LT(PeakResidentBytes() - before, 256u * 1024u * 1024u);
}

TEST_F(Framework, ObjectListsStoreTheirObjectsAsItems) {
  RegisterClasses({TBox::StaticClass(), TListOwner::StaticClass()});
  TListOwner model;
  auto* b1 = new TBox();
  b1->Size = 3;
  auto* b2 = new TBox();
  b2->Size = 5;
  model.list->Add(b1);
  model.list->Add(b2);

  TXMLWriter writer;
  writer.CreateOwnDOM();
  writer.SaveClassType = false;
  TClassSerializer s;
  s.SerializeObject(writer, u"Model", &model);
  TXmlNode listNode = writer.DOM()->DocumentElement().FindChildElement(u"List");
  ASSERT_TRUE(listNode);
  auto items = listNode.FindChildElements(u"Item");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].GetAttribute(u"Class"), u"TBox");
  EXPECT_EQ(items[1].GetAttribute(u"Size"), u"5");
  EXPECT_TRUE(writer.SaveClassType);  // switched on, and it stays on

  // Reading: the item class (named or not); other elements skipped; a class that is not
  // registered, or not of the item class, is reported and skipped.
  listNode.AppendElement(u"Item").SetAttribute(u"Size", u"8");
  listNode.AppendElement(u"Other").SetAttribute(u"Size", u"1");
  listNode.AppendElement(u"Item").SetAttribute(u"Class", u"TNotRegisteredAnywhere");
  listNode.AppendElement(u"Item").SetAttribute(u"Class", u"TClassSerializer");
  listNode.AppendElement(u"Item").SetAttribute(u"Class", u"TMorApplication");
  TListOwner back;
  back.list->Add(new TBox());
  TXMLReader reader;
  reader.SetDOM(writer.DOM());
  TClassSerializer r;
  std::vector<WideString> errors;
  r.OnError = [&](TClassSerializer&, const WideString& m) { errors.push_back(m); };
  r.DeserializeObject(reader.DocumentElement(), reader, nullptr, u"Model", &back);
  ASSERT_EQ(back.list->Count(), 3);
  EXPECT_EQ(static_cast<TBox*>(back.list->Items(0))->Size, 3);
  EXPECT_EQ(static_cast<TBox*>(back.list->Items(1))->Size, 5);
  EXPECT_EQ(static_cast<TBox*>(back.list->Items(2))->Size, 8);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find(u"TNotRegisteredAnywhere"), WideString::npos);
  EXPECT_NE(errors[1].find(u"TClassSerializer"), WideString::npos);
  EXPECT_NE(errors[2].find(u"TMorApplication"), WideString::npos);

  // A list without an item class makes nothing.
  TMorObjectList bare;
  TXmlDocument one;
  one.LoadFromUtf8("<L><Item Class=\"TBox\" Size=\"2\"/></L>");
  TXMLReader oneReader;
  oneReader.SetDOM(&one);
  errors.clear();
  r.DeserializeObject(one.DocumentElement(), oneReader, nullptr, u"L", &bare);
  EXPECT_EQ(bare.Count(), 0);
  EXPECT_EQ(errors.size(), 1u);

  // Assign shares the objects and gives up ownership.
  TMorObjectList shared;
  shared.Assign(back.list);
  EXPECT_FALSE(shared.OwnsObjects());
  EXPECT_EQ(shared.Items(2), back.list->Items(2));
}

namespace {

TEST(MorCollection, AcceptingModeKeepsDuplicateNamesAlsoThroughAssign) {
  TMorCollection coll(nullptr, TMorNamedItem::StaticClass());
  static_cast<TMorNamedItem*>(coll.Add())->SetName(u"Alpha");
  EXPECT_EQ(coll.DuplicateMode(), TDuplicates::dupError);
  EXPECT_THROW(static_cast<TMorNamedItem*>(coll.Add())->SetName(u"alpha"), EMorCollectionError);
  coll.SetDuplicateMode(TDuplicates::dupAccept);
  auto* second = static_cast<TMorNamedItem*>(coll.Add());
  EXPECT_NO_THROW(second->SetName(u"ALPHA"));
  EXPECT_EQ(second->Name(), u"ALPHA");
  // Assigning from another collection's item takes its name even when it is used already.
  TMorCollection other(nullptr, TMorNamedItem::StaticClass());
  auto* src = static_cast<TMorNamedItem*>(other.Add());
  src->SetName(u"Alpha");
  auto* third = static_cast<TMorNamedItem*>(coll.Add());
  third->Assign(src);
  EXPECT_EQ(third->Name(), u"Alpha");
}

}  // namespace
