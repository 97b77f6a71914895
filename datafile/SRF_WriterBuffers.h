#pragma once
// Buffers and value dictionaries of the data-file writer.
//
// TobBiStream is a stream made of a memory part followed by an optional temporary file: the
// writer moves further writes to the file when free memory runs short, and readers see one
// continuous stream. The memory part is a list of fixed blocks, so growing never copies what is
// already there.
//
// The index trees deduplicate texts and binaries while rows are added; their nodes become the
// entries of the file's dictionaries. Rows refer to text nodes by a 32-bit node number (the order
// of insertion), which the tree maps back to its node; the node's Id receives the entry's final
// offset when the dictionary is written.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "AVLTree.h"
#include "RtlStreams.h"
#include "SRF_Types.h"
#include "TypedTrees.h"
#include "Utf8Str_Tree.h"

namespace dozo {

class TobBiStream {
 public:
  TobBiStream();
  virtual ~TobBiStream();
  TobBiStream(const TobBiStream&) = delete;
  TobBiStream& operator=(const TobBiStream&) = delete;

  // Creates a file with a unique name (prefix "oba") in our private temp folder and sends every
  // further write there; what was written before stays in memory. Does nothing once spilled.
  void SwitchToTempFile();
  bool Spilled() const { return spill_ != nullptr; }
  const std::string& SpillFileName() const { return spillFileName_; }

  // Appends to the write side (memory, or the file after spilling).
  void Write(const void* buffer, size_t count);
  void WriteWord(uint16_t value) { Write(&value, 2); }
  void WritePointer(uint32_t value) { Write(&value, 4); }

  uint64_t Size() const { return memSize_ + SpillSize(); }
  uint64_t MemorySize() const { return memSize_; }
  // The read position over both parts.
  uint64_t Position() const { return readPos_; }
  void Seek(uint64_t position);
  void Rewind() { Seek(0); }

  // Reads up to count bytes across both parts; returns the number read.
  size_t Read(void* buffer, size_t count);
  bool ReadWord(uint16_t& value);
  // False at the end of the data and for the value 0xFFFFFFFF.
  bool ReadPointer(uint32_t& value);

  // Copies all of memory, then all of the file, to the stream.
  void CopyTo(TStream& dest);

  // Turns the chain of 32-bit next-row positions of a chained-row buffer into absolute file
  // positions: starting at 0, each position is replaced by base + its value and the walk goes on
  // at the value, until a read fails or gives 0xFFFFFFFF. Raises EDozoWriterException when a
  // position would not fit in 32 bits.
  void RelocateChain(uint64_t base);

 private:
  static constexpr size_t kBlockSize = 1 << 20;
  static constexpr size_t kSpillBufferSize = 1 << 16;
  static constexpr size_t kReadCacheSize = 1 << 18;

  uint64_t SpillSize() const;
  void FlushSpill();
  void WriteAt(uint64_t position, const void* buffer, size_t count);

  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  uint64_t memSize_ = 0;
  std::unique_ptr<TFileStream> spill_;
  std::string spillFileName_;
  uint64_t spillFlushed_ = 0;        // bytes of the file already written to it
  std::vector<uint8_t> spillBuffer_;  // written to the file when full or before any read
  // Reads of the file go through this window (file offsets [readCacheStart_, + size)), so that
  // reading back row by row costs one system call per window, not one per row. Any write to the
  // file empties it.
  std::vector<uint8_t> readCache_;
  uint64_t readCacheStart_ = 0;
  uint64_t readPos_ = 0;
};

// The per-field multi-value buffer and the row buffer.
class TobMvStream : public TobBiStream {};
class TobDozoAuxStream : public TobBiStream {};

// A memory stream created with an initial capacity.
class TAuxStream : public TMemoryStream {
 public:
  explicit TAuxStream(int64_t initialCapacity) : TMemoryStream(initialCapacity) {}
};

// ---- text dictionaries

// Node of an index tree: Number is the 32-bit reference rows hold (order of insertion, from 0);
// Id the entry's offset in the dictionary once written (0 before).
class TStrIndexNode : public TStringNode {
 public:
  uint32_t Id = 0;
  uint32_t Number = 0;
};
class TWideStrIndexNode : public TWideStringNode {
 public:
  uint32_t Id = 0;
  uint32_t Number = 0;
};
class TUtf8StrIndexNode : public TUtf8StringNode {
 public:
  uint32_t Id = 0;
  uint32_t Number = 0;
};

// A fast 64-bit hash of the bytes of a text (multiply and fold over 8-byte words).
inline uint64_t IndexKeyHash(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (size * 0xFF51AFD7ED558CCDull);
  auto mix = [&h](uint64_t w) {
    const unsigned __int128 m = static_cast<unsigned __int128>(h ^ w) * 0x9FB21C651E98DF25ull;
    h = static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
  };
  while (size >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    mix(w);
    p += 8;
    size -= 8;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, size);
  mix(tail ^ 0x2545F4914F6CDD1Dull);
  return h;
}

// Shared part of the three index trees. Texts that the locale comparison finds equal but that
// differ in their code units are ordered by the code units, so two different texts are never one
// entry; equal keys are therefore equal bytes, and a hash of the exact keys answers repeated
// lookups without walking the tree.
template <class Base, class Node, class Key>
class TIndexTreeOf : public Base {
 public:
  using KeyView = std::basic_string_view<typename Key::value_type>;

  // The node for the text, made (Id 0, next number) when absent.
  Node* FindOrAdd(KeyView text) {
    const uint64_t h = IndexKeyHash(text.data(), text.size() * sizeof(typename KeyView::value_type));
    if (!table_.empty()) {
      for (size_t i = h & (table_.size() - 1);; i = (i + 1) & (table_.size() - 1)) {
        const TSlot& s = table_[i];
        if (!s.NodePtr) break;
        if (s.Hash == h && KeyView(s.NodePtr->Key) == text) return s.NodePtr;
      }
    }
    const Key key(text);
    const int32_t before = this->Count();
    Node* node = static_cast<Node*>(TAVLTree::Add(&key));
    if (this->Count() == before) return node;  // only reachable if a key got past this table
    node->Number = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(node);
    if ((nodes_.size() + 1) * 2 > table_.size()) Rehash(table_.empty() ? 64 : table_.size() * 2);
    Place(h, node);
    return node;
  }
  Node* Add(const Key& text) { return FindOrAdd(KeyView(text)); }
  TAVLNode* AddNodeKey(const TAVLNode& node) override { return FindOrAdd(KeyView(static_cast<const Node&>(node).Key)); }

  Node* NodeByNumber(uint32_t number) const { return number < nodes_.size() ? nodes_[number] : nullptr; }
  // Final entry offset for a row reference; the null reference stays null.
  uint32_t FinalReference(uint32_t number) const {
    const Node* n = NodeByNumber(number);
    return n ? n->Id : 0xFFFFFFFFu;
  }
  void Clear() {
    table_.clear();
    nodes_.clear();
    TAVLTree::Clear();
  }

 protected:
  void InstallIndexNodes() { this->SetNodeClass(NodeClassOf<Node>()); }

 private:
  // Open addressing over the exact keys, with their hashes kept beside the nodes.
  struct TSlot {
    uint64_t Hash = 0;
    Node* NodePtr = nullptr;
  };
  void Place(uint64_t h, Node* node) {
    size_t i = h & (table_.size() - 1);
    while (table_[i].NodePtr) i = (i + 1) & (table_.size() - 1);
    table_[i] = {h, node};
  }
  void Rehash(size_t size) {
    std::vector<TSlot> old = std::move(table_);
    table_.assign(size, TSlot{});
    for (const TSlot& s : old)
      if (s.NodePtr) Place(s.Hash, s.NodePtr);
  }

  std::vector<Node*> nodes_;
  std::vector<TSlot> table_;
};

// ANSI texts; case-sensitive locale order.
class TStrIndexTree : public TIndexTreeOf<TStringTree, TStrIndexNode, AnsiString> {
 public:
  TStrIndexTree();
  std::unique_ptr<TAVLTree> CreateNew() const override { return std::make_unique<TStrIndexTree>(); }
  static int8_t CompareKey(const TAVLTree& tree, const void* key, const TAVLNode& node);
  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// UTF-16 texts; case-sensitive comparison of the UTF-16 text.
class TWideStrIndexTree : public TIndexTreeOf<TWideStringTree, TWideStrIndexNode, WideString> {
 public:
  TWideStrIndexTree();
  std::unique_ptr<TAVLTree> CreateNew() const override { return std::make_unique<TWideStrIndexTree>(); }
  static int8_t CompareKey(const TAVLTree& tree, const void* key, const TAVLNode& node);
  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// UTF-8 bytes, ordered as 8-bit text.
class TUtf8StrIndexTree : public TIndexTreeOf<TUtf8StringTree, TUtf8StrIndexNode, Utf8String> {
 public:
  TUtf8StrIndexTree();
  std::unique_ptr<TAVLTree> CreateNew() const override { return std::make_unique<TUtf8StrIndexTree>(); }
  static int8_t CompareKey(const TAVLTree& tree, const void* key, const TAVLNode& node);
  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// The writer's text dictionary: texts deduplicated by their exact code units, numbered in the
// order of their first appearance (the 32-bit reference rows hold until assembly), kept end to
// end in one arena. The entry order of the file (the case-sensitive locale order of the user's
// collation, code units breaking ties: the order of the index trees above) is computed once,
// from sort keys, when the dictionary is written, instead of by a collation compare per tree
// level for every new text.
template <class CharT>
class TTextDictOf {
 public:
  using View = std::basic_string_view<CharT>;

  static uint64_t Hash(View text) { return IndexKeyHash(text.data(), text.size() * sizeof(CharT)); }

  // The text's number; added tells whether it was new.
  uint32_t FindOrAdd(View text, bool& added) { return FindOrAdd(text, Hash(text), added); }
  // As above with the text's Hash.
  uint32_t FindOrAdd(View text, uint64_t h, bool& added) {
    const uint32_t tag = static_cast<uint32_t>(h >> 32);
    if (!table_.empty()) {
      for (size_t i = h & (table_.size() - 1);; i = (i + 1) & (table_.size() - 1)) {
        const TSlot& s = table_[i];
        if (s.At == kEmpty) break;
        if (s.Tag == tag && TextAt(s.At) == text) {
          added = false;
          return NumberAt(s.At);
        }
      }
    }
    if (arena_.size() + kHead + text.size() >= kEmpty || offsets_.size() >= kEmpty - 1)
      throw EDozoWriterException(W("TDozoWriter: a text dictionary outgrew 4 GB"));
    const uint32_t number = static_cast<uint32_t>(offsets_.size());
    const uint32_t at = static_cast<uint32_t>(arena_.size());
    const uint32_t head[2] = {number, static_cast<uint32_t>(text.size())};
    arena_.resize(arena_.size() + kHead);
    std::memcpy(arena_.data() + at, head, sizeof head);
    arena_.insert(arena_.end(), text.begin(), text.end());
    offsets_.push_back(at);
    if ((offsets_.size() + 1) * 2 > table_.size()) Rehash(table_.empty() ? 64 : table_.size() * 2);
    Place({tag, at}, h);
    added = true;
    return number;
  }
  uint32_t Count() const { return static_cast<uint32_t>(offsets_.size()); }
  View Text(uint32_t number) const { return TextAt(offsets_[number]); }

  // Lookups of a row's texts are made together at the row's end: these start loading what the
  // lookup of the hash will read (the table slot, then the entry it points to), so that the
  // memory waits of several lookups overlap.
  void PrefetchSlot(uint64_t h) const {
    if (!table_.empty()) __builtin_prefetch(&table_[h & (table_.size() - 1)]);
  }
  void PrefetchText(uint64_t h) const {
    if (table_.empty()) return;
    const TSlot& s = table_[h & (table_.size() - 1)];
    if (s.At != kEmpty && s.Tag == static_cast<uint32_t>(h >> 32)) __builtin_prefetch(arena_.data() + s.At);
  }

  // Ends the adding: the lookup table is given back (texts, numbers and references stay).
  void EndAdding() { std::vector<TSlot>().swap(table_); }

  // The numbers of all texts in the entry order.
  std::vector<uint32_t> EntryOrder() const {
    std::vector<uint8_t> keys;
    std::vector<std::pair<uint32_t, uint32_t>> at(offsets_.size());  // key offset, length
    for (uint32_t i = 0; i < offsets_.size(); ++i) {
      const size_t offset = keys.size();
      at[i] = {static_cast<uint32_t>(offset), static_cast<uint32_t>(SortKey(Text(i), keys))};
    }
    std::vector<uint32_t> order(offsets_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      const auto& ka = at[a];
      const auto& kb = at[b];
      const int c = std::memcmp(keys.data() + ka.first, keys.data() + kb.first, std::min(ka.second, kb.second));
      if (c != 0) return c < 0;
      if (ka.second != kb.second) return ka.second < kb.second;
      return Text(a) < Text(b);
    });
    return order;
  }

  // The entry's offset in the written dictionary; rows hold the number until assembly.
  void SetId(uint32_t number, uint32_t id) {
    if (ids_.empty()) ids_.assign(offsets_.size(), 0);  // only at assembly, to keep the adding lean
    ids_[number] = id;
  }
  // Final entry offset for a row reference (0 before SetId); the null reference stays null.
  uint32_t FinalReference(uint32_t number) const {
    if (number >= offsets_.size()) return 0xFFFFFFFFu;
    return ids_.empty() ? 0 : ids_[number];
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  // Each entry in the arena: its number and length (two uint32), then its code units; a hit
  // reads one place.
  static constexpr size_t kHead = 8 / sizeof(CharT);
  // Open addressing; the slot's part of the hash spares reading texts that cannot match.
  struct TSlot {
    uint32_t Tag = 0;
    uint32_t At = kEmpty;  // the entry's offset in the arena
  };
  uint32_t NumberAt(uint32_t at) const {
    uint32_t n;
    std::memcpy(&n, arena_.data() + at, 4);
    return n;
  }
  View TextAt(uint32_t at) const {
    uint32_t len;
    std::memcpy(&len, reinterpret_cast<const uint8_t*>(arena_.data() + at) + 4, 4);
    return View(arena_.data() + at + kHead, len);
  }
  static size_t SortKey(View text, std::vector<uint8_t>& out);
  void Place(const TSlot& slot, uint64_t h) {
    size_t i = h & (table_.size() - 1);
    while (table_[i].At != kEmpty) i = (i + 1) & (table_.size() - 1);
    table_[i] = slot;
  }
  void Rehash(size_t size) {
    table_.assign(size, TSlot{});
    for (const uint32_t at : offsets_) {
      const View t = TextAt(at);
      const uint64_t h = Hash(t);
      Place({static_cast<uint32_t>(h >> 32), at}, h);
    }
  }

  std::vector<CharT> arena_;
  std::vector<uint32_t> offsets_;  // by number
  std::vector<uint32_t> ids_;
  std::vector<TSlot> table_;
};

// 8-bit texts (ANSI, and UTF-8 bytes, which the index trees also order as 8-bit text).
template <>
size_t TTextDictOf<char>::SortKey(View text, std::vector<uint8_t>& out);
template <>
size_t TTextDictOf<char16_t>::SortKey(View text, std::vector<uint8_t>& out);
using TAnsiTextDict = TTextDictOf<char>;
using TWideTextDict = TTextDictOf<char16_t>;

// ---- binary dictionary

class TBinStreamNode : public TAVLNode {
 public:
  uint16_t Length = 0;
  uint8_t Kind = 0;
  uint32_t DataPosition = 0;  // position of the value's bytes in the side stream; 0 until stored
  void Initialize(const void* key) override;
  AnsiString GetKeyText() const override;
};

// A short-lived search key: the bytes point into the caller's memory, or into Owned.
struct TBinStreamKey {
  uint16_t Length = 0;
  uint8_t Kind = 0;
  const uint8_t* Bytes = nullptr;
  std::vector<uint8_t> Owned;
};

// Binary values deduplicated by (length, kind, bytes). Each new value is appended to the side
// stream (the field's dictionary file, or a memory stream) as uint16 length, kind byte and the
// bytes; nodes remember where their bytes start and are compared against by reading them back.
class TBinStreamTree : public TAVLTree {
 public:
  // side: not owned; it stays positioned at its end between calls.
  explicit TBinStreamTree(TStream& side);
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TAVLNode* AddNodeKey(const TAVLNode& node) override;

  // The node for length bytes read from the source's position (which advances by length); a new
  // value is stored at the end of the side stream. added tells whether it was new.
  TBinStreamNode* FindOrAdd(TStream& source, uint16_t length, uint8_t kind, bool& added);
  TBinStreamNode* FindOrAdd(const void* bytes, uint16_t length, uint8_t kind, bool& added);

  TStream& Side() const { return *side_; }
  bool SideIsMemory() const { return sideMemory_ != nullptr; }

  static int8_t CompareKey(const TAVLTree& tree, const void* key, const TAVLNode& node);
  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);

 private:
  TBinStreamNode* FindOrAddKey(const TBinStreamKey& key, bool& added);
  const uint8_t* NodeBytes(const TBinStreamNode& node) const;

  TStream* side_;
  TMemoryStream* sideMemory_;
  mutable std::vector<uint8_t> scratch_;  // grown to the largest length compared, never shrunk
};

}  // namespace dozo
