// The texts outside callers hand the entry points: NoteID lists, canonical database paths and
// view titles. Each split of the input goes through its reader; nothing may crash or hang, every
// NoteID kept must be non-zero and the pieces must come from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DSRudovidid.h"
#include "NotesApi.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "uDSALNConsts.h"

using namespace dozo;

// Server names are abbreviated by the client stand-in, which needs an initialised world.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz-addin-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  nsf::FixtureBuilder(tmpl).Build(nlohmann::ordered_json::object());
  NotesWorld::SetProgramDirectory(tmpl);
  if (NotesInit()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const WideString wide = AnsiToWide(text);

  ParseNoteIDList(wide);
  auto& c = *DSA_LN_Consts().NotesDocumentCollection;
  for (int i = 0; i < c.Count(); ++i)
    if (c.GetNoteID(i) == 0) std::abort();

  WideString server, database;
  try {
    ParseServerAndDB(wide, server, database);
    if (wide.find(u"!!") == WideString::npos && (database != wide || !server.empty())) std::abort();
    if (database.size() > wide.size()) std::abort();
  } catch (const Exception&) {
    // A server part that is no name is refused with a clear error (the command then counts as
    // not coming from a view).
  }

  const WideString view = ViewNameOfTitle(wide);
  if (wide.compare(0, view.size(), view) != 0 || view.find(u'|') != WideString::npos) std::abort();
  return 0;
}
