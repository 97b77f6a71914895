#pragma once
// Types, numbers and record layouts of the client database interface as the add-in uses it.
// The numbers (statuses, data types, flags) are the ones the add-in passes and tests; the
// records are laid out the way the add-in parses them. Everything else is this stand-in's own.
#include <cstdint>

namespace dozo {

using STATUS = uint16_t;
using DHANDLE = uint32_t;      // memory objects, ID tables, lists
using DBHANDLE = uint32_t;     // open databases
using NOTEHANDLE = uint32_t;   // open notes
using HCOLLECTION = uint16_t;  // open view collections (the add-in keeps them in 16 bits)
using NOTEID = uint32_t;

constexpr DHANDLE NULLHANDLE = 0;

// ---- statuses -------------------------------------------------------------------------------
// The error number is status & 0x3FFF; the top two bits are flags (0x8000: already shown).
constexpr STATUS kStatusMask = 0x3FFF;
inline constexpr STATUS ErrorNumber(STATUS s) { return static_cast<STATUS>(s & kStatusMask); }

namespace nerr {
// Numbers the add-in tests for.
constexpr STATUS FileNotFound = 0x0103;        // database file does not exist
constexpr STATUS NoteDeleted = 0x0225;         // the note is a deletion stub
constexpr STATUS NoModifiedNotes = 0x023C;     // nothing modified since the given time
constexpr STATUS NotAuthorized = 0x0246;       // access level too low for the operation
constexpr STATUS NotFoundInIndex = 0x0404;     // view key lookup without match
constexpr STATUS ServerNotResponding = 0x0807; // unreachable server
constexpr STATUS FTNotIndexed = 0x0F02;        // full-text search on a database without index
constexpr STATUS FTBadQuery = 0x0F09;          // full-text query not understood
constexpr STATUS FTNoMatch = 0x0F22;           // full-text search found nothing
constexpr STATUS ServerUnavailable = 0x1C63;   // no path to the server
constexpr STATUS ServerUnreachable = 0x1C77;   // server cannot be reached
constexpr STATUS UserCancel = 0x9728;          // log-in prompt cancelled (flag 0x8000 set)

// The stand-in's own failures: numbers outside the set above, each with a text.
constexpr STATUS Base = 0x3E00;
constexpr STATUS ThreadNotInit = 0x3E01;       // calling thread did not call NotesInitThread
constexpr STATUS NotInitialized = 0x3E02;      // NotesInit has not run (or failed)
constexpr STATUS IniNotFound = 0x3E03;         // no notes.ini in the program folder
constexpr STATUS BadConfig = 0x3E04;           // the world description cannot be read
constexpr STATUS InvalidHandle = 0x3E05;       // handle unknown or of another kind
constexpr STATUS ItemNotFound = 0x3E06;        // no item of that name
constexpr STATUS InvalidNoteID = 0x3E07;       // note ID never existed in the database
constexpr STATUS BufferTooSmall = 0x3E08;
constexpr STATUS BadArgument = 0x3E09;
constexpr STATUS NotADatabase = 0x3E0A;        // file exists but is no database of this store
constexpr STATUS DatabaseIO = 0x3E0B;          // the store reported an error
constexpr STATUS HandlesExhausted = 0x3E0C;
constexpr STATUS BadPath = 0x3E0E;             // path leaves the server's data folder
constexpr STATUS BadValue = 0x3E0F;            // item value malformed for its type
constexpr STATUS NoMoreEntries = 0x3E10;       // list index out of range
constexpr STATUS FileIO = 0x3E11;              // reading or writing a file failed
constexpr STATUS NotAnAttachment = 0x3E12;     // item is no file attachment
constexpr STATUS BadTime = 0x3E13;             // time record out of range
constexpr STATUS BadName = 0x3E14;             // name not understood
constexpr STATUS ReplicaNotFound = 0x3E15;     // no database with that replica ID
constexpr STATUS NoteNotSaved = 0x3E16;        // operation needs a note that has been saved
constexpr STATUS ItemNameTooLong = 0x3E17;     // stored item name longer than a name length can say
constexpr STATUS FormulaSyntax = 0x3E20;       // formula does not parse
constexpr STATUS FormulaUnknownFunction = 0x3E21;  // no @function of that name
constexpr STATUS FormulaArguments = 0x3E22;    // wrong number of arguments to an @function
constexpr STATUS FormulaTooDeep = 0x3E23;      // formula nested too deeply
constexpr STATUS FormulaTooLong = 0x3E24;      // formula text longer than a compiled formula holds
constexpr STATUS FormulaDataType = 0x3E25;     // operand of the wrong type at evaluation
constexpr STATUS NotAFormula = 0x3E26;         // bytes are no compiled formula
constexpr STATUS NotAView = 0x3E27;            // design note is no view or its format is damaged
constexpr STATUS BadComposite = 0x3E28;        // rich-text record length out of bounds
constexpr STATUS FormulaValueTooLarge = 0x3E29;  // a formula value grew past its limits
constexpr STATUS LibraryNotFound = 0x3E2A;     // no library of that name is registered
constexpr STATUS BadRtf = 0x3E2B;              // RTF text malformed or over the reader's limits
constexpr STATUS BadFilterBlock = 0x3E2C;      // editor filter control block or call malformed
}  // namespace nerr

// ---- data types of item values (first 16-bit word of a value) --------------------------------
// Callers map types by these names, never by their numbers: lists of types elsewhere may number
// them differently, the names hold.
namespace ntype {
constexpr uint16_t Error = 0x0000;
constexpr uint16_t Composite = 0x0001;     // rich text
constexpr uint16_t Collation = 0x0002;     // a view's collation (design notes)
constexpr uint16_t Object = 0x0003;        // file attachment ("$FILE")
constexpr uint16_t NoteRefList = 0x0004;   // 16-bit count, then UNIDs
constexpr uint16_t ViewFormat = 0x0005;    // view design records
constexpr uint16_t Icon = 0x0007;          // a database's icon bitmap
constexpr uint16_t NoteLinkList = 0x0008;  // links to notes of other databases
constexpr uint16_t LicenseID = 0x0009;
constexpr uint16_t Seal = 0x000A;          // encryption seal
constexpr uint16_t SealList = 0x000B;
constexpr uint16_t Number = 0x0300;        // 768: one double
constexpr uint16_t NumberRange = 0x0301;   // 769: RANGE of doubles
constexpr uint16_t Time = 0x0400;          // 1024: one TIMEDATE
constexpr uint16_t TimeRange = 0x0401;     // 1025: RANGE of TIMEDATEs
constexpr uint16_t Text = 0x0500;          // 1280: bytes, paragraphs separated by NUL
constexpr uint16_t TextList = 0x0501;      // 1281: LIST
constexpr uint16_t Formula = 0x0600;
constexpr uint16_t UserID = 0x0700;
}  // namespace ntype

// ---- item flags --------------------------------------------------------------------------------
namespace iflag {
constexpr uint16_t Sign = 0x0001;
constexpr uint16_t Seal = 0x0002;
constexpr uint16_t Summary = 0x0004;
constexpr uint16_t ReadWriters = 0x0020;  // authors: listed names may edit and delete the note
constexpr uint16_t Names = 0x0040;
constexpr uint16_t Placeholder = 0x0100;
constexpr uint16_t Protected = 0x0200;
constexpr uint16_t Readers = 0x0400;
}  // namespace iflag

// ---- note classes and note IDs ----------------------------------------------------------------
namespace nclass {
constexpr uint16_t Document = 0x0001;
constexpr uint16_t Info = 0x0002;
constexpr uint16_t Form = 0x0004;
constexpr uint16_t View = 0x0008;
constexpr uint16_t Icon = 0x0010;
constexpr uint16_t Design = 0x0020;
constexpr uint16_t ACL = 0x0040;
constexpr uint16_t HelpIndex = 0x0080;
constexpr uint16_t Help = 0x0100;
constexpr uint16_t Filter = 0x0200;
constexpr uint16_t Field = 0x0400;
constexpr uint16_t ReplFormula = 0x0800;
constexpr uint16_t Private = 0x1000;
constexpr uint16_t All = 0x7FFF;
}  // namespace nclass
// Note IDs are multiples of 4 below this; the bits above it mark category and total rows.
constexpr NOTEID kNoteIdLimit = 0x40000000;

// Database options (NSFDbGetOptions).
constexpr uint32_t kDbOptionFTIndexed = 0x00000001;

// Update flags (NSFNoteUpdate, NSFNoteDelete).
constexpr uint16_t kUpdateForce = 0x0001;
constexpr uint16_t kUpdateNoCommit = 0x0004;

// Note open flags.
constexpr uint16_t kOpenSummaryOnly = 0x0002;

// NSFNoteGetInfo selectors.
namespace noteinfo {
constexpr uint16_t Database = 0;  // DBHANDLE
constexpr uint16_t Id = 1;        // NOTEID (0 before the first update)
constexpr uint16_t Oid = 2;       // ORIGINATORID
constexpr uint16_t Class = 3;     // uint16_t
constexpr uint16_t Modified = 4;  // TIMEDATE
constexpr uint16_t Deleted = 5;   // uint16_t, 1 for a deletion stub
}  // namespace noteinfo

// ACL levels.
namespace acl {
constexpr uint16_t NoAccess = 0, Depositor = 1, Reader = 2, Author = 3, Editor = 4, Designer = 5,
                   Manager = 6;
}

// OSTranslate modes. The stand-in's own character set is UTF-8; "native" is the ANSI code page.
namespace xlate {
constexpr uint16_t NativeToOwn = 0;
constexpr uint16_t OwnToNative = 1;
constexpr uint16_t OwnToUnicode = 20;  // output UTF-16LE
constexpr uint16_t UnicodeToOwn = 23;  // input UTF-16LE, length in bytes
}  // namespace xlate

// ---- records ---------------------------------------------------------------------------------
#pragma pack(push, 1)

// A point in time. Innards[1]: the day (Julian day number), or kAnyDay; Innards[0]: hundredths of
// a second since midnight GMT (or the local time of day when the day is kAnyDay; a date with
// kAllDay keeps the local date). Values with both parts compare as (Innards[1], Innards[0]).
struct TIMEDATE {
  uint32_t Innards[2];
};
constexpr uint32_t kAnyDay = 0xFFFFFFFF;
constexpr uint32_t kAllDay = 0xFFFFFFFF;

struct TIMEDATE_PAIR {
  TIMEDATE Lower, Upper;
};

// Broken-down time. -1 in a field is a wildcard. zone: the standard-time offset of the zone in
// minutes east of GMT; dst: 1 when the zone observes daylight saving time. weekday: 1 = Sunday.
struct TIME {
  int32_t year, month, day, weekday;
  int32_t hour, minute, second, hundredth;
  int32_t dst, zone;
  TIMEDATE GM;
};

struct UNID {
  TIMEDATE File;
  TIMEDATE Note;
};

struct ORIGINATORID {
  TIMEDATE File;
  TIMEDATE Note;
  uint32_t Sequence;
  TIMEDATE SequenceTime;
};

struct DBREPLICAINFO {  // 20 bytes
  TIMEDATE ID;
  uint16_t Flags;
  uint16_t CutoffInterval;
  TIMEDATE Cutoff;
};

// A block inside a memory object: OSLockObject(pool) + block is its address.
struct BLOCKID {
  DHANDLE pool;
  uint16_t block;
};
constexpr BLOCKID NULLBLOCKID{0, 0};
inline bool IsNullBlock(const BLOCKID& b) { return b.pool == 0; }

// LIST (text list values, after the type word): entry count, one 16-bit length per entry, then
// the texts back to back (no terminators).
struct LIST {
  uint16_t ListEntries;
};

// RANGE (number and time lists, after the type word): list entry count and range pair count,
// then the list entries, then the pairs.
struct RANGE {
  uint16_t ListEntries;
  uint16_t RangeEntries;
};

// Note reference list value (after the type word): entry count, then UNIDs.
struct NOTEREFLIST {
  uint16_t Count;
};

#pragma pack(pop)

static_assert(sizeof(TIMEDATE) == 8);
static_assert(sizeof(TIME) == 48);
static_assert(sizeof(UNID) == 16);
static_assert(sizeof(ORIGINATORID) == 28);
static_assert(sizeof(DBREPLICAINFO) == 20);
static_assert(sizeof(BLOCKID) == 6);

// Name components filled by DNParse: each present component as a length and a pointer into the
// parsed name (the pointers stay valid while the caller's name buffer does).
struct DNComponents {
  uint32_t Flags;
  uint16_t CLength;      const char* C;
  uint16_t OLength;      const char* O;
  uint16_t OU1Length;    const char* OU1;
  uint16_t OU2Length;    const char* OU2;
  uint16_t OU3Length;    const char* OU3;
  uint16_t OU4Length;    const char* OU4;
  uint16_t CNLength;     const char* CN;
  uint16_t DomainLength; const char* Domain;
  uint16_t PRMDLength;   const char* PRMD;
  uint16_t ADMDLength;   const char* ADMD;
  uint16_t GLength;      const char* G;
  uint16_t SLength;      const char* S;
  uint16_t ILength;      const char* I;
  uint16_t QLength;      const char* Q;
};

// ODS structure types for ODSLength. The view design records are laid out by the view layer.
namespace ods {
constexpr uint16_t NoteId = 1;           // a NOTEID at the head of a read view entry: 4
constexpr uint16_t TimeDate = 10;        // 8
constexpr uint16_t Unid = 11;            // 16
constexpr uint16_t OriginatorId = 12;    // 28
constexpr uint16_t DbReplicaInfo = 13;   // 20
constexpr uint16_t List = 14;            // 2
constexpr uint16_t Range = 15;           // 4
constexpr uint16_t ItemTable = 16;       // 4: total length, item count
constexpr uint16_t Item = 17;            // 4: name length, value length
constexpr uint16_t ItemValueTable = 18;  // 4: total length, item count
constexpr uint16_t FileObject = 19;      // 38: the "$FILE" value head, type word included
constexpr uint16_t ViewTableFormat = 29;
constexpr uint16_t ViewColumnFormat = 30;
constexpr uint16_t ViewTableFormat2 = 43;
constexpr uint16_t ViewColumnFormat2 = 428;
constexpr uint16_t CDParagraph = 100;      // 2
constexpr uint16_t CDPabDefinition = 101;  // 70
constexpr uint16_t CDPabReference = 102;   // 4
constexpr uint16_t CDText = 103;           // 8 (then the text)
}  // namespace ods

// "$FILE" item value layout (offsets from the start of the value, type word included).
namespace fileobj {
constexpr uint32_t TypeOffset = 0;          // uint16_t ntype::Object
constexpr uint32_t ObjectTypeOffset = 2;    // uint16_t 1 = file
constexpr uint32_t ObjectIdOffset = 4;      // uint32_t the attachment's object
constexpr uint32_t NameLengthOffset = 8;    // uint16_t
constexpr uint32_t EncodingOffset = 10;     // uint16_t as passed to NSFNoteAttachFile
constexpr uint32_t FlagsOffset = 12;        // uint16_t
constexpr uint32_t AttributesOffset = 14;   // uint16_t
constexpr uint32_t SizeOffset = 16;         // uint64_t file size
constexpr uint32_t CreatedOffset = 24;      // TIMEDATE
constexpr uint32_t ReservedOffset = 32;     // 6 bytes, zero
constexpr uint32_t NameOffset = 38;
}  // namespace fileobj

// Mail header items (MailAddHeaderItem).
namespace mailhdr {
constexpr uint16_t SendTo = 0, CopyTo = 1, From = 2, Subject = 3, PostedDate = 4, BlindCopyTo = 5;
}

// NAMEGetAddressBooks option: also return each book's title.
constexpr uint16_t kNameBooksWithTitles = 0x0001;

// ---- formulas, searches, views, full text, rich text -------------------------------------------
using FORMULAHANDLE = DHANDLE;  // a memory object holding a compiled formula
using HCOMPUTE = uint32_t;      // an evaluation started with NSFComputeStart
using FTHANDLE = uint32_t;      // a full-text search

// NSFSearch flags.
namespace search {
constexpr uint16_t Summary = 0x0002;   // pass each match's summary items
constexpr uint16_t FileType = 0x0004;  // directory search: the class mask is a file-type word
}  // namespace search
// File-type word of a directory search: the low byte chooses the databases, the flags add folders
// and keep the listing to the one folder.
namespace filetype {
constexpr uint16_t Databases = 0;      // ".nsf"
constexpr uint16_t AnyDatabase = 4;    // ".nsf" and ".ntf"
constexpr uint16_t Templates = 5;      // ".ntf"
constexpr uint16_t NoSubfolders = 0x4000;
constexpr uint16_t Folders = 0x8000;
}  // namespace filetype
// Match flags of SEARCH_MATCH.
constexpr uint8_t kMatchSelected = 0x01;
constexpr uint8_t kMatchDeleted = 0x02;  // a deletion stub reported by a search with "since"

// Special view note ID: the design collection (all design notes of the database).
constexpr NOTEID kDesignCollection = 0xFFFF0020;
constexpr NOTEID kCategoryBit = 0x80000000;  // note ID of a category entry

// NIFReadEntries navigators.
namespace nav {
constexpr uint16_t Current = 0, Next = 1, Prev = 2, Parent = 3, Child = 4, NextPeer = 5,
                   PrevPeer = 6, FirstPeer = 7, LastPeer = 8, NextSelected = 14, NextHit = 29,
                   CurrentHit = 31;
}
// NIFReadEntries return masks.
namespace readmask {
constexpr uint32_t NoteId = 0x0001;
constexpr uint32_t NoteUnid = 0x0002;
constexpr uint32_t NoteClass = 0x0004;
constexpr uint32_t IndentLevel = 0x0080;
constexpr uint32_t SummaryValues = 0x2000;  // item value table
constexpr uint32_t Summary = 0x8000;        // item table (with names)
}  // namespace readmask
constexpr uint16_t kSignalMoreToDo = 0x0020;
constexpr uint32_t kReadAll = 0xFFFFFFFF;
// NIFFindByName flags.
constexpr uint16_t kFindPartial = 0x0001;
constexpr uint16_t kFindCaseInsensitive = 0x0002;

// FTSearch options.
namespace ftopt {
constexpr uint32_t InCollection = 0x0001;  // mark the hits of the collection
constexpr uint32_t Refine = 0x0004;        // only the notes of the given ID table
constexpr uint32_t ReturnIdTable = 0x0010; // the result is an ID table
constexpr uint32_t SortDate = 0x0020;
constexpr uint32_t SortAscend = 0x0040;
constexpr uint32_t StemWords = 0x0200;
}  // namespace ftopt

#pragma pack(push, 1)
struct SEARCH_MATCH {
  NOTEID ID;
  ORIGINATORID OriginatorID;
  uint16_t NoteClass;
  uint8_t MatchFlags;  // kMatchSelected, kMatchDeleted
  uint8_t Reserved;
};

// A place in a collection: the entry's tumblers (1-based positions at each level).
// Level 0 with Tumbler[0] 0 lies before the first entry.
struct COLLECTIONPOSITION {
  uint16_t Level;
  uint8_t MinLevel, MaxLevel;
  uint32_t Tumbler[32];
};

// "$ViewFormat" records (after the value's type word).
struct VIEW_TABLE_FORMAT {  // 24 bytes
  uint8_t Version;     // 1
  uint8_t FormatType;  // below 16
  uint16_t Columns;
  uint16_t ItemSequenceNumber;
  uint16_t Flags;
  uint16_t Flags2;
  uint8_t Reserved[14];
};
struct VIEW_COLUMN_FORMAT {  // 32 bytes, followed (after all columns) by the variable parts
  uint16_t Signature;
  uint16_t Flags1;
  uint16_t ItemNameSize;
  uint16_t TitleSize;
  uint16_t FormulaSize;
  uint16_t ConstantValueSize;
  uint16_t DisplayWidth;
  uint32_t FontID;
  uint16_t Flags2;
  uint8_t Reserved[10];
  uint16_t ListSep;  // offset 30
};
struct VIEW_TABLE_FORMAT2 {  // 24 bytes
  uint16_t Length;
  uint16_t Flags;
  uint8_t Reserved[20];
};
struct VIEW_COLUMN_FORMAT2 {  // 28 bytes
  uint16_t Signature;
  uint8_t Reserved[22];
  uint16_t Flags3;
  uint16_t Reserved2;
};

// Rich-text records.
struct CDPARAGRAPH {  // 2 bytes
  uint8_t Signature;  // 0x81
  uint8_t Length;     // 2
};
struct CDPABDEFINITION {  // 70 bytes
  uint16_t Signature;  // 0xFF82
  uint16_t Length;     // 70
  uint16_t PABID;
  uint16_t JustifyMode;
  uint16_t LineSpacing;
  uint16_t ParagraphSpacingBefore;
  uint16_t ParagraphSpacingAfter;
  uint16_t LeftMargin;
  uint16_t RightMargin;
  uint16_t FirstLineLeftMargin;
  uint16_t Tabs;
  int16_t Tab[20];
  uint16_t Flags;
  uint8_t Reserved[6];
};
struct CDPABREFERENCE {  // 4 bytes
  uint8_t Signature;  // 0x83
  uint8_t Length;     // 4
  uint16_t PABID;
};
struct CDTEXT {  // 8 bytes, then the text
  uint16_t Signature;  // 0xFF85
  uint16_t Length;     // 8 + text bytes
  uint32_t FontID;
};
#pragma pack(pop)

static_assert(sizeof(SEARCH_MATCH) == 36);
static_assert(sizeof(COLLECTIONPOSITION) == 132);
static_assert(sizeof(VIEW_TABLE_FORMAT) == 24);
static_assert(sizeof(VIEW_COLUMN_FORMAT) == 32);
static_assert(sizeof(VIEW_TABLE_FORMAT2) == 24);
static_assert(sizeof(VIEW_COLUMN_FORMAT2) == 28);
static_assert(sizeof(CDPABDEFINITION) == 70);
static_assert(sizeof(CDTEXT) == 8);

// Flags1 of VIEW_COLUMN_FORMAT.
namespace colflag {
constexpr uint16_t Sorted = 0x0001;
constexpr uint16_t Categorized = 0x0002;
constexpr uint16_t Descending = 0x0004;
constexpr uint16_t Hidden = 0x0008;
constexpr uint16_t ShownWhenHidden = 0x0010;
constexpr uint16_t Icon = 0x0040;
}  // namespace colflag
// Flags3 of VIEW_COLUMN_FORMAT2: the column's values are times or numbers.
namespace colflag3 {
constexpr uint16_t Time = 0x0040;
constexpr uint16_t Number = 0x0080;
}  // namespace colflag3
constexpr uint16_t kSigParagraph = 0x0281;      // signature byte 0x81, length byte 2
constexpr uint16_t kSigPabDefinition = 0xFF82;
constexpr uint16_t kSigPabReference = 0x0483;   // signature byte 0x83, length byte 4
constexpr uint16_t kSigText = 0xFF85;
constexpr uint32_t kCompositeChunk = 40000;  // rich text is stored in items of about this size

}  // namespace dozo
