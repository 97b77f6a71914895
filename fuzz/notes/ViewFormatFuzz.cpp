// View column designs from untrusted "$ViewFormat" bytes: design notes come from databases of
// other people. Every declared size must stay inside the value; a short value gives no design.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Class_LotusNotes.h"
#include "FuzzNotesRuntime.h"
#include "NotesWorld.h"
#include "qelLNFields.h"
#include "qelLNUtils.h"

using namespace dozo;

namespace {
bool StartRuntime() {
  // The name conversions need a started runtime.
  fuzz::StartFuzzNotesRuntime("viewformatfuzz");
  StartupLNUtils();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRuntime();
  (void)started;
  if (size < 1) return 0;
  static TFieldItems* types = [] {
    auto* t = new TFieldItems();
    t->AddItem("Subject", 1281);
    return t;
  }();
  // Exact-size copy, so a read past the value is caught.
  std::vector<uint8_t> value(data + 1, data + size);
  // The column labels walk every part of every column, constant ones too.
  const std::vector<TViewColumnLabel> labels = ParseViewColumnLabels(value.data(), value.size());
  auto view = ParseViewFormat(value.data(), value.size(), data[0] & 1 ? types : nullptr, data[0] & 2);
  if (!view) return 0;
  if (labels.size() < size_t(view->Columns().Count())) std::abort();
  TqelLNFields fields;
  for (int i = 0; i < view->Columns().Count(); ++i) {
    const TViewColumnItem* c = view->Columns().Items(i);
    if (c->ListSeparator.size() != 1) std::abort();
    fields.Add()->Assign(c);
  }
  if (fields.Count() != view->Columns().Count()) std::abort();
  return 0;
}
