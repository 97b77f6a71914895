#include "Biff8_writer.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "CompoundFile.h"
#include "RtlTempFolder.h"

namespace dozo {

const std::array<TBIFF8_BuiltinFmt, 28> kBIFF8BuiltinFormats = {{
    {0, u""},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/??"},
    {14, u"M/D/YY"},
    {15, u"D-MMM-YY"},
    {16, u"D-MMM"},
    {17, u"MMM-YY"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"M/D/YY h:mm"},
    {37, u"_(#,##0_);(#,##0)"},
    {38, u"_(#,##0_);[Red](#,##0)"},
    {39, u"_(#,##0.00_);(#,##0.00)"},
    {40, u"_(#,##0.00_);[Red](#,##0.00)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
}};

const std::array<TColor, 56> kBIFF8DefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003300, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

namespace {

constexpr uint16_t kMaxRecordData = 8224;
constexpr size_t kMaxMergedRanges = 8190;
constexpr size_t kMergedPerRecord = 1027;
constexpr int32_t kMaxLabel = 32767;

// The fixed number formats every workbook carries ahead of the custom ones.
struct TFixedFormat {
  uint16_t Index;
  const char16_t* Text;
  bool Wide;
};
const TFixedFormat kFixedFormats[10] = {
    {5, u"#,##0\"\u0440.\";\\-#,##0\"\u0440.\"", true},
    {6, u"#,##0\"\u0440.\";[Red]\\-#,##0\"\u0440.\"", true},
    {7, u"#,##0.00\"\u0440.\";\\-#,##0.00\"\u0440.\"", true},
    {8, u"#,##0.00\"\u0440.\";[Red]\\-#,##0.00\"\u0440.\"", true},
    {42, u"_-* #,##0\"\u0440.\"_-;\\-* #,##0\"\u0440.\"_-;_-* \"-\"\"\u0440.\"_-;_-@_-", true},
    {41, u"_-* #,##0_\u0440_._-;\\-* #,##0_\u0440_._-;_-* \"-\"_\u0440_._-;_-@_-", true},
    {44, u"_-* #,##0.00\"\u0440.\"_-;\\-* #,##0.00\"\u0440.\"_-;_-* \"-\"?\?\"\u0440.\"_-;_-@_-", true},
    {43, u"_-* #,##0.00_\u0440_._-;\\-* #,##0.00_\u0440_._-;_-* \"-\"?\?_\u0440_._-;_-@_-", true},
    {165, u"dd/mm/yy\\ h:mm;@", false},
    {166, u"[$-F400]h:mm:ss\\ AM/PM", false},
};

TBIFF8_XFData DefaultXF(uint16_t font, uint16_t format, uint16_t type, uint8_t flags) {
  TBIFF8_XFData d{};
  d[0] = static_cast<uint8_t>(font);
  d[1] = static_cast<uint8_t>(font >> 8);
  d[2] = static_cast<uint8_t>(format);
  d[3] = static_cast<uint8_t>(format >> 8);
  d[4] = static_cast<uint8_t>(type);
  d[5] = static_cast<uint8_t>(type >> 8);
  d[6] = 0x20;
  d[9] = flags;
  d[18] = 0xC0;
  d[19] = 0x20;
  return d;
}

void Put16(uint8_t* d, uint16_t v) {
  d[0] = static_cast<uint8_t>(v);
  d[1] = static_cast<uint8_t>(v >> 8);
}

// ---- the XF setters, on the 20 bytes

void ApplyBackground(TBIFF8_writer& w, uint8_t* d, TColor color) {
  d[9] |= 0x40;
  d[17] = static_cast<uint8_t>((d[17] & 0x03) | 0x04);
  d[18] = w.ColorIndex(color, 0);
}

void ApplyFont(TBIFF8_writer& w, uint8_t* d, const TFont& font) {
  d[9] |= 0x08;
  Put16(d, static_cast<uint16_t>(w.FontIndex(font) + 5));
}

void ApplyBorder(TBIFF8_writer& w, uint8_t* d, int side, uint8_t style, TColor color) {
  if (side == bsAll) {
    for (int s = bsLeft; s <= bsBottom; ++s) ApplyBorder(w, d, s, style, color);
    return;
  }
  const uint8_t c = w.ColorIndex(color, 1);
  style &= 0x0F;
  d[9] |= 0x20;
  switch (side) {
    case bsLeft:
      d[10] = static_cast<uint8_t>((d[10] & 0xF0) | style);
      d[12] = c;
      break;
    case bsRight:
      d[10] = static_cast<uint8_t>((d[10] & 0x0F) | (style << 4));
      d[12] = static_cast<uint8_t>((d[12] & 0x7F) | ((c & 1) << 7));
      d[13] = static_cast<uint8_t>((d[13] & 0xC0) | ((c >> 1) & 0x3F));
      break;
    case bsTop:
      d[11] = static_cast<uint8_t>((d[11] & 0xF0) | style);
      d[14] = c;
      break;
    case bsBottom:
      d[11] = static_cast<uint8_t>((d[11] & 0x0F) | (style << 4));
      d[14] = static_cast<uint8_t>((d[14] & 0x7F) | ((c & 1) << 7));
      d[15] = static_cast<uint8_t>((d[15] & 0xC0) | ((c >> 1) & 0x3F));
      break;
    default:
      throw EBIFF8_Exception("Invalid border side " + std::to_string(side));
  }
}

bool SameFont(const TFont& a, const TFont& b) {
  return a.Size() == b.Size() && a.Color() == b.Color() && a.Height() == b.Height() && a.Name() == b.Name() &&
         a.Pitch() == b.Pitch() && a.PixelsPerInch() == b.PixelsPerInch() && a.Style() == b.Style() &&
         a.Charset() == b.Charset();
}

WideString OpenSuffix(uint32_t code) {
  switch (code) {
    case STG_E_INVALIDFUNCTION:
      return u". STGM_DELETEONRELEASE specified in the grfMode parameter";
    case STG_E_FILENOTFOUND:
      return u". The specified file does not exist";
    case STG_E_TOOMANYOPENFILES:
      return u". The storage object was not opened because there are too many open files";
    case STG_E_ACCESSDENIED:
      return u". Iinsufficient access to open file. Exclusions specified without read-write permissions or attempt "
             u"to open file with conflicting permissions to a simultaneous open";
    case STG_E_INSUFFICIENTMEMORY:
      return u". The storage object was not opened due to a lack of memory";
    case STG_E_INVALIDPOINTER:
      return u". Bad pointer in one of the parameters: snbExclude, pwcsName, pstgPriority, or ppStgOpen";
    case STG_E_FILEALREADYEXISTS:
      return u". The file exists but is not a storage object";
    case STG_E_INVALIDNAME:
      return u". Bad name in the pwcsName parameter or the snbExclude parameter";
    case STG_E_INVALIDFLAG:
      return u". Bad flag combination in the grfMode parameter";
    case STG_E_OLDFORMAT:
      return u". The storage object being opened was created by the Beta 1 storage provider. This format is no "
             u"longer supported";
    case STG_E_OLDDLL:
      return u". The DLL being used to open this storage object is a version prior to the one used to create it";
    default:
      return u"";
  }
}

WideString StreamMessage(uint32_t code) {
  switch (code) {
    case STG_E_INVALIDFUNCTION:
      return u"The specified combination of grfMode flags is not supported. For example, if this method is called "
             u"without the STGM_SHARE_EXCLUSIVE flag";
    case STG_E_FILENOTFOUND:
      return u"The stream with specified name does not exist.";
    case STG_E_TOOMANYOPENFILES:
      return u"The stream was not created because there are too many open files";
    case STG_E_ACCESSDENIED:
      return u"Insufficient permissions to create stream";
    case STG_E_INSUFFICIENTMEMORY:
      return u"The stream was not created due to a lack of memory";
    case STG_E_INVALIDPOINTER:
      return u"The pointer specified for the stream object was invalid";
    case STG_E_INVALIDPARAMETER:
      return u"One of the parameters was invalid";
    case STG_E_INVALIDNAME:
      return u"Invalid value for pwcsName";
    case STG_E_INVALIDFLAG:
      return u"The value specified for the grfMode flag is not a valid STGM enumeration value";
    case STG_E_REVERTED:
      return u"The object has been invalidated by a revert operation above it in the transaction tree";
    default:
      return u"OpenStream";
  }
}

int8_t CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

WideString BIFF8OpenSuffix(uint32_t code) { return OpenSuffix(code); }
WideString BIFF8StreamMessage(uint32_t code) { return StreamMessage(code); }

// ---- the spill file of finished cell records

// Encoded records of finished cells, in a private temporary file that is removed from its folder
// at once (it goes with the descriptor).
class TBIFF8_writer::TSpill : public TStream {
 public:
  TSpill() {
    std::string name;
    fd_ = CreateUniqueFile("", "biff8-cells", ".tmp", name);
    if (fd_ < 0) {
      const int err = errno;
      throw EBIFF8_Exception("Could not create the temporary file of the worksheet's cells: " +
                             std::string(std::strerror(err)));
    }
    ::unlink(name.c_str());
    buffer_.reserve(kBuffer);
  }
  ~TSpill() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int32_t Write(const void* data, int32_t count) override {
    if (count <= 0) return 0;
    if (buffer_.size() + static_cast<size_t>(count) > kBuffer) Flush();
    const auto* b = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), b, b + count);
    size_ += count;
    return count;
  }
  int32_t Read(void*, int32_t) override { return 0; }
  int64_t Seek(int64_t offset, int origin) override {
    if (offset == 0 && (origin == soCurrent || origin == soEnd)) return size_;
    throw EStreamError("The cell spill file is written in order only");
  }
  int64_t Size() override { return size_; }
  void Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done, flushed_ + static_cast<int64_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int err = n < 0 ? errno : ENOSPC;
        buffer_.clear();
        throw EStorageError(StorageWriteCodeOfErrno(err), Utf8ToWide(std::strerror(err)));
      }
      done += static_cast<size_t>(n);
    }
    flushed_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
  }
  // Copies everything written so far to dest.
  void CopyTo(TBIFF8_writer& writer) {
    try {
      Flush();
    } catch (const EStorageError& e) {
      throw EBIFF8_Exception(u"The worksheet's cells could not be kept: " + e.Message());
    }
    std::vector<uint8_t> chunk(kBuffer);
    for (int64_t at = 0; at < flushed_;) {
      const ssize_t n = ::pread(fd_, chunk.data(), static_cast<size_t>(std::min<int64_t>(kBuffer, flushed_ - at)), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        throw EBIFF8_Exception("Could not read the temporary file of the worksheet's cells: " +
                               std::string(n < 0 ? std::strerror(errno) : "it is shorter than written"));
      }
      writer.PutBytes(chunk.data(), static_cast<int32_t>(n), "TBIFF8_writer.Save");
      at += n;
    }
  }

 private:
  static constexpr size_t kBuffer = 256 * 1024;
  int fd_ = -1;
  std::vector<uint8_t> buffer_;
  int64_t flushed_ = 0;
  int64_t size_ = 0;
};

// ---- string trees

void TStrSSTNode::Initialize(const void* key) {
  TStringNode::Initialize(key);
  SSTIndex = -1;
}

TStrSSTTree::TStrSSTTree() {
  SetNodeClass(NodeClassOf<TStrSSTNode>());
  comparer_ = [](std::string_view a, std::string_view b) -> int { return CompareBytes(a, b); };
  SetCopyHandler(&CopyNodeData);
}

std::unique_ptr<TAVLTree> TStrSSTTree::CreateNew() const { return std::make_unique<TStrSSTTree>(); }

void TStrSSTTree::CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TStringTree::CopyNodeData(tree, source, destination);
  static_cast<TStrSSTNode&>(destination).SSTIndex = static_cast<const TStrSSTNode&>(source).SSTIndex;
}

void TWStrSSTNode::Initialize(const void* key) {
  TWideStringNode::Initialize(key);
  SSTIndex = -1;
}

TWStrSSTTree::TWStrSSTTree() {
  SetNodeClass(NodeClassOf<TWStrSSTNode>());
  SetCompareHandler([](const TAVLTree&, const void* key, const TAVLNode& node) -> int8_t {
    const int c = static_cast<const WideString*>(key)->compare(static_cast<const TWideStringNode&>(node).Key);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  });
  SetCopyHandler(&CopyNodeData);
}

std::unique_ptr<TAVLTree> TWStrSSTTree::CreateNew() const { return std::make_unique<TWStrSSTTree>(); }

void TWStrSSTTree::CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TWideStringTree::CopyNodeData(tree, source, destination);
  static_cast<TWStrSSTNode&>(destination).SSTIndex = static_cast<const TWStrSSTNode&>(source).SSTIndex;
}

// ---- XF objects

TBIFF8_XFObject::TBIFF8_XFObject(TBIFF8_writer& writer) : TBIFF8_Object(writer) {}

const TBIFF8_XFData& TBIFF8_XFObject::XFData() const {
  if (XFIndex < 0) return own_;
  return Writer.XFs.at(static_cast<size_t>(XFIndex))->Data;
}

uint8_t* TBIFF8_XFObject::EditXF() {
  if (SharesXF) {
    if (Writer.XFs.size() > 0xFFFF) {
      throw EBIFF8_Exception("Too many cell formats for an Excel 97 workbook (at most 65536)");
    }
    auto xf = std::make_unique<TBIFF8_CellXF>(Writer);
    xf->Data = XFData();
    Writer.XFs.push_back(std::move(xf));
    XFIndex = static_cast<int32_t>(Writer.XFs.size() - 1);
    SharesXF = false;
  }
  return Writer.XFs[static_cast<size_t>(XFIndex)]->Data.data();
}

void TBIFF8_XFObject::SetBackground(TColor color) { ApplyBackground(Writer, EditXF(), color); }

void TBIFF8_XFObject::SetFont(const TFont& font) { ApplyFont(Writer, EditXF(), font); }

void TBIFF8_XFObject::SetFormat(const WideString& formatText) {
  const uint16_t index = Writer.FormatIndex(formatText);
  uint8_t* d = EditXF();
  d[9] |= 0x04;
  Put16(d + 2, index);
}

void TBIFF8_XFObject::SetAlignment(uint8_t code) {
  uint8_t* d = EditXF();
  d[9] |= 0x10;
  d[6] = static_cast<uint8_t>((d[6] & 0xF8) | (code & 0x07));
}

void TBIFF8_XFObject::SetMerged(bool merged) {
  uint8_t* d = EditXF();
  d[8] = static_cast<uint8_t>(merged ? (d[8] | 0x20) : (d[8] & ~0x20));
}

void TBIFF8_XFObject::SetWordWrap(bool wrap) {
  uint8_t* d = EditXF();
  d[9] |= 0x10;
  d[6] = static_cast<uint8_t>(wrap ? (d[6] | 0x08) : (d[6] & ~0x08));
}

void TBIFF8_XFObject::SetBorder(int side, uint8_t style, TColor color) {
  ApplyBorder(Writer, EditXF(), side, style, color);
}

void TBIFF8_XFObject::UseXFOf(TBIFF8_XFObject& other) {
  if (!SharesXF) throw EBIFF8_Exception("Incorrect TBIFF8_XFObject.UseXFOf call: the object already uses own XF");
  XFIndex = other.FinalXFIndex();
}

void TBIFF8_XFObject::UseXFOf(int32_t xfIndex) {
  if (!SharesXF) throw EBIFF8_Exception("Incorrect TBIFF8_XFObject.UseXFOf call: the object already uses own XF");
  if (xfIndex < 0 || static_cast<size_t>(xfIndex) >= Writer.XFs.size()) {
    throw EBIFF8_Exception("Incorrect TBIFF8_XFObject.UseXFOf call: no cell format " + std::to_string(xfIndex));
  }
  XFIndex = xfIndex;
}

TBIFF8_ColInfo::TBIFF8_ColInfo(TBIFF8_writer& writer, uint16_t col)
    : TBIFF8_XFObject(writer), Col(col), Width(static_cast<uint16_t>(writer.DefaultColWidth * 296)) {}

int32_t TBIFF8_ColInfo::Write() {
  int32_t n = Writer.PutWord(0x007D);
  n += Writer.PutWord(12);
  n += Writer.PutWord(Col);
  n += Writer.PutWord(Col);
  n += Writer.PutWord(Width);
  n += Writer.PutWord(static_cast<uint16_t>(XFIndex));
  n += Writer.PutWord(0);
  n += Writer.PutWord(0);
  return n;
}

// ---- cells

TBIFF8_Cell::TBIFF8_Cell(TBIFF8_writer& writer, uint16_t row, uint16_t col)
    : TBIFF8_XFObject(writer), Row(row), Col(col) {
  XFIndex = writer.ColumnXF(col);
}

uint8_t* TBIFF8_Cell::EditXF() {
  // A cell's changes stay with the cell until it is finished and its bytes interned.
  if (SharesXF) {
    own_ = XFData();
    XFIndex = -1;
    SharesXF = false;
  }
  return own_.data();
}

int32_t TBIFF8_Cell::FinalXFIndex() {
  if (XFIndex < 0) {
    XFIndex = Writer.InternXF(own_);
    SharesXF = true;
  }
  return XFIndex;
}

int32_t TBIFF8_Cell::PutCellHead(uint16_t id, uint16_t length) {
  uint8_t head[10];
  Put16(head, id);
  Put16(head + 2, length);
  Put16(head + 4, Row);
  Put16(head + 6, Col);
  Put16(head + 8, static_cast<uint16_t>(FinalXFIndex()));
  return Writer.PutBytes(head, 10, "TBIFF8_writer.PutWord");
}

int32_t TBIFF8_Blank::Write() { return PutCellHead(0x0201, 6); }

int32_t TBIFF8_AnsiLabel::WriteLabel() {
  if (SSTIndex >= 0) return PutCellHead(0x00FD, 10) + Writer.PutDWord(static_cast<uint32_t>(SSTIndex));
  const TBIFF8_writer::TLabelText t = TBIFF8_writer::LabelText(Text);
  return PutCellHead(0x0204, static_cast<uint16_t>(9 + t.Bytes())) + Writer.PutLabelText(t);
}

int32_t TBIFF8_UnicodeLabel::WriteLabel() {
  if (SSTIndex >= 0) return PutCellHead(0x00FD, 10) + Writer.PutDWord(static_cast<uint32_t>(SSTIndex));
  return PutCellHead(0x0204, static_cast<uint16_t>(9 + 2 * Text.size())) + Writer.PutUnicodeStr(Text);
}

int32_t TBIFF8_Integer::Write() {
  if (Value > -0x20000000 && Value < 0x20000000) {
    return PutCellHead(0x027E, 10) + Writer.PutDWord((static_cast<uint32_t>(Value) << 2) | 2u);
  }
  return PutCellHead(0x0203, 14) + Writer.PutDouble(static_cast<double>(Value));
}

int32_t TBIFF8_Float::Write() {
  // An RK keeps the upper 30 bits of the double: only where the rest is zero is it exact.
  const uint64_t bits = std::bit_cast<uint64_t>(Value);
  if ((bits & 0x00000003FFFFFFFFull) == 0) {
    return PutCellHead(0x027E, 10) + Writer.PutDWord(static_cast<uint32_t>(bits >> 32));
  }
  return PutCellHead(0x0203, 14) + Writer.PutDouble(Value);
}

TBIFF8_Date::TBIFF8_Date(TBIFF8_writer& writer, uint16_t row, uint16_t col, double value)
    : TBIFF8_Float(writer, row, col, value) {
  XFIndex = 21;
}

TBIFF8_Time::TBIFF8_Time(TBIFF8_writer& writer, uint16_t row, uint16_t col, double value)
    : TBIFF8_Float(writer, row, col, value) {
  XFIndex = 23;
}

TBIFF8_Number::TBIFF8_Number(TBIFF8_writer& writer, uint16_t row, uint16_t col, double value)
    : TBIFF8_Cell(writer, row, col), Value(value) {
  XFIndex = 24;
}

int32_t TBIFF8_Number::Write() { return PutCellHead(0x0203, 14) + Writer.PutDouble(Value); }

TBIFF8_DateTime::TBIFF8_DateTime(TBIFF8_writer& writer, uint16_t row, uint16_t col, double value)
    : TBIFF8_Number(writer, row, col, value) {
  XFIndex = 22;
}

// ---- the writer

TBIFF8_writer::TBIFF8_writer(const WideString& fileName) : FileName(fileName), Palette(kBIFF8DefaultPalette) {
  Palette[0] = 0xFFFFFF;
  Palette[1] = 0x000000;
  paletteTaken_[0] = paletteTaken_[1] = true;
  colInfoAt_.fill(-1);
  struct TDef {
    bool Style;
    uint16_t Font, Format, Type;
    uint8_t Flags;
  };
  std::vector<TDef> defs = {{true, 0, 0, 0xFFF5, 0x00}, {true, 1, 0, 0xFFF5, 0xF4}, {true, 1, 0, 0xFFF5, 0xF4},
                            {true, 2, 0, 0xFFF5, 0xF4}, {true, 2, 0, 0xFFF5, 0xF4}};
  for (int i = 5; i <= 14; ++i) defs.push_back({true, 0, 0, 0xFFF5, 0xF4});
  defs.push_back({false, 0, 0, 0x0001, 0x00});
  defs.push_back({true, 1, 43, 0xFFF5, 0xF8});
  defs.push_back({true, 1, 41, 0xFFF5, 0xF8});
  defs.push_back({true, 1, 44, 0xFFF5, 0xF8});
  defs.push_back({true, 1, 42, 0xFFF5, 0xF8});
  defs.push_back({true, 1, 9, 0xFFF5, 0xF8});
  defs.push_back({false, 0, 14, 0xFF01, 0xF4});
  defs.push_back({false, 0, 165, 0x0001, 0x04});
  defs.push_back({false, 0, 166, 0x0001, 0x04});
  defs.push_back({false, 0, 2, 0x0001, 0x00});
  for (const TDef& d : defs) {
    std::unique_ptr<TBIFF8_XF> xf;
    if (d.Style) xf = std::make_unique<TBIFF8_StyleXF>(*this);
    else xf = std::make_unique<TBIFF8_CellXF>(*this);
    xf->Data = DefaultXF(d.Font, d.Format, d.Type, d.Flags);
    XFs.push_back(std::move(xf));
  }
}

TBIFF8_writer::~TBIFF8_writer() = default;

void TBIFF8_writer::CheckRow(int32_t row) {
  if (row < 0 || row > kBIFF8MaxRow) throw EBIFF8_Exception("Too many rows for an Excel 97 worksheet (at most 65536)");
}

void TBIFF8_writer::CheckCol(int32_t col) {
  if (col < 0 || col > kBIFF8MaxCol) {
    throw EBIFF8_Exception("Too many columns for an Excel 97 worksheet (at most 256)");
  }
}

void TBIFF8_writer::CheckCell(int32_t row, int32_t col) {
  CheckRow(row);
  CheckCol(col);
}

int32_t TBIFF8_writer::ColumnXF(uint16_t col) const {
  const int16_t at = col < colInfoAt_.size() ? colInfoAt_[col] : int16_t(-1);
  return at < 0 ? 15 : ColInfos[static_cast<size_t>(at)]->XFIndex;
}

void TBIFF8_writer::FinishCell() {
  if (!current_) return;
  std::unique_ptr<TBIFF8_Cell> cell = std::move(current_);
  cell->FinalXFIndex();
  if (auto* a = dynamic_cast<TBIFF8_AnsiLabel*>(cell.get())) AssignSST(*a, true);
  else if (auto* u = dynamic_cast<TBIFF8_UnicodeLabel*>(cell.get())) AssignSST(*u, false);
  TStream* saved = out_;
  try {
    if (!spill_) spill_ = std::make_unique<TSpill>();
    out_ = spill_.get();
    cell->Write();
  } catch (const Exception& e) {
    // Records already encoded may be lost with the failed write: no workbook is written from
    // what is left.
    out_ = saved;
    broken_ = e.Message();
    throw;
  }
  out_ = saved;
}

void TBIFF8_writer::CheckUsable() const {
  if (!broken_.empty()) throw EBIFF8_Exception(u"The worksheet's cells could not be kept: " + broken_);
}

template <class C, class... A>
C* TBIFF8_writer::NewCell(int32_t row, int32_t col, A&&... args) {
  CheckCell(row, col);
  CheckUsable();
  FinishCell();
  auto cell = std::make_unique<C>(*this, static_cast<uint16_t>(row), static_cast<uint16_t>(col), std::forward<A>(args)...);
  C* result = cell.get();
  MaxRow = std::max<uint32_t>(MaxRow, static_cast<uint32_t>(row));
  MaxCol = std::max<uint16_t>(MaxCol, static_cast<uint16_t>(col));
  current_ = std::move(cell);
  ++cellCount_;
  return result;
}

TBIFF8_Blank* TBIFF8_writer::AddBlank(int32_t row, int32_t col) { return NewCell<TBIFF8_Blank>(row, col); }

TBIFF8_AnsiLabel* TBIFF8_writer::AddAnsiLabel(int32_t row, int32_t col, const AnsiString& text) {
  if (text.size() > kMaxLabel) throw EBIFF8_Exception("Text too long for an Excel 97 cell (at most 32767 characters)");
  return NewCell<TBIFF8_AnsiLabel>(row, col, text);
}

TBIFF8_UnicodeLabel* TBIFF8_writer::AddUnicodeLabel(int32_t row, int32_t col, const WideString& text) {
  if (text.size() > kMaxLabel) throw EBIFF8_Exception("Text too long for an Excel 97 cell (at most 32767 characters)");
  return NewCell<TBIFF8_UnicodeLabel>(row, col, text);
}

TBIFF8_Integer* TBIFF8_writer::AddInteger(int32_t row, int32_t col, int32_t value) {
  return NewCell<TBIFF8_Integer>(row, col, value);
}

TBIFF8_Number* TBIFF8_writer::AddNumber(int32_t row, int32_t col, double value) {
  return NewCell<TBIFF8_Number>(row, col, value);
}

TBIFF8_Cell* TBIFF8_writer::AddInt64(int32_t row, int32_t col, int64_t value) {
  if (value > -2147483647LL && value < 2147483647LL) return AddInteger(row, col, static_cast<int32_t>(value));
  return AddAnsiLabel(row, col, std::to_string(value));
}

TBIFF8_Date* TBIFF8_writer::AddDate(int32_t row, int32_t col, double value) {
  return NewCell<TBIFF8_Date>(row, col, std::trunc(value));
}

TBIFF8_Time* TBIFF8_writer::AddTime(int32_t row, int32_t col, double value) {
  return NewCell<TBIFF8_Time>(row, col, value - std::trunc(value));
}

TBIFF8_DateTime* TBIFF8_writer::AddDateTime(int32_t row, int32_t col, double value) {
  return NewCell<TBIFF8_DateTime>(row, col, value);
}

TBIFF8_ColInfo* TBIFF8_writer::ColInfo(int32_t col) {
  CheckCol(col);
  if (colInfoAt_[static_cast<size_t>(col)] >= 0) return ColInfos[static_cast<size_t>(colInfoAt_[static_cast<size_t>(col)])].get();
  ColInfos.push_back(std::make_unique<TBIFF8_ColInfo>(*this, static_cast<uint16_t>(col)));
  colInfoAt_[static_cast<size_t>(col)] = static_cast<int16_t>(ColInfos.size() - 1);
  MaxCol = std::max<uint16_t>(MaxCol, static_cast<uint16_t>(col));
  return ColInfos.back().get();
}

void TBIFF8_writer::SetColumnWidth(int32_t col, uint16_t width) { ColInfo(col)->Width = width; }

void TBIFF8_writer::AddMergedRange(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol) {
  CheckRow(firstRow);
  CheckRow(lastRow);
  CheckCol(firstCol);
  CheckCol(lastCol);
  if (Ranges.size() >= kMaxMergedRanges) return;
  Ranges.push_back({static_cast<uint16_t>(firstRow), static_cast<uint16_t>(lastRow), static_cast<uint16_t>(firstCol),
                    static_cast<uint16_t>(lastCol)});
}

void TBIFF8_writer::SetDefaultBorder(int side, uint8_t style, TColor color) {
  for (int i : {15, 21, 23, 22, 24}) ApplyBorder(*this, XFs[static_cast<size_t>(i)]->Data.data(), side, style, color);
}

void TBIFF8_writer::SetDefaultBackground(TColor color) {
  for (int i : {15, 21, 23, 22, 24}) ApplyBackground(*this, XFs[static_cast<size_t>(i)]->Data.data(), color);
}

void TBIFF8_writer::SetDefaultFont(const TFont& font) {
  for (int i : {15, 21, 23, 22, 24}) ApplyFont(*this, XFs[static_cast<size_t>(i)]->Data.data(), font);
}

uint8_t TBIFF8_writer::XFAlignment(int textAlignment) {
  switch (textAlignment) {
    case 1:
      return 3;
    case 2:
      return 2;
    default:
      return 1;
  }
}

uint8_t TBIFF8_writer::ColorIndex(TColor color, uint8_t defaultIndex) {
  const TColor rgb = ColorToRGB(color) & 0xFFFFFF;
  for (size_t p = 0; p < Palette.size(); ++p) {
    if (p & 8) continue;
    if (Palette[p] == rgb) {
      paletteTaken_[p] = true;
      return static_cast<uint8_t>(p + 8);
    }
    // An entry once given out keeps its colour, even one equal to its default.
    if (p > 1 && !paletteTaken_[p]) {
      Palette[p] = rgb;
      paletteTaken_[p] = true;
      return static_cast<uint8_t>(p + 8);
    }
  }
  return static_cast<uint8_t>(defaultIndex + 8);
}

int32_t TBIFF8_writer::FontIndex(const TFont& font) {
  for (size_t i = 0; i < Fonts.size(); ++i) {
    if (&Fonts[i] == &font || SameFont(Fonts[i], font)) return static_cast<int32_t>(i);
  }
  Fonts.push_back(font);
  Fonts.back().OnChange = nullptr;
  return static_cast<int32_t>(Fonts.size() - 1);
}

uint16_t TBIFF8_writer::FormatIndex(const WideString& text) {
  for (const TBIFF8_BuiltinFmt& f : kBIFF8BuiltinFormats) {
    if (text == f.Format) return f.Index;
  }
  WideString escaped;
  for (char16_t c : text) {
    const char16_t lower = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (lower == u'a' || lower == u'b' || lower == u'e' || lower == u'g' || lower == u'n' || lower == u'r') {
      escaped += u'\\';
    }
    escaped += c;
  }
  for (size_t i = 0; i < Formats.size(); ++i) {
    if (Formats[i] == escaped) return formatIndexes_[i];
  }
  // Custom formats count from 64 and step over the fixed 165 and 166.
  uint32_t index = 64 + static_cast<uint32_t>(Formats.size());
  if (index >= 165) index += 2;
  if (index > 0xFFFF) throw EBIFF8_Exception("Too many number formats for an Excel 97 workbook");
  Formats.push_back(escaped);
  formatIndexes_.push_back(static_cast<uint16_t>(index));
  return static_cast<uint16_t>(index);
}

int32_t TBIFF8_writer::InternXF(const TBIFF8_XFData& data) {
  std::string key(reinterpret_cast<const char*>(data.data()), data.size());
  auto it = internedXFs_.find(key);
  if (it != internedXFs_.end()) return it->second;
  if (XFs.size() > 0xFFFF) throw EBIFF8_Exception("Too many cell formats for an Excel 97 workbook (at most 65536)");
  auto xf = std::make_unique<TBIFF8_CellXF>(*this);
  xf->Data = data;
  XFs.push_back(std::move(xf));
  const int32_t index = static_cast<int32_t>(XFs.size() - 1);
  internedXFs_.emplace(std::move(key), index);
  return index;
}

// ---- shared strings

TBIFF8_writer::TLabelText TBIFF8_writer::LabelText(const AnsiString& text) {
  TLabelText t{AnsiToWide(text), false};
  for (char16_t c : t.Text) {
    if (c > 0xFF) {
      t.Wide = true;
      break;
    }
  }
  return t;
}

void TBIFF8_writer::AddSSTString(const WideString& text, bool wide) {
  sstStarts_.push_back(static_cast<uint32_t>(sstData_.size()));
  const uint16_t n = static_cast<uint16_t>(text.size());
  sstData_.push_back(static_cast<uint8_t>(n));
  sstData_.push_back(static_cast<uint8_t>(n >> 8));
  sstData_.push_back(wide ? 1 : 0);
  for (char16_t c : text) {
    sstData_.push_back(static_cast<uint8_t>(c));
    if (wide) sstData_.push_back(static_cast<uint8_t>(c >> 8));
  }
}

void TBIFF8_writer::AssignSST(TBIFF8_Label& label, bool ansi) {
  int32_t* index;
  WideString text;
  bool wide = true;
  if (ansi) {
    auto& a = static_cast<TBIFF8_AnsiLabel&>(label);
    TStrSSTNode* node = ansiSST_.Add(a.Text);
    index = &node->SSTIndex;
    if (*index < 0) {
      TLabelText t = LabelText(a.Text);
      text = std::move(t.Text);
      wide = t.Wide;
    }
  } else {
    auto& u = static_cast<TBIFF8_UnicodeLabel&>(label);
    TWStrSSTNode* node = wideSST_.Add(u.Text);
    index = &node->SSTIndex;
    if (*index < 0) text = u.Text;
  }
  if (*index >= 0) {
    label.SSTIndex = *index;
    ++sstTotal_;
    return;
  }
  const uint32_t bytes = static_cast<uint32_t>(text.size() * (wide ? 2 : 1));
  // Short labels share only while the table stays near 4 KB; longer ones than a LABEL record
  // holds always do, continued over CONTINUE records.
  if (text.size() > 255 || bytes + sstLength_ < 4096) {
    *index = static_cast<int32_t>(sstUnique_++);
    label.SSTIndex = *index;
    AddSSTString(text, wide);
    sstLength_ += 3 + bytes;
    ++sstTotal_;
  }
}

// ---- primitives

int32_t TBIFF8_writer::PutBytes(const void* data, int32_t count, const char* primitive) {
  if (count <= 0) return 0;
  if (!out_) throw EBIFF8_Exception(std::string(primitive) + ": STG_E_INVALIDPOINTER");
  int32_t n;
  try {
    n = out_->Write(data, count);
  } catch (const EStorageError& e) {
    if (e.Code() == STG_E_INVALIDPOINTER) throw EBIFF8_Exception(std::string(primitive) + ": STG_E_INVALIDPOINTER");
    throw EBIFF8_Exception(std::string(primitive) + ": write operation fails for a reason");
  } catch (const EStreamError&) {
    throw EBIFF8_Exception(std::string(primitive) + ": write operation fails for a reason");
  }
  if (n < count) {
    throw EBIFF8_Exception(std::string(primitive) + ": write only " + std::to_string(std::max(n, 0)) + " bytes of " +
                           std::to_string(count));
  }
  return n;
}

int32_t TBIFF8_writer::PutString(const AnsiString& s) {
  return PutBytes(s.data(), static_cast<int32_t>(s.size()), "TBIFF8_writer.PutString");
}

int32_t TBIFF8_writer::PutWString(const WideString& s) {
  std::vector<uint8_t> b(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) Put16(b.data() + 2 * i, s[i]);
  return PutBytes(b.data(), static_cast<int32_t>(b.size()), "TBIFF8_writer.PutWString");
}

int32_t TBIFF8_writer::PutDByte(uint8_t v) { return PutBytes(&v, 1, "TBIFF8_writer.PutDByte"); }

int32_t TBIFF8_writer::PutWord(uint16_t v) {
  uint8_t b[2];
  Put16(b, v);
  return PutBytes(b, 2, "TBIFF8_writer.PutWord");
}

int32_t TBIFF8_writer::PutDWord(uint32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return PutBytes(b, 4, "TBIFF8_writer.PutDWord");
}

int32_t TBIFF8_writer::PutLongInt(int32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  return PutBytes(b, 4, "TBIFF8_writer.PutLongInt");
}

int32_t TBIFF8_writer::PutDouble(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
  return PutBytes(b, 8, "TBIFF8_writer.PutLongInt");
}

int32_t TBIFF8_writer::PutAnsiStr(const AnsiString& s) {
  return PutWord(static_cast<uint16_t>(s.size())) + PutDByte(0) + PutString(s);
}

int32_t TBIFF8_writer::PutUnicodeStr(const WideString& s) {
  return PutWord(static_cast<uint16_t>(s.size())) + PutDByte(1) + PutWString(s);
}

int32_t TBIFF8_writer::PutLabelText(const TLabelText& t) {
  int32_t n = PutWord(static_cast<uint16_t>(t.Text.size())) + PutDByte(t.Wide ? 1 : 0);
  if (t.Wide) return n + PutWString(t.Text);
  std::string latin(t.Text.size(), '\0');
  for (size_t i = 0; i < t.Text.size(); ++i) latin[i] = static_cast<char>(t.Text[i]);
  return n + PutString(latin);
}

int64_t TBIFF8_writer::Position() {
  if (!out_) return 0;
  return out_->Position();
}

void TBIFF8_writer::PutRecord(uint16_t id, const std::vector<uint8_t>& data) {
  PutWord(id);
  PutWord(static_cast<uint16_t>(data.size()));
  PutBytes(data.data(), static_cast<int32_t>(data.size()), "TBIFF8_writer.PutString");
}

// ---- the workbook

void TBIFF8_writer::WriteSST() {
  // The strings in records of at most 8224 data bytes: a string's count and flag never split, and
  // where its characters go on in a CONTINUE record that record starts with the flag again.
  std::vector<uint8_t> rec;
  uint16_t id = 0x00FC;
  auto emit = [&]() {
    PutRecord(id, rec);
    rec.clear();
    id = 0x003C;
  };
  for (int k = 0; k < 4; ++k) rec.push_back(static_cast<uint8_t>(sstTotal_ >> (8 * k)));
  for (int k = 0; k < 4; ++k) rec.push_back(static_cast<uint8_t>(sstUnique_ >> (8 * k)));
  for (size_t i = 0; i < sstStarts_.size(); ++i) {
    const size_t start = sstStarts_[i];
    const size_t end = i + 1 < sstStarts_.size() ? sstStarts_[i + 1] : sstData_.size();
    const uint8_t flag = sstData_[start + 2];
    const size_t unit = flag ? 2 : 1;
    if (rec.size() + 3 + unit > kMaxRecordData) emit();
    rec.insert(rec.end(), sstData_.begin() + static_cast<std::ptrdiff_t>(start), sstData_.begin() + static_cast<std::ptrdiff_t>(start + 3));
    size_t at = start + 3;
    while (at < end) {
      size_t room = (kMaxRecordData - rec.size()) / unit * unit;
      if (room == 0) {
        emit();
        rec.push_back(flag);
        room = (kMaxRecordData - rec.size()) / unit * unit;
      }
      const size_t take = std::min(room, end - at);
      rec.insert(rec.end(), sstData_.begin() + static_cast<std::ptrdiff_t>(at), sstData_.begin() + static_cast<std::ptrdiff_t>(at + take));
      at += take;
    }
  }
  emit();
  PutRecord(0x00FF, {0x08, 0x00});
}

void TBIFF8_writer::WriteGlobals(std::vector<int64_t>& boundSheetAt) {
  const std::vector<uint8_t> bof = {0x00, 0x06, 0x05, 0x00, 0x46, 0x18, 0xCD, 0x07,
                                    0xC1, 0x80, 0x00, 0x00, 0x06, 0x02, 0x00, 0x00};
  PutRecord(0x0809, bof);
  PutRecord(0x00E1, {0xB0, 0x04});
  PutRecord(0x00C1, {0x00, 0x00});
  PutRecord(0x00E2, {});
  std::vector<uint8_t> access = {0x10, 0x00, 0x00};
  const std::string author = "Kelvra";
  access.insert(access.end(), author.begin(), author.end());
  access.resize(112, 0x20);
  PutRecord(0x005C, access);
  PutRecord(0x0042, {0xB0, 0x04});
  PutRecord(0x0161, {0x00, 0x00});
  PutRecord(0x01C0, {});
  PutRecord(0x013D, {0x01, 0x00});
  PutRecord(0x009C, {0x0E, 0x00});
  PutRecord(0x0019, {0x00, 0x00});
  PutRecord(0x0012, {0x00, 0x00});
  PutRecord(0x0013, {0x00, 0x00});
  PutRecord(0x01AF, {0x00, 0x00});
  PutRecord(0x01BC, {0x00, 0x00});
  PutRecord(0x003D, {0x78, 0x00, 0x0F, 0x00, 0x4C, 0x3B, 0x7F, 0x26, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                     0x58, 0x02});
  PutRecord(0x0040, {0x00, 0x00});
  PutRecord(0x008D, {0x00, 0x00});
  PutRecord(0x0022, {0x00, 0x00});
  PutRecord(0x000E, {0x01, 0x00});
  PutRecord(0x01B7, {0x00, 0x00});
  PutRecord(0x00DA, {0x00, 0x00});
  std::vector<uint8_t> arial = {0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x90, 0x01,
                                0x00, 0x00, 0x00, 0x00, 0xCC, 0x00, 0x05, 0x01};
  for (char c : std::string("Arial")) {
    arial.push_back(static_cast<uint8_t>(c));
    arial.push_back(0);
  }
  for (int i = 0; i < 4; ++i) PutRecord(0x0031, arial);
  for (const TFont& f : Fonts) {
    const WideString name = f.Name().substr(0, 255);
    std::vector<uint8_t> d(16 + 2 * name.size(), 0);
    const int32_t height = (f.Size() > 0 ? f.Size() : f.Height()) * 20;
    Put16(d.data(), static_cast<uint16_t>(height));
    Put16(d.data() + 2, static_cast<uint16_t>(((f.Style() & fsItalic) ? 3 : 1) + ((f.Style() & fsStrikeOut) ? 8 : 0)));
    Put16(d.data() + 4, ColorIndex(f.Color(), 1));
    Put16(d.data() + 6, (f.Style() & fsBold) ? 700 : 400);
    Put16(d.data() + 8, 0);
    d[10] = (f.Style() & fsUnderline) ? 1 : 0;
    d[11] = 0;  // the family: the font carries only its pitch
    d[12] = f.Charset();
    d[13] = 0;
    d[14] = static_cast<uint8_t>(name.size());
    d[15] = 1;
    for (size_t k = 0; k < name.size(); ++k) Put16(d.data() + 16 + 2 * k, name[k]);
    PutRecord(0x0031, d);
  }
  for (const TFixedFormat& f : kFixedFormats) {
    const WideString text = f.Text;
    std::vector<uint8_t> d;
    d.push_back(static_cast<uint8_t>(f.Index));
    d.push_back(static_cast<uint8_t>(f.Index >> 8));
    d.push_back(static_cast<uint8_t>(text.size()));
    d.push_back(static_cast<uint8_t>(text.size() >> 8));
    d.push_back(f.Wide ? 1 : 0);
    for (char16_t c : text) {
      d.push_back(static_cast<uint8_t>(c));
      if (f.Wide) d.push_back(static_cast<uint8_t>(c >> 8));
    }
    PutRecord(0x041E, d);
  }
  for (size_t i = 0; i < Formats.size(); ++i) {
    const WideString text = Formats[i].substr(0, (kMaxRecordData - 5) / 2);
    PutWord(0x041E);
    PutWord(static_cast<uint16_t>(2 * text.size() + 5));
    PutWord(formatIndexes_[i]);
    PutUnicodeStr(text);
  }
  for (const auto& xf : XFs) {
    PutWord(0x00E0);
    PutWord(20);
    PutBytes(xf->Data.data(), 20, "TBIFF8_writer.PutString");
  }
  PutRecord(0x0293, {0x10, 0x80, 0x03, 0xFF});
  PutRecord(0x0293, {0x11, 0x80, 0x06, 0xFF});
  PutRecord(0x0293, {0x12, 0x80, 0x04, 0xFF});
  PutRecord(0x0293, {0x13, 0x80, 0x07, 0xFF});
  PutRecord(0x0293, {0x00, 0x80, 0x00, 0xFF});
  PutRecord(0x0293, {0x14, 0x80, 0x05, 0xFF});
  PutWord(0x0092);
  PutWord(226);
  PutWord(56);
  for (TColor c : Palette) PutDWord(static_cast<uint32_t>(c));
  PutRecord(0x0160, {0x00, 0x00});
  boundSheetAt.push_back(Position() + 4);
  PutRecord(0x0085, {0xC2, 0x06, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 'S', 'h', 'e', 'e', 't', '1'});
  PutRecord(0x008C, {0x01, 0x00, 0x07, 0x00});
  PutRecord(0x01C1, {0xC1, 0x01, 0x00, 0x00, 0x54, 0x8D, 0x01, 0x00});
  WriteSST();
  PutRecord(0x000A, {});
}

void TBIFF8_writer::WriteSheet() {
  PutRecord(0x0809, {0x00, 0x06, 0x10, 0x00, 0x46, 0x18, 0xCD, 0x07, 0xC1, 0x80, 0x00, 0x00, 0x06, 0x02, 0x00, 0x00});
  PutRecord(0x020B, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7A, 0x07, 0x00, 0x00});
  PutRecord(0x000D, {0x01, 0x00});
  PutRecord(0x000C, {0x64, 0x00});
  PutRecord(0x000F, {0x01, 0x00});
  PutRecord(0x0011, {0x00, 0x00});
  PutRecord(0x0010, {0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F});
  PutRecord(0x005F, {0x01, 0x00});
  PutRecord(0x002A, {0x00, 0x00});
  PutRecord(0x002B, {0x00, 0x00});
  PutRecord(0x0082, {0x01, 0x00});
  PutRecord(0x0080, {0, 0, 0, 0, 0, 0, 0, 0});
  PutWord(0x0225);
  PutWord(4);
  PutWord(RowHeightMatchesFont ? 0 : 1);
  PutWord(DefaultRowHeight);
  PutRecord(0x0081, {0xC1, 0x04});
  PutRecord(0x0014, {});
  PutRecord(0x0015, {});
  PutRecord(0x0083, {0x00, 0x00});
  PutRecord(0x0084, {0x00, 0x00});
  PutRecord(0x00A1, {0x00, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,
                     0x00, 0x00});
  PutWord(0x0055);
  PutWord(2);
  PutWord(DefaultColWidth);
  PutWord(0x0200);
  PutWord(14);
  PutDWord(0);
  PutDWord(MaxRow + 1);
  PutWord(0);
  PutWord(static_cast<uint16_t>(MaxCol + 1));
  PutWord(0);
  for (const auto& c : ColInfos) c->Write();
  if (spill_) spill_->CopyTo(*this);
  for (size_t at = 0; at < Ranges.size(); at += kMergedPerRecord) {
    const size_t k = std::min(kMergedPerRecord, Ranges.size() - at);
    PutWord(0x00E5);
    PutWord(static_cast<uint16_t>(8 * k + 2));
    PutWord(static_cast<uint16_t>(k));
    for (size_t i = at; i < at + k; ++i) {
      PutWord(Ranges[i].FirstRow);
      PutWord(Ranges[i].LastRow);
      PutWord(Ranges[i].FirstCol);
      PutWord(Ranges[i].LastCol);
    }
  }
  PutRecord(0x023E, {0xB6, 0x06, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  PutRecord(0x001D, {0x03, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0, 0, 0, 0, 0, 0});
  PutRecord(0x00EF, {0x00, 0x00, 0x37, 0x00, 0x00, 0x00});
  PutRecord(0x000A, {});
}

void TBIFF8_writer::SaveToStream(TStream& stream) {
  CheckUsable();
  FinishCell();
  struct TOut {
    TStream*& out;
    ~TOut() { out = nullptr; }
  } restore{out_};
  out_ = &stream;
  const int64_t start = Position();
  std::vector<int64_t> boundSheetAt;
  WriteGlobals(boundSheetAt);
  const int64_t sheetAt = Position();
  stream.Seek(boundSheetAt[0], soBeginning);
  PutDWord(static_cast<uint32_t>(sheetAt - start));
  stream.Seek(0, soEnd);
  WriteSheet();
}

void TBIFF8_writer::Save() {
  CheckUsable();
  FinishCell();
  std::unique_ptr<TCompoundFile> storage;
  try {
    storage = std::make_unique<TCompoundFile>(FileName);
  } catch (const EStorageError& e) {
    throw EBIFF8_Exception(u"Could not open \"" + FileName + u"\" file" + OpenSuffix(e.Code()));
  }
  TStream* stream;
  try {
    stream = &storage->CreateStream(u"Workbook");
  } catch (const EStorageError& e) {
    throw EBIFF8_Exception(StreamMessage(e.Code()));
  }
  SaveToStream(*stream);
  try {
    storage->Commit();
  } catch (const EStorageError& e) {
    throw EBIFF8_Exception(u"Could not complete \"" + FileName + u"\" file. " + e.Message());
  }
}

}  // namespace dozo
