#include "ToolArguments.h"

#include <cctype>

#include <cstdlib>
#include <filesystem>

namespace dozo {

bool ParseNotesHostArguments(const std::vector<std::string>& args, TNotesHostArguments& out, std::string& error) {
  out = TNotesHostArguments();
  error.clear();
  if (args.empty()) {
    error = "usage";
    return false;
  }
  out.ProgramDir = args[0];
  bool failed = false;
  for (size_t i = 1; i < args.size() && !failed; ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (failed) return {};
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        failed = true;
        return {};
      }
      return args[++i];
    };
    auto values = [&](int n) {
      for (int k = 0; k < n && !failed; ++k) out.Positional.push_back(value());
    };
    if (a == "--db") out.Db = value();
    else if (a == "--view") out.View = value();
    else if (a == "--select") out.Select = size_t(std::strtoul(value().c_str(), nullptr, 10)), out.SelectGiven = true;
    else if (a == "--seconds") out.Seconds = std::atoi(value().c_str());
    else if (a == "--module-dir") out.ModuleDir = value();
    else if (a == "--trace") out.TraceOn = true;
    else if (a == "--trace-file") out.TraceFile = value();
    else if (a == "--open" && out.Mode.empty()) out.Mode = "open", values(2);
    else if (a == "--export" && out.Mode.empty()) out.Mode = "export", values(5);
    else if (a == "--package" && out.Mode.empty()) out.Mode = "package", values(4);
    else if (a == "--list-notes" && out.Mode.empty()) out.Mode = "list", values(3);
    else if (a == "--client" && out.Mode.empty()) out.Mode = "client";
    else if (a == "--smart-view") out.SmartView = value();
    else if (a == "--png") out.Png = value();
    else if (a == "--linked-view") out.LinkedView = value();
    else if (a == "--notes") out.NoteIds = value();
    else if (a == "--answer") {
      const std::string v = value();
      if (!failed && v != "no" && v != "yes") {
        error = "--answer takes yes or no, not " + v;
        failed = true;
      }
      out.AnswerNo = v == "no";
    } else {
      error = "unknown option " + a;
      failed = true;
    }
  }
  if (failed) return false;
  if (out.Mode == "export") {
    const std::string& kind = out.Positional[3];
    char* end = nullptr;
    const long k = std::strtol(kind.c_str(), &end, 10);
    if (!end || *end) {
      error = "the export kind must be a number, not " + kind;
      return false;
    }
    out.ExportKind = int(k);
  }
  return true;
}

namespace {
// An argument that starts with one of the request keys once its quotes are gone.
bool IsRequestArgument(const std::string& a) {
  std::string p;
  for (char c : a)
    if (c != '"') p += char(std::toupper(static_cast<unsigned char>(c)));
  for (const char* key : {"/EXPORTDATA", "/OUTPUT=", "/PRINTSET", "/PRINT", "/SILENTPRINT"})
    if (p.rfind(key, 0) == 0) return true;
  return false;
}
}  // namespace

bool ParseDozoViewArguments(const std::vector<std::string>& args, TDozoViewArguments& out, std::string& error) {
  out = TDozoViewArguments();
  error.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (IsRequestArgument(a)) {
      out.Requests.push_back(a);
    } else if (a == "--summary") {
      out.Summary = true;
    } else if (a == "--png" && i + 1 < args.size()) {
      out.Png = args[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return false;
    } else if (out.Target.empty()) {
      out.Target = a;
    } else {
      error = "one file or URL only";
      return false;
    }
  }
  if (out.Target.empty()) {
    error = "usage";
    return false;
  }
  return true;
}

std::string DozoViewURL(const std::string& target) {
  if (target.find("://") != std::string::npos) return target;
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(target, ec);
  return "FILE://" + (ec ? target : abs.string());
}

}  // namespace dozo
