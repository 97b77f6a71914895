#include "SRF_WriterBuffers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "RtlCollation.h"
#include "RtlTempFolder.h"
#include "SRF_Types.h"

namespace dozo {

// ---------------------------------------------------------------------------------------------
// TobBiStream
// ---------------------------------------------------------------------------------------------

TobBiStream::TobBiStream() = default;

TobBiStream::~TobBiStream() {
  spill_.reset();
  if (!spillFileName_.empty()) ::unlink(spillFileName_.c_str());
}

void TobBiStream::SwitchToTempFile() {
  if (spill_) return;
  std::string name;
  const int fd = CreateUniqueFile("", "oba", ".tmp", name);
  if (fd < 0) {
    const int err = errno;
    throw EFCreateError(W("Cannot create a temporary file for the writer buffers. ") + W(std::strerror(err)));
  }
  ::close(fd);
  spillFileName_ = name;
  spill_ = std::make_unique<TFileStream>(Utf8ToWide(name), fmOpenReadWrite | fmShareExclusive);
  spillBuffer_.reserve(kSpillBufferSize);
}

uint64_t TobBiStream::SpillSize() const { return spill_ ? spillFlushed_ + spillBuffer_.size() : 0; }

void TobBiStream::FlushSpill() {
  if (!spill_ || spillBuffer_.empty()) return;
  readCache_.clear();
  spill_->Seek(static_cast<int64_t>(spillFlushed_), soBeginning);
  spill_->WriteBuffer(spillBuffer_.data(), static_cast<int32_t>(spillBuffer_.size()));
  spillFlushed_ += spillBuffer_.size();
  spillBuffer_.clear();
}

void TobBiStream::Write(const void* buffer, size_t count) {
  const auto* src = static_cast<const uint8_t*>(buffer);
  if (spill_) {
    if (spillBuffer_.size() + count > kSpillBufferSize) FlushSpill();
    if (count >= kSpillBufferSize) {
      readCache_.clear();
      spill_->Seek(static_cast<int64_t>(spillFlushed_), soBeginning);
      while (count > 0) {
        const size_t n = std::min<size_t>(count, 1u << 30);
        spill_->WriteBuffer(src, static_cast<int32_t>(n));
        spillFlushed_ += n;
        src += n;
        count -= n;
      }
    } else {
      spillBuffer_.insert(spillBuffer_.end(), src, src + count);
    }
    return;
  }
  while (count > 0) {
    const size_t at = memSize_ % kBlockSize;
    if (at == 0 && memSize_ / kBlockSize == blocks_.size()) blocks_.push_back(std::make_unique<uint8_t[]>(kBlockSize));
    const size_t n = std::min(count, kBlockSize - at);
    std::memcpy(blocks_[memSize_ / kBlockSize].get() + at, src, n);
    memSize_ += n;
    src += n;
    count -= n;
  }
}

void TobBiStream::Seek(uint64_t position) { readPos_ = position; }

size_t TobBiStream::Read(void* buffer, size_t count) {
  auto* dst = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count && readPos_ < memSize_) {
    const size_t at = readPos_ % kBlockSize;
    const size_t n = std::min<uint64_t>({count - done, kBlockSize - at, memSize_ - readPos_});
    std::memcpy(dst + done, blocks_[readPos_ / kBlockSize].get() + at, n);
    readPos_ += n;
    done += n;
  }
  if (done < count && spill_) {
    FlushSpill();
    const uint64_t end = memSize_ + spillFlushed_;
    while (done < count && readPos_ < end) {
      const uint64_t at = readPos_ - memSize_;  // offset in the file
      if (at < readCacheStart_ || at >= readCacheStart_ + readCache_.size()) {
        // Large reads go straight to the caller; small ones refill the window at this offset.
        if (count - done >= kReadCacheSize) {
          spill_->Seek(static_cast<int64_t>(at), soBeginning);
          const size_t n = std::min<uint64_t>({count - done, end - readPos_, 1u << 30});
          const int32_t got = spill_->Read(dst + done, static_cast<int32_t>(n));
          if (got <= 0) break;
          readPos_ += static_cast<uint64_t>(got);
          done += static_cast<size_t>(got);
          continue;
        }
        readCache_.resize(std::min<uint64_t>(kReadCacheSize, end - readPos_));
        spill_->Seek(static_cast<int64_t>(at), soBeginning);
        const int32_t got = spill_->Read(readCache_.data(), static_cast<int32_t>(readCache_.size()));
        readCache_.resize(got > 0 ? static_cast<size_t>(got) : 0);
        readCacheStart_ = at;
        if (readCache_.empty()) break;
      }
      const size_t from = static_cast<size_t>(at - readCacheStart_);
      const size_t n = std::min<size_t>(count - done, readCache_.size() - from);
      std::memcpy(dst + done, readCache_.data() + from, n);
      readPos_ += n;
      done += n;
    }
  }
  return done;
}

bool TobBiStream::ReadWord(uint16_t& value) { return Read(&value, 2) == 2; }

bool TobBiStream::ReadPointer(uint32_t& value) { return Read(&value, 4) == 4 && value != 0xFFFFFFFFu; }

void TobBiStream::CopyTo(TStream& dest) {
  for (uint64_t pos = 0; pos < memSize_; pos += kBlockSize) {
    const size_t n = std::min<uint64_t>(kBlockSize, memSize_ - pos);
    dest.WriteBuffer(blocks_[pos / kBlockSize].get(), static_cast<int32_t>(n));
  }
  if (spill_) {
    FlushSpill();
    spill_->Seek(0, soBeginning);
    if (spillFlushed_ > 0) dest.CopyFrom(*spill_, static_cast<int64_t>(spillFlushed_));
  }
}

void TobBiStream::WriteAt(uint64_t position, const void* buffer, size_t count) {
  const auto* src = static_cast<const uint8_t*>(buffer);
  while (count > 0 && position < memSize_) {
    const size_t at = position % kBlockSize;
    const size_t n = std::min<uint64_t>({count, kBlockSize - at, memSize_ - position});
    std::memcpy(blocks_[position / kBlockSize].get() + at, src, n);
    position += n;
    src += n;
    count -= n;
  }
  if (count > 0 && spill_) {
    FlushSpill();
    readCache_.clear();
    spill_->Seek(static_cast<int64_t>(position - memSize_), soBeginning);
    spill_->WriteBuffer(src, static_cast<int32_t>(count));
  }
}

void TobBiStream::RelocateChain(uint64_t base) {
  uint64_t pos = 0;
  for (;;) {
    Seek(pos);
    uint32_t next = 0;
    if (!ReadPointer(next)) break;
    const uint64_t absolute = base + next;
    if (absolute >= 0xFFFFFFFFull)
      throw EDozoWriterException(W("The rows do not fit in a data file without dictionaries (4 GB at most)"));
    const uint32_t v = static_cast<uint32_t>(absolute);
    WriteAt(pos, &v, 4);
    if (next <= pos) break;  // a chain never points backwards; stop rather than loop
    pos = next;
  }
  Rewind();
}

// ---------------------------------------------------------------------------------------------
// Text index trees
// ---------------------------------------------------------------------------------------------

namespace {
template <class View>
int8_t BinaryOrder(View a, View b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
}  // namespace

TStrIndexTree::TStrIndexTree() {
  InstallIndexNodes();
  SetCompareHandler(&CompareKey);
  SetCopyHandler(&CopyNodeData);
}

int8_t TStrIndexTree::CompareKey(const TAVLTree&, const void* key, const TAVLNode& node) {
  const AnsiString& a = *static_cast<const AnsiString*>(key);
  const AnsiString& b = static_cast<const TStrIndexNode&>(node).Key;
  const int8_t c = CompareSign(LocaleCompareStr(a, b));
  return c != 0 ? c : BinaryOrder<std::string_view>(a, b);
}

void TStrIndexTree::CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TStringTree::CopyNodeData(tree, source, destination);
  static_cast<TStrIndexNode&>(destination).Id = static_cast<const TStrIndexNode&>(source).Id;
}

TWideStrIndexTree::TWideStrIndexTree() {
  InstallIndexNodes();
  SetCompareHandler(&CompareKey);
  SetCopyHandler(&CopyNodeData);
}

int8_t TWideStrIndexTree::CompareKey(const TAVLTree&, const void* key, const TAVLNode& node) {
  const WideString& a = *static_cast<const WideString*>(key);
  const WideString& b = static_cast<const TWideStrIndexNode&>(node).Key;
  const int8_t c = CompareSign(LocaleCompareWideStr(a, b));
  return c != 0 ? c : BinaryOrder<std::u16string_view>(a, b);
}

void TWideStrIndexTree::CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TWideStringTree::CopyNodeData(tree, source, destination);
  static_cast<TWideStrIndexNode&>(destination).Id = static_cast<const TWideStrIndexNode&>(source).Id;
}

TUtf8StrIndexTree::TUtf8StrIndexTree() {
  InstallIndexNodes();
  SetCompareHandler(&CompareKey);
  SetCopyHandler(&CopyNodeData);
}

int8_t TUtf8StrIndexTree::CompareKey(const TAVLTree& tree, const void* key, const TAVLNode& node) {
  const int8_t c = TUtf8StringTree::CompareKey(tree, key, node);
  return c != 0 ? c
                : BinaryOrder<std::string_view>(*static_cast<const Utf8String*>(key),
                                                static_cast<const TUtf8StrIndexNode&>(node).Key);
}

void TUtf8StrIndexTree::CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TUtf8StringTree::CopyNodeData(tree, source, destination);
  static_cast<TUtf8StrIndexNode&>(destination).Id = static_cast<const TUtf8StrIndexNode&>(source).Id;
}

// ---------------------------------------------------------------------------------------------
// Text dictionaries
// ---------------------------------------------------------------------------------------------

template <>
size_t TTextDictOf<char>::SortKey(View text, std::vector<uint8_t>& out) {
  return CollateSortKeyA(text, false, out);
}

template <>
size_t TTextDictOf<char16_t>::SortKey(View text, std::vector<uint8_t>& out) {
  return CollateSortKeyW(text, false, out);
}

// ---------------------------------------------------------------------------------------------
// TBinStreamTree
// ---------------------------------------------------------------------------------------------

void TBinStreamNode::Initialize(const void* key) {
  TAVLNode::Initialize(key);
  const auto& k = *static_cast<const TBinStreamKey*>(key);
  Length = k.Length;
  Kind = k.Kind;
  DataPosition = 0;
}

AnsiString TBinStreamNode::GetKeyText() const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%u %u %x", unsigned(Length), unsigned(Kind), unsigned(DataPosition));
  return buf;
}

TBinStreamTree::TBinStreamTree(TStream& side) : side_(&side), sideMemory_(dynamic_cast<TMemoryStream*>(&side)) {
  SetNodeClass(NodeClassOf<TBinStreamNode>());
  SetCompareHandler(&CompareKey);
  SetCopyHandler(&CopyNodeData);
}

std::unique_ptr<TAVLTree> TBinStreamTree::CreateNew() const { return std::make_unique<TBinStreamTree>(*side_); }

TAVLNode* TBinStreamTree::AddNodeKey(const TAVLNode& node) {
  // Nodes of another tree point into that tree's side stream, which this one cannot read.
  return nullptr;
}

const uint8_t* TBinStreamTree::NodeBytes(const TBinStreamNode& node) const {
  if (sideMemory_) return static_cast<const uint8_t*>(sideMemory_->Memory()) + node.DataPosition;
  if (scratch_.size() < node.Length) scratch_.resize(node.Length);
  const int64_t keep = side_->Position();
  side_->Seek(node.DataPosition, soBeginning);
  side_->ReadBuffer(scratch_.data(), node.Length);
  side_->Seek(keep, soBeginning);
  return scratch_.data();
}

int8_t TBinStreamTree::CompareKey(const TAVLTree& tree, const void* key, const TAVLNode& node) {
  const auto& self = static_cast<const TBinStreamTree&>(tree);
  const auto& k = *static_cast<const TBinStreamKey*>(key);
  const auto& n = static_cast<const TBinStreamNode&>(node);
  if (k.Length != n.Length) return k.Length < n.Length ? -1 : 1;
  if (k.Kind != n.Kind) return k.Kind < n.Kind ? -1 : 1;
  if (k.Length == 0) return 0;
  const int c = std::memcmp(k.Bytes, self.NodeBytes(n), k.Length);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void TBinStreamTree::CopyNodeData(const TAVLTree&, const TAVLNode& source, TAVLNode& destination) {
  const auto& s = static_cast<const TBinStreamNode&>(source);
  auto& d = static_cast<TBinStreamNode&>(destination);
  d.Length = s.Length;
  d.Kind = s.Kind;
  d.DataPosition = s.DataPosition;
}

TBinStreamNode* TBinStreamTree::FindOrAddKey(const TBinStreamKey& key, bool& added) {
  const int32_t before = Count();
  auto* node = static_cast<TBinStreamNode*>(TAVLTree::Add(&key));
  added = Count() != before;
  if (added) {
    side_->Seek(0, soEnd);
    const int64_t at = side_->Position();
    if (at + 3 + key.Length >= 0xFFFFFFFFll) {
      Remove(&key);
      added = false;
      throw EDozoWriterException(W("A binary dictionary would exceed 4 GB"));
    }
    const uint16_t len = key.Length;
    side_->WriteBuffer(&len, 2);
    side_->WriteBuffer(&key.Kind, 1);
    side_->WriteBuffer(key.Bytes, key.Length);
    node->DataPosition = static_cast<uint32_t>(at + 3);
  }
  return node;
}

TBinStreamNode* TBinStreamTree::FindOrAdd(const void* bytes, uint16_t length, uint8_t kind, bool& added) {
  TBinStreamKey key;
  key.Length = length;
  key.Kind = kind;
  key.Bytes = static_cast<const uint8_t*>(bytes);
  return FindOrAddKey(key, added);
}

TBinStreamNode* TBinStreamTree::FindOrAdd(TStream& source, uint16_t length, uint8_t kind, bool& added) {
  TBinStreamKey key;
  key.Length = length;
  key.Kind = kind;
  if (auto* mem = dynamic_cast<TMemoryStream*>(&source)) {
    const int64_t pos = mem->Position();
    if (pos + length > mem->Size()) throw EReadError(W("Stream read error"));
    key.Bytes = static_cast<const uint8_t*>(mem->Memory()) + pos;
    mem->Seek(length, soCurrent);
  } else {
    key.Owned.resize(length);
    source.ReadBuffer(key.Owned.data(), length);
    key.Bytes = key.Owned.data();
  }
  return FindOrAddKey(key, added);
}

}  // namespace dozo
