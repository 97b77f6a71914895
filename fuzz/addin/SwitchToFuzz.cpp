// The favourites file as any bytes: reading it (and writing the lists back over whatever it
// held) must not crash or hang; what is read comes in three lists of equal length, and a file
// that did not parse is set aside rather than written over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MorClasses.h"
#include "NotesApi.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "RtlServices.h"
#include "RtlStrings.h"
#include "uCoreNotesConsts.h"
#include "uDSASwitchTo.h"

using namespace dozo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz-switchto-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  nsf::FixtureBuilder(tmpl).Build(nlohmann::ordered_json{{"user", "CN=Ann Lee/O=Dozo"}});
  NotesWorld::SetProgramDirectory(tmpl);
  if (NotesInit()) std::abort();
  StartupCoreNotesConsts();
  SetPlatformAlertHandler([](const WideString&) {});
  std::filesystem::create_directories(std::filesystem::path(SwitchToFileName()).parent_path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = SwitchToFileName();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path(), ec))
    std::filesystem::remove(e.path(), ec);
  { std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size)); }
  TWideStringList folders, servers, dbs, captions;
  LoadSwitchTo(u"", u"sales.nsf", &folders, &servers, &dbs, &captions);
  if (servers.Count() != dbs.Count() || captions.Count() != dbs.Count()) std::abort();
  const bool parsed = std::filesystem::exists(file);
  servers.Add(u"Srv/Dozo");
  dbs.Add(u"x.nsf");
  captions.Add(u"X");
  folders.Add(u"F");
  SaveSwitchTo(u"", u"sales.nsf", &folders, &folders, &servers, &dbs, &captions);
  TWideStringList s2, d2, c2;
  if (!LoadSwitchTo(u"", u"sales.nsf", nullptr, &s2, &d2, &c2)) std::abort();
  // An unreadable input was kept beside, never written over.
  if (!parsed && !std::filesystem::exists(file + ".unreadable-1")) std::abort();
  return 0;
}
