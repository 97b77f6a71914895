#pragma once
// The add-in's entry: the six functions the client and outside callers call, the client's menu
// protocol, the launch state they share, the detection of the current view and of its selected
// documents, and the search for the host window the main form is embedded in.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "NotesApiTypes.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "uDSAMainLNFormIntf.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EDSAAddin, Exception);

// Offsets of the records the client passes to AddinInit (all integers little-endian, unaligned).
namespace addinrec {
constexpr size_t InitZero = 4, InitText = 6;
constexpr size_t Menu = 0, ViewWindow = 18, Database = 22, ViewNoteId = 28, Collection = 48, ViewFrame = 86;
constexpr size_t MinCommandSize = 90;
}  // namespace addinrec

constexpr const char* kAddinMenuText = "Dostrel Verozavir 4.0";
constexpr const char* kHostWindowTitle = "DSRudovidid v 4";
constexpr const char* kAddinDatabaseName = "DSRudovidid4.nsf";

// Shared by every export and read by the main form when it is made.
struct TDSALaunchState {
  intptr_t HostWindow = 0;
  std::unique_ptr<IDSAMainLNForm> MainLNForm;
  HCOLLECTION CollectionHandle = 0;
  WideString Server, Database, View, SmartView, LinkedView;
  bool Proceed = false;
};
TDSALaunchState& DSALaunch();

// Internal operations, open for the tests.
void ExecMenuCommand(const uint8_t* record);
void GetCurrentViewDetails(const uint8_t* record);
// "CN=Srv/O=Acme!!sales.nsf": the abbreviated server and the path after "!!".
void ParseServerAndDB(const WideString& path, WideString& server, WideString& database);
// The view name of a title: up to the first "|".
WideString ViewNameOfTitle(const WideString& title);
void ReadSelectedEntries();
bool ReadCategoryEntries(COLLECTIONPOSITION position, uint16_t skipNavigator, uint16_t returnNavigator);
void ReadEntriesBelow(COLLECTIONPOSITION position);
void ParseNoteIDList(const WideString& list);
void OpenNotesDefaultDB();
// Depth first; a window's matching descendants come before it; exact, case-sensitive titles.
std::vector<intptr_t> FindHostWindows(intptr_t parent, const AnsiString& title);
int32_t real_NotesIntegrate_MainLNForm();

// The client's menu switch; the add-in only asks it to grey its item. Nothing by default.
void SetEnableMenuItemHook(std::function<void(uint32_t menu, uint32_t item, uint32_t flags)> hook);
// The support desk's address named when the mail file cannot be found (a setting).
AnsiString DSASupportDeskAddress();
void SetDSASupportDeskAddress(const AnsiString& address);

// Unloading: frees the main form and clears the launch state.
void ShutdownDSRudovidid();

// The bodies of the six exports (the C entry points call these; see DSRudovididExports.h).
namespace entry {
uint16_t AddinInit(uint16_t message, void* record);
int32_t NotesIntegrate(intptr_t window);
int32_t NotesDeIntegrate();
void LoadDSA4(const char* server, const char* database, const char* view, const char* smartView,
              const char* linkedView, const char* noteIds);
int32_t DSAExport(const char* server, const char* database, const char* view, const char* smartView,
                  const char* linkedView, int32_t kind, const char* outputFile, const char* noteIds);
int32_t DSACreateOBWRfromView(const char* server, const char* database, const char* view, const char* smartView,
                              const char* linkedView, const char* outputFile, const char* noteIds);
}  // namespace entry

}  // namespace dozo
