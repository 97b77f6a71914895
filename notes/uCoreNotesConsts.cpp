#include "uCoreNotesConsts.h"

#include <filesystem>

#include "NotesWorld.h"
#include "RtlExceptions.h"
#include "RtlFormat.h"
#include "RtlStrUtils.h"

namespace dozo {
namespace {

AnsiString WithSeparator(AnsiString dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

void StartupCoreNotesConsts() {
  RegisterCoreCommonConstsClass("TCoreNotesConsts", [] { return std::make_unique<TCoreNotesConsts>(); });
}

TCoreNotesConsts* CoreNotesConsts() {
  auto* c = dynamic_cast<TCoreNotesConsts*>(gCCC());
  if (!c) throw Exception("Global TCoreNotesConsts is not initialized properly.");
  return c;
}

AnsiString TCoreNotesConsts::GetNotesProgramDir() {
  if (FNotesProgramDir.empty()) {
    // The add-in runs inside the client: the program folder is the one the client API serves.
    std::string dir = NotesWorld::ProgramDirectory();
    if (dir.empty()) dir = NotesWorld::DefaultProgramDirectory();
    FNotesProgramDir = WithSeparator(dir);
    if (FNotesProgramDir.empty()) throw Exception("Error getting notes path.");
  }
  return FNotesProgramDir;
}

AnsiString TCoreNotesConsts::GetNotesIniPath() { return GetNotesProgramDir() + "notes.ini"; }

TMemIniFile* TCoreNotesConsts::GetNotesIni() {
  if (!FIniTried) {
    FIniTried = 1;
    std::string path = GetNotesIniPath();
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) FNotesIni = std::make_unique<TMemIniFile>(path);
  }
  return FNotesIni.get();
}

AnsiString TCoreNotesConsts::GetNotesDataDir() {
  TMemIniFile* ini = GetNotesIni();
  if (!ini) throw Exception(Format("Error loading notes.ini file (%s).", {GetNotesIniPath()}));
  if (!FDataDirRead) {
    FDataDirRead = 1;
    std::string dir = ini->ReadString("Notes", "Directory", "");
    if (!dir.empty()) {
      for (char& c : dir)
        if (c == '\\') c = '/';
      std::filesystem::path p(dir);
      if (p.is_relative()) p = std::filesystem::path(GetNotesProgramDir()) / p;
      dir = WithSeparator(p.lexically_normal().string());
    }
    FDataDir = dir;
  }
  return FDataDir;
}

WideString TCoreNotesConsts::StripDataDir(const WideString& path) {
  WideString dataDir = Utf8ToWide(GetNotesDataDir());
  return StringReplace(path, dataDir, u"", rfReplaceAll);
}

TStrings* TCoreNotesConsts::SplitToList(const AnsiString& text, const AnsiString& separator, TStrings* list) {
  std::unique_ptr<TStrings> made;
  if (!list) {
    made = std::make_unique<TStringList>();
    list = made.get();
  }
  size_t start = 0;
  if (!separator.empty()) {
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
      list->Add(Trim(std::string_view(text).substr(start, at - start)));
      start = at + separator.size();
    }
  }
  list->Add(Trim(std::string_view(text).substr(start)));
  made.release();
  return list;
}

}  // namespace dozo
