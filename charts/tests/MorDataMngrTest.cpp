#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "MorApplication.h"
#include "MorDataMngr.h"
#include "MorFilterManager.h"
#include "MorResources.h"
#include "XmlDom.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

const std::string kFixture = std::string(DOZO_CHARTS_FIXTURES) + "/DataModels.xml";

class TTestOptions : public TMorCommonOptions {
  DOZO_CLASS(TTestOptions, TMorCommonOptions)
 public:
  bool Flag() const { return flag_; }
  void SetFlag(bool f) { flag_ = f; }
  int32_t Count() const { return count_; }
  void SetCount(int32_t c) { count_ = c; }

 private:
  bool flag_ = false;
  int32_t count_ = 0;
};

TMorDataMngr* DataMngr() {
  StartupMorDataMngr();
  TMorApplication* app = MorApplication::GetApplication();
  if (!GetDataMngr(app)) app->RegisterManager(new TMorDataMngr(), nullptr);
  return GetDataMngr(app);
}

// The profile the fixture's archive connection names.
void AddCertifiedProfile() {
  TMorDBConnectionProfiles* profiles = DataMngr()->DBConnectionProfiles();
  if (profiles->FindItem(u"Certified Link", kKeyName)) return;
  TMorDBConnectionProfile* p = profiles->Add();
  p->SetName(u"Certified Link");
  p->SetConnectionClass(u"TobCertifiedConn");
  p->SetProviderName(u"CertProvider.1");
  p->SetDBMSKind(dbmsPostgre);
}

void Read(TMorDataModelsCntr& c, const std::string& xml) {
  std::istringstream in(xml);
  c.LoadFromStream(in);
}

std::string One(const std::string& connectionAttributes, const std::string& inner = {}) {
  return "<MorDataModels><DBConnections><DBConnection Name=\"C\" " + connectionAttributes + ">" + inner +
         "</DBConnection></DBConnections></MorDataModels>";
}

fs::path TempDir() {
  fs::path p = fs::temp_directory_path() / ("mordatamngr-" + std::to_string(::getpid()));
  fs::create_directories(p);
  return p;
}

}  // namespace

DOZO_CLASS_IMPL(TTestOptions) {
  p.Prop("Flag", &TTestOptions::Flag, &TTestOptions::SetFlag).Default(false);
  p.Prop("Count", &TTestOptions::Count, &TTestOptions::SetCount).Default(0);
}

TEST(MorDataMngr, FixtureIsWellFormed) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint (libxml2-utils) is absent";
  EXPECT_EQ(std::system(("xmllint --noout '" + kFixture + "'").c_str()), 0);
}

TEST(MorDataMngr, FixtureReadsValueByValue) {
  AddCertifiedProfile();
  TMorDataModelsCntr c;
  c.LoadFromFile(Utf8ToWide(kFixture));
  EXPECT_EQ(c.FileName(), Utf8ToWide(kFixture));
  ASSERT_EQ(c.DBConnections()->Count(), 2);

  TMorDBConnection* sales = c.DBConnections()->Items(0);
  EXPECT_EQ(sales->Name(), u"Sales");
  EXPECT_EQ(sales->DisplayName(), u"Sales database");
  EXPECT_EQ(sales->Tag(), 4);
  EXPECT_EQ(sales->GUID(), u"{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(sales->GenericDB()->GUID(), sales->GUID());
  EXPECT_EQ(sales->ConnClass(), u"TobLocalConn");
  EXPECT_EQ(sales->ConnectionString(), u"Data Source=sales;User=reader;Password=s3cret");
  EXPECT_EQ(sales->AfterConnectScript(), u"SET DATEFORMAT ymd");
  EXPECT_EQ(sales->ID(), 17);
  EXPECT_TRUE(sales->IsCompleteConnectionString());  // recomputed: the attribute said False
  EXPECT_EQ(sales->GenericDB()->DBMSKind(), dbmsOracle);
  EXPECT_EQ(sales->GetKey(kKeyGUID, 1), sales->GUID());
  EXPECT_EQ(sales->GetItemText(), u"Sales database");
  EXPECT_NE(dynamic_cast<IMorDMItem*>(static_cast<TObject*>(sales)), nullptr);

  ASSERT_EQ(sales->ServerMap()->Count(), 2);
  EXPECT_EQ(sales->ServerMap()->Items(0)->ServerId(), 3);
  EXPECT_EQ(sales->ServerMap()->Items(0)->State(), psPublished);
  EXPECT_EQ(sales->ServerMap()->Items(1)->ServerId(), 9);
  EXPECT_EQ(sales->ServerMap()->Items(1)->State(), psUnpublished);

  ASSERT_EQ(sales->DataModels()->Count(), 2);
  TMorDataModel* orders = sales->DataModels()->Items(0);
  EXPECT_EQ(orders->Name(), u"Orders");
  EXPECT_EQ(orders->DisplayName(), u"Open orders");
  EXPECT_EQ(orders->GUID(), u"{AAAAAAAA-0000-0000-0000-000000000001}");
  EXPECT_EQ(orders->Query()->GUID(), orders->GUID());
  EXPECT_EQ(orders->Connection(), sales);
  EXPECT_EQ(orders->Container(), &c);
  EXPECT_EQ(orders->Query()->ConnClass(), u"TobLocalConn");
  EXPECT_EQ(orders->Query()->QueryType(), u"1");
  EXPECT_EQ(orders->Query()->SQL(), u"SELECT * FROM Orders WHERE Open = :open");
  EXPECT_EQ(orders->Query()->Parameters(), (std::vector<WideString>{u"open=1"}));
  TMorDataModel* customers = sales->DataModels()->Items(1);
  EXPECT_EQ(customers->Tag(), 2);
  EXPECT_EQ(customers->Query()->SQL(), u"SELECT Name, Region FROM Customers");
  EXPECT_TRUE(customers->Query()->Parameters().empty());

  TMorDBConnection* archive = c.DBConnections()->Items(1);
  EXPECT_EQ(archive->Name(), u"Archive");
  EXPECT_EQ(archive->ID(), 18);
  EXPECT_FALSE(archive->IsCompleteConnectionString());  // empty, whatever the attribute said
  EXPECT_EQ(archive->ServerConnectionString(), u"Host=archive;Connection Type=Certified Link;Port=1");
  EXPECT_EQ(archive->ConnClass(), u"TobCertifiedConn");
  EXPECT_EQ(archive->GenericDB()->ConnClass(), u"TobCertifiedConn");
  EXPECT_EQ(archive->GenericDB()->ProviderName(), u"CertProvider.1");
  EXPECT_EQ(archive->GenericDB()->DBMSKind(), dbmsPostgre);
  EXPECT_EQ(archive->GenericDB()->GUID(), archive->GUID());
  ASSERT_EQ(archive->DataModels()->Count(), 1);
  EXPECT_EQ(archive->DataModels()->Items(0)->Query()->ConnClass(), u"TobCertifiedConn");
}

TEST(MorDataMngr, DatabaseTypeRules) {
  struct Case {
    std::string attributes;
    TDBMSKind kind;
    const char16_t* connClass;
  };
  const Case cases[] = {
      {"ConnClass=\"A\" ConnectionString=\"x\" DBType=\"Oracle\"", dbmsOracle, u"A"},
      {"ConnClass=\"A\" ConnectionString=\"x\" DBType=\"MSSQLServer\"", dbmsMSSQLServer, u"A"},
      // Empty: neither the class nor the kind is touched.
      {"ConnClass=\"A\" ConnectionString=\"x\" DBType=\"\"", dbmsNone, u"A"},
      // Unknown: put on record, the kind says so.
      {"ConnClass=\"A\" ConnectionString=\"x\" DBType=\"Quill\"", dbmsUnknown, u"A"},
      // No type, a complete string: the embedded component's class.
      {"ConnClass=\"A\" ConnectionString=\"x\"", dbmsNone, u"A"},
      // A connection type that names no profile leaves the class as read.
      {"ConnClass=\"A\" ServerConnectionString=\"Connection Type=Nobody\"", dbmsNone, u"A"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.attributes);
    TMorDataModelsCntr c;
    Read(c, One(k.attributes));
    ASSERT_EQ(c.DBConnections()->Count(), 1);
    EXPECT_EQ(c.DBConnections()->Items(0)->GenericDB()->DBMSKind(), k.kind);
    EXPECT_EQ(c.DBConnections()->Items(0)->ConnClass(), k.connClass);
  }
}

TEST(MorDataMngr, BadInputRaisesAndKeepsWhatWasRead) {
  TMorDataModelsCntr c;
  c.LoadFromFile(Utf8ToWide(kFixture));
  const std::string bad[] = {
      "<MorDataModels><DBConnections><DBConnection Name=\"A\"/><DBConnection Name=\"a\"/></DBConnections>"
      "</MorDataModels>",
      One("", "<DataModels><DataModel Name=\"M\"/><DataModel Name=\"M\"/></DataModels>"),
      "<MorDataModels><DBConnections>",
      "<Other/>",
      One("ID=\"seventeen\""),
  };
  for (const std::string& xml : bad) {
    SCOPED_TRACE(xml);
    EXPECT_THROW(Read(c, xml), EMorDataModelsError);
    EXPECT_EQ(c.DBConnections()->Count(), 2);
    EXPECT_EQ(c.DBConnections()->Items(0)->DataModels()->Count(), 2);
  }
  try {
    Read(c, bad[0]);
  } catch (const EMorDataModelsError& e) {
    EXPECT_NE(e.Message().find(u"A component named"), WideString::npos);
  }
  // Models of different connections may share a name.
  TMorDataModelsCntr ok;
  Read(ok,
       "<MorDataModels><DBConnections><DBConnection Name=\"A\"><DataModels><DataModel Name=\"M\"/></DataModels>"
       "</DBConnection><DBConnection Name=\"B\"><DataModels><DataModel Name=\"M\"/></DataModels></DBConnection>"
       "</DBConnections></MorDataModels>");
  EXPECT_EQ(ok.DBConnections()->Count(), 2);

  const WideString missing = Utf8ToWide((TempDir() / "missing.xml").string());
  EXPECT_THROW(c.LoadFromFile(missing), EMorDataModelsError);
  EXPECT_EQ(c.FileName(), Utf8ToWide(kFixture));
}

TEST(MorDataMngr, SettingsRestoreLoadsTheModelsFileOnceAndReadsProfiles) {
  const fs::path dir = TempDir();
  const fs::path file = dir / "models.xml";
  fs::copy_file(kFixture, file, fs::copy_options::overwrite_existing);
  TXmlDocument settings;
  settings.LoadFromUtf8(
      "<MorApp><Managers><TMorDataMngr DataModelsFile=\"" + file.string() +
      "\"><DBConnectionProfiles><Profile Name=\"P\" ConnectionClass=\"TobPConn\" DBMSKind=\"dbmsMySQL\""
      " ProviderName=\"Prov.2\"/></DBConnectionProfiles></TMorDataMngr></Managers></MorApp>");
  TMorDataMngr m;
  EXPECT_EQ(m.GetSettingsPath(), u"//MorApp/Managers/TMorDataMngr");
  m.SetSettings(MorApplication::GetApplication());
  m.Initialize(MorApplication::GetApplication(), &settings);
  EXPECT_EQ(m.DataModelsFile(), Utf8ToWide(file.string()));
  EXPECT_EQ(m.DataModels()->DBConnections()->Count(), 2);
  EXPECT_FALSE(m.DataModels()->Modified());
  ASSERT_EQ(m.DBConnectionProfiles()->Count(), 1);
  TMorDBConnectionProfile* p = m.DBConnectionProfiles()->Items(0);
  EXPECT_EQ(p->Name(), u"P");
  EXPECT_EQ(p->ConnectionClass(), u"TobPConn");
  EXPECT_EQ(p->DBMSKind(), dbmsMySQL);
  EXPECT_EQ(p->GetKey(kKeyProviderName, 1), u"Prov.2");

  // The same name again does not read the file again (it is gone now).
  fs::remove(file);
  m.DataModels()->SetModified(true);
  EXPECT_NO_THROW(m.SetDataModelsFile(Utf8ToWide(file.string())));
  EXPECT_TRUE(m.DataModels()->Modified());
  EXPECT_EQ(m.DataModels()->DBConnections()->Count(), 2);
  EXPECT_THROW(m.SetDataModelsFile(Utf8ToWide((dir / "other.xml").string())), EMorDataModelsError);
  EXPECT_EQ(m.DataModelsFile(), Utf8ToWide(file.string()));
  EXPECT_NE(m.FilterManager(), nullptr);
  fs::remove_all(dir);
}

TEST(MorDataMngr, OptionsLoadFromTextOnlyUnderTheirClassName) {
  struct Case {
    std::u16string text;
    bool flag;
    int32_t count;
  };
  const Case cases[] = {
      {u"TTestOptions:<Options Flag=\"True\" Count=\"5\"/>", true, 5},
      {u"TTestOptions:", false, 0},
      {u"Other:<Options Flag=\"True\" Count=\"5\"/>", false, 0},
      {u"<Options Flag=\"True\"/>", false, 0},
      {u"TTestOptions:<Wrong Flag=\"True\"/>", false, 0},
  };
  for (const Case& k : cases) {
    TTestOptions o;
    o.LoadFromText(k.text);
    EXPECT_EQ(o.Flag(), k.flag);
    EXPECT_EQ(o.Count(), k.count);
  }
}

TEST(MorDataMngr, ConnectionTypeImagesAreTwoDifferentFifteenPixelImages) {
  TImageList list;
  list.SetSize(15, 15);
  AddConnectionTypeImages(list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Width(), 15);
  EXPECT_EQ(list.Height(), 15);
  TBitmap a, b;
  a.SetSize(15, 15);
  b.SetSize(15, 15);
  ASSERT_TRUE(list.Draw(a.Canvas(), 0, 0, 0));
  ASSERT_TRUE(list.Draw(b.Canvas(), 0, 0, 1));
  int drawn = 0, differ = 0;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      if (a.Canvas().Pixel(x, y) != clWhite) ++drawn;
      if (a.Canvas().Pixel(x, y) != b.Canvas().Pixel(x, y)) ++differ;
    }
  EXPECT_GT(drawn, 40);   // a drum, not an empty square
  EXPECT_GT(differ, 10);  // the certified one is told apart
}

TEST(MorDataMngr, ANewItemHasItsOwnGuidAndTheQueryFollowsIt) {
  TMorDBConnections list;
  TMorDBConnection* a = list.Add();
  TMorDBConnection* b = list.Add();
  EXPECT_FALSE(a->GUID().empty());
  EXPECT_NE(a->GUID(), b->GUID());
  a->SetConnectionString(u"x");
  a->SetConnClass(u"Other");  // replaces the embedded connection, keeping its values
  EXPECT_EQ(a->GenericDB()->ConnClass(), u"Other");
  EXPECT_EQ(a->ConnectionString(), u"x");
  a->SetGUID(u"{G}");
  EXPECT_EQ(a->GenericDB()->GUID(), u"{G}");
  TMorDataModel* m = a->DataModels()->Add();
  m->SetGUID(u"{Q}");
  EXPECT_EQ(m->Query()->GUID(), u"{Q}");
}
