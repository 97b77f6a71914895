#pragma once
// The six C entry points of the add-in, the names a client and outside scripts call.
#include <cstdint>

extern "C" {
uint16_t AddinInit(uint16_t message, void* record);
int32_t NotesIntegrate(intptr_t window);
int32_t NotesDeIntegrate();
void LoadDSA4(const char* server, const char* database, const char* view, const char* smartView,
              const char* linkedView, const char* noteIds);
int32_t DSAExport(const char* server, const char* database, const char* view, const char* smartView,
                  const char* linkedView, int32_t kind, const char* outputFile, const char* noteIds);
int32_t DSACreateOBWRfromView(const char* server, const char* database, const char* view, const char* smartView,
                              const char* linkedView, const char* outputFile, const char* noteIds);
}
