#pragma once
// Rich-text items: the file attachments, embedded objects and document links an item lists, rich
// text written as composite records (paragraph definitions and references, text runs), and RTF
// export and import through the client's editor filters named in notes.ini.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Class_LotusNotes.h"
#include "RtlClasses.h"

namespace dozo {

// One attachment or embedded object of a rich-text item.
class TAttachInfo : public TObject {
 public:
  BLOCKID ItemBlock = NULLBLOCKID;  // the "$FILE" item of a file attachment
  AnsiString DisplayName, UniqueName, ObjectName, ObjectValue;  // native
};

// One document link.
struct LinkDefI {
  uint8_t NoteLink[40] = {};  // replica ID 8 bytes, view universal ID 16, note universal ID 16
  AnsiString Comment, Anchor, ServerHint;  // native
  uint8_t Kind = 0;        // 1 with a server hint, 2 document, 3 database, 4 view link
  int32_t LinkIndex = -1;  // index into the note's "$Links", -1 when the link carries its note link
};

class TNotesRichTextItem : public TNotesItem {
 public:
  // An existing item; raises ELotusNotes "This item is not Rich-text: <name>" for another type.
  TNotesRichTextItem(TNotesNote* note, const AnsiString& name);
  ~TNotesRichTextItem() override;
  // A new rich-text item (written by Flush).
  static TNotesRichTextItem* CreateNew(TNotesNote* note, const AnsiString& name);
  // The next item of the same name after item.
  static TNotesRichTextItem* CreateNext(const TNotesItem& item);

  void Init();
  // Paragraph properties in twips: 0 spacing after, 1 before, 2 first-line left margin, 3 left
  // margin, 4 right margin, 5 line spacing.
  void SetParaProp(int index, int32_t value);
  int32_t GetParaProp(int index) const;
  // Paragraph flags 0..14, text styles 0..8 (bold, italic, underline, strike-out, superscript,
  // subscript, then three effects), justification 0..4, colour number, standard face 0..2 (or a
  // font name), point size.
  void SetParaFlag(int index, bool on);
  void SetJustify(uint8_t index);
  void SetTextStyle(int index, bool on);
  void SetColor(uint8_t color) { FColor = color; }
  void SetFaceIndex(uint8_t index);
  void SetFontName(const AnsiString& nativeName) { FFontName = nativeName; }
  void SetFontSize(uint8_t points) { FFontSize = points; }
  bool PlainMode() const { return FPlainMode; }
  void SetPlainMode(bool on) { FPlainMode = on; }
  // Attached at the next Flush under storedName.
  void AddPendingFile(const AnsiString& path, const AnsiString& storedName);

  // Appends a text run (native text; each line break starts a paragraph).
  void WriteText(const AnsiString& nativeText);
  // Ends the records with an empty run, attaches the pending files, appends the records to the
  // note and saves the font table when a face was added.
  void Flush();
  void EnsureBuffer();
  void Reset();
  size_t WritePos() const { return FBuffer.size(); }
  const std::vector<uint8_t>& Buffer() const { return FBuffer; }
  uint16_t PabID() const { return FPabID; }

  // In plain mode the inherited lines; otherwise the item as RTF text.
  TStrings& Lines() override;
  // In plain mode inherited; otherwise the lines as RTF replace the item's rich text.
  void SetRichTextFromStrings(const TStrings& lines) override;
  // Writes the whole rich text (every item of the name) as RTF to the file.
  void ExportRTF(const AnsiString& targetFile);
  // Appends the RTF file's text to the rich text.
  void ImportRTF(const AnsiString& sourceFile);
  void ImportFile(const AnsiString& sourceFile, const AnsiString& library, const AnsiString& filterName);

  void ReadAttachments();
  void ReadLinks();
  // Attachments by upper-cased native display name.
  const TStringList& AttachInfos() const { return *FAttachInfos; }
  TAttachInfo* AttachInfo(int index) const { return static_cast<TAttachInfo*>(FAttachInfos->GetObject(index)); }
  const std::vector<LinkDefI>& Links() const { return FLinks; }

  // Looks through notes.ini prefix + 1 .. prefix + 255 ("EDITIMP" or "EDITEXP") for a filter of
  // the description (or, when given, one listing the extension); false when there is none.
  static bool FindEditorFilter(const AnsiString& prefix, const AnsiString& description, const AnsiString& extension,
                               AnsiString& library, AnsiString& filterName);
  // One notes.ini value of such a filter: five fields separated by ",".
  static bool MatchEditorFilter(const AnsiString& value, const AnsiString& description, const AnsiString& extension,
                                AnsiString& library, AnsiString& filterName);

 protected:
  TNotesRichTextItem(TNotesNote* note, const AnsiString& name, int32_t occurrence);
  void WriteParagraphDefinition();
  uint32_t CurrentFontID();
  void WriteRun(const AnsiString& lmbcs, uint32_t fontId);
  void FreeAttachInfos();
  // Every item of the name, in order: its value block and length.
  std::vector<std::pair<BLOCKID, uint32_t>> ValuesOfName() const;

  std::unique_ptr<TStringList> FAttachInfos;  // objects: the TAttachInfo of FAttachOwned
  std::vector<std::unique_ptr<TAttachInfo>> FAttachOwned;
  std::vector<uint8_t> FBuffer;
  bool FHasBuffer = false;
  uint16_t FPabID = 0;
  bool FPabDirty = true;
  uint8_t FJustify = 0;
  std::array<int32_t, 6> FParaProps{};
  std::array<bool, 15> FParaFlags{};
  std::array<bool, 9> FTextStyles{};
  uint8_t FColor = 0;
  uint8_t FFaceIndex = 1;
  AnsiString FFontName;
  uint8_t FFontSize = 10;
  bool FFontsDirty = false;
  bool FPlainMode = true;
  std::vector<std::pair<AnsiString, AnsiString>> FPendingFiles;  // path, stored name
  TStringList FRtfLines;
  std::vector<LinkDefI> FLinks;
};

// The client program folder (with a trailing separator) and its data folder, found once.
AnsiString GetNotesProgramPath();
AnsiString GetNotesDataPath();
void ClearNotesPaths();
// A new empty file in the private temporary folder named "ndlib" + a unique part.
AnsiString TempFileName();
// The length of the composite record at p by its signature (before padding), at least its
// signature's minimum; 0 when fewer bytes than its length word needs are available.
size_t CompositeRecordLength(const uint8_t* p, size_t available);
// Appends records (no type word) as items of type composite, in pieces that end at the first
// record boundary at or beyond 40,000 bytes.
constexpr size_t kCompositeChunkSize = 40000;
void AppendCompositeChunked(NOTEHANDLE note, uint16_t flags, const AnsiString& name, const uint8_t* records,
                            size_t length);
// Appends a file of records (no type word) behind a leading paragraph, definition and reference.
// 0, the status of a failed append, or -7 no note, -8 no file, -9 not opened, -10..-12 the
// leading records do not fit, -13 a seek failed, -14 a read failed.
int32_t ImportCDFile(NOTEHANDLE note, const AnsiString& fileName, const AnsiString& itemName);

}  // namespace dozo
