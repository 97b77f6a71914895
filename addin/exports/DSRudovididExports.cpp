// Built twice: into the static library that a host program links (the host has set up its
// process), and into the shared library, where the first call sets the process up itself.
#include "DSRudovididExports.h"

#include "DSRudovidid.h"

#ifdef DOZO_ADDIN_SHARED_LIBRARY
#include "DSRudovididProcess.h"
#define DOZO_ENTER() ::dozo::EnsureSharedLibraryProcess()
#else
#define DOZO_ENTER() ((void)0)
#endif

#define DOZO_EXPORT extern "C" __attribute__((visibility("default")))

DOZO_EXPORT uint16_t AddinInit(uint16_t message, void* record) {
  DOZO_ENTER();
  return dozo::entry::AddinInit(message, record);
}

DOZO_EXPORT int32_t NotesIntegrate(intptr_t window) {
  DOZO_ENTER();
  return dozo::entry::NotesIntegrate(window);
}

DOZO_EXPORT int32_t NotesDeIntegrate() {
  DOZO_ENTER();
  return dozo::entry::NotesDeIntegrate();
}

DOZO_EXPORT void LoadDSA4(const char* server, const char* database, const char* view, const char* smartView,
                          const char* linkedView, const char* noteIds) {
  DOZO_ENTER();
  dozo::entry::LoadDSA4(server, database, view, smartView, linkedView, noteIds);
}

DOZO_EXPORT int32_t DSAExport(const char* server, const char* database, const char* view, const char* smartView,
                              const char* linkedView, int32_t kind, const char* outputFile, const char* noteIds) {
  DOZO_ENTER();
  return dozo::entry::DSAExport(server, database, view, smartView, linkedView, kind, outputFile, noteIds);
}

DOZO_EXPORT int32_t DSACreateOBWRfromView(const char* server, const char* database, const char* view,
                                          const char* smartView, const char* linkedView, const char* outputFile,
                                          const char* noteIds) {
  DOZO_ENTER();
  return dozo::entry::DSACreateOBWRfromView(server, database, view, smartView, linkedView, outputFile, noteIds);
}
