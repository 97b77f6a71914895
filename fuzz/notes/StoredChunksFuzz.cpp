// Smart views and linked views stored by other users: the chunk items and their count in a
// stored note say anything (a count of billions, not finite, text, gaps in the extension items,
// line breaks at the seams). Reading never hangs or crashes and fails only with the stored-text
// error; saving over such a note works and the saved view reads back as it was saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Class_LotusNotes.h"
#include "FuzzNotesWorld.h"
#include "uCommonLNDB.h"
#include "uDSALayout.h"
#include "uDSALinkViewData.h"

using namespace dozo;

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // A text of the input: a 16-bit length (at most what is left), then its bytes as UTF-8.
  WideString Text() {
    size_t len = size_t(Byte()) << 8 | Byte();
    len = std::min(len, n);
    WideString s = Utf8ToWide(std::string(reinterpret_cast<const char*>(p), len));
    p += len;
    n -= len;
    return s;
  }
  double Number() {
    double d = 0;
    uint8_t b[8];
    for (uint8_t& x : b) x = Byte();
    std::memcpy(&d, b, 8);
    return d;
  }
};

TNotesDatabase& Database() {
  static TNotesDatabase* db = [] {
    using json = nlohmann::ordered_json;
    fuzz::StartNotesWorld("fuzz-stored-chunks", json{{"directory", "data"}, {"databases", json::array({{{"path", "s.nsf"}}})}});
    auto* d = new TNotesDatabase();
    d->Open(u"", u"s.nsf");
    return d;
  }();
  return *db;
}

NOTEID StoredNote(TNotesDatabase& db) {
  static NOTEID id = [&] {
    auto doc = db.NewDocument();
    doc->GetItem("Form")->SetText("$DSViewLayouts");
    doc->Save();
    return doc->NoteID();
  }();
  return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNotesDatabase& db = Database();
  const NOTEID id = StoredNote(db);
  Input in{data, size};
  auto doc = TNotesDocument::Open(&db, id);
  // The note as another writer left it: the count, DSVData, then extension items by number.
  std::vector<AnsiString> old;
  for (int n = 0; n < doc->ItemCount(); ++n)
    if (doc->ItemName(n).rfind("DSV", 0) == 0) old.push_back(doc->ItemName(n));
  for (const AnsiString& name : old) doc->DeleteItem(name);
  const uint8_t how = in.Byte();
  switch (how % 4) {
    case 0: doc->GetItem("DSVNoOfDataFields")->SetNumber(in.Number()); break;
    case 1: doc->GetItem("DSVNoOfDataFields")->SetNumber(double(in.Byte())); break;
    case 2: doc->GetItem("DSVNoOfDataFields")->SetTextWide(in.Text()); break;
    default: break;  // no count
  }
  doc->GetItem("DSVData")->SetTextWide(in.Text());
  for (int k = 0; k < 40 && in.n; ++k) {
    const int number = in.Byte();
    doc->GetItem("DSVDataEXT" + std::to_string(number))->SetTextWide(in.Text());
  }
  doc->GetItem("DSVLayoutName")->SetTextWide(u"fuzzed");
  doc->GetItem("DSVLinkedViewName")->SetTextWide(u"fuzzed link");
  doc->Save();
  try {
    (void)ReadChunkedText(*doc);
  } catch (const EStoredTextError&) {
  }
  TdsaLayoutRecord layout(Utf8ToWide(NoteIDToText(id)));
  layout.LoadFromDocument(*doc);
  TdsaLinkedViewRecord linked(Utf8ToWide(NoteIDToText(id)));
  linked.LoadFromDocument(*doc);
  doc.reset();
  // Saving over whatever count was stored; a text count that is no number is refused first.
  bool saved = false;
  try {
    saved = (how & 4 ? static_cast<TdsaStoredRecord&>(linked) : static_cast<TdsaStoredRecord&>(layout)).Save(db);
  } catch (const EConvertError&) {
    return 0;
  }
  if (!saved) return 0;
  auto back = TNotesDocument::Open(&db, id);
  if (how & 4) {
    TdsaLinkedViewRecord again(u"");
    again.LoadFromDocument(*back);
    if (again.GetDefinitionXML() != linked.GetDefinitionXML()) __builtin_trap();
  } else {
    TdsaLayoutRecord again(u"");
    again.LoadFromDocument(*back);
    if (again.GetLayoutXML() != layout.GetLayoutXML()) __builtin_trap();
  }
  return 0;
}
