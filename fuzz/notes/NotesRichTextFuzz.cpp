// Arbitrary bytes as a rich-text item (the record walk of attachments, hotspots and links, and
// the conversion to RTF) or as RTF text (the reader and the conversion to records): nothing may
// read past its input, and the reader's depth and counts stay bounded.
#include <cstdint>
#include <cstring>

#include "../notesapi/FuzzNotesWorld.h"
#include "Class_NotesRTF.h"
#include "NotesEditorFilters.h"
#include "NotesRtf.h"
#include "Util_LNApi.h"

using namespace dozo;

namespace {

NOTEHANDLE TheNote() {
  static NOTEHANDLE note = [] {
    fuzz::StartNotesWorld("fuzz-richtext", {{"databases", nlohmann::ordered_json::array({{{"path", "rt.nsf"}}})}});
    InitNotes();
    DBHANDLE db;
    NOTEHANDLE n;
    if (NSFDbOpen("rt.nsf", &db) || NSFNoteCreate(db, &n)) std::abort();
    return n;
  }();
  return note;
}

void AsRichTextItem(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const NOTEHANDLE note = TheNote();
  while (NSFItemDelete(note, "Body", 4) == 0) {
  }
  while (NSFItemDelete(note, "$Links", 6) == 0) {
  }
  // The first byte splits the input between the item and its note's "$Links" table.
  const size_t linkBytes = std::min<size_t>(data[0], size - 1);
  if (linkBytes) NSFItemAppend(note, 0, "$Links", 6, ntype::NoteLinkList, data + 1, uint32_t(linkBytes));
  const uint8_t* records = data + 1 + linkBytes;
  const size_t n = size - 1 - linkBytes;
  NSFItemAppend(note, 0, "Body", 4, ntype::Composite, records, uint32_t(n));
  try {
    TNotesDocument doc(note, false);
    TNotesRichTextItem item(&doc, "Body");
    for (int i = 0; i < item.AttachInfos().Count(); ++i) (void)item.AttachInfo(i)->DisplayName.size();
    for (const auto& link : item.Links()) (void)link.Comment.size();
  } catch (const ELotusNotes&) {
  }
  nsf::RtfDocument document;
  if (nsf::CompositeToRtfDocument(records, n, DefaultFontID(), document) == 0) (void)nsf::WriteRtf(document);
}

void AsRtf(const uint8_t* data, size_t size) {
  nsf::RtfDocument document;
  nsf::RtfLimits limits;
  limits.maxParagraphs = 4096;
  if (nsf::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size), document, nullptr, limits) == 0) {
    const std::vector<uint8_t> records = nsf::RtfDocumentToComposite(document, DefaultFontID());
    nsf::RtfDocument back;
    if (nsf::CompositeToRtfDocument(records.data(), records.size(), DefaultFontID(), back) != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  if (data[0] & 1) AsRtf(data + 1, size - 1);
  else AsRichTextItem(data + 1, size - 1);
  return 0;
}
