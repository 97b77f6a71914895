#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MorApplication.h"
#include "MorDataEncryption.h"
#include "MorPlugins.h"
#include "MorResources.h"
#include "MorSecurity.h"
#include "RtlSystem.h"
#include "RtlTempFolder.h"
#include "XmlDom.h"
#include "qelAlert.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

class ITestService : public virtual IInterface {
 public:
  virtual int Answer() = 0;
};

class TOptions : public TPersistent {
  DOZO_CLASS(TOptions, TPersistent)
 public:
  int32_t Size = 1;
};
DOZO_CLASS_IMPL(TOptions) { p.Prop("Size", &TOptions::Size).Default(1); }

class TTestManager : public TMorManager, public ITestService {
  DOZO_CLASS(TTestManager, TMorManager)
 public:
  TTestManager() : options(std::make_unique<TOptions>()) {}
  int32_t Level = 1;
  WideString Caption = u"default";
  std::unique_ptr<TOptions> options;
  TOptions* Options() const { return options.get(); }
  int Answer() override { return 1; }
};
DOZO_CLASS_IMPL(TTestManager) {
  p.Prop("Level", &TTestManager::Level).Default(1);
  p.Prop("Caption", &TTestManager::Caption);
  p.ReadOnly("Options", &TTestManager::Options);
}

class TSecondManager : public TMorManager, public ITestService {
  DOZO_CLASS(TSecondManager, TMorManager)
 public:
  int Answer() override { return 2; }
};
DOZO_CLASS_IMPL(TSecondManager) {}

// A manager whose state cannot be turned into text while memory is short.
bool gOutOfMemory = false;
class TGreedyManager : public TMorManager {
  DOZO_CLASS(TGreedyManager, TMorManager)
 public:
  int32_t Data() const {
    if (gOutOfMemory) throw std::bad_alloc();
    return data;
  }
  void SetData(int32_t v) { data = v; }
  int32_t data = 0;
};
DOZO_CLASS_IMPL(TGreedyManager) { p.Prop("Data", &TGreedyManager::Data, &TGreedyManager::SetData); }

int gCallbacks = 0;
void CountingCallback() { ++gCallbacks; }

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
void WriteAll(const std::string& name, const std::string& bytes) {
  fs::create_directories(fs::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << bytes;
}
size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

class Application : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/morapptestXXXXXX";
    dir_ = ::mkdtemp(tmpl);
    OverridePrivateTempBase(dir_);
    StartupAlerts();
    OverrideExecutableFilePath(Utf8ToWide(dir_ + "/host/client"));
    MorApplication::FreeApplication();
    StartupMorFramework();
    RegisterClasses({TTestManager::StaticClass(), TSecondManager::StaticClass()});
    gCallbacks = 0;
    settings_ = dir_ + "/VEDudarida.ias";
    plugins_ = dir_ + "/plugins";
  }
  void TearDown() override {
    MorApplication::FreeApplication();
    ShutdownAlerts();
    OverridePrivateTempBase("");
    OverrideExecutableFilePath(u"");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  size_t Warnings() {
    ShutdownAlerts();  // closes the log so it can be read whole
    // The host executable is overridden, so our code counts as a library and logs to obocx.log.
    const std::string log = ReadAll(PrivateTempFolder() + "/obocx.log") + ReadAll(PrivateTempFolder() + "/kelvra.log");
    return CountOf(log, " Warning [");
  }
  std::string SettingsXml(int level) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<MorApp Name=\"Kelvra\" Version=\"4.0\" ReporterVersion=\"3.1\">\n"
           "  <Managers>\n"
           "    <TMorPluginManager PluginsPath=\"" + plugins_ + "\"/>\n"
           "    <TTestManager Level=\"" + std::to_string(level) + "\" Caption=\"Hello\"><Options Size=\"12\"/></TTestManager>\n"
           "  </Managers>\n"
           "</MorApp>\n";
  }
  TMorApplication* Start() {
    TMorApplication* app = MorApplication::GetApplication();
    app->RegisterStartupCallback(&CountingCallback);
    app->Initialize(settings_, {TMorResourceMngr::StaticClass(), TTestManager::StaticClass()});
    return app;
  }
  std::string dir_, settings_, plugins_;
};

const char* kPluginFile =
    "<Libs>\n"
    "  <Lib Name=\"Conn\" Kind=\"slkDLL\" Description=\"Connections\">\n"
    "    <Plugins><Plugin Name=\"Odbc\" Id=\"OdbcIcon\" Category=\"Connection\"/></Plugins>\n"
    "  </Lib>\n"
    "  <Anything Name=\"Grammars\" Kind=\"slkPackage\" LibFile=\"/opt/other/gram.bpl\"/>\n"
    "</Libs>\n";

}  // namespace

TEST_F(Application, InitializeOverAPlainSettingsFileRestoresSavesAndRunsCallbacksOnce) {
  WriteAll(settings_, SettingsXml(7));
  WriteAll(plugins_ + "/conn.mpl", kPluginFile);
  TMorApplication* app = Start();

  EXPECT_EQ(app->Name, u"Kelvra");
  EXPECT_EQ(app->Version, "4.0");
  EXPECT_EQ(app->ReporterVersion, "3.1");
  EXPECT_FALSE(app->SettingsEnciphered());
  ASSERT_EQ(app->ManagerCount(), 4);
  EXPECT_EQ(app->Managers(0)->ClassType(), TMorPluginManager::StaticClass());
  EXPECT_EQ(app->Managers(1)->ClassType(), TMorSecurityManager::StaticClass());
  EXPECT_EQ(app->Managers(2)->ClassType(), TMorResourceMngr::StaticClass());
  auto* test = app->FindManager<TTestManager>();
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->Level, 7);
  EXPECT_EQ(test->Caption, u"Hello");
  EXPECT_EQ(test->Options()->Size, 12);
  EXPECT_EQ(test->GetApplication(), app);
  EXPECT_EQ(gCallbacks, 1);
  // The plug-in unit's start-up procedure ran too: plug-in icons have their category.
  EXPECT_NE(GetResourceProvider()->GetImageListByName("TMorPluginDef"), nullptr);

  TMorPluginManager* plugins = MorPlugins::GetPluginManager();
  ASSERT_NE(plugins, nullptr);
  EXPECT_EQ(plugins->PluginsPath(), plugins_ + "/");  // a trailing delimiter is added
  ASSERT_EQ(plugins->Libs().Count(), 3);
  EXPECT_EQ(plugins->Libs().Items(0)->Kind(), TMorLibKind::slkInternal);
  EXPECT_EQ(plugins->Libs().Items(0)->Description(), "Internal Plugin Library");
  EXPECT_TRUE(plugins->Libs().Items(0)->Loaded());
  TMorPluginLib* conn = plugins->Libs().Items(1);
  EXPECT_EQ(conn->Name(), u"Conn");
  EXPECT_EQ(conn->Kind(), TMorLibKind::slkDLL);
  ASSERT_EQ(conn->Plugins()->Count(), 1);
  EXPECT_EQ(conn->Plugins()->Items(0)->Category(), "Connection");
  EXPECT_EQ(plugins->Libs().Items(2)->Name(), u"Grammars");  // any element name is a library
  // Described libraries are never loaded; the file they would come from is only recorded.
  EXPECT_FALSE(conn->LoadLib());
  EXPECT_FALSE(conn->Loaded());
  EXPECT_EQ(conn->Handle(), 0u);
  EXPECT_EQ(conn->LibFile(), plugins_ + "/Conn.dll");
  EXPECT_FALSE(plugins->Libs().Items(2)->LoadLib());
  EXPECT_EQ(plugins->Libs().Items(2)->LibFile(), "/opt/other/gram.bpl");
  EXPECT_EQ(conn->Plugins()->Items(0)->ResourceModule(), 0u);

  // Saving replaces the manager's element and keeps the plain form.
  test->Level = 9;
  test->SetModified();
  test->SaveSettings(nullptr);
  EXPECT_FALSE(test->GetModified());
  const std::string saved = ReadAll(settings_);
  EXPECT_EQ(CountOf(saved, "<TTestManager"), 1u) << saved;
  EXPECT_NE(saved.find("Level=\"9\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("<TMorPluginManager"), std::string::npos);
  EXPECT_EQ(saved.find("Class="), std::string::npos);  // manager elements carry no class

  // Start-up procedures registered after Initialize are never run.
  app->RegisterStartupCallback(&CountingCallback);
  EXPECT_EQ(gCallbacks, 1);

  MorApplication::FreeApplication();
  StartupMorFramework();
  TMorApplication* again = Start();
  EXPECT_EQ(again->FindManager<TTestManager>()->Level, 9);
  EXPECT_EQ(again->FindManager<TTestManager>()->Options()->Size, 12);
  EXPECT_EQ(gCallbacks, 2);
  EXPECT_EQ(Warnings(), 0u);
}

TEST_F(Application, InitializeOverAnEncipheredSettingsFileKeepsItEnciphered) {
  WriteAll(settings_, MorDataEncryption::EncryptBytes(SettingsXml(5), DefaultDataPassPhrase()));
  TMorApplication* app = Start();
  EXPECT_TRUE(app->SettingsEnciphered());
  auto* test = app->FindManager<TTestManager>();
  EXPECT_EQ(test->Level, 5);
  EXPECT_EQ(test->Caption, u"Hello");
  EXPECT_EQ(app->Version, "4.0");
  EXPECT_EQ(gCallbacks, 1);

  test->Level = 6;
  test->SaveSettings(nullptr);
  test->SaveSettings(nullptr);
  const std::string saved = ReadAll(settings_);
  EXPECT_EQ(saved.find("<MorApp"), std::string::npos);
  const std::string plain = MorDataEncryption::DecryptBytes(saved, DefaultDataPassPhrase());
  EXPECT_EQ(CountOf(plain, "<TTestManager"), 1u) << plain;
  EXPECT_NE(plain.find("Level=\"6\""), std::string::npos) << plain;

  MorApplication::FreeApplication();
  StartupMorFramework();
  EXPECT_EQ(Start()->FindManager<TTestManager>()->Level, 6);
  EXPECT_EQ(Warnings(), 0u);
}

TEST_F(Application, WithoutASettingsFileManagersKeepTheirDefaultsAndNothingIsWritten) {
  TMorApplication* app = Start();
  auto* test = app->FindManager<TTestManager>();
  EXPECT_EQ(test->Level, 1);
  EXPECT_EQ(test->Caption, u"default");
  EXPECT_EQ(MorPlugins::GetPluginManager()->PluginsPath(), dir_ + "/host/Plugins/");
  test->Level = 3;
  test->SaveSettings(nullptr);
  EXPECT_FALSE(fs::exists(settings_));
  EXPECT_EQ(gCallbacks, 1);
}

TEST_F(Application, ACorruptSettingsFileGivesOneAlertKeepsDefaultsAndIsNeverOverwritten) {
  const std::string garbage = "<MorApp Name=\"Broken\"><Managers><TTestManager Level=\"4\"";
  WriteAll(settings_, garbage);
  TMorApplication* app = nullptr;
  ASSERT_NO_THROW(app = Start());
  EXPECT_TRUE(app->SettingsUnreadable());
  auto* test = app->FindManager<TTestManager>();
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->Level, 1);
  EXPECT_TRUE(app->Name.empty());
  EXPECT_EQ(app->ManagerCount(), 4);
  EXPECT_EQ(gCallbacks, 1);
  EXPECT_EQ(ReadAll(settings_), garbage);  // untouched until something is saved

  test->Level = 8;
  test->SaveSettings(nullptr);
  EXPECT_EQ(ReadAll(settings_ + ".unreadable"), garbage);  // kept beside the new file
  EXPECT_FALSE(app->SettingsUnreadable());
  EXPECT_EQ(Warnings(), 1u);

  MorApplication::FreeApplication();
  StartupAlerts();
  StartupMorFramework();
  EXPECT_EQ(Start()->FindManager<TTestManager>()->Level, 8);
  EXPECT_EQ(Warnings(), 1u);  // the log holds the first run's alert only
}

TEST_F(Application, ADeeplyNestedSettingsFileIsRefusedWithinBoundedMemory) {
  // 10,000 nested elements, once saved formatted as hundreds of megabytes.
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<x>";
  for (int i = 0; i < 10000; ++i) deep += "</x>";
  std::string xml = SettingsXml(5);
  xml.insert(xml.find("</TTestManager>"), deep);
  WriteAll(settings_, xml);
  ResetPeakResident();
  const uint64_t before = PeakResidentBytes();
  TMorApplication* app = Start();
  EXPECT_TRUE(app->SettingsUnreadable());
  EXPECT_EQ(app->FindManager<TTestManager>()->Level, 1);
  app->FindManager<TTestManager>()->SaveSettings(nullptr);
  EXPECT_LT(PeakResidentBytes() - before, 256u * 1024u * 1024u);
  EXPECT_EQ(ReadAll(settings_ + ".unreadable"), xml);
  EXPECT_LT(fs::file_size(settings_), 10000u);
  EXPECT_EQ(Warnings(), 1u);
}

TEST_F(Application, RunningOutOfMemoryWhileSavingRaisesAClearErrorAndKeepsTheFile) {
  WriteAll(settings_, SettingsXml(4));
  RegisterClasses({TGreedyManager::StaticClass()});
  TMorApplication* app = MorApplication::GetApplication();
  app->Initialize(settings_, {TTestManager::StaticClass(), TGreedyManager::StaticClass()});
  auto* greedy = app->FindManager<TGreedyManager>();
  ASSERT_NE(greedy, nullptr);
  greedy->data = 9;
  const std::string before = ReadAll(settings_);
  gOutOfMemory = true;
  try {
    greedy->SaveSettings(nullptr);
    ADD_FAILURE() << "the save went on without its data";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EOutOfMemory");
    EXPECT_EQ(e.Message(), u"Out of memory while saving the settings of TGreedyManager");
  }
  gOutOfMemory = false;
  EXPECT_EQ(ReadAll(settings_), before);
  greedy->SaveSettings(nullptr);
  EXPECT_NE(ReadAll(settings_).find("Data=\"9\""), std::string::npos);
  EXPECT_EQ(ExceptionLogText(std::bad_alloc()), "EOutOfMemory::Out of memory");
}

TEST_F(Application, StartUpSweepsTemporariesOfProcessesThatAreGoneAndNoOthers) {
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  pid_t live = ::fork();
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  auto mark = [](pid_t pid, const char* hex) { return "~P" + std::to_string(pid) + "~" + hex; };
  const std::string tmp = PrivateTempFolder() + "/";
  const std::string beside = dir_ + "/.VEDudarida.ias.";
  const std::vector<std::pair<std::string, bool>> files = {
      {tmp + "oba" + mark(dead, "0001") + ".tmp", false},
      {tmp + "oba" + mark(live, "0002") + ".tmp", true},
      {tmp + "oba" + mark(dead, "0003") + ".tmp", true},  // locked below: someone still holds it
      {tmp + "obocx-notes.txt", true},                     // no owner in the name
      {beside + mark(dead, "0004") + ".tmp", false},
      {beside + mark(live, "0005") + ".tmp", true},
      {dir_ + "/other.xml." + mark(dead, "0006") + ".tmp", true},  // another target's
  };
  for (const auto& f : files) WriteAll(f.first, "partial");
  const int held = ::open(files[2].first.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  WriteAll(settings_, SettingsXml(3));
  Start();
  for (const auto& f : files) EXPECT_EQ(fs::exists(f.first), f.second) << f.first;
  ::close(held);
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
}

TEST_F(Application, ACorruptPluginDescriptionIsSkippedWithOneAlert) {
  WriteAll(settings_, SettingsXml(2));
  WriteAll(plugins_ + "/a_good.mpl", kPluginFile);
  WriteAll(plugins_ + "/b_bad.MPL", std::string("\x01\x02 not a description", 20));
  WriteAll(plugins_ + "/c_enciphered.mpl",
           MorDataEncryption::EncryptBytes("<Libs><Lib Name=\"conn\"/><Lib Name=\"Secret\" Kind=\"slkDLL\"/></Libs>",
                                           DefaultDataPassPhrase()));
  WriteAll(plugins_ + "/ignored.txt", "<Libs><Lib Name=\"NotADescription\"/></Libs>");
  TMorApplication* app = nullptr;
  ASSERT_NO_THROW(app = Start());
  EXPECT_EQ(gCallbacks, 1);
  EXPECT_EQ(app->FindManager<TTestManager>()->Level, 2);
  TMorPluginLibs& libs = MorPlugins::GetPluginManager()->Libs();
  ASSERT_EQ(libs.Count(), 5);
  EXPECT_EQ(libs.Items(1)->Name(), u"Conn");
  EXPECT_EQ(libs.Items(2)->Name(), u"Grammars");
  EXPECT_EQ(libs.Items(3)->Name(), u"");  // the same name again: added without one
  EXPECT_EQ(libs.Items(4)->Name(), u"Secret");
  EXPECT_EQ(Warnings(), 1u);

  // Reading the bad file directly reports the reader's failure.
  EXPECT_THROW(MorPlugins::GetPluginManager()->ReadPluginFile(plugins_ + "/b_bad.MPL"), Exception);
  MorPlugins::GetPluginManager()->ReadPluginFile(plugins_ + "/missing.mpl");  // nothing
  EXPECT_EQ(libs.Count(), 5);
}

TEST_F(Application, PluginIconsComeFromTheInternalLibrary) {
  TBitmap icon(6, 6);
  TBytes bytes = icon.SaveToBytes();
  RegisterResource(kMainModule, kBitmapResourceType, u"TMorDESEncrypter",
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  Start();
  TMorPluginLib* internal = MorPlugins::GetPluginManager()->InternalLib();
  ASSERT_NE(internal, nullptr);
  ASSERT_EQ(internal->Plugins()->Count(), 1);
  TMorPluginDef* des = internal->Plugins()->Items(0);
  EXPECT_EQ(des->Id(), "TMorDESEncrypter");
  EXPECT_EQ(des->Category(), "Security");
  EXPECT_TRUE(des->BitmapRes().empty());
  EXPECT_EQ(des->ResourceModule(), kMainModule);
  EXPECT_EQ(des->GetImageIndex(), 0);  // the Id names the bitmap
  EXPECT_EQ(des->ImageList(), GetResourceProvider()->GetImageListByName("TMorPluginDef"));
  EXPECT_EQ(des->ImageList()->Width(), 6);
}

TEST_F(Application, ManagerRegistrationAndLookup) {
  TMorApplication* app = Start();
  try {
    app->RegisterManagerClass(TTestManager::StaticClass(), nullptr);
    ADD_FAILURE() << "a second manager of one class must be refused";
  } catch (const EMorFrameworkError& e) {
    EXPECT_EQ(e.Message(), u"Manager of class TTestManager is already registered!");
  }
  EXPECT_THROW(app->RegisterManager(new TTestManager(), nullptr), EMorFrameworkError);
  EXPECT_EQ(app->ManagerCount(), 4);
  app->RegisterManager(new TSecondManager(), nullptr);
  ITestService* service = nullptr;
  ASSERT_TRUE(app->FindManagerByInterface(service));
  EXPECT_EQ(service->Answer(), 1);  // the one registered first
  EXPECT_EQ(app->FindManager(TMorManager::StaticClass()), nullptr);  // exact classes only
  IMorManager* first = nullptr;
  ASSERT_TRUE(app->FindManagerByInterface(first));
  EXPECT_EQ(dynamic_cast<TMorPluginManager*>(first), app->Managers(0));  // the plug-in manager is first
  EXPECT_EQ(app->FindManager<TSecondManager>()->GetSettings(), static_cast<IMorSettings*>(app));
}

TEST_F(Application, SavingIntoASettingsFileWithoutManagersCreatesTheElement) {
  WriteAll(settings_, "<MorApp Name=\"Only\"/>");
  TMorApplication* app = Start();
  EXPECT_EQ(app->Name, u"Only");
  auto* test = app->FindManager<TTestManager>();
  test->Caption = u"Stored";
  test->SaveSettings(nullptr);
  std::unique_ptr<TXmlDocument> doc = app->LoadSettings();
  ASSERT_TRUE(doc);
  TXmlNode node = doc->Root().SelectNode(u"/MorApp/Managers/TTestManager");
  ASSERT_TRUE(node);
  EXPECT_EQ(node.GetAttribute(u"Caption"), u"Stored");
  // A document of another kind is refused instead of written into.
  TXmlDocument other;
  other.CreateDocumentElement(u"Other");
  EXPECT_THROW(app->WriteObject(test, &other, u"TTestManager", u"/MorApp/Managers"), EMorFrameworkError);
  app->WriteObject(test, nullptr, u"TTestManager", u"/MorApp/Managers");  // no document: nothing
}

namespace {
class TSamplePlugin : public TMorPlugin {
  DOZO_CLASS(TSamplePlugin, TMorPlugin)
 public:
  AnsiString Server = "none";
};
DOZO_CLASS_IMPL(TSamplePlugin) { p.Prop("Server", &TSamplePlugin::Server); }
}  // namespace

TEST_F(Application, PluginObjectsReadTheirSettingsFromTheFirstElementOfTheirClass) {
  WriteAll(settings_,
           "<MorApp><Managers/><Extra><Deep><TSamplePlugin Server=\"db1\"/></Deep></Extra>"
           "<TSamplePlugin Server=\"db2\"/></MorApp>");
  Start();
  TIntfRef<IMorPlugin> plugin(new TSamplePlugin());
  plugin->LoadSettings();
  EXPECT_EQ(static_cast<TSamplePlugin*>(plugin.Get())->Server, "db1");
  EXPECT_EQ(plugin->GetLibHandle(), 0u);
  TMorPluginDef* des = MorPlugins::GetPluginManager()->InternalLib()->Plugins()->Items(0);
  static_cast<TSamplePlugin*>(plugin.Get())->SetPluginDef(des);
  EXPECT_EQ(plugin->GetLibHandle(), kMainModule);
}

TEST_F(Application, LibrariesAreWrittenAsLibAndPluginElementsAndReadBack) {
  TMorPluginManager source;
  TMorPluginLib* lib = source.Libs().Add();
  lib->SetName(u"Reports");
  lib->SetKind(TMorLibKind::slkDLL);
  TMorPluginDef* def = lib->Plugins()->Add();
  def->SetName(u"Chart");
  def->SetId("ChartIcon");
  def->SetCategory("Output");
  def->SetVisible(false);

  TXMLWriter writer;
  writer.CreateOwnDOM();
  writer.SaveClassType = false;
  TClassSerializer s;
  s.SkipAutomaticLinkage = true;
  s.SerializeObject(writer, u"Libs", &source.Libs());
  TXmlNode root = writer.DOM()->DocumentElement();
  auto libs = root.FindChildElements(u"Lib");
  ASSERT_EQ(libs.size(), 2u);  // the internal library and ours
  TXmlNode plugin = libs[1].SelectNode(u"Plugins/Plugin");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin.GetAttribute(u"Id"), u"ChartIcon");
  EXPECT_EQ(plugin.GetAttribute(u"Visible"), u"False");

  libs[0].Parent().RemoveChild(libs[0]);  // keep only ours
  WriteAll(plugins_ + "/reports.mpl", WideToUtf8(writer.DOM()->SaveToWide()));
  TMorPluginManager target;
  target.ReadPluginFile(plugins_ + "/reports.mpl");
  ASSERT_EQ(target.Libs().Count(), 2);
  TMorPluginLib* back = target.Libs().Items(1);
  EXPECT_EQ(back->Name(), u"Reports");
  EXPECT_EQ(back->Kind(), TMorLibKind::slkDLL);
  ASSERT_EQ(back->Plugins()->Count(), 1);
  EXPECT_EQ(back->Plugins()->Items(0)->Category(), "Output");
  EXPECT_FALSE(back->Plugins()->Items(0)->Visible());
  EXPECT_EQ(back->Plugins()->Items(0)->Library(), back);
}
