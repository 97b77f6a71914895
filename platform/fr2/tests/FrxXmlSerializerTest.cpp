#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "FrxXmlSerializer.h"

using namespace dozo;

namespace {

// Records what it saw when Loaded ran: the tree must be complete and no longer loading.
class TProbeView : public TfrxMemoView {
  DOZO_CLASS(TProbeView, TfrxMemoView)
 public:
  size_t objectsSeen = 0;
  bool loadingSeen = true;
  void Loaded() override {
    objectsSeen = Root()->AllObjects().size();
    loadingSeen = IsLoading();
  }
};
DOZO_CLASS_IMPL(TProbeView) {}

void Classes() {
  static const bool once = [] {
    StartupFrxClasses();
    RegisterClass(TProbeView::StaticClass());
    return true;
  }();
  (void)once;
}

template <class T>
T* Add(TfrxComponent* parent, const char* name) {
  auto* c = new T;
  c->SetParent(parent);
  c->SetName(name);
  return c;
}

// A report holding every band kind and view kind this engine stores.
void Fill(TfrxReport& report) {
  report.ScriptText = u"begin\n  Memo1.Text := 'x & <y>';\nend.";
  report.EngineOptions()->ConvertNulls = false;
  report.EngineOptions()->DoublePass = true;
  report.DotMatrixReport = true;
  auto* page = Add<TfrxReportPage>(&report, "Page1");
  page->PaperWidth = 297, page->PaperHeight = 210, page->LeftMargin = 12.5, page->Columns = 2;
  Add<TfrxReportTitle>(page, "ReportTitle1")->Height = 40;
  Add<TfrxPageHeader>(page, "PageHeader1");
  Add<TfrxColumnHeader>(page, "ColumnHeader1");
  auto* group = Add<TfrxGroupHeader>(page, "GroupHeader1");
  group->Condition = u"Sales.\"Region\"";
  auto* master = Add<TfrxMasterData>(page, "MasterData1");
  master->DataSetName = "Sales", master->RowCount = 3, master->Stretched = true;
  master->ChildName = "Child1";
  auto* memo = Add<TfrxMemoView>(master, "Memo1");
  memo->Left = 1.25, memo->Top = 2, memo->Width = 100.5, memo->Height = 18;
  memo->Text = u"Total: [Sales.\"Amount\" * 2]\r\nZweite Zeile — ünï \"q\" <tag>";
  memo->DisplayFormat = u"%2.2f";
  memo->HAlign = TfrxHAlign::haRight, memo->VAlign = TfrxVAlign::vaCenter;
  memo->WordWrap = false, memo->ParentFont = false;
  memo->StretchMode = TfrxStretchMode::smMaxHeight;
  memo->Color = 0x00FF00, memo->URL = u"https://example.org/?a=1&b=2", memo->Cursor = -21;
  memo->Printable = false;
  memo->Frame()->Typ = TSet<TfrxFrameType>{TfrxFrameType::ftLeft, TfrxFrameType::ftBottom};
  memo->Frame()->Style = TfrxFrameStyle::fsDouble, memo->Frame()->Width = 0.5;
  memo->Frame()->Color = 0x0000FF;
  auto* picture = Add<TfrxPictureView>(master, "Picture1");
  picture->Picture = std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11);
  picture->Stretched = false;
  Add<TfrxShapeView>(master, "Shape1")->Shape = TfrxShapeKind::skEllipse;
  Add<TfrxLineView>(master, "Line1")->Diagonal = true;
  Add<TfrxDetailData>(page, "DetailData1");
  Add<TfrxSubdetailData>(page, "SubdetailData1");
  Add<TfrxChild>(page, "Child1");
  Add<TfrxGroupFooter>(page, "GroupFooter1");
  Add<TfrxColumnFooter>(page, "ColumnFooter1");
  Add<TfrxReportSummary>(page, "ReportSummary1");
  Add<TfrxPageFooter>(page, "PageFooter1");
  auto* dialog = Add<TfrxDialogPage>(&report, "DialogPage1");
  dialog->Caption = u"Choose";
}

// Every published and defined property of a and b, compared by value, and their trees.
void ExpectSameProps(const TObject& a, const TObject& b, const std::string& path) {
  ASSERT_EQ(a.ClassName(), b.ClassName()) << path;
  for (const TPropInfo* p : a.ClassType()->Properties()) {
    if (!p->IsReadable() || p->Kind == TTypeKind::tkMethod) continue;
    if (p->Kind == TTypeKind::tkClass) {
      if (p->GetObj) {
        TObject* sa = p->GetObj(a);
        TObject* sb = p->GetObj(b);
        if (sa && sb) ExpectSameProps(*sa, *sb, path + "." + p->Name);
      }
      continue;
    }
    EXPECT_EQ(GetPropText(a, *p), GetPropText(b, *p)) << path << "." << p->Name;
  }
}

void ExpectSameTree(TfrxComponent& a, TfrxComponent& b) {
  ExpectSameProps(a, b, a.Name());
  std::vector<TfrxDefinedProperty> da, db;
  a.DefineProperties(da);
  b.DefineProperties(db);
  ASSERT_EQ(da.size(), db.size());
  for (size_t i = 0; i < da.size(); ++i) {
    TMemoryStream ma, mb;
    {
      TWriter wa(ma), wb(mb);
      da[i].Write(wa);
      db[i].Write(wb);
    }
    EXPECT_EQ(ma.Size(), mb.Size()) << a.Name() << "." << da[i].Name;
    EXPECT_EQ(0, std::memcmp(ma.Memory(), mb.Memory(), static_cast<size_t>(ma.Size())));
  }
  ASSERT_EQ(a.Objects().size(), b.Objects().size()) << a.Name();
  for (size_t i = 0; i < a.Objects().size(); ++i) ExpectSameTree(*a.Objects()[i], *b.Objects()[i]);
}

TEST(FrxXmlSerializer, ADefinitionLoadsBackPropertyByPropertyAndSavesIdentically) {
  Classes();
  TfrxReport report;
  Fill(report);
  const std::string xml = SaveReportToXml(report);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>", 0), 0u) << xml.substr(0, 80);

  TfrxReport back;
  LoadReportFromXml(back, xml);
  ExpectSameTree(report, back);
  auto* memo = static_cast<TfrxMemoView*>(back.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text, u"Total: [Sales.\"Amount\" * 2]\r\nZweite Zeile — ünï \"q\" <tag>");
  EXPECT_EQ(memo->Frame()->Width, 0.5);
  EXPECT_EQ(static_cast<TfrxPictureView*>(back.FindObject("Picture1"))->Picture,
            std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11));
  EXPECT_FALSE(back.EngineOptions()->ConvertNulls);
  EXPECT_EQ(SaveReportToXml(back), xml);
}

TEST(FrxXmlSerializer, LoadedRunsOnceTheWholeTreeIsRead) {
  Classes();
  TfrxReport report;
  auto* page = Add<TfrxReportPage>(&report, "Page1");
  auto* probe = Add<TProbeView>(page, "Probe");
  (void)probe;
  Add<TfrxMemoView>(page, "After1");
  Add<TfrxMemoView>(page, "After2");
  TfrxReport back;
  LoadReportFromXml(back, SaveReportToXml(report));
  auto* loaded = static_cast<TProbeView*>(back.FindObject("Probe"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->objectsSeen, 4u);
  EXPECT_FALSE(loaded->loadingSeen);
}

std::string Nested(int depth) {
  std::string s = "<?xml version=\"1.0\" standalone=\"yes\"?><TfrxReport><TfrxReportPage>";
  for (int i = 0; i < depth; ++i) s += "<TfrxChild>";
  for (int i = 0; i < depth; ++i) s += "</TfrxChild>";
  return s + "</TfrxReportPage></TfrxReport>";
}

TEST(FrxXmlSerializer, ABadDefinitionNamesWhatIsWrongAndLeavesTheReportCleared) {
  Classes();
  const std::string head = "<?xml version=\"1.0\" standalone=\"yes\"?>";
  struct {
    std::string xml;
    std::string message;
    TfrxXmlLimits limits;
  } table[] = {
      {head + "<TfrxReport><TfrxReportPage><TEvil/></TfrxReportPage></TfrxReport>",
       "\"TEvil\" is not a registered object class (element TEvil)", {}},
      {head + "<TfrxReport><TfrxReport/></TfrxReport>", "\"TfrxReport\" is not a registered object class", {}},
      {head + "<TfrxReport><TfrxMemoView Bogus=\"1\"/></TfrxReport>",
       "unknown property \"Bogus\" (element TfrxMemoView)", {}},
      {head + "<TfrxReport><TfrxMemoView Frame.Nope=\"1\"/></TfrxReport>", "unknown property \"Frame.Nope\"", {}},
      {head + "<TfrxReport><TfrxMemoView HAlign=\"haSideways\"/></TfrxReport>", "\"HAlign\": ", {}},
      {head + "<TfrxReport><TfrxMemoView Left=\"wide\"/></TfrxReport>", "\"Left\": ", {}},
      {head + "<TfrxReport><TfrxMemoView Name=\"1 bad\"/></TfrxReport>", "\"Name\": ", {}},
      {head + "<TfrxReport><TfrxPictureView Picture=\"***\"/></TfrxReport>", "\"Picture\" is not base64", {}},
      {head + "<TfrxReport><TfrxPictureView Picture=\"CgEAAAA=\"/></TfrxReport>",  // a cut binary
       "\"Picture\": Stream read error", {}},
      {head + "<TfrxReport><TfrxPictureView Picture=\"CAg=\"/></TfrxReport>",  // false, not binary
       "\"Picture\": Invalid property value", {}},
      {head + "<TfrxReport><TfrxMemoView", "Report definition: ", {}},
      {head + "<Other/>", "the top element is Other, not TfrxReport", {}},
      {head, "Report definition: ", {}},  // the parser refuses a document without an element
      {Nested(70), "objects nested too deeply (element TfrxChild)", {}},
      {Nested(10), "too many objects", TfrxXmlLimits{.MaxObjects = 5}},
      {head + "<TfrxReport><TfrxMemoView Text=\"" + std::string(50, 'x') + "\"/></TfrxReport>",
       "the value of \"Text\" is too long", TfrxXmlLimits{.MaxValueLength = 49}},
  };
  for (const auto& row : table) {
    TfrxReport report;
    Fill(report);
    try {
      LoadReportFromXml(report, row.xml, row.limits);
      ADD_FAILURE() << "loaded: " << row.xml;
    } catch (const EfrxLoadError& e) {
      EXPECT_NE(WideToUtf8(e.Message()).find(row.message), std::string::npos)
          << WideToUtf8(e.Message()) << "\n  wanted: " << row.message;
    }
    EXPECT_TRUE(report.Objects().empty()) << row.xml;
    EXPECT_TRUE(report.ScriptText.empty());
    EXPECT_TRUE(report.EngineOptions()->ConvertNulls);
  }
}

TEST(FrxXmlSerializer, ADeepDefinitionWithinTheLimitLoads) {
  Classes();
  TfrxReport report;
  LoadReportFromXml(report, Nested(60));
  EXPECT_EQ(report.AllObjects().size(), 61u);
}

}  // namespace
