// Data models files are user files: any bytes must read into connections and models or raise a
// data-models error, leaving what was read before as it was.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "MorApplication.h"
#include "MorDataMngr.h"
#include "MorSerializer.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TMorDataModelsCntr* previous = [] {
    StartupMorSerializer();
    StartupMorDataMngr();
    TMorApplication* app = MorApplication::GetApplication();
    auto* m = new TMorDataMngr();
    app->RegisterManager(m, nullptr);
    TMorDBConnectionProfile* p = m->DBConnectionProfiles()->Add();
    p->SetName(u"Certified Link");
    p->SetConnectionClass(u"TobCertifiedConn");
    auto* c = new TMorDataModelsCntr();
    std::istringstream in(
        "<MorDataModels><DBConnections><DBConnection Name=\"Keep\" ConnectionString=\"x\"><DataModels>"
        "<DataModel Name=\"M\" sql=\"SELECT 1\"/></DataModels></DBConnection></DBConnections></MorDataModels>");
    c->LoadFromStream(in);
    return c;
  }();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    previous->LoadFromStream(in);
  } catch (const EMorDataModelsError&) {
    if (previous->DBConnections()->Count() != 1 || previous->DBConnections()->Items(0)->Name() != u"Keep") __builtin_trap();
    return 0;
  }
  // Walk what was read.
  TMorDBConnections* conns = previous->DBConnections();
  for (int i = 0; i < conns->Count(); ++i) {
    TMorDBConnection* c = conns->Items(i);
    (void)c->GetItemText();
    (void)c->GenericDB()->DBMSKind();
    for (int j = 0; j < c->DataModels()->Count(); ++j) (void)c->DataModels()->Items(j)->Query()->SQL();
    for (int j = 0; j < c->ServerMap()->Count(); ++j) (void)c->ServerMap()->Items(j)->State();
  }
  // Back to the known content for the next input.
  std::istringstream again(
      "<MorDataModels><DBConnections><DBConnection Name=\"Keep\" ConnectionString=\"x\"/></DBConnections>"
      "</MorDataModels>");
  previous->LoadFromStream(again);
  return 0;
}
