#include "OB_GridDataRows.h"

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "OBDBData.h"
#include "OB_Filter.h"
#include "OB_Grid.h"
#include "RtlMath.h"
#include "OB_GridGroups.h"
#include "OB_Storage.h"
#include "OB_UNDO.h"
#include "OB_UtilPaint.h"
#include "RtlNumbers.h"
#include "OB_GridExport.h"

namespace dozo {

void TTreeVarNode::FreeData() {
  Next.reset();
  TDozoNode::FreeData();
}

TTreeVarTree::TTreeVarTree(uint8_t valueType) : TDozoTree(valueType) { SetNodeClass(NodeClassOf<TTreeVarNode>()); }

std::unique_ptr<TAVLTree> TTreeVarTree::CreateNew() const { return std::make_unique<TTreeVarTree>(ValueType()); }

bool TTreeVarTree::AddCombination(std::span<const TDozoVariant> values, std::span<const uint8_t> types) {
  TTreeVarTree* level = this;
  bool added = false;
  for (size_t i = 0; i < values.size(); ++i) {
    const int32_t before = level->Count();
    TTreeVarNode* node = level->Add(values[i]);
    const bool isNew = level->Count() != before;
    added = added || isNew;
    if (i + 1 == values.size()) break;
    if (!node->Next) node->Next = std::make_unique<TTreeVarTree>(i + 1 < types.size() ? types[i + 1] : values[i + 1].DataType);
    level = node->Next.get();
  }
  return added;
}

void TobDistinctState::Reset() {
  const uint8_t type = Cols.empty() ? 0 : Cols.front()->GetTypeClass();
  Seen = std::make_unique<TTreeVarTree>(type);
}

// ---- the row blocks ---------------------------------------------------------------------------------

// Address checkers see through one allocation per row only: under them rows are plain heap objects.
#if defined(__SANITIZE_ADDRESS__)
#define DOZO_ROW_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define DOZO_ROW_BLOCKS 0
#endif
#endif
#ifndef DOZO_ROW_BLOCKS
#define DOZO_ROW_BLOCKS 1
#endif

#if DOZO_ROW_BLOCKS
namespace {

// A block is aligned to its size, so that a row finds its block's head by masking its address.
constexpr size_t kRowBlockSize = size_t{2} << 20;
constexpr size_t kRowAlign = alignof(std::max_align_t);

// The head of a block. Balance is the rows carved minus the rows freed, the carved ones counted
// only when the block is retired (no atomic step per row while a thread carves): it reaches
// zero, and the block is freed, exactly once, after the retirement and the last free.
struct alignas(64) TRowBlockHead {
  std::atomic<int64_t> Balance{0};
  size_t Size = 0;  // bytes mapped
};

TRowBlockHead* HeadOf(void* p) {
  return reinterpret_cast<TRowBlockHead*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kRowBlockSize} - 1));
}

// Blocks whose rows are all gone wait here for the next rows (a closed view's memory serves the
// next view without faulting it in again), up to 128 MiB; the rest go back to the system.
constexpr int kMaxSpareBlocks = 64;
std::mutex gSpareLock;
char* gSpare[kMaxSpareBlocks] = {};
int gSpareCount = 0;

char* TakeSpareBlock() {
  std::lock_guard<std::mutex> guard(gSpareLock);
  return gSpareCount > 0 ? gSpare[--gSpareCount] : nullptr;
}

// Mapped (not taken from the heap) so that the block can ask for huge pages and goes back to
// the system whole.
char* NewRowBlock(size_t size) {
  if (size == kRowBlockSize)
    if (char* spare = TakeSpareBlock()) {
      auto* head = new (spare) TRowBlockHead;
      head->Size = size;
      return spare;
    }
  // Map one block more than asked and cut the ends off to reach the alignment.
  const size_t span = size + kRowBlockSize;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kRowBlockSize - 1) & ~(uintptr_t{kRowBlockSize} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  if (const uintptr_t tail = start + span - (aligned + size); tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* mem = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Whole pages of rows: one fault per block instead of one per 4 KiB.
  ::madvise(mem, size, MADV_HUGEPAGE);
#endif
  auto* head = new (mem) TRowBlockHead;
  head->Size = size;
  return static_cast<char*>(mem);
}

void ReleaseRowBlock(TRowBlockHead* head, int64_t change) {
  if (head->Balance.fetch_add(change, std::memory_order_acq_rel) + change != 0) return;
  const size_t size = head->Size;
  head->~TRowBlockHead();
  if (size == kRowBlockSize) {
    std::lock_guard<std::mutex> guard(gSpareLock);
    if (gSpareCount < kMaxSpareBlocks) {
      gSpare[gSpareCount++] = reinterpret_cast<char*>(head);
      return;
    }
  }
  ::munmap(head, size);
}

// Each thread carves its rows from a block of its own.
struct TRowCarver {
  char* Block = nullptr;
  size_t Used = 0;
  int64_t Made = 0;

  ~TRowCarver() { Retire(); }
  void Retire() {
    if (!Block) return;
    auto* head = reinterpret_cast<TRowBlockHead*>(Block);
    Block = nullptr;
    ReleaseRowBlock(head, Made);
  }
  void* Carve(size_t size) {
    size = (size + kRowAlign - 1) & ~(kRowAlign - 1);
    if (size > kRowBlockSize / 8) {
      // An outsized row class: a block of its own, retired at once.
      const size_t total = (sizeof(TRowBlockHead) + size + kRowBlockSize - 1) & ~(kRowBlockSize - 1);
      char* own = NewRowBlock(total);
      reinterpret_cast<TRowBlockHead*>(own)->Balance.store(1, std::memory_order_relaxed);
      return own + sizeof(TRowBlockHead);
    }
    if (!Block || Used + size > kRowBlockSize) {
      Retire();
      Block = NewRowBlock(kRowBlockSize);
      Used = sizeof(TRowBlockHead);
      Made = 0;
    }
    void* p = Block + Used;
    Used += size;
    ++Made;
    return p;
  }
};

thread_local TRowCarver tRowCarver;

}  // namespace

void* TobgDataRow::operator new(size_t size) { return tRowCarver.Carve(size); }
void TobgDataRow::operator delete(void* p, size_t) noexcept {
  if (p) ReleaseRowBlock(HeadOf(p), -1);
}
void TobgDataRow::ReleaseSpareBlocks() {
  std::lock_guard<std::mutex> guard(gSpareLock);
  while (gSpareCount > 0) ::munmap(gSpare[--gSpareCount], kRowBlockSize);
}
#else
void* TobgDataRow::operator new(size_t size) { return ::operator new(size); }
void TobgDataRow::operator delete(void* p, size_t) noexcept { ::operator delete(p); }
void TobgDataRow::ReleaseSpareBlocks() {}
#endif

void TobgDataRow::ReturnFreedHeap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// ---- TobgDataRow -----------------------------------------------------------------------------------

TobgDataRow::TobgDataRow(TobCustomDBGrid* grid, int32_t recordNo) : TobgRow(grid), RecordNo(recordNo) {
  Scrollable = true;
  Stretchable = true;
  Movable = true;
  Color = grid->Color();
  DefaultColor = true;
  if (grid->State == gsNormal) CalcHeight(false, false);
}

TobgDataRow::~TobgDataRow() { MvClones.clear(); }

std::unique_ptr<TobgTrueDataRow> TobgDataRow::CreateForRecord(TobCustomDBGrid* grid, std::unique_ptr<TobDataRecord> record,
                                                              TobRAMStorage& storage) {
  const int32_t index = storage.AddRecord(std::move(record));
  return std::make_unique<TobgTrueDataRow>(grid, index);
}

WideString TobgDataRow::GetName() const { return WideString(u"R").append(IntToStrW(RecordNo)); }

int32_t TobgDataRow::ShownNumber() const {
  return SeqNumber <= 0 || !Parent ? SeqNumber : SeqNumber + Parent->RowNumberShift;
}

bool TobgDataRow::GetVisible() const { return Visible && PassesSearchFilter() && RejectedBy.IsEmpty(); }

void TobgDataRow::SetVisible(bool value) {
  if (value != Visible) Grid()->NumberingDirty = true;
  TobgRow::SetVisible(value);
}

const TFont& TobgDataRow::GetFont() const {
  const TobCustomDBGrid& g = *Grid();
  if (UsesDefaultFont || !OwnFont) return g.Font();
  return OwnFont->GetFont();
}

void TobgDataRow::FontChanged() {
  TobCustomDBGrid& g = *Grid();
  OwnTextHeight = OwnFont ? OwnFont->TextHeightOf(0) : g.FontMetrics->TextHeightOf(0);
  MarkHeightInvalid(true);
  g.WidthsDirty = true;
  g.UpdateLayout(this);
  g.SetModified(true);
}

void TobgDataRow::SetFont(const TFont& font) {
  TobCustomDBGrid& g = *Grid();
  std::unique_ptr<TFont> f = CheckFontSize(g, font);
  if (!f) return;
  if (g.CanRecordUndo()) g.AddUndoItem(std::make_unique<TUndoBarFont>(*this, *f));
  UsesDefaultFont = SameFont(*f, g.Font());
  if (g.UniformRowFormat && !g.ApplyingKindFormat && g.DataRows) {
    for (TobgRow* r : *g.DataRows)
      if (auto* row = r->AsDataRow()) {
        row->UsesDefaultFont = UsesDefaultFont;
        if (UsesDefaultFont) {
          row->OwnFont.reset();
        } else {
          if (!row->OwnFont) row->OwnFont = std::make_unique<TobBitmaps>(*f);
          row->OwnFont->SetFont(*f);
        }
        row->OwnTextHeight = row->OwnFont ? row->OwnFont->TextHeightOf(0) : g.TextHeight;
        row->MarkHeightInvalid(true);
      }
    g.UpdateLayout();
    return;
  }
  if (UsesDefaultFont) {
    OwnFont.reset();
  } else {
    if (!OwnFont) OwnFont = std::make_unique<TobBitmaps>(*f);
    OwnFont->SetFont(*f);
  }
  FontChanged();
}

void TobgDataRow::SetColor(TColor color) {
  TobCustomDBGrid& g = *Grid();
  g.AddUndoItem(std::make_unique<TUndoBarColor>(*this, color));
  if (color == Color) return;
  Color = color;
  DefaultColor = color == g.Color();
  if (g.UniformRowFormat && !g.ApplyingKindFormat)
    g.SetColorForKinds(RowKindBit(rkDataRow), color);
  else
    RepaintRow();
  g.SetModified(true);
}

void TobgDataRow::ResetFont(bool recordUndo) {
  TobCustomDBGrid& g = *Grid();
  if (recordUndo && g.CanRecordUndo()) g.AddUndoItem(std::make_unique<TUndoBarDefaultFont>(*this, g.Font()));
  if (UsesDefaultFont) return;
  SetFont(g.Font());
  g.SetModified(true);
}

void TobgDataRow::ResetColor(bool recordUndo) {
  TobCustomDBGrid& g = *Grid();
  if (recordUndo && g.CanRecordUndo()) g.AddUndoItem(std::make_unique<TUndoBarColor>(*this, g.Color()));
  if (DefaultColor) return;
  DefaultColor = true;
  Color = g.Color();
  RepaintRow();
  g.SetModified(true);
}

int32_t TobgDataRow::GetTextHeight() const {
  const TobCustomDBGrid& g = *Grid();
  const int32_t zoom = g.IsZoomedOutput() ? g.PrintZoom : g.ScreenZoom;
  return MulDiv(OwnFont ? OwnTextHeight : g.TextHeight, zoom, 100);
}

int32_t TobgDataRow::GetTop() const { return Top - Grid()->VertScrollOrigin; }

int32_t TobgDataRow::CellItemIndex() const {
  if (MvPositions.empty()) return -1;
  return MvPositions.begin()->second;
}

void TobgDataRow::Paint(TCanvas& canvas, const TRect& clip) {
  if (!GetVisible()) return;
  TobCustomDBGrid& g = *Grid();
  const int32_t top = GetTop(), bottom = top + Height;
  if (bottom <= g.DataRect.Top || top >= g.DataRect.Bottom) return;
  if (g.ShowBands) {
    PaintBandRow(canvas, clip);
  } else {
    int32_t spanLimit = INT32_MIN;
    for (TobgVerticalBar* bar : g.Cols) {
      if (!bar->GetVisible()) continue;
      if (g.HorzScrolling && !bar->IsScrollable()) continue;
      if (bar->GetLeft() < spanLimit) continue;
      if (!bar->PaintCell(canvas, *this, clip)) break;
      auto* col = dynamic_cast<TobgCol*>(bar);
      if (col && bar->IsScrollable() && col->IsNotRightAligned() &&
          g.BehaviourOptions.Contains(boCellsSpanning))
        spanLimit = bar->GetLeft() + SpanWidth(*col);
    }
  }
  if (g.ShowOptions.Contains(soHorzLines) && !g.HorzScrolling && bottom <= g.PaintRect.Bottom)
    DrawHorzGridLine(canvas, g.ScrollRect.Left, bottom - 1, g.ScrollRect.Right);
}

int32_t TobgDataRow::SpanWidth(TobgCol& col) {
  // The text's width over the empty cells that follow it on the line.
  TobCustomDBGrid& g = *Grid();
  WideString text;
  col.GetCellWideText(*this, text);
  const int32_t need = col.WideTextWidth(text) + g.HorzMargins;
  int32_t width = col.GetWidth();
  bool after = false;
  for (TobgVerticalBar* bar : g.Cols) {
    if (bar == &col) {
      after = true;
      continue;
    }
    if (!after || !bar->GetVisible()) continue;
    if (width >= need) break;
    auto* next = dynamic_cast<TobgCol*>(bar);
    if (!next || !next->IsCellEmpty(*this)) break;
    width += bar->GetWidth();
  }
  return std::max(width, col.GetWidth());
}

void TobgDataRow::Print(TCanvas& canvas, TobPrintWalk& walk) {
  TobgRow::Print(canvas, walk);
  if (!walk.Printing || !GetVisible()) return;
  TobCustomDBGrid& g = *Grid();
  PrintCells(canvas, walk);
  if (g.ShowOptions.Contains(soHorzLines))
    DrawGridLine(canvas, walk.Pos.X, walk.Pos.Y - 1, walk.Pos.X + MulDiv(g.ContentWidth, g.PrintZoom, g.ScreenZoom));
}

void TobgDataRow::DrawGridLine(TCanvas& canvas, int32_t x1, int32_t y, int32_t x2) { DrawHorzGridLine(canvas, x1, y, x2); }

void TobgDataRow::Export(TobDBGridExport& exporter) {
  if (IsIncludedIn(exporter)) ExportRowLines(*this, exporter);
  // Progress counts every data row, exported or not; a cluster counts grids instead.
  if (TobCustomDBGrid* g = Grid(); g && !g->SyncCluster) g->StepProgress(7);
}
void TobgDataRow::BeginExport(TobDBGridExport&) {}
void TobgDataRow::EndExport(TobDBGridExport&) {}

bool TobgDataRow::Search(const TobSearchCriteria& criteria, TobgCol* col) {
  TobCustomDBGrid& g = *Grid();
  auto& c = const_cast<TobSearchCriteria&>(criteria);
  bool found = false;
  auto test = [&](TobgCol& column) {
    if (!column.GetVisible() || column.IsGrouped()) return;
    WideString text;
    column.GetCellWideText(*this, text);
    if (c.Matches(text)) {
      found = true;
      g.AddSearchHit(this, &column);
    }
  };
  if (col) {
    test(*col);
  } else {
    for (TobgVerticalBar* bar : g.Cols)
      if (auto* column = dynamic_cast<TobgColumn*>(bar)) test(*column);
  }
  return found;
}

bool TobgDataRow::HasSelectedCells() const {
  for (TobgVerticalBar* bar : Grid()->Cols)
    if (auto* col = dynamic_cast<TobgCol*>(bar);
        col && std::find(col->SelectedCells.begin(), col->SelectedCells.end(), this) != col->SelectedCells.end())
      return true;
  return false;
}

void TobgDataRow::VisitCells(TobCellVisitor&, TobgCol*) {}

void TobgDataRow::UpdateDefaultColor() {
  if (DefaultColor) Color = Grid()->Color();
}

void TobgDataRow::ApplyDistinct(TobgCol*, bool, TobDistinctState& seen) {
  if (seen.Cols.empty()) return;
  if (!seen.Seen) seen.Reset();
  std::vector<TDozoVariant> values(seen.Cols.size());
  std::vector<uint8_t> types(seen.Cols.size());
  for (size_t i = 0; i < seen.Cols.size(); ++i) {
    seen.Cols[i]->GetCellValue(*this, values[i]);
    types[i] = seen.Cols[i]->GetTypeClass();
    values[i].DataType = types[i];
  }
  const bool isNew = seen.Seen->AddCombination(values, types);
  SetVisible(isNew);
  Grid()->StepProgress(pkFilling);
}

int32_t TobgDataRow::GetCalcHeight(bool useKindHeight, bool inThread) {
  return TobgRow::GetCalcHeight(useKindHeight, inThread);
}

bool TobgDataRow::IsVisibleIgnoring(int32_t filterId) const {
  if (!Visible || !PassesSearchFilter()) return false;
  if (RejectedBy.IsEmpty()) return true;
  return RejectedBy.Count() == 1 && RejectedBy.Find(filterId);
}

std::unique_ptr<TobgMvDataRow> TobgDataRow::CreateClone() {
  return std::make_unique<TobgMvDataRow>(Grid(), RecordNo);
}

namespace {

void CopyIds(const TobFilterIds& from, TobFilterIds& to) { to.CopyFrom(from); }

}  // namespace

// ---- TobFilterIds ----

bool TobFilterIds::Find(int32_t id) const {
  if (bits_ == 0) return false;
  if (IsSingle()) return SingleId() == id;
  const std::vector<int32_t>& l = List();
  return std::binary_search(l.begin(), l.end(), id);
}

bool TobFilterIds::Add(int32_t id) {
  if (bits_ == 0) {
    bits_ = Single(id);
    return true;
  }
  if (IsSingle()) {
    const int32_t first = SingleId();
    if (first == id) return false;
    auto* l = new std::vector<int32_t>{std::min(first, id), std::max(first, id)};
    bits_ = reinterpret_cast<uintptr_t>(l);
    return true;
  }
  std::vector<int32_t>& l = List();
  const auto it = std::lower_bound(l.begin(), l.end(), id);
  if (it != l.end() && *it == id) return false;
  l.insert(it, id);
  return true;
}

bool TobFilterIds::Remove(int32_t id) {
  if (bits_ == 0) return false;
  if (IsSingle()) {
    if (SingleId() != id) return false;
    bits_ = 0;
    return true;
  }
  std::vector<int32_t>& l = List();
  const auto it = std::lower_bound(l.begin(), l.end(), id);
  if (it == l.end() || *it != id) return false;
  l.erase(it);
  if (l.size() == 1) {
    const int32_t last = l.front();
    delete &l;
    bits_ = Single(last);
  }
  return true;
}

void TobFilterIds::Clear() {
  if (bits_ != 0 && !IsSingle()) delete &List();
  bits_ = 0;
}

void TobFilterIds::CopyFrom(const TobFilterIds& other) {
  if (&other == this) return;
  Clear();
  if (other.bits_ == 0 || other.IsSingle()) {
    bits_ = other.bits_;
    return;
  }
  bits_ = reinterpret_cast<uintptr_t>(new std::vector<int32_t>(other.List()));
}

void TobgDataRow::MarkFilterVerdict(bool accepted, int32_t filterId) {
  if (accepted) {
    RejectedBy.Remove(filterId);
    std::vector<TobgDataRow*> clones;
    CollectClones(clones, false);
    for (TobgDataRow* c : clones) c->RejectedBy.Remove(filterId);
  } else {
    RejectedBy.Add(filterId);
  }
}

void TobgDataRow::ApplyFilterResult(TobFilter& filter, int32_t filterId) {
  MarkFilterVerdict(filter.Accepts(RecordNo, WholeValuePosition), filterId);
  for (auto& [id, list] : MvClones)
    for (auto& clone : list) clone->ApplyFilterResult(filter, filterId);
}

void TobgDataRow::ApplyFilterDecision(bool accepted, int32_t filterId) {
  MarkFilterVerdict(accepted, filterId);
  for (auto& [id, list] : MvClones)
    for (auto& clone : list) clone->ApplyFilterDecision(accepted, filterId);
}

void TobgDataRow::ApplyColumnFilterResult(TobFilter& filter, int32_t filterId, TobgColumn& column) {
  TobMvPosition position = column.MvDisplay;
  if (position.Mode == 2 || position.Mode == 3) position = TobMvPosition{0, ItemIndexOf(column)};
  if (filter.Accepts(RecordNo, position)) {
    RejectedBy.Remove(filterId);
    std::vector<TobgDataRow*> clones;
    CollectClones(clones, false);
    for (TobgDataRow* c : clones) c->RejectedBy.Remove(filterId);
  } else {
    RejectedBy.Add(filterId);
  }
  for (auto& [id, list] : MvClones)
    for (auto& clone : list) clone->ApplyColumnFilterResult(filter, filterId, column);
}

int32_t TobgDataRow::ItemIndexOf(const TobgCol& column) const {
  int32_t key = column.Id;
  if (column.MvDisplay.Mode == 3) key = column.MvDisplay.ItemIndex;
  const auto it = MvPositions.find(key);
  return it == MvPositions.end() ? 0 : it->second;
}

int32_t TobgDataRow::ExpandMultiValue(TobgColumn& column) {
  int32_t created = 0;
  const int32_t values = column.Storage ? column.Storage->GetValueCount(RecordNo, column.FieldIndex) : 0;
  const int32_t n = std::max(0, values - 1);
  // First the clones of the columns already expanded, so that both expansions combine.
  for (auto& [id, list] : MvClones)
    if (id != column.Id)
      for (auto& clone : list) created += clone->ExpandMultiValue(column);
  if (n > 0) {
    auto& list = MvClones[column.Id];
    list.clear();
    list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      std::unique_ptr<TobgMvDataRow> clone = CreateClone();
      clone->Active = true;
      CopyIds(RejectedBy, clone->RejectedBy);
      clone->MvPositions = MvPositions;
      clone->MvPositions[column.Id] = i + 1;
      list.push_back(std::move(clone));
    }
    created += n;
  }
  return created;
}

void TobgDataRow::DeactivateMvClones(int32_t columnId) {
  for (auto& [id, list] : MvClones)
    for (auto& clone : list) {
      if (id == columnId) clone->Active = false;
      clone->DeactivateMvClones(columnId);
    }
}

void TobgDataRow::RemoveMvClones(int32_t columnId) {
  std::vector<std::unique_ptr<TobgMvDataRow>> taken;
  if (auto it = MvClones.find(columnId); it != MvClones.end()) {
    taken = std::move(it->second);
    MvClones.erase(it);
  }
  for (auto& [id, list] : MvClones)
    for (auto& clone : list) clone->RemoveMvClones(columnId);
  taken.clear();
}

void TobgDataRow::CollectClones(std::vector<TobgDataRow*>& out, bool activeOnly) const {
  for (const auto& [id, list] : MvClones)
    for (const auto& clone : list) {
      if (!activeOnly || clone->Active) out.push_back(clone.get());
      clone->CollectClones(out, activeOnly);
    }
}

}  // namespace dozo
