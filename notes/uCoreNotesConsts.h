#pragma once
// The client side's service object: gCCC() is a TCoreNotesConsts once StartupCoreNotesConsts has
// run. It knows the client program's folder, its notes.ini and the data directory named there,
// each found once and cached for the life of the object.
#include <memory>

#include "RtlClasses.h"
#include "RtlIniFiles.h"
#include "RtlStrings.h"
#include "uCoreCommonConsts.h"

namespace dozo {

class TCoreNotesConsts : public TCoreCommonConsts {
 public:
  TCoreNotesConsts() = default;
  ~TCoreNotesConsts() override = default;

  // Where the client program and its notes.ini live (the stand-in's program folder), with a
  // trailing separator. Raises "Error getting notes path." when it cannot be found.
  AnsiString GetNotesProgramDir();
  AnsiString GetNotesIniPath();
  // The notes.ini reader, or null when the file does not exist; looked for once only.
  TMemIniFile* GetNotesIni();
  // "Directory" of section "Notes" with a trailing separator ("" when empty), read once. A
  // relative value counts from the program folder, as the client reads it.
  // Raises "Error loading notes.ini file (<path>)." without a notes.ini.
  AnsiString GetNotesDataDir();
  // The path with every occurrence of the data directory removed (case-sensitive).
  WideString StripDataDir(const WideString& path);
  // Adds every separator-delimited piece of text, trimmed, to list (a new TStringList when list
  // is null; the caller owns it). The piece after the last separator is always added.
  static TStrings* SplitToList(const AnsiString& text, const AnsiString& separator, TStrings* list = nullptr);

  AnsiString FNotesProgramDir;
  uint8_t FIniTried = 0;
  uint8_t FDataDirRead = 0;
  std::unique_ptr<TMemIniFile> FNotesIni;
  AnsiString FDataDir;
};

// Makes TCoreNotesConsts the class gCCC() creates its instance from. Idempotent.
void StartupCoreNotesConsts();
// gCCC() as a TCoreNotesConsts; raises "Global TCoreNotesConsts is not initialized properly."
// when the instance is of another class (or none is registered).
TCoreNotesConsts* CoreNotesConsts();

}  // namespace dozo
