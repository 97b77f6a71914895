#include "MorApplication.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "MorDataEncryption.h"
#include "MorPlugins.h"
#include "MorResources.h"
#include "MorSecurity.h"
#include "MorSerializer.h"
#include "RtlFileReplace.h"
#include "RtlStreams.h"
#include "RtlTempFolder.h"
#include "XmlDom.h"
#include "qelAlert.h"

namespace dozo {

namespace fs = std::filesystem;

DOZO_CLASS_IMPL(TMorApplication) {
  p.Prop("Name", &TMorApplication::Name);
  p.Prop("Version", &TMorApplication::Version);
  p.Prop("ReporterVersion", &TMorApplication::ReporterVersion);
}

namespace {
WideString MessageOf(const std::exception& e) {
  if (auto* de = dynamic_cast<const Exception*>(&e)) return de->Message();
  return Utf8ToWide(e.what());
}

bool FileExists(const AnsiString& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(OsFileName(AnsiToWide(name)), ec);
}
}  // namespace

TMorApplication::TMorApplication() : notificator_(std::make_unique<TMorNotificator>()) {}

TMorApplication::~TMorApplication() {
  // The last registered first.
  while (!managers_.empty()) managers_.pop_back();
  startup_.clear();
  notificator_.reset();
}

void TMorApplication::AddManager(TMorManager* manager) { managers_.emplace_back(manager); }

void TMorApplication::Initialize(const AnsiString& settingsFileName, const std::vector<TClassRef>& managerClasses) {
  auto* plugins = new TMorPluginManager();
  plugins->SetSettings(this);
  AddManager(plugins);
  RegisterManager(new TMorSecurityManager(), nullptr);
  SetSettingsFileName(settingsFileName);
  // What processes that died left behind: spill and extracted files in the private temp folder,
  // half-written settings beside the settings file. Files of live processes are never touched.
  SweepPrivateTempFolder();
  if (!settingsFileName_.empty()) SweepReplacingTemps(settingsFileName_);
  std::unique_ptr<TXmlDocument> doc = LoadSettings();
  ReadObject(this, doc.get(), u"MorApp");
  plugins->Initialize(this, doc.get());
  for (TClassRef cls : managerClasses) RegisterManagerClass(cls, doc.get());
  std::vector<TMorStartupProc> procs;
  procs.swap(startup_);
  for (TMorStartupProc proc : procs) proc();
  FreeSettings(doc);
}

void TMorApplication::RegisterStartupCallback(TMorStartupProc proc) {
  if (proc) startup_.push_back(proc);
}

bool TMorApplication::HasStartupCallback(TMorStartupProc proc) const {
  for (TMorStartupProc p : startup_)
    if (p == proc) return true;
  return false;
}

TMorManager* TMorApplication::FindManager(TClassRef cls) const {
  for (const auto& m : managers_)
    if (m->ClassType() == cls) return m.get();
  return nullptr;
}

void TMorApplication::RegisterManager(TMorManager* manager, TXmlDocument* document) {
  if (!manager) return;
  if (FindManager(manager->ClassType())) {
    const std::string name = manager->ClassName();
    delete manager;
    throw EMorFrameworkError("Manager of class " + name + " is already registered!");
  }
  AddManager(manager);
  if (auto* m = dynamic_cast<IMorManager*>(manager)) {
    m->SetSettings(this);
    m->Initialize(this, document);
  }
}

TMorManager* TMorApplication::RegisterManagerClass(TClassRef cls, TXmlDocument* document) {
  if (!cls || !cls->InheritsFrom(TMorManager::StaticClass()))
    throw EMorFrameworkError(std::string("Not a manager class: ") + (cls ? cls->ClassName() : "nil"));
  if (FindManager(cls)) throw EMorFrameworkError("Manager of class " + cls->ClassName() + " is already registered!");
  auto* manager = static_cast<TMorManager*>(cls->Create());
  AddManager(manager);
  manager->SetSettings(this);
  manager->Initialize(this, document);
  return manager;
}

void TMorApplication::SetSettingsFileName(const AnsiString& fileName) {
  if (fileName != settingsFileName_) unreadable_ = false;
  settingsFileName_ = fileName;
}

AnsiString TMorApplication::UnreadableSettingsFileName() const { return settingsFileName_ + ".unreadable"; }

std::unique_ptr<TXmlDocument> TMorApplication::FreshSettingsDocument() {
  auto doc = std::make_unique<TXmlDocument>();
  TXMLWriter writer;
  writer.SetDOM(doc.get());
  writer.SaveClassType = false;
  writer.AutoCreateProccessingInstructions = true;
  TClassSerializer serializer;
  serializer.SkipAutomaticLinkage = true;
  serializer.SerializeObject(writer, u"MorApp", this);
  doc->DocumentElement().AppendElement(u"Managers");
  return doc;
}

std::unique_ptr<TXmlDocument> TMorApplication::LoadSettings() {
  if (!FileExists(settingsFileName_)) return nullptr;
  // Once a file proved unreadable it is not read again (one alert); managers then work on a
  // fresh document and the file is moved aside on the next save.
  if (unreadable_) return FreshSettingsDocument();
  auto doc = std::make_unique<TXmlDocument>();
  TXMLReader reader;
  reader.SetDOM(doc.get());
  const WideString name = AnsiToWide(settingsFileName_);
  // Running out of memory says nothing about the file: it is not taken for unreadable.
  const WideString doing = u"reading the settings file " + name;
  try {
    GuardAllocation(doing, [&] { reader.LoadFromFile(name); });
    enciphered_ = false;
    return doc;
  } catch (const EOutOfMemory&) {
    throw;
  } catch (const std::exception&) {
    enciphered_ = true;
  }
  try {
    GuardAllocation(doing, [&] { reader.LoadFromEncryptedFile(name, DefaultDataPassPhrase()); });
    return doc;
  } catch (const EOutOfMemory&) {
    throw;
  } catch (const std::exception& e) {
    unreadable_ = true;
    Alert(EAlertWarning(u"The settings file " + name + u" can not be read (" + MessageOf(e) +
                        u"); the default settings are used, and the file is kept as " +
                        AnsiToWide(UnreadableSettingsFileName()) + u" when settings are saved"));
  }
  return FreshSettingsDocument();
}

void TMorApplication::SaveSettings(TXmlDocument& document) {
  if (settingsFileName_.empty()) return;
  const WideString name = AnsiToWide(settingsFileName_);
  if (unreadable_ && FileExists(settingsFileName_)) {
    // Never write over a file we could not read: keep it beside the new one. A second name
    // for it (not a move), so a save that fails still leaves the file where it was.
    AnsiString aside = UnreadableSettingsFileName();
    for (int n = 1; FileExists(aside); ++n) aside = UnreadableSettingsFileName() + "." + std::to_string(n);
    const std::string from = OsFileName(name), to = OsFileName(AnsiToWide(aside));
    if (::link(from.c_str(), to.c_str()) != 0) {
      std::error_code ec;
      fs::copy_file(from, to, ec);
      if (ec)
        throw EFCreateError("Cannot keep the unreadable settings file " + settingsFileName_ + " as " + aside + ": " +
                            ec.message());
    }
  }
  GuardAllocation(u"saving the settings file " + name, [&] {
    TXMLWriter writer;
    writer.SetDOM(&document);
    if (enciphered_)
      writer.SaveToEncryptedFile(name, DefaultDataPassPhrase());
    else
      writer.SaveToFile(name);
  });
  unreadable_ = false;
}

void TMorApplication::WriteObject(TObject* obj, TXmlDocument* document, const WideString& elementName,
                                  const WideString& parentPath) {
  if (!document || !obj) return;
  TXMLWriter writer;
  writer.SetDOM(document);
  writer.SavePropertiesAsAttribute = true;
  writer.AutoCreateProccessingInstructions = true;
  writer.SaveClassType = false;
  TXmlNode parent = document->Root().SelectNode(parentPath);
  if (!parent) {
    // The path is created from the document element down, so saving into a file without
    // "Managers" works instead of writing nowhere.
    std::vector<WideString> steps;
    WideString step;
    for (char16_t c : parentPath) {
      if (c == u'/') {
        if (!step.empty()) steps.push_back(step);
        step.clear();
      } else {
        step += c;
      }
    }
    if (!step.empty()) steps.push_back(step);
    if (steps.empty()) throw EMorFrameworkError(u"No parent element named for " + elementName);
    TXmlNode root = document->DocumentElement();
    if (!root) {
      if (document->IsEmpty()) document->AppendProcessingInstruction(u"xml", u"version=\"1.0\" encoding=\"UTF-8\"");
      root = document->CreateDocumentElement(steps[0]);
    }
    if (!root.NameIs(steps[0]))
      throw EMorFrameworkError(u"The settings document has no element " + parentPath);
    parent = root;
    for (size_t i = 1; i < steps.size(); ++i) {
      TXmlNode next = parent.FindChildElement(steps[i]);
      parent = next ? next : parent.AppendElement(steps[i]);
    }
  }
  for (TXmlNode old = parent.FindChildElement(elementName); old; old = parent.FindChildElement(elementName))
    parent.RemoveChild(old);
  writer.SetParentNode(parent);
  TClassSerializer serializer;
  serializer.SkipAutomaticLinkage = true;
  serializer.ProcessObjects = true;
  serializer.SerializeObject(writer, elementName, obj);
}

void TMorApplication::ReadObject(TObject* obj, TXmlDocument* document, const WideString& path) {
  if (!document || !obj) return;
  TXMLReader reader;
  reader.SetDOM(document);
  TXmlNode node = reader.SelectNode(path);
  if (!node) return;
  TClassSerializer serializer;
  serializer.ProcessObjects = true;
  serializer.DeserializeObject(node, reader, nullptr, node.Name(), obj);
}

namespace MorApplication {
namespace {
std::unique_ptr<TMorApplication>& Instance() {
  static std::unique_ptr<TMorApplication> app;
  return app;
}
}  // namespace

TMorApplication* GetApplication() {
  auto& app = Instance();
  if (!app) app = std::make_unique<TMorApplication>();
  return app.get();
}

void FreeApplication() { Instance().reset(); }
}  // namespace MorApplication

void StartupMorFramework() {
  static bool classes = false;
  if (!classes) {
    classes = true;
    StartupMorContainers();
    RegisterClasses({TMorApplication::StaticClass(), TMorManager::StaticClass(), TMorPluginDef::StaticClass(),
                     TMorPluginDefs::StaticClass(), TMorPluginLib::StaticClass(), TMorPluginLibs::StaticClass(),
                     TMorPluginCache::StaticClass(), TMorPluginCacheItems::StaticClass(),
                     TMorPluginManager::StaticClass(), TMorPlugin::StaticClass(), TMorResourceMngr::StaticClass(),
                     TImageCategory::StaticClass(), TImageCategories::StaticClass(), TMorEncContext::StaticClass(),
                     TMorDESEncrypter::StaticClass(), TMorSecurityManager::StaticClass()});
  }
  TMorApplication* app = MorApplication::GetApplication();
  if (!app->HasStartupCallback(&MorPlugins::PluginStartup)) app->RegisterStartupCallback(&MorPlugins::PluginStartup);
}

}  // namespace dozo
