#pragma once
// The command lines of tools/notes-host and tools/dozo-view read into plain values, apart from
// the programs, so that every argument list is answered with values or an error text and never
// ends the process.
#include <cstddef>
#include <string>
#include <vector>

namespace dozo {

struct TNotesHostArguments {
  std::string ProgramDir, ModuleDir, TraceFile;
  bool TraceOn = false, AnswerNo = false;
  std::string Db = "sales.nsf", View = "By Region";
  // The menu-command road selects two documents unless told; --open selects none unless told.
  size_t Select = 2;
  bool SelectGiven = false;
  int Seconds = 120;
  std::string Mode;  // "", "open", "export", "package", "list", "client"
  std::vector<std::string> Positional;
  std::string SmartView, LinkedView, NoteIds, Png;
  int ExportKind = 0;  // --export only
};

// The arguments after the program name. False with error set (the text to print; usage when
// the program folder is missing) for an argument list the program refuses.
bool ParseNotesHostArguments(const std::vector<std::string>& args, TNotesHostArguments& out, std::string& error);

struct TDozoViewArguments {
  bool Summary = false;
  std::string Png, Target;
  // The export and print requests ("/OUTPUT=file", "/EXPORTDATA", "/PRINT[=printer]",
  // "/SILENTPRINT[=printer]", "/PRINTSET[=printer]"; keys in any case, quotes allowed), in order.
  std::vector<std::string> Requests;
};

// The same for dozo-view.
bool ParseDozoViewArguments(const std::vector<std::string>& args, TDozoViewArguments& out, std::string& error);
// The URL dozo-view opens for its target: a URL as given, a path as "FILE://" and its absolute form.
std::string DozoViewURL(const std::string& target);

}  // namespace dozo
