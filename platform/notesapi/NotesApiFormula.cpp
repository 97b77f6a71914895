// Formula compilation and evaluation, and formula and directory searches.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesFormula.h"
#include "NotesScan.h"
#include "NotesValues.h"
#include "NotesWorld.h"

namespace dozo {
using namespace nsf;
namespace fs = std::filesystem;

namespace {
struct ComputeObject : HandleObject {
  std::shared_ptr<formula::Program> program;
};

template <class T>
void Set(T* p, T v) {
  if (p) *p = v;
}

STATUS NewMemory(const std::vector<uint8_t>& bytes, DHANDLE* handle) {
  auto m = std::make_shared<MemObject>();
  *m->bytes = bytes;
  return AddHandle(m, false, handle);
}
}  // namespace

STATUS NSFFormulaCompile(const char*, uint16_t, const char* text, uint16_t textLength, FORMULAHANDLE* formula,
                         uint16_t* formulaLength, STATUS* compileError, uint16_t* line, uint16_t* column,
                         uint16_t* offset, uint16_t* length) {
  NSF_REQUIRE_THREAD();
  if (!formula || (!text && textLength)) return nerr::BadArgument;
  *formula = NULLHANDLE;
  std::string_view src(text ? text : "", textLength);
  formula::CompileError err;
  auto program = formula::Program::Compile(src, &err);
  Set(compileError, err.status);
  Set(line, err.line);
  Set(column, err.column);
  Set(offset, err.offset);
  Set(length, err.length);
  if (!program) return err.status;
  auto bytes = formula::CompiledBytes(src);
  if (STATUS s = NewMemory(bytes, formula)) return s;
  Set(formulaLength, uint16_t(bytes.size()));
  return 0;
}

STATUS NSFFormulaDecompile(const void* compiled, uint16_t formulaLength, DHANDLE* text, uint16_t* textLength) {
  NSF_REQUIRE_THREAD();
  if (!text) return nerr::BadArgument;
  *text = NULLHANDLE;
  std::string src;
  if (!formula::SourceOf(compiled, formulaLength, &src)) return nerr::NotAFormula;
  if (STATUS s = NewMemory(std::vector<uint8_t>(src.begin(), src.end()), text)) return s;
  Set(textLength, uint16_t(src.size()));
  return 0;
}

STATUS NSFComputeStart(uint16_t, const void* compiled, HCOMPUTE* compute) {
  NSF_REQUIRE_THREAD();
  if (!compute) return nerr::BadArgument;
  *compute = 0;
  std::string src;
  // The header states the length; the caller's locked object holds at least that much.
  if (!formula::SourceOf(compiled, formula::kHeader + formula::kMaxSource, &src)) return nerr::NotAFormula;
  // A formula computed for many notes is parsed once: the last few programs are kept per thread
  // (a program never changes once parsed).
  thread_local std::vector<std::shared_ptr<formula::Program>> recent;
  std::shared_ptr<formula::Program> program;
  for (const auto& p : recent)
    if (p->Source() == src) program = p;
  if (!program) {
    formula::CompileError err;
    program = formula::Program::Compile(src, &err);
    if (!program) return err.status;
    if (recent.size() >= 8) recent.erase(recent.begin());
    recent.push_back(program);
  }
  auto c = std::make_shared<ComputeObject>();
  c->program = program;
  return AddHandle(c, false, compute);
}

STATUS NSFComputeEvaluate(HCOMPUTE compute, NOTEHANDLE note, DHANDLE* result, uint32_t* resultLength, bool* matches,
                          bool* shouldDelete, bool* modified) {
  NSF_REQUIRE_THREAD();
  auto c = Get<ComputeObject>(compute);
  if (!c) return nerr::InvalidHandle;
  formula::Env env = formula::CurrentEnv();
  formula::Result r;
  if (note) {
    auto n = Get<NoteObject>(note);
    if (!n) return nerr::InvalidHandle;
    std::lock_guard lock(n->m);
    env.items = &n->items;
    env.row = &n->row;
    r = formula::Evaluate(*c->program, env);
  } else {
    r = formula::Evaluate(*c->program, env);
  }
  if (r.status) return r.status;
  Set(matches, r.selected);
  Set(shouldDelete, false);
  Set(modified, false);
  if (result) {
    auto bytes = formula::ToItemValue(r.value);
    if (STATUS s = NewMemory(bytes, result)) return s;
    Set(resultLength, uint32_t(bytes.size()));
  }
  return 0;
}

STATUS NSFComputeStop(HCOMPUTE compute) {
  NSF_REQUIRE_THREAD();
  if (!Get<ComputeObject>(compute)) return nerr::InvalidHandle;
  RemoveHandle(compute);
  return 0;
}

// ---- searches -----------------------------------------------------------------------------------
namespace {

void AddSummary(std::vector<ItemRec>& items, const char* name, const std::string& text) {
  ItemRec it;
  it.name = name;
  it.uname = UpperAscii(name);
  it.flags = iflag::Summary;
  it.type = ntype::Text;
  it.value = std::make_shared<std::vector<uint8_t>>(EncodeText(text));
  items.push_back(std::move(it));
}

STATUS DirectorySearch(DbObject& dir, uint16_t fileType, NSFSearchCallback callback, void* context) {
  uint16_t kind = fileType & 0xFF;
  bool folders = fileType & filetype::Folders;
  bool recurse = !(fileType & filetype::NoSubfolders);
  std::string base = dir.dataDir.empty() ? dir.directory : dir.dataDir;
  std::error_code ec;
  std::vector<fs::path> found;
  auto visit = [&](const fs::path& folder, auto& self) -> void {
    std::vector<fs::path> here;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      here.push_back(it->path());
    std::sort(here.begin(), here.end());
    for (const auto& p : here) {
      bool isDir = fs::is_directory(p, ec);
      if (isDir) {
        if (folders) found.push_back(p);
        if (recurse) self(p, self);
        continue;
      }
      std::string ext = UpperAscii(p.extension().string());
      bool db = ext == ".NSF", tpl = ext == ".NTF";
      if ((kind == filetype::AnyDatabase && (db || tpl)) || (kind == filetype::Templates && tpl) ||
          (kind == filetype::Databases && db))
        found.push_back(p);
    }
  };
  visit(fs::path(dir.directory), visit);
  for (const auto& p : found) {
    bool isDir = fs::is_directory(p, ec);
    std::string rel = fs::path(p).lexically_relative(base).generic_string();
    std::string title = rel;
    if (!isDir) {
      std::unique_ptr<Store> st;
      DbInfo info;
      if (Store::Open(p.string(), &st) != 0 || st->ReadInfo(&info) != 0) continue;  // not one of ours
      title = info.title;
    }
    std::vector<ItemRec> items;
    AddSummary(items, "$title", isDir ? rel : rel);
    AddSummary(items, "$type", isDir ? "$dir" : "$NOTEFILE");
    AddSummary(items, "$info", isDir ? rel : title + "\n#1");
    AddSummary(items, "$path", rel);
    auto table = SummaryItemTable(items);
    SEARCH_MATCH m{};
    m.NoteClass = nclass::Document;
    m.MatchFlags = kMatchSelected;
    if (STATUS s = callback(context, &m, table.data())) return s;
  }
  return 0;
}

}  // namespace

STATUS NSFSearch(DBHANDLE db, const void* compiled, const char*, uint16_t searchFlags, uint16_t classMask,
                 const TIMEDATE* since, NSFSearchCallback callback, void* context, TIMEDATE* until) {
  NSF_REQUIRE_THREAD();
  auto d = Get<DbObject>(db);
  if (!d) return nerr::InvalidHandle;
  if (!callback) return nerr::BadArgument;
  if (until) OSCurrentTIMEDATE(until);
  if (!d->store) {
    if (!(searchFlags & search::FileType)) return nerr::NotADatabase;
    return DirectorySearch(*d, classMask, callback, context);
  }
  std::shared_ptr<formula::Program> program;
  if (compiled) {
    std::string src;
    if (!formula::SourceOf(compiled, formula::kHeader + formula::kMaxSource, &src)) return nerr::NotAFormula;
    formula::CompileError err;
    program = formula::Program::Compile(src, &err);
    if (!program) return err.status;
  }
  formula::Env env = formula::CurrentEnv();
  bool summary = searchFlags & search::Summary;
  auto take = [&](std::vector<ScannedNote>& notes) -> STATUS {
    for (auto& sn : notes) {
      SEARCH_MATCH m{};
      m.ID = sn.row.id;
      m.OriginatorID.File = sn.row.unid.File;
      m.OriginatorID.Note = sn.row.unid.Note;
      m.OriginatorID.Sequence = sn.row.sequence;
      m.OriginatorID.SequenceTime = sn.row.sequenceTime;
      m.NoteClass = sn.row.noteClass;
      if (sn.row.deleted) {
        m.MatchFlags = kMatchDeleted;
        if (STATUS s = callback(context, &m, nullptr)) return s;
        continue;
      }
      if (program) {
        env.items = &sn.items;
        env.row = &sn.row;
        // A note on which the formula fails is not selected, as with any false selection.
        if (!formula::Evaluate(*program, env).selected) continue;
      }
      m.MatchFlags = kMatchSelected;
      std::vector<uint8_t> table;
      if (summary) {
        uint32_t cut = 0;
        table = SummaryItemTable(sn.items, &cut);
        if (cut) d->summaryValuesCut += cut;
      }
      if (STATUS s = callback(context, &m, summary ? table.data() : nullptr)) return s;
    }
    return 0;
  };
  // "Item = text" (the add-in's stored layouts and views are found so) reads only the notes that
  // can match; the formula still decides on each of them.
  std::string uname, text;
  if (program && !since && formula::IsItemEqualsText(*program, &uname, &text))
    return ScanNotesWithItemText(*d->store, classMask, uname, text, take);
  return ScanNotes(*d->store, classMask, since, since != nullptr, take);
}

}  // namespace dozo
