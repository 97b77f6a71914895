// The formula compiler and evaluator, the full-text query translation and the view-format reader
// from untrusted bytes: formulas come from users and from design notes of stored databases.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "NotesFormula.h"
#include "NotesFullText.h"
#include "NotesValues.h"
#include "NotesViews.h"

using namespace dozo;
using namespace dozo::nsf;

namespace {
std::vector<ItemRec> Items() {
  std::vector<ItemRec> items;
  auto add = [&](const char* name, std::vector<uint8_t> v) {
    ItemRec it;
    it.name = name;
    it.uname = UpperAscii(name);
    it.flags = iflag::Summary;
    it.type = uint16_t(v[0] | (v[1] << 8));
    it.value = std::make_shared<std::vector<uint8_t>>(std::move(v));
    items.push_back(std::move(it));
  };
  add("Form", EncodeText("Order"));
  add("Amount", EncodeNumber(12.5));
  add("Tags", EncodeTextList({"a", "b", "c"}));
  add("When", EncodeTime(TIMEDATE{{3600 * 100, 2460000}}));
  add("Sizes", EncodeNumberRange({1, 2, 3}));
  return items;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<ItemRec> items = Items();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  formula::CompileError err;
  auto program = formula::Program::Compile(text, &err);
  if (program) {
    NoteRow row;
    row.id = 0x104;
    formula::Env env;
    env.items = &items;
    env.row = &row;
    env.userName = "CN=Fuzz/O=Dozo";
    env.nowHundredths = 170000000000;
    (void)formula::Evaluate(*program, env);
    // The compiled form gives the source back.
    auto bytes = formula::CompiledBytes(text);
    std::string back;
    if (!formula::SourceOf(bytes.data(), bytes.size(), &back) || back != text) __builtin_trap();
  } else if (err.offset > size + 1) {
    __builtin_trap();
  }
  FullTextQuery match;
  if (TranslateFullTextQuery(text, size % 2 == 0, &match)) {
    // One bound parameter per FTS5 expression, and nothing of the query in the condition itself.
    size_t marks = 0;
    for (char c : match.condition) marks += c == '?';
    if (marks != match.matches.size() || match.condition.find('"') != std::string::npos) __builtin_trap();
  }
  std::vector<ViewColumn> cols;
  (void)DecodeViewFormat(data, size, &cols);
  std::string src;
  (void)formula::SourceOf(data, size, &src);
  return 0;
}
