#include "OBDBGrid.h"

#include <typeinfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "OBDBData.h"
#include "OB_Evaluator.h"
#include "OB_UNDODBGrid.h"
#include "OB_ExprParser.h"
#include "OB_FunctionLists.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "qelDictionary.h"
#include "OB_Storage.h"
#include "RtlNumbers.h"
#include "SRF_Types.h"
#include "SRF_Utils.h"
#include "qelLocale.h"
#include "XMLToolsV3.h"

namespace dozo {

namespace {

// From this many rows a freed tree is worth giving back to the system at once.
constexpr size_t kReturnHeapRows = 100000;

// The value type a level keys on: each item of a multi-value separately in the item modes.
uint8_t KeyTypeOf(const TobgColumn& c) {
  const uint8_t type = c.GetTypeClass() & DozoTypeMask;
  const uint8_t mode = c.MvDisplay.Mode;
  if ((mode == 0 || mode == 2 || mode == 3) && IsMultiValueDozoType(type)) return MvTypeToItemType(type);
  return type;
}

bool KeysByItem(const TobgColumn& c) { return KeyTypeOf(c) != (c.GetTypeClass() & DozoTypeMask); }

// Item i of a multi-value as a value of the key type; null when there is no such item.
TDozoVariant ItemKey(const TDozoVariant& whole, int32_t index, uint8_t keyType) {
  TDozoVariant key;
  if (whole.IsNull || index < 0 || static_cast<size_t>(index) >= whole.ItemCount()) {
    key.DataType = keyType;
    key.IsNull = true;
    return key;
  }
  const TDozoMvVariant& it = (*whole.Items)[static_cast<size_t>(index)];
  TDozoVariant item;
  static_cast<TDozoValueBase&>(item) = it;
  if (!it.AsUtf8.empty() && it.AsString.empty() && it.AsWideString.empty()) {
    item.AsWideString = Utf8ToWide(it.AsUtf8);
    item.AsString = WideToAnsi(item.AsWideString);
  }
  CopyDozoValue(item, keyType, key);
  return key;
}

int32_t ItemIndexIn(const TobgDataRow& row, const TobgColumn& c) {
  const auto it = row.MvPositions.find(c.Id);
  return it == row.MvPositions.end() ? 0 : it->second;
}

}  // namespace

// ---- the keys of one column over every record ------------------------------------------------------

// Built once per column and rebuild from whole runs of cells (the storage's batch read): each
// record's key as an ordinal into the distinct keys, so that every level keys its rows by an
// array look-up and the tree sees each distinct key once per node.
struct TobDBGridKeys {
  std::vector<int32_t> Ordinal;   // per record
  std::vector<TDozoVariant> Keys;  // per ordinal, of the key type
  // Per ordinal: its place in the order of the keys, ranked once per distinct key. A level's
  // nodes are added in this order, each next to the last one added, so that the tree compares
  // keys where it has just been (a hint: the tree's own order decides).
  std::vector<int32_t> Rank;
  std::vector<TobAVLNode*> Slots;  // scratch: the child of each ordinal under the current node
  std::vector<int32_t> FirstRow;   // scratch: per ordinal, its first row under the current node
};

namespace {

constexpr int32_t kBatchRows = 65536;

void BuildKeys(TobDataStorage& storage, const TobgColumn& c, TobDBGridKeys& out) {
  const int32_t n = storage.GetRecordCount();
  const uint8_t keyType = KeyTypeOf(c);
  out.Ordinal.assign(static_cast<size_t>(n), -1);
  out.Keys.clear();
  TDozoTree dict(keyType);
  std::unordered_map<TAVLNode*, int32_t> ordinalOfNode;
  std::unordered_map<int64_t, int32_t> byNumber;
  std::unordered_map<std::string, int32_t> byText;
  std::unordered_map<std::u16string, int32_t> byWide;
  int32_t nullOrdinal = -1;
  // Integers of an integer key are equal exactly when their values are: they are kept out of
  // the dictionary tree and ranked by a sort of their values.
  const bool plainInts = keyType == dzInteger;
  std::vector<std::pair<int32_t, int32_t>> ints;  // value, ordinal
  auto newIntOrdinal = [&](int32_t record, int32_t value) {
    TDozoVariant v = storage.GetValue(record, c.FieldIndex, WholeValuePosition);
    TDozoVariant key;
    CopyDozoValue(v, keyType, key);
    const auto ord = static_cast<int32_t>(out.Keys.size());
    out.Keys.push_back(std::move(key));
    ints.emplace_back(value, ord);
    return ord;
  };
  auto ordinalOf = [&](int32_t record) {
    TDozoVariant v = storage.GetValue(record, c.FieldIndex, WholeValuePosition);
    TDozoVariant key;
    CopyDozoValue(v, keyType, key);
    TAVLNode* node = dict.Add(key);
    auto [it, added] = ordinalOfNode.emplace(node, static_cast<int32_t>(out.Keys.size()));
    if (added) out.Keys.push_back(static_cast<TDozoNode*>(node)->Key);
    return it->second;
  };
  TobCellBatch batch;
  for (int32_t first = 0; first < n; first += kBatchRows) {
    const int32_t count = std::min(kBatchRows, n - first);
    storage.ReadCells(c.FieldIndex, first, count, batch);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t record = first + i;
      int32_t& slot = out.Ordinal[static_cast<size_t>(record)];
      if (batch.IsNull(i)) {
        if (nullOrdinal < 0) nullOrdinal = ordinalOf(record);
        slot = nullOrdinal;
        continue;
      }
      switch (batch.Kind) {
        case TobCellBatch::bkInt32: {
          const int32_t value = batch.Ints[static_cast<size_t>(i)];
          auto [it, added] = byNumber.emplace(value, 0);
          if (added) it->second = plainInts ? newIntOrdinal(record, value) : ordinalOf(record);
          slot = it->second;
          break;
        }
        case TobCellBatch::bkInt64: {
          auto [it, added] = byNumber.emplace(batch.Int64s[static_cast<size_t>(i)], 0);
          if (added) it->second = ordinalOf(record);
          slot = it->second;
          break;
        }
        case TobCellBatch::bkDouble: {
          int64_t bits;
          const double d = batch.Doubles[static_cast<size_t>(i)];
          std::memcpy(&bits, &d, sizeof bits);
          auto [it, added] = byNumber.emplace(bits, 0);
          if (added) it->second = ordinalOf(record);
          slot = it->second;
          break;
        }
        default: {
          const TDozoVariant& v = batch.Values[static_cast<size_t>(i)];
          const uint8_t t = v.DataType & DozoTypeMask;
          if (t == dzString) {
            auto [it, added] = byText.emplace(v.AsString, 0);
            if (added) it->second = ordinalOf(record);
            slot = it->second;
          } else if (t == dzWideString) {
            auto [it, added] = byWide.emplace(v.AsWideString, 0);
            if (added) it->second = ordinalOf(record);
            slot = it->second;
          } else {
            slot = ordinalOf(record);
          }
        }
      }
    }
  }
  // The ranks: the dictionary's keys in its order (nulls first), then the plain integers by value.
  out.Rank.assign(out.Keys.size(), 0);
  int32_t rank = 0;
  dict.ForEach(obsoAscending, nullptr, [&](TAVLNode* node, void*) {
    const auto it = ordinalOfNode.find(node);
    if (it != ordinalOfNode.end()) out.Rank[static_cast<size_t>(it->second)] = rank++;
  });
  std::sort(ints.begin(), ints.end());
  for (const auto& [value, ord] : ints) out.Rank[static_cast<size_t>(ord)] = rank++;
  out.Slots.assign(out.Keys.size(), nullptr);
  out.FirstRow.assign(out.Keys.size(), -1);
}

}  // namespace

// ---- TobgIndicator --------------------------------------------------------------------------------

TobgIndicator::TobgIndicator(TobCustomDBGrid* grid) : TobgSideHead(grid) {
  Width = 11;
  Scrollable = false;
  Movable = Stretchable = false;
}

void TobgIndicator::PaintOwnCell(TCanvas& canvas, TobgRow& row, const TRect& rect) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  canvas.FillRectWith(rect, g->FixedColor);
  TobgSideHead::PaintOwnCell(canvas, row, rect);
  if (&row != g->CurrentRow) return;
  const int32_t centreY = (rect.Top + rect.Bottom) / 2;
  const std::vector<TPoint> points{{rect.Left + 1, std::max(rect.Top + 2, centreY - 5)},
                                   {rect.Right - 2, (rect.Top + rect.Bottom) / 2},
                                   {rect.Left + 1, std::min(rect.Bottom - 2, centreY + 5)}};
  canvas.Brush().SetColor(clBlack);
  canvas.Pen().SetColor(clBlack);
  canvas.Polygon(points);
}

// ---- threads ---------------------------------------------------------------------------------------

TobgDataLoadThread::TobgDataLoadThread(TobDBGrid* grid) : TobgThread(grid), grid_(grid) {}

TobgDataLoadThread::~TobgDataLoadThread() {
  TerminateAndWait();
  if (grid_ && grid_->LoadThread == this) grid_->LoadThread = nullptr;
}

void TobgDataLoadThread::Execute() { grid_->LoadRemainingRecords(*this); }

TobgUpdateIndexThread::TobgUpdateIndexThread(TobDBGrid* grid, TobGridIndexingData& data)
    : TobThreadToWait(grid), grid_(grid), data_(data) {}

TobgUpdateIndexThread::~TobgUpdateIndexThread() { TerminateAndWait(); }

void TobgUpdateIndexThread::DoWork() { grid_->BuildIndex(*grid_->IndexRoot, data_); }

// ---- TobDBGrid: life cycle -------------------------------------------------------------------------

TobDBGrid::TobDBGrid(TComponent* owner) : TobCustomDBGrid(owner) {
  StartupGridRows();
  AfterConstruction();
  ReaderClass = [](const WideString& fileName, TDozoProgressStart start, TDozoProgressStep step,
                   TDozoProgressEnd end) { return TDozoReader::CreateFromFile(fileName, start, step, end); };
  IndexRoot = std::make_unique<TobAVLNode>();
  DataRows = IndexRoot->Rows.get();
  SummaryClickMode = 2;
  // The data grid always lays its columns out in bands: the column caption row, the one that
  // draws the captions, is made visible only then. The band caption row waits to be asked for.
  ShowBands = true;
  TGridUpdateBracket bracket(*this);
  Panel = std::make_unique<TobgGroupingPanel>(this);
  GroupingPanel = Panel.get();
  ColumnCaptions = std::make_unique<TobgColCap>(this);
  ColCaptions = ColumnCaptions.get();
  ColumnCaptions->BandCaptions->Visible = false;
  CreateIndicator();
  SeqNoColumn = new TobgSqnNoCol(this);
  Cols.Add(SeqNoColumn);
  ClearColumns();
  Modified = false;
}

TobDBGrid::~TobDBGrid() {
  Destroying = true;
  StopLoadThread();
  StopThreads();
  DataLink.reset();
  FreeDataRows();
  IndexRoot->Children.reset();
  GroupingPanel = nullptr;
  ColCaptions = nullptr;
  BandCaptions = nullptr;
  Panel.reset();
  ColumnCaptions.reset();
  DataRows = nullptr;
  // The columns read the storage until the grid control frees them.
  ClearColumns();
  Cols.Clear();
  Storage.reset();
}

void TobDBGrid::CreateIndicator() {
  auto* ind = new TobgIndicator(this);
  Cols.Insert(0, ind);
  Indicator = ind;
}

TobShowOptions TobDBGrid::DefaultShowOptions() const { return TobShowOptions::FromMask(0x0CB7); }
TobBehaviourOptions TobDBGrid::DefaultBehaviourOptions() const { return TobBehaviourOptions::FromMask(0x9B7E5); }
TobPrintOptions TobDBGrid::DefaultPrintOptions() const { return TobPrintOptions::FromMask(0x025A); }
TobPrintOptions TobDBGrid::GetAvailablePrintOptions() const {
  uint64_t mask = 0x03FD;
  if (ShowOptions.Contains(soTitlePanel)) mask |= 0x0002;
  return TobPrintOptions::FromMask(mask);
}

TobgGroupRoot* TobDBGrid::Root() const { return static_cast<TobgGroupRoot*>(GroupRoot.get()); }

TDozoReader* TobDBGrid::Reader() const { return FromReader ? dynamic_cast<TDozoReader*>(Storage.get()) : nullptr; }

void TobDBGrid::FreeDataRows() {
  // The background sizing walks these rows: it stops before they go.
  StopThreads();
  if (TobgGroupRoot* root = Root()) {
    root->ClearChildren();
    root->ResetTotals();
  }
  rowsParentedToRoot_ = false;
  CurrentRow = nullptr;
  AnchorRow = nullptr;
  SelectedRows.clear();
  std::vector<TobgRow*> rows = IndexRoot->Rows->Raw();
  IndexRoot->Rows->Clear();
  IndexRoot->Children.reset();
  for (TobgRow* r : rows) delete r;
  if (rows.size() >= kReturnHeapRows) TobgDataRow::ReturnFreedHeap();
}

void TobDBGrid::StopLoadThread() {
  auto* t = dynamic_cast<TobgDataLoadThread*>(LoadThread);
  if (!t) return;
  // From the thread itself nothing is stopped; a thread that frees itself is only told to end.
  if (t->FreesItself) {
    t->Terminate();
    return;
  }
  if (!t->Started()) {
    LoadThread = nullptr;
    delete t;
    return;
  }
  t->Terminate();
  // Its last step runs on this thread (Synchronize): serve it while waiting.
  while (!t->HasFinished()) CheckSynchronize(5);
  LoadThread = nullptr;
  delete t;
}

void TobDBGrid::ClearCellStyles() {
  StopLoadThread();
  // The grid control empties the group tree; the data rows are the grid's to free.
  std::vector<TobgRow*> rows = IndexRoot ? IndexRoot->Rows->Raw() : std::vector<TobgRow*>{};
  TobCustomDBGrid::ClearCellStyles();
  CurrentRow = nullptr;
  AnchorRow = nullptr;
  if (IndexRoot) IndexRoot->Children.reset();
  for (TobgRow* r : rows) delete r;
  if (Storage) Storage->Clear();
}

void TobDBGrid::ClearColumns() {
  TobCustomDBGrid::ClearColumns();
  levelDescending_.clear();
  sortLevelColumn_ = nullptr;
  if (SeqNoColumn) SeqNoColumn->Band = nullptr;
  HorzLayoutPending = true;
}

void TobDBGrid::AfterHorzSizing() { TobCustomDBGrid::AfterHorzSizing(); }

void TobDBGrid::Notification(TComponent* component, TOperation operation) {
  TobCustomDBGrid::Notification(component, operation);
  if (operation != TOperation::opRemove || Destroying) return;
  // The source's end has already detached the link.
  if (DataLink && !DataLink->DataSource()) DataLink.reset();
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->Field && static_cast<TComponent*>(c->Field) == component)
      c->Field = nullptr;
}

// ---- binding ---------------------------------------------------------------------------------------

void TobDBGrid::SetDataFileName(const WideString& fileName) {
  if (TDozoReader* r = Reader(); r && r->FileName() == fileName) return;
  DataLink.reset();
  std::unique_ptr<TDozoReader> reader = ReaderClass(
      fileName,
      [this](void*, const AnsiString& caption, int64_t max) {
        BeforeProgress();
        ProgressPosition = 0;
        progressStep_ = std::max<int32_t>(1, static_cast<int32_t>(max / 100));
        progressNext_ = progressStep_;
        BeginProgress(pkDataGrid, static_cast<int32_t>(max));
      },
      [this](void*, int32_t position) {
        if (position <= progressNext_) return;
        progressNext_ += progressStep_;
        ProgressPosition = position;
        ReportProgress(this, u"Loading " + IntToStrW(position));
      },
      [this](void*, int32_t) {
        EndProgress(pkDataGrid);
        AfterProgress();
      });
  // The old rows and columns read the old storage: they go before it does.
  ClearCellStyles();
  ClearColumns();
  Storage = std::move(reader);
  FromReader = true;
  TDozoReader& r = *Reader();
  r.OnColumnsLoaded = [this](void*) {
    if (TDozoReader* rd = Reader()) ColumnSlicesLoaded(*rd);
  };
  Locality->SetLCID(r.FileInfo().LocaleId);
  SetModified(true);
}

void TobDBGrid::SetDataSource(TDataSource* source) {
  if (GetDataSource() == source && (source || !DataLink)) return;
  ClearCellStyles();
  ClearColumns();
  Storage.reset();
  if (source) {
    FromReader = false;
    if (!DataLink) DataLink = std::make_unique<TobGridDataLink>();
    DataLink->SetDataSource(source);
    source->FreeNotification(this);
    Storage = std::make_unique<TobRAMStorage>();
    SetModified(true);
  } else {
    DataLink.reset();
  }
}

void TobDBGrid::ColumnSlicesLoaded(TDozoReader& reader) {
  if (!BehaviourOptions.Contains(boColFiltering)) return;
  auto loading = [](TobGridState s) { return s == gsCreatingDefs || s == gsLoadingData; };
  if (loading(State) || std::any_of(StateStack.begin(), StateStack.end(), loading)) return;
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgCol*>(bar)) c->StorageLoaded(&reader);
}

TobgColumn* TobDBGrid::AddColumnForField(TField* field) {
  auto* ram = dynamic_cast<TobRAMStorage*>(Storage.get());
  if (!ram || !field) throw EobGridException(u"No active data set for TobCustomDBGrid");
  const TobgColumnClass* cls = ColumnClassForFieldType(field->DataType());
  TobgColumn* c = cls->CreateForField(this, field, ram->GetFieldCount(), ram);
  field->FreeNotification(this);
  c->SetVisible(field->Visible);
  c->Tag = field->Tag();
  Cols.Add(c);
  return c;
}

TobgColumn* TobDBGrid::AddColumnForFieldDef(const TDozoFieldDef& def) {
  if (!Storage) throw EobGridException(u"No Datasource or DozoReader assigned");
  TobgColumn* c = CreateColumnForField(*Storage, def);
  Cols.Add(c);
  return c;
}

void TobDBGrid::LoadRecordFromDataSet() {
  TDataSet* ds = DataLink->DataSet();
  auto& ram = static_cast<TobRAMStorage&>(*Storage);
  // One cell per field at its index, nulls in the gaps, so that no later field is lost.
  std::vector<std::unique_ptr<TobDozoCell>> cells;
  for (TobgVerticalBar* bar : Cols) {
    auto* c = dynamic_cast<TobgColumn*>(bar);
    if (!c || !c->Field || c->Storage != Storage.get() || c->FieldIndex < 0) continue;
    if (static_cast<size_t>(c->FieldIndex) >= cells.size()) cells.resize(static_cast<size_t>(c->FieldIndex) + 1);
    TDozoVariant v;
    // The typed columns derive from the variant column: only the variant column itself has no
    // value type of its own.
    if (typeid(*c) == typeid(TobgVariantColumn))
      VariantToDozoVariantAuto(c->Field->Value(), v);
    else
      VariantToDozoVariant(c->Field->Value(), c->GetTypeClass(), v);
    cells[static_cast<size_t>(c->FieldIndex)] = std::make_unique<TobDozoCell>(v);
  }
  const int32_t width = std::max<int32_t>(ram.GetFieldCount(), static_cast<int32_t>(cells.size()));
  auto record = std::make_unique<TobDataRecord>(width);
  for (int32_t f = 0; f < width; ++f) {
    if (static_cast<size_t>(f) < cells.size() && cells[static_cast<size_t>(f)]) {
      record->Add(std::move(cells[static_cast<size_t>(f)]));
    } else {
      TDozoVariant null;
      try {
        null.DataType = ram.GetDozoType(f);
      } catch (const ENoDozoType&) {
        null.DataType = 0;
      }
      null.IsNull = true;
      record->Add(std::make_unique<TobDozoCell>(null));
    }
  }
  {
    std::lock_guard<TCriticalSection> guard(Lock);
    IndexRoot->Rows->Add(NewDataRow(ram.AddRecord(std::move(record))));
  }
  ds->Next();
}

void TobDBGrid::LoadRows() {
  if (Cols.Empty()) return;
  if (!Storage) throw EobGridException(u"No Datasource or DozoReader assigned");
  TDataSet* ds = DataLink ? DataLink->DataSet() : nullptr;
  if (!FromReader && (!ds || !ds->Active())) throw EobGridException(u"No active data set for TobCustomDBGrid");
  ClearSearch();
  HorzLayoutPending = true;
  PushState(gsLoadingData);
  if (!FromReader) ds->DisableControls();
  bool startThread = false;
  auto finish = [&] {
    WorkersStoppedForLoad = false;
    if (!FromReader) ds->EnableControls();
    for (TobgVerticalBar* c : Cols) c->InvalidateCaptionWidth();
    if (ShowBands && ColumnCaptions) ColumnCaptions->PutColumnsInBands();
    PopState();
    RequestRebuild(0, obrrColOrderChanged);
  };
  try {
    FreeDataRows();
    if (FromReader) {
      // Freeing the rows stopped the workers and nothing starts them before the rebuild: the
      // rows made here skip the stop each row would make.
      WorkersStoppedForLoad = true;
      const int32_t n = Storage->GetRecordCount();
      std::vector<TobgRow*>& list = IndexRoot->Rows->Raw();
      list.reserve(static_cast<size_t>(n));
      // The parent is set while the row is still in the cache (the rebuild puts the rows under
      // the root when nothing groups them).
      TobgGroupRoot* root = Root();
      for (int32_t r = 0; r < n; ++r) {
        TobgTrueDataRow* row = NewDataRow(r);
        row->Parent = root;
        list.push_back(row);
      }
      rowsParentedToRoot_ = root != nullptr;
    } else {
      ds->First();
      while (!ds->Eof()) {
        LoadRecordFromDataSet();
        if (LoadThreshold > 0 && !LoadThread && Storage->GetRecordCount() >= LoadThreshold) {
          LoadThread = new TobgDataLoadThread(this);
          startThread = true;
          break;
        }
      }
      IndexRoot->Rows->Raw().shrink_to_fit();
    }
    HasMvTotals = false;
    for (TobgVerticalBar* bar : Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->MvDisplay.Mode == 2) HasMvTotals = true;
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (startThread && LoadThread) LoadThread->Resume();
}

// ---- the background load ---------------------------------------------------------------------------

void TobDBGrid::LoadRemainingRecords(TobgDataLoadThread& thread) {
  TDataSet* ds = DataLink ? DataLink->DataSet() : nullptr;
  while (ds && !ds->Eof() && !thread.Terminated()) LoadRecordFromDataSet();
  FinishBackgroundLoad(thread);
}

void TobDBGrid::FinishBackgroundLoad(TobgDataLoadThread& thread) {
  if (thread.Terminated()) return;
  thread.Terminate();
  // Wait until the grid is interactive again (asked on the main thread), at most 5 s.
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5000)) {
    bool busy = false;
    SynchronizeCall([this, &busy] { busy = IsBusy() || OB_ThreadSwitcher::IsWaiting() || UpdateCount > 0; });
    if (!busy) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The rebuild, the filters and the expansion belong to the main thread.
  thread.InSync = true;
  SynchronizeCall([this] {
    std::lock_guard<TCriticalSection> guard(Lock);
    TGridUpdateBracket bracket(*this);
    ResetCalculations();
    for (TobgVerticalBar* c : Cols) c->InvalidateCaptionWidth();
    if (GroupCount == 0)
      RequestRebuild(0, obrrIndexingReset);
    else
      RequestRebuild(0, obrrColOrderChanged);
    LockUndo();  // undo: loading is no user step
    SetExpandLevel(ExpandLevel);
    UnlockUndo();
  });
  thread.InSync = false;
}

// ---- the index -------------------------------------------------------------------------------------

std::vector<TobgColumn*> TobDBGrid::GetGroupColumns() const {
  std::vector<TobgColumn*> out;
  for (TobgVerticalBar* bar : Cols)
    if (bar->IsGrouped())
      if (auto* c = dynamic_cast<TobgColumn*>(bar)) out.push_back(c);
  return out;
}

void TobDBGrid::GroupBy(const std::vector<TobgColumn*>& columns) {
  TGridUpdateBracket bracket(*this);
  std::vector<TobgCol*> ungrouped;
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgCol*>(bar)) {
      if (c->Grouped && std::find(columns.begin(), columns.end(), c) == columns.end()) ungrouped.push_back(c);
      c->Grouped = false;
    }
  // A column that is no longer grouped goes back to the band it left (or the first one).
  for (TobgCol* c : ungrouped) {
    if (c->Band || Bands.Empty()) continue;
    TobgListBand* into = c->BandBeforeGrouping && Bands.Contains(c->BandBeforeGrouping)
                             ? c->BandBeforeGrouping
                             : static_cast<TobgListBand*>(Bands.Bar(0));
    into->AddColumn(c);
  }
  // Grouped columns are fixed: they stand right after the indicator, in grouping order.
  const int32_t first = Indicator && Cols.Contains(Indicator) ? Cols.IndexOf(Indicator) + 1 : 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    columns[i]->Grouped = true;
    // A grouped column leaves its band, whose other columns close up over its place.
    if (columns[i]->Band) {
      columns[i]->BandBeforeGrouping = columns[i]->Band;
      columns[i]->Band->RemoveColumn(columns[i]);
    }
    Cols.Move(Cols.IndexOf(columns[i]), first + static_cast<int32_t>(i));
  }
  GroupCount = static_cast<int32_t>(columns.size());
  if (GroupingPanel) GroupingPanel->MarkHeightInvalid(true);
  WidthsDirty = PositionsDirty = HorzLayoutDirty = true;
  RequestRebuild(0, columns.empty() ? obrrIndexingReset : obrrColOrderChanged);
  SetModified(true);
}

bool TobDBGrid::Terminated() const { return OB_ThreadSwitcher::IsWaitedThreadTerminated(); }

void TobDBGrid::LoadColumnSlices(const std::vector<TobgColumn*>& columns, bool load) {
  TDozoReader* r = Reader();
  if (!r) return;
  std::vector<int32_t> fields;
  for (TobgColumn* c : columns)
    if (c && c->Storage == r && c->FieldIndex >= 0 && c->FieldIndex < r->GetFieldCount()) fields.push_back(c->FieldIndex);
  if (fields.empty()) return;
  if (load)
    r->LoadColumns(fields);
  else
    r->UnloadColumns(fields);
}

void TobDBGrid::RequestRebuild(int32_t level, TobRebuildReason reason) {
  // A grouping command rebuilds once at its end.
  if (RebuildDeferred) return;
  if (!IndexRoot || !GroupRoot) {
    TobCustomDBGrid::RequestRebuild(level, reason);
    return;
  }
  if (level < 0) level = 0;
  {
    // A column that has just become the sort column has no level in the index yet: a flip
    // could only reverse the order of the previous one, so its level is keyed anew.
    auto* sort = dynamic_cast<TobgColumn*>(SortColumn);
    const int32_t groups = static_cast<int32_t>(GetGroupColumns().size());
    if (reason == obrrSortOrderChanged && level >= groups && sort && !sort->Grouped && sort->SortOrder != 0 &&
        sort != sortLevelColumn_) {
      reason = obrrColOrderChanged;
      level = groups;
    }
  }
  std::lock_guard<TCriticalSection> guard(Lock);
  TGridUpdateBracket bracket(*this);
  StopThreads();
  if (reason != obrrColOrderChanged) ClearSearch();
  PushState(gsIndexing);
  if (SelectionKind != skColumns) ClearSelection();
  // A re-order of group levels keeps each group's rows, their order and what is shown: when the
  // numbers and the groups' visibility are current now, they are moved, not made again (both
  // cost every row or every group).
  const bool reorder = reason == obrrSortOrderChanged || reason == obrrSortByChanged;
  const bool numbersCurrent = numbered_ && !NumberingDirty && !RenumberPending;
  const bool shownCurrent = GroupVisibilityCurrent;
  bool built = false;
  std::vector<TobgColumn*> columns = GetGroupColumns();
  GroupCount = static_cast<int32_t>(columns.size());
  if (auto* sort = dynamic_cast<TobgColumn*>(SortColumn); sort && !sort->Grouped && sort->SortOrder != 0)
    columns.push_back(sort);
  TobGridIndexingData data(nullptr, level, 0, columns, reason);
  std::vector<TobgColumn*> sliced;
  if (reason == obrrColOrderChanged) {
    for (size_t i = static_cast<size_t>(level); i < columns.size(); ++i) sliced.push_back(columns[i]);
  } else if (static_cast<size_t>(level) < columns.size()) {
    sliced.push_back(columns[static_cast<size_t>(level)]);
  }
  std::unordered_map<const TobgColumn*, TobDBGridKeys> keys;
  keys_ = &keys;
  ++RebuildCount;
  auto cleanup = [&] {
    keys_ = nullptr;
    rowsParentedToRoot_ = false;
    if (reason == obrrSortOrderChanged && static_cast<size_t>(level) < columns.size())
      levelDescending_[columns[static_cast<size_t>(level)]] = columns[static_cast<size_t>(level)]->SortOrder == 1;
    EndProgress(pkDataGrid);
    LoadColumnSlices(sliced, false);
    TobCustomDBGrid::RequestRebuild(level, reason);
    // The numbers are measured again by the renumbering below when their texts change.
    PopState();
    InvalidateRowHeights();
    const bool groupsOnly = reorder && built && level < GroupCount;
    bool renumbered = false;
    if (TobgGroupRoot* root = Root(); root && groupsOnly && numbersCurrent) {
      int32_t count = 0;
      renumbered = root->RenumberGroups(count);
    }
    if (!renumbered) {
      RenumberPending = true;
      NumberingDirty = true;
    }
    if (GroupingPanel) GroupingPanel->MarkHeightInvalid(true);
    // A re-order shows the same rows and groups.
    if (TobgGroupRoot* root = Root(); root && !reorder) root->UpdateGroupVisibility();
    WidthsDirty = PositionsDirty = true;
    LayoutPending = true;
    // The invalidations above do not change what is shown.
    if (reorder && built && shownCurrent) GroupVisibilityCurrent = true;
    if (renumbered && OnNumberingChanged) OnNumberingChanged(*this);
  };
  try {
    LoadColumnSlices(sliced, true);
    ReportProgress(this, u"Indexing: " + AnsiToWide(RebuildReasonName(reason)));
    BeginProgress(pkDataGrid, IndexRoot->Rows->Count());
    IndexRoot->Grouper = Root();
    bool onWorker = false;
    if (BehaviourOptions.Contains(boPrimaryThreadChange) && !OB_ThreadSwitcher::IsWaiting()) {
      // The worker builds the tree while this thread only sleeps and pumps (the grid drops
      // input and paints nothing new inside the update bracket).
      TobThreadToWait::WaitFor(new TobgUpdateIndexThread(this, data));
      onWorker = true;
    } else {
      BuildIndex(*IndexRoot, data);
    }
    built = true;
    // The worker's tree sits in the worker's heap arena, beside the old tree's memory freed into
    // this thread's (which the next tree built here would have reused): that goes back.
    if (onWorker && !reorder && IndexRoot->Rows->Raw().size() >= kReturnHeapRows) TobgDataRow::ReturnFreedHeap();
  } catch (...) {
    sortLevelColumn_ = nullptr;
    cleanup();
    throw;
  }
  // What orders the rows inside the deepest groups now.
  const TobgColumn* sortLevel = columns.size() > static_cast<size_t>(GroupCount) ? columns.back() : nullptr;
  if (reason == obrrIndexingReset)
    sortLevelColumn_ = nullptr;
  else if (!reorder && level <= GroupCount)
    sortLevelColumn_ = sortLevel;
  else if (!sortLevel)
    sortLevelColumn_ = nullptr;
  cleanup();
}

void TobDBGrid::BuildIndex(TobAVLNode& node, TobGridIndexingData& data) {
  if (Terminated()) return;
  const int32_t d = data.Depth, f = data.FromLevel;
  const int32_t levels = static_cast<int32_t>(data.Columns.size());
  // A grouper already placed under the level's grouper (the levels above the change) stays.
  if (data.Grouper && node.Grouper && node.Grouper->Parent != data.Grouper) data.Grouper->AddChild(node.Grouper);
  if (d == levels || data.Reason == obrrIndexingReset) {
    // A re-order at or below this level left the rows where they were.
    if (d <= f && (data.Reason == obrrSortOrderChanged || data.Reason == obrrSortByChanged)) return;
    TobgGrouper* target = node.Grouper ? node.Grouper : data.Grouper;
    if (target) AppendRows(*target, node, data.Reason == obrrIndexingReset);
    return;
  }
  if (d < f) {
    Descend(node, data);
    return;
  }
  if (d > f) {
    Rekey(node, data);
    Descend(node, data);
    return;
  }
  switch (data.Reason) {
    case obrrSortOrderChanged: {
      // Unsorted and ascending show the same order: only a change of direction reverses.
      if (!node.Grouper || !data.Column) return;
      const bool descending = data.Column->SortOrder == 1;
      if (levelDescending_.count(data.Column) && levelDescending_[data.Column] == descending) return;
      std::vector<TobgRow*>& list = node.Grouper->Children.Raw();
      std::reverse(list.begin(), list.end());
      return;
    }
    case obrrSortByChanged:
      if (node.Grouper) ResortBySummary(node, data);
      return;
    default:
      if (node.Grouper) node.Grouper->ClearChildren();
      node.Children.reset();
      Rekey(node, data);
      Descend(node, data);
  }
}

void TobDBGrid::AppendRows(TobgGrouper& target, TobAVLNode& node, bool reset) {
  if (reset) {
    target.ClearChildren();
    IndexRoot->Children.reset();
  }
  std::vector<TobgRow*>& children = target.Children.Raw();
  const std::vector<TobgRow*>& rows = node.Rows->Raw();
  // One copy of the list, then one pass over the rows that both sets their parent and looks
  // for clone rows (so that rows without clones, nearly always all, are visited once).
  children.insert(children.end(), rows.begin(), rows.end());
  const bool atResetRoot = reset && &node == IndexRoot.get();
  // Fresh rows of a reader load: under the root already, and without clones.
  const bool parented = rowsParentedToRoot_ && &node == IndexRoot.get() && &target == Root();
  rowsParentedToRoot_ = false;
  bool anyClones = false;
  if (!parented) {
    for (TobgRow* r : rows) {
      r->Parent = &target;
      if (atResetRoot && !anyClones)
        if (auto* row = r->AsDataRow(); row && !row->MvClones.empty()) anyClones = true;
    }
  }
  ProgressPosition += node.Rows->Count();
  // At the root of a reset the clone rows of expanded multi-values follow their rows.
  if (anyClones) {
    std::vector<TobgRow*> out;
    out.reserve(rows.size());
    for (TobgRow* r : node.Rows->Raw()) {
      out.push_back(r);
      auto* row = r->AsDataRow();
      if (!row) continue;
      std::vector<TobgDataRow*> clones;
      row->CollectClones(clones, true);
      for (TobgDataRow* c : clones) {
        c->Parent = &target;
        out.push_back(c);
      }
    }
    if (out.size() != target.Children.Raw().size()) target.Children.Raw().swap(out);
  }
}

TobDBGridKeys* TobDBGrid::StoredKeysOf(TobgColumn* c) {
  if (!c || !keys_ || KeysByItem(*c)) return nullptr;
  if (!c->Storage || c->Storage != Storage.get() || c->FieldIndex < 0 || c->FieldIndex >= Storage->GetFieldCount())
    return nullptr;
  auto it = keys_->find(c);
  if (it == keys_->end()) {
    it = keys_->emplace(c, TobDBGridKeys{}).first;
    BuildKeys(*Storage, *c, it->second);
  }
  return &it->second;
}

void TobDBGrid::Rekey(TobAVLNode& node, TobGridIndexingData& data) {
  if (Terminated()) return;
  TobgColumn* c = data.Column;
  if (!c) return;
  const uint8_t keyType = KeyTypeOf(*c);
  node.Children = std::make_unique<TobAVLTree>(keyType);
  TobAVLTree& children = *node.Children;
  const bool makeGroups = data.Depth < GroupCount;
  auto place = [&](TobAVLNode* child, TobgDataRow& row, int32_t item) {
    if (!child->Grouper && makeGroups) child->Grouper = new TobgGroup(this, item, row.RecordNo, c);
    child->Rows->Add(&row);
  };
  const bool byItem = KeysByItem(*c);
  const bool stored = c->Storage && c->Storage == Storage.get() && c->FieldIndex >= 0 &&
                      c->FieldIndex < Storage->GetFieldCount();
  std::vector<TobgRow*>& rows = node.Rows->Raw();
  if (TobDBGridKeys* keysOfLevel = StoredKeysOf(c)) {
    TobDBGridKeys& keys = *keysOfLevel;
    // Each row's ordinals of this and the deeper levels, read from the rows and the key arrays
    // only at the first keyed level (where the rows come in record order, so both reads
    // stream): below it every node has them from its parent's pass, so that a level reads
    // arrays in order instead of a million rows and key slots scattered over memory.
    const auto levels = static_cast<int32_t>(data.Columns.size());
    std::vector<int32_t> ords;
    int32_t width = 0;  // ordinals per row: this level and the deeper stored levels
    if (node.Scratch && node.Scratch->Rebuild == RebuildCount && node.Scratch->Width > 0 &&
        node.Scratch->Ordinals.size() == rows.size() * static_cast<size_t>(node.Scratch->Width)) {
      ords.swap(node.Scratch->Ordinals);
      width = node.Scratch->Width;
    } else {
      std::vector<TobDBGridKeys*> below{&keys};
      for (int32_t l = data.Depth + 1; l < levels; ++l) {
        TobDBGridKeys* k = StoredKeysOf(data.Columns[static_cast<size_t>(l)]);
        if (!k) break;
        below.push_back(k);
      }
      width = static_cast<int32_t>(below.size());
      ords.resize(rows.size() * below.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        const auto record = static_cast<size_t>(static_cast<TobgDataRow*>(rows[i])->RecordNo);
        for (size_t j = 0; j < below.size(); ++j) ords[i * below.size() + j] = below[j]->Ordinal[record];
      }
    }
    node.Scratch.reset();
    const auto w = static_cast<size_t>(width);
    // First the distinct keys under this node with their first rows, then their nodes made in
    // key order, then the rows handed to them.
    std::vector<int32_t> touched;
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto ord = static_cast<size_t>(ords[i * w]);
      if (keys.FirstRow[ord] < 0) {
        keys.FirstRow[ord] = static_cast<int32_t>(i);
        touched.push_back(static_cast<int32_t>(ord));
      }
    }
    std::sort(touched.begin(), touched.end(), [&keys](int32_t a, int32_t b) {
      return keys.Rank[static_cast<size_t>(a)] < keys.Rank[static_cast<size_t>(b)];
    });
    for (int32_t ord : touched) {
      TobAVLNode* child = children.Add(keys.Keys[static_cast<size_t>(ord)]);
      keys.Slots[static_cast<size_t>(ord)] = child;
      if (width > 1) {
        child->Scratch = std::make_unique<TobAVLNode::TKeyScratch>();
        child->Scratch->Width = width - 1;
        child->Scratch->Rebuild = RebuildCount;
      }
      if (makeGroups) {
        auto& row = static_cast<TobgDataRow&>(*rows[static_cast<size_t>(keys.FirstRow[static_cast<size_t>(ord)])]);
        child->Grouper = new TobgGroup(this, ItemIndexIn(row, *c), row.RecordNo, c);
      }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const int32_t* own = &ords[i * w];
      TobAVLNode* child = keys.Slots[static_cast<size_t>(own[0])];
      child->Rows->Raw().push_back(rows[i]);
      if (w > 1) child->Scratch->Ordinals.insert(child->Scratch->Ordinals.end(), own + 1, own + w);
    }
    for (int32_t ord : touched) {
      keys.Slots[static_cast<size_t>(ord)] = nullptr;
      keys.FirstRow[static_cast<size_t>(ord)] = -1;
    }
  } else {
    // Item keys (and columns without a stored field) are read row by row.
    std::vector<TobgDataRow*> all;
    all.reserve(rows.size());
    for (TobgRow* r : rows) {
      auto& row = static_cast<TobgDataRow&>(*r);
      all.push_back(&row);
      if (data.Depth == 0 && byItem) {
        if (row.MvClones.find(c->Id) == row.MvClones.end()) row.ExpandMultiValue(*c);
        std::vector<TobgDataRow*> clones;
        row.CollectClones(clones, true);
        all.insert(all.end(), clones.begin(), clones.end());
      }
    }
    for (TobgDataRow* row : all) {
      TDozoVariant key;
      const int32_t item = ItemIndexIn(*row, *c);
      if (byItem && stored) {
        key = ItemKey(c->Storage->GetValue(row->RecordNo, c->FieldIndex, WholeValuePosition), item, keyType);
      } else {
        TDozoVariant v;
        c->GetCellValue(*row, v);
        CopyDozoValue(v, keyType, key);
      }
      place(children.Add(key), *row, item);
    }
  }
}

void TobDBGrid::Descend(TobAVLNode& node, TobGridIndexingData& data) {
  if (Terminated() || !node.Children) return;
  if (node.Grouper)
    node.Grouper->Children.SetCapacity(node.Grouper->Children.Count() + node.Children->CountRows());
  std::unique_ptr<TobGridIndexingData> next = TobGridIndexingData::CreateNext(node.Grouper, data);
  const TobSortOrder order = data.Column && data.Column->SortOrder == 1 ? obsoDescending : obsoAscending;
  if (data.Column) levelDescending_[data.Column] = order == obsoDescending;
  node.Children->ForEach(order, nullptr, [&](TAVLNode* child, void*) {
    BuildIndex(*static_cast<TobAVLNode*>(child), *next);
  });
}

void TobDBGrid::ResortBySummary(TobAVLNode& node, TobGridIndexingData& data) {
  TobgGrouper& grouper = *node.Grouper;
  if (grouper.Children.Empty()) return;
  auto* firstGroup = dynamic_cast<TobgGroup*>(grouper.Children.Bar(0));
  if (!firstGroup) return;
  auto* g = dynamic_cast<TobgColumn*>(firstGroup->GroupColumn);
  if (!g) return;
  const uint8_t kind = g->SortByKind;
  TobgCol* s = g->SortByCol ? g->SortByCol : g;
  const uint8_t sType = s->GetTypeClass() & DozoTypeMask;
  auto itemType = [](uint8_t t) { return IsMultiValueDozoType(t) ? MvTypeToItemType(t) : t; };
  uint8_t keyType;
  switch (kind) {
    case obtkNone:
      keyType = itemType(g->GetTypeClass() & DozoTypeMask);
      break;
    case obtkSum:
    case obtkRunningSum:
      keyType = (sType == 0 || sType == 11) ? 1 : (sType == 1 || sType == 12) ? 2 : itemType(sType);
      break;
    case obtkCount:
    case obtkDistinctCount:
    case obtkRunningCount:
    case obtkPercentOf:
    case obtkRunningPercentOf:
      keyType = 0;
      break;
    default:
      keyType = itemType(sType);
  }
  TobGroupsTree tree(keyType);
  const TobTotalRequest request = MakeTotalRequest(static_cast<TobTotalKind>(kind), -1);
  for (TobgRow* r : grouper.Children.Raw()) {
    auto* group = dynamic_cast<TobgGroup*>(r);
    if (!group) continue;
    TDozoVariant value, key;
    if (kind == obtkNone)
      value = group->GetValue();
    else
      group->GetTotalDozoValue(*s, request, value, nullptr);
    CopyDozoValue(value, keyType, key);
    tree.Add(key)->Groups->Add(group);
  }
  grouper.Children.Raw().clear();
  grouper.Children.SetCapacity(tree.Count());
  const TobSortOrder order = g->SortOrder == 1 ? obsoDescending : g->SortOrder == 2 ? obsoAscending : obsoNone;
  tree.ForEach(order, nullptr, [&](TAVLNode* n, void*) {
    for (TobgRow* group : static_cast<TobGroupNode*>(n)->Groups->Raw()) grouper.Children.Raw().push_back(group);
  });
}

void TobDBGrid::ResetToDefaults() {
  const bool regroup = GroupCount > 0 || SortColumn != nullptr;
  {
    TGridUpdateBracket bracket(*this);
    PushState(gsCreatingDefs);
    try {
      TobCustomDBGrid::ResetToDefaults();
      SummaryClickMode = 2;
      LockUndo();
      for (TobgVerticalBar* bar : Cols) {
        bar->ResetColor(false);
        if (auto* c = dynamic_cast<TobgCol*>(bar)) c->Grouped = false;
        if (auto* c = dynamic_cast<TobgColumn*>(bar)) c->SortOrder = 0;
      }
      UnlockUndo();
      // Indicator, sequence numbers, the storage's fields in order, then the columns of no field.
      std::vector<TobgVerticalBar*> order(Cols.begin(), Cols.end());
      auto rank = [this](TobgVerticalBar* b) -> int64_t {
        if (b == Indicator) return -2;
        if (b == SeqNoColumn) return -1;
        auto* c = dynamic_cast<TobgColumn*>(b);
        return c && c->Storage == Storage.get() ? c->FieldIndex : INT32_MAX;
      };
      std::stable_sort(order.begin(), order.end(),
                       [&](TobgVerticalBar* a, TobgVerticalBar* b) { return rank(a) < rank(b); });
      Cols.Raw() = order;
      if (ColumnCaptions && ColumnCaptions->BandCaptions) ColumnCaptions->BandCaptions->SetVisible(false);
    } catch (...) {
      PopState();
      throw;
    }
    PopState();
    SortColumn = nullptr;
    if (regroup) RequestRebuild(0, obrrIndexingReset);
  }
  Modified = false;
}

// ---- expansion --------------------------------------------------------------------------------------

void TobDBGrid::ForEachGrouper(const std::function<void(TobgGrouper&)>& f) {
  std::function<void(TobgGrouper&)> walk = [&](TobgGrouper& g) {
    f(g);
    for (TobgRow* c : g.Children)
      if (auto* sub = c->AsGrouper()) walk(*sub);
  };
  if (TobgGroupRoot* root = Root()) walk(*root);
}

void TobDBGrid::SaveExpansion(TobExpansionInfo& info) {
  int32_t n = 0;
  ForEachGrouper([&](TobgGrouper&) { ++n; });
  info.SetBitCount(n);
  int32_t i = 0;
  ForEachGrouper([&](TobgGrouper& g) { info.SetBit(i++, g.Expanded); });
}

void TobDBGrid::RestoreExpansion(TobExpansionInfo& info) {
  if (info.BitCount() == 0) return;
  LockUndo();
  {
    TGridUpdateBracket bracket(*this);
    int32_t i = 0;
    try {
      ForEachGrouper([&](TobgGrouper& g) {
        g.Expanded = info.GetBit(i++);
      });
    } catch (const EobWrongExpansion&) {
      // A snapshot of a smaller tree: the groupers past its end keep their state.
    }
    InvalidateRowHeights();
    LayoutPending = true;
  }
  UnlockUndo();
  if (OnExpansionChanged) OnExpansionChanged(*this);
}

int32_t TobDBGrid::FindExpansionChange(TobExpansionInfo& info) {
  int32_t i = 0, found = -1;
  ForEachGrouper([&](TobgGrouper& g) {
    if (found >= 0) return;
    if (i >= info.BitCount() || info.GetBit(i) != g.Expanded) found = i;
    ++i;
  });
  return found;
}

void TobDBGrid::ToggleExpansionAt(TobExpansionInfo& info, int32_t index) {
  if (index <= 0 || index >= info.BitCount()) return;
  int32_t i = 0;
  ForEachGrouper([&](TobgGrouper& g) {
    if (i++ != index) return;
    LockUndo();
    TGridUpdateBracket bracket(*this);
    g.Expanded = !info.GetBit(index);
    InvalidateRowHeights();
    LayoutPending = true;
    UnlockUndo();
  });
}

void TobDBGrid::ExpandAll() {
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoExpandAll>(*this));  // undo
  LockUndo();
  SuppressGroupEvents = true;
  {
    TGridUpdateBracket bracket(*this);
    ForEachGrouper([](TobgGrouper& g) { g.Expanded = true; });
    ExpandLevel = GroupCount;
    InvalidateRowHeights();
    LayoutPending = true;
  }
  SuppressGroupEvents = false;
  UnlockUndo();
  if (OnExpansionChanged) OnExpansionChanged(*this);
  SetModified(true);
}

void TobDBGrid::CollapseAll() {
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoCollapseAll>(*this));  // undo
  LockUndo();
  SuppressGroupEvents = true;
  {
    TGridUpdateBracket bracket(*this);
    ClearSelection();
    ForEachGrouper([this](TobgGrouper& g) {
      if (&g != Root()) g.Expanded = false;
    });
    ExpandLevel = 0;
    InvalidateRowHeights();
    LayoutPending = true;
  }
  SuppressGroupEvents = false;
  UnlockUndo();
  if (OnExpansionChanged) OnExpansionChanged(*this);
  SetModified(true);
}

void TobDBGrid::SetExpandLevel(int32_t level) {
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoSetExpandLevel>(*this, level));  // undo
  ExpandLevel = level;
  if (level < 0) return;
  {
    TGridUpdateBracket bracket(*this);
    // A group at the level is collapsed with everything below it; one above it is expanded.
    std::function<void(TobgGrouper&, int32_t)> walk = [&](TobgGrouper& g, int32_t depth) {
      const bool expand = depth < level;
      g.Expanded = expand;
      for (TobgRow* c : g.Children)
        if (auto* sub = c->AsGrouper()) walk(*sub, expand ? depth + 1 : depth);
    };
    if (TobgGroupRoot* root = Root())
      for (TobgRow* c : root->Children)
        if (auto* g = c->AsGrouper()) walk(*g, 0);
    InvalidateRowHeights();
    LayoutPending = true;
  }
  SetModified(true);
}

// ---- numbering, options, colours, painting ------------------------------------------------------------

void TobDBGrid::SetNumberingMode(uint8_t mode) {
  if (mode == NumberingMode) return;
  NumberingMode = mode;
  RenumberPending = true;
  NumberingDirty = true;
  if (SeqNoColumn && SeqNoColumn->GetVisible()) HorzLayoutPending = WidthsDirty = true;
  UpdateLayout();
  SetModified(true);
}

void TobDBGrid::NumberingStyleChanged() {
  if (SeqNoColumn) SeqNoColumn->ResetMeasures();
  if (SeqNoColumn && SeqNoColumn->GetVisible()) HorzLayoutPending = WidthsDirty = true;
  UpdateLayout();
  SetModified(true);
}

void TobDBGrid::UpdateNumbering() {
  int32_t count = 0;
  if (TobgGroupRoot* root = Root()) root->Renumber(count);
  // Through numbering shows 1 to count: the same count in the same style shows the same texts, so
  // the widths measured for them stand (measuring them again walks every row of the grid).
  if (SeqNoColumn) {
    const bool same = NumberingMode == nmThrough && count == MeasuredNumberCount && NumberingStyle == MeasuredNumberStyle;
    if (!same) SeqNoColumn->ResetMeasures();
    MeasuredNumberCount = NumberingMode == nmThrough ? count : -1;
    MeasuredNumberStyle = NumberingStyle;
  }
  if (SeqNoColumn && SeqNoColumn->GetVisible() && !HorzLayoutPending) AutoSizeCol(*SeqNoColumn);
  RenumberPending = false;
  NumberingDirty = false;
  numbered_ = true;
}

void TobDBGrid::SetShowOptions(TobShowOptions options) {
  const bool wasSeq = ShowOptions.Contains(soSequenceNumber);
  if (options == ShowOptions) {
    TobCustomDBGrid::SetShowOptions(options);
    return;
  }
  TGridUpdateBracket bracket(*this);
  TobCustomDBGrid::SetShowOptions(options);
  if (SeqNoColumn) {
    SeqNoColumn->SetVisible(options.Contains(soSequenceNumber));
    if (!wasSeq && options.Contains(soSequenceNumber)) CurrentCol = SeqNoColumn;
  }
}

void TobDBGrid::UpdateRowHeights() {
  // The band caption row is measured whether or not it is shown; the caption row measures
  // itself while visible.
  if (ShowBands && ColumnCaptions && ColumnCaptions->BandCaptions && !ColumnCaptions->BandCaptions->GetVisible())
    ColumnCaptions->BandCaptions->GetCalcHeight(false, false);
  TobCustomDBGrid::UpdateRowHeights();
}

bool TobDBGrid::AreBandsShown() const {
  return ShowBands && ColumnCaptions && ColumnCaptions->BandCaptions && ColumnCaptions->BandCaptions->GetVisible();
}

void TobDBGrid::SetShowBands(bool value) {
  if (!ColumnCaptions || !ColumnCaptions->BandCaptions) return;
  // The grid keeps its bands either way: only the band caption row shows or hides.
  if (ColumnCaptions->BandCaptions->GetVisible() == value && ShowBands &&
      (BandCaptions == ColumnCaptions->BandCaptions.get()) == value)
    return;
  if (CanRecordUndo()) AddUndoItem(std::make_unique<TUndoShowBands>(*this, value));  // undo
  TGridUndoLock undoLock(*this);  // the bands' new widths are part of the step
  TGridUpdateBracket bracket(*this);
  ShowBands = true;
  if (value) ColumnCaptions->PutColumnsInBands();
  ColumnCaptions->BandCaptions->SetVisible(value);
  // While shown, the band-caption row is a header row of the control (laid out, hit-tested).
  BandCaptions = value ? ColumnCaptions->BandCaptions.get() : nullptr;
  InvalidateRowHeights();
  WidthsDirty = PositionsDirty = true;
  LayoutPending = true;
  SetModified(true);
}

TColor TobDBGrid::GetCellBackColor(TobgRow* row, TobgCol* col) {
  if (col && col == Indicator) return FixedColor;
  TColor color;
  const int kind = row ? row->GetRowKind() : -1;
  if (row && col && col->IsGrouped() && !IsCaptionRowKind(kind)) {
    // A grouped column's cell takes the colour of the group row of its level.
    TobgRow* g = row->AsDataRow() ? row->Parent : row;
    while (g) {
      auto* grouper = g->AsGrouper();
      if (grouper && grouper->GroupColumn == col) break;
      g = g->Parent;
    }
    color = g ? g->GetColor() : TobCustomDBGrid::GetCellBackColor(row, col);
  } else {
    color = TobCustomDBGrid::GetCellBackColor(row, col);
  }
  if (IsOutputting() && PrintOptions.Contains(poWhiteBackground) && row && row->PrintsOnWhite()) color = clWhite;
  return color;
}

TobgRow* TobDBGrid::RowAtY(int32_t y, bool deep) {
  if (deep)
    for (TobgRow* r : HeaderRows())
      if (r->GetVisible() && y >= r->GetTop() && y < r->GetTop() + r->GetHeight()) return r;
  if (TobgGroupRoot* root = Root()) return root->RowAtY(y, deep);
  return nullptr;
}

void TobDBGrid::PaintContent() {
  TCanvas& c = BackBuffer.Canvas();
  c.FillRectWith(TRect{0, 0, BackBuffer.Width(), BackBuffer.Height()}, Color());
  const TRect clip = PaintRect;
  for (TobgRow* r : HeaderRows())
    if (r->GetVisible()) r->Paint(c, clip);
  if (GroupingPanel && !GroupingPanel->GetVisible())
    DrawHorzLine(c, 0, DataRect.Top - 1, ClientWidth());
  if (GroupRoot) GroupRoot->Paint(c, clip);
}

// ---- grouping by periods, ranges and custom groups; formula columns ---------------------------

namespace {

constexpr uint32_t kTaskModal = 0x2000;

TobgComputableColumn* AsFormulaColumn(TobgVerticalBar* bar) { return dynamic_cast<TobgComputableColumn*>(bar); }

bool FormulaIs(const TobgComputableColumn& c, const TobFuncClass& cls) { return c.GetFormula().GetClass().InheritsFrom(cls); }

WideString WithoutBlanks(WideString s) {
  s.erase(std::remove(s.begin(), s.end(), u' '), s.end());
  return s;
}

}  // namespace

AnsiString TobDBGrid::MakeUniqueFieldName(const AnsiString& text) const {
  auto taken = [&](const AnsiString& name) {
    const AnsiString key = UpperCase(name);
    for (TobgVerticalBar* bar : Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && UpperCase(c->FieldName) == key) return true;
    return false;
  };
  AnsiString name = text;
  for (int32_t n = 1; taken(name); ++n) name = text + "_" + std::to_string(n);
  return name;
}

TobgComputableColumn* TobDBGrid::FindDatePartColumn(int32_t partIndex, const TobgColumn& column) const {
  for (TobgVerticalBar* bar : Cols)
    if (auto* f = AsFormulaColumn(bar); f && f->IsDatePartOf(partIndex, column)) return f;
  return nullptr;
}

void TobDBGrid::InsertComputedColumn(TobgComputableColumn* column, TobgColumn* anchor, bool group) {
  TGridUpdateBracket bracket(this);
  if (!Cols.Contains(column)) Cols.Add(column);
  column->Refresh();
  if (anchor) {
    Cols.Move(Cols.IndexOf(column), std::min(Cols.IndexOf(anchor) + 1, Cols.Count() - 1));
    column->SetRowIndex(anchor->RowIndex);
    column->SetColIndex(anchor->ColIndex + 1);
    if (anchor->Band) anchor->Band->AddColumn(column);
  }
  if (group) {
    std::vector<TobgColumn*> groups = GetGroupColumns();
    groups.push_back(column);
    Regroup(groups);
  }
  // Measuring reads the group tree, which is stale until the deferred rebuild has run.
  if (RebuildDeferred)
    pendingBestWidth_.push_back(column);
  else if (!Suspended)
    SizeToBestWidth(*column);
  WidthsDirty = PositionsDirty = HorzLayoutDirty = true;
}

void TobDBGrid::SizePendingColumns() {
  std::vector<TobgVerticalBar*> pending;
  pending.swap(pendingBestWidth_);
  if (Suspended) return;
  for (TobgVerticalBar* c : pending)
    if (Cols.Contains(c)) SizeToBestWidth(*c);
}

TobgComputableColumn* TobDBGrid::AddFormulaColumn(TobFunctionPtr formula, const WideString& caption,
                                                  TobgColumn* anchor, bool group) {
  auto* column = new TobgComputableColumn(this, MakeUniqueFieldName(WideToUtf8(caption)), std::move(formula));
  Cols.Add(column);
  // The base caption keeps the field name just made.
  column->TobgColumn::SetCaption(caption);
  RecordNewColumn(*column);
  InsertComputedColumn(column, anchor, group);
  return column;
}

void TobDBGrid::RebuildAfterColumnChange(int32_t fromLevel) {
  // Without groups the old group rows go altogether.
  if (GetGroupColumns().empty())
    RequestRebuild(0, obrrIndexingReset);
  else
    RequestRebuild(std::max(fromLevel, 0), obrrColOrderChanged);
}

void TobDBGrid::Regroup(const std::vector<TobgColumn*>& groups) {
  if (!columnUndo_) return GroupBy(groups);
  auto step = std::make_unique<TUndoDBGridGroups>(*this, groups);
  TUndoDBGridGroups* made = step.get();
  columnUndo_->Add(std::move(step));
  GroupBy(groups);
  made->StoreNewOrder();
}

void TobDBGrid::RecordNewColumn(const TobgColumn& column) {
  if (!columnUndo_) return;
  auto step = std::make_unique<TUndoNewColumn>(this);
  step->SetObject(column);
  columnUndo_->Add(std::move(step));
}

void TobDBGrid::RecordDropColumn(TobgColumn& column) {
  if (columnUndo_) columnUndo_->Add(std::make_unique<TUndoDropColumn>(column));
}

void TobDBGrid::RunGroupingChange(const AnsiString& caption, const std::function<bool(int32_t& fromLevel)>& change) {
  StopThreads();
  TGridUpdateBracket bracket(this);
  // The command's steps are recorded as it makes them; the parts it calls record nothing.
  std::unique_ptr<TUndoDBGridColumnCommand> undo;
  if (CanRecordUndo()) undo = std::make_unique<TUndoDBGridColumnCommand>(*this, TranslateText("TobDBGrid", AnsiToWide(caption)));
  columnUndo_ = undo.get();
  int32_t fromLevel = GroupCount;
  bool changed = false;
  std::exception_ptr error;
  RebuildDeferred = true;
  LockUndo();
  try {
    changed = change(fromLevel);
  } catch (...) {
    error = std::current_exception();
    changed = true;
  }
  columnUndo_ = nullptr;
  RebuildDeferred = false;
  if (changed) {
    HorzLayoutPending = true;
    try {
      RebuildAfterColumnChange(fromLevel);
      SizePendingColumns();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  pendingBestWidth_.clear();
  UnlockUndo();
  // What was changed before an error stays undoable.
  if (changed && undo && undo->Count() > 0) {
    undo->StoreNewExpansion();
    AddUndoItem(std::move(undo));
  }
  if (error) std::rethrow_exception(error);
}

void TobDBGrid::ApplyCalendarGrouping(const TobCalendarGrouping& list) {
  RunGroupingChange("Group By Calendar", [&](int32_t& fromLevel) {
    fromLevel = 0;
    const std::vector<TobgColumn*> current = GetGroupColumns();
    auto matches = [&](const TobPeriodRef& item, TobgColumn* grouped) {
      if (item.Period < 0) return item.Column == grouped;
      auto* f = dynamic_cast<TobgComputableColumn*>(grouped);
      return f && item.Column && f->IsDatePartOf(item.Period, *item.Column);
    };
    std::vector<TobgColumn*> groups;
    size_t i = 0;
    // The levels that already match from the top stay, with their groups.
    while (i < list.size() && i < current.size() && matches(list[i], current[i])) groups.push_back(current[i++]);
    fromLevel = static_cast<int32_t>(i);
    if (i == list.size() && i == current.size()) return false;
    for (; i < list.size(); ++i) {
      const TobPeriodRef& item = list[i];
      if (!item.Column) continue;
      if (item.Period < 0) {
        item.Column->SetVisible(true);
        groups.push_back(item.Column);
        continue;
      }
      TobFunctionPtr formula = MakePeriodFormula(item.Period, *item.Column);
      if (!formula) continue;
      WideString name = PeriodName(item.Period);
      const WideString key = UpperCase(name);
      for (TobgVerticalBar* bar : Cols)
        if (auto* c = dynamic_cast<TobgCol*>(bar); c && UpperCase(c->Caption) == key) {
          name = WithoutBlanks(PeriodFunctionName(item.Period)) + u"(" + item.Column->Caption + u")";
          break;
        }
      groups.push_back(AddFormulaColumn(std::move(formula), name, item.Column, false));
    }
    Regroup(groups);
    return true;
  });
}

void TobDBGrid::GroupByRange(TobgColumn& column) {
  RunGroupingChange("Group by range", [&](int32_t& fromLevel) {
    auto* own = dynamic_cast<TobgComputableColumn*>(&column);
    if (column.Grouped && own) {
      // Choosing the command again on the range column takes the grouping away.
      // The rebuild starts at the top: groups of the freed column must not outlive it.
      fromLevel = 0;
      std::vector<TobgColumn*> groups = GetGroupColumns();
      groups.erase(std::remove(groups.begin(), groups.end(), &column), groups.end());
      Regroup(groups);
      RecordDropColumn(*own);
      delete own;
      return true;
    }
    TobFunctionPtr formula;
    if (!GridDialogs().RangeGrouping(*this, column, formula) || !formula) return false;
    fromLevel = GroupCount;
    for (int32_t i = Cols.Count() - 1; i >= 0; --i) {
      auto* f = AsFormulaColumn(Cols.Bar(i));
      if (!f || !FormulaIs(*f, TobIndexOfFirstTruth::Class()) || !f->DependsOn(column)) continue;
      if (f->Grouped) {
        // From the top: the index keeps groups of a level whose column is freed here.
        fromLevel = 0;
        std::vector<TobgColumn*> groups = GetGroupColumns();
        groups.erase(std::remove(groups.begin(), groups.end(), f), groups.end());
        Regroup(groups);
      }
      RecordDropColumn(*f);
      delete f;
    }
    const WideString caption = TranslateText("TobDBGrid", u"Ranges of ") + column.Caption;
    AddFormulaColumn(std::move(formula), caption, &column, true);
    return true;
  });
}

void TobDBGrid::CustomGroupingOf(TobgColumn& column) {
  RunGroupingChange("Custom Grouping", [&](int32_t& fromLevel) {
    auto* own = dynamic_cast<TobgComputableColumn*>(&column);
    const bool editing = own && FormulaIs(*own, TobStringChoose::Class());
    TobCustomGrouping g;
    if (editing) {
      std::vector<TobgColumn*> sources;
      own->CollectSourceColumns(sources);
      g.Source = sources.empty() ? nullptr : sources.front();
      g.Groups = &own->GetFormula();
      g.Caption = column.Caption;
    } else {
      g.Source = &column;
      g.Caption = TranslateText("TobDBGrid", u"Custom Group of ") + column.Caption;
    }
    if (!GridDialogs().CustomGrouping(*this, g) || !g.Formula) return false;
    fromLevel = GroupCount;
    if (editing) {
      if (columnUndo_) columnUndo_->Add(std::make_unique<TUndoEditColumn>(*own, g.Caption, *g.Formula));
      own->SetFormula(std::move(g.Formula));
      own->TobgColumn::SetCaption(g.Caption);
      if (column.Grouped) fromLevel = column.GroupingLevel();
      return true;
    }
    AddFormulaColumn(std::move(g.Formula), g.Caption, &column, true);
    fromLevel = GroupCount - 1;
    return true;
  });
}

void TobDBGrid::RunFormulaDialog(TobFuncDlgData& data,
                                 const std::function<std::unique_ptr<TUndoItem>(TobFunctionPtr, bool record)>& apply) {
  // The dialog comes back until the formula parses or the user cancels; the change is one step.
  while (GridDialogs().EditFormula(*this, data)) {
    try {
      TobExprParser parser;
      InstallGridReferences(parser, *this);
      if (data.FormulaText.empty()) return;
      TobFunctionPtr formula = parser.Parse(data.FormulaText);
      if (!formula) throw EobGridException(parser.ErrorText);
      TGridUpdateBracket bracket(this);
      const bool record = CanRecordUndo();
      std::unique_ptr<TUndoItem> undo;
      {
        TGridUndoLock lock(*this);
        undo = apply(std::move(formula), record);
      }
      if (undo) AddUndoItem(std::move(undo));
      return;
    } catch (const Exception& e) {
      Dialogs().MessageBox(u"Incorrect expression.\r\n" + e.Message(), u"Error", mb::OK | mb::IconError);
    }
  }
}

void TobDBGrid::NewFormulaColumn(TobgColumn* anchor) {
  TobFuncDlgData data;
  data.Caption = TranslateText("TobDBGrid", u"Add new column");
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar)) data.ColumnNames.push_back(c->Caption);
  RunFormulaDialog(data, [&](TobFunctionPtr formula, bool record) -> std::unique_ptr<TUndoItem> {
    std::unique_ptr<TUndoNewColumn> undo;
    if (record) undo = std::make_unique<TUndoNewColumn>(this);
    TobgComputableColumn* made = AddFormulaColumn(std::move(formula), data.ColumnName, anchor, false);
    if (undo) undo->SetObject(*made);
    return undo;
  });
}

void TobDBGrid::EditFormulaColumn(TobgComputableColumn& column) {
  TobFuncDlgData data;
  data.Caption = TranslateText("TobDBGrid", u"Edit the formula");
  data.ColumnName = column.Caption;
  data.FormulaText = column.GetFormula().GetFormulaText();
  for (TobgVerticalBar* bar : Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c != &column) data.ColumnNames.push_back(c->Caption);
  RunFormulaDialog(data, [&](TobFunctionPtr formula, bool record) -> std::unique_ptr<TUndoItem> {
    std::unique_ptr<TUndoEditColumn> undo;
    if (record) undo = std::make_unique<TUndoEditColumn>(column, data.ColumnName, *formula);
    column.SetFormula(std::move(formula));
    column.TobgColumn::SetCaption(data.ColumnName);
    RebuildAfterColumnChange(0);
    if (!Suspended) SizeToBestWidth(column);
    return undo;
  });
}

void TobDBGrid::DeleteFormulaColumn(TobgComputableColumn& column) {
  if (Dialogs().MessageBox(u"Delete Column " + column.Caption + u" ?", u"Confirm",
                           mb::YesNo | mb::IconQuestion | kTaskModal) != id::Yes)
    return;
  TGridUpdateBracket bracket(this);
  // One step: the grid's highlight rules (those of the column go with it) and the column's
  // removal, after its ungrouping when it is grouped.
  std::unique_ptr<TUndoDBGridColumnCommand> undo;
  std::unique_ptr<TUndoGridConditionFormats> formats;
  if (CanRecordUndo()) {
    undo = std::make_unique<TUndoDBGridColumnCommand>(*this, u"Delete " + column.GetCaption());
    formats = std::make_unique<TUndoGridConditionFormats>(this, nullptr);
  }
  {
    TGridUndoLock lock(*this);
    columnUndo_ = undo.get();
    if (column.Grouped) {
      std::vector<TobgColumn*> groups = GetGroupColumns();
      groups.erase(std::remove(groups.begin(), groups.end(), &column), groups.end());
      RebuildDeferred = true;
      Regroup(groups);
      RebuildDeferred = false;
    }
    TUndoGridConditionFormats* kept = formats.get();
    if (undo) undo->Add(std::move(formats));
    RecordDropColumn(column);
    columnUndo_ = nullptr;
    delete &column;
    // The rules as the removal left them.
    if (kept)
      for (const auto& f : ConditionFormats) kept->NewFormats.push_back(f->Clone());
    RebuildAfterColumnChange(0);
  }
  if (undo) {
    undo->StoreNewExpansion();
    AddUndoItem(std::move(undo));
  }
}

void TobDBGrid::ClearHighlightsOf(TobgColumn& column) {
  // The other columns' rules stay, as copies; the change records its own step.
  const WideString name = column.GetName();
  TobConditionFormats kept;
  for (const auto& f : ConditionFormats)
    if (f->GetColumnName() != name) kept.Add(f->Clone());
  if (kept.Count() != ConditionFormats.Count()) SetConditionFormats(kept);
}

bool TobDBGrid::ExecuteColumnCommand(int32_t command, TobgCol* col) {
  auto* column = dynamic_cast<TobgColumn*>(col);
  auto* formula = dynamic_cast<TobgComputableColumn*>(col);
  switch (command) {
    case 4:
      if (!column) return true;
      if (OnGroupByCalendar) {
        OnGroupByCalendar(*this, column);
      } else {
        TobCalendarGrouping list;
        if (GridDialogs().GroupByCalendar(*this, *column, list)) ApplyCalendarGrouping(list);
      }
      return true;
    case 5:
      if (column) GroupByRange(*column);
      return true;
    case 6:
      if (column) CustomGroupingOf(*column);
      return true;
    case 22:
      if (column) ClearHighlightsOf(*column);
      return true;
    case 34:
      if (OnNewColumn)
        OnNewColumn(*this, col);
      else
        NewFormulaColumn(column);
      return true;
    case 35:
      if (formula) EditFormulaColumn(*formula);
      return true;
    case 36:
      if (formula) DeleteFormulaColumn(*formula);
      return true;
    default:
      return false;
  }
}

// ---- new views from a grouping level -------------------------------------------------------------

namespace {

bool RowShown(TobgRow* row) {
  if (!row->Visible) return false;
  auto* d = dynamic_cast<TobgDataRow*>(row);
  return !d || (!d->IsFilteredOut() && !d->HiddenByTopN);
}

}  // namespace

void TobDBGrid::RequestNewView(bool allRecords, TobgRow* row) {
  TobNewViewRequest request;
  request.AllRecords = allRecords;
  request.ExpandLevel = ExpandLevel;
  request.Mode = 0;
  // A group footer stands for its group's level too.
  request.Level = RowLevel(row);
  if (!OnNewView) return;
  TobDBGrid* target = nullptr;
  OnNewView(*this, target, request);
  if (target) FillView(target, request.Level, request.AllRecords);
}

void TobDBGrid::OpenNewView(const TobNewViewRequest& request) {
  SetExpandLevel(request.ExpandLevel);
  if (!OnNewView) return;
  TobNewViewRequest copy = request;
  TobDBGrid* target = nullptr;
  OnNewView(*this, target, copy);
  if (target) FillView(target, copy.Level, copy.AllRecords);
}

bool TobDBGrid::FillView(TobDBGrid* target, int32_t level, bool allRecords) {
  if (!target || target == this || !Storage) return false;
  std::lock_guard<TCriticalSection> guard(Lock);
  // The walk down the first shown child of each expanded level: a data row at its end means a
  // copy of the data rows.
  std::vector<TobgColumn*> collected;
  bool dataLevel = false;
  TobgGrouper* g = Root();
  for (int32_t depth = 0; g && (g == Root() || g->Expanded); ++depth) {
    TobgRow* first = nullptr;
    for (TobgRow* child : g->Children)
      if (allRecords || RowShown(child)) {
        first = child;
        break;
      }
    if (!first) break;
    auto* sub = dynamic_cast<TobgGrouper*>(first);
    if (!sub) {
      dataLevel = true;
      break;
    }
    if (depth >= level)
      if (auto* c = dynamic_cast<TobgColumn*>(sub->GroupColumn)) collected.push_back(c);
    g = sub;
  }
  if (!dataLevel) return FillTotalsView(target, collected, allRecords);

  PushState(gsCalculations);
  TGridUpdateBracket bracket(target);
  try {
    TDozoReader* reader = Reader();
    const bool sameFile = reader != nullptr;
    target->FreeDataRows();
    target->ClearColumns();
    if (sameFile)
      target->Storage = TDozoReader::CreateCopy(*reader);
    else
      target->Storage = std::make_unique<TobRAMStorage>();
    target->FromReader = true;
    if (Locality && target->Locality) target->Locality->SetLCID(Locality->GetLCID());
    target->PushState(gsCreatingDefs);
    // Collected group columns first, then the shown data columns, then the formula columns
    // whose data columns all came along.
    std::vector<std::pair<TobgColumn*, TobgColumn*>> copies;  // (source, clone)
    int32_t nextField = 0;
    // Each source band used gets one target band at its index, with its look and identity.
    const bool bandsToo = AreBandsShown();
    std::unordered_map<const TobgListBand*, TobgListBand*> pairedBands;
    auto pairBand = [&](const TobgColumn* source, TobgColumn* clone) {
      const TobgListBand* sb = source->Band;
      if (!bandsToo || !sb) return;
      TobgListBand*& tb = pairedBands[sb];
      if (!tb) {
        tb = target->InsertBand(std::min(sb->GetIndex(), target->Bands.Count()));
        tb->SetAlignment(sb->Alignment);
        tb->SetCaption(sb->GetCaption());
        tb->SetWidth(sb->Width);
        tb->SetId(sb->Id);
        if (!sb->DefaultColor) tb->SetColor(sb->GetColor());
        if (!sb->HasDefaultFont()) tb->SetFont(sb->GetFont());
      }
      tb->AddColumn(clone);
    };
    auto cloneOf = [&](TobgColumn* source) {
      auto* ram = dynamic_cast<TobRAMStorage*>(target->Storage.get());
      TobgColumn* c = nullptr;
      if (ram) {
        // A copy of the rows: every column, formula columns too, carries its values.
        const int32_t field = nextField++;
        const TFieldType type = source->Storage->GetFieldType(source->FieldIndex);
        ram->SetFieldType(field, type);
        if (dynamic_cast<TobgComputableColumn*>(source)) {
          c = TobgColumn::CreateNamed(target, false, source->FieldName, type, field, ram);
          if (c) c->SetCaption(source->Caption);
        } else {
          c = source->Clone(target, ram, field);
        }
      } else {
        c = source->Clone(target, target->Storage.get(), source->FieldIndex);
      }
      if (!c) return;
      if (!target->Cols.Contains(c)) target->Cols.Add(c);
      c->SetVisible(source->Visible);
      pairBand(source, c);
      copies.emplace_back(source, c);
    };
    for (TobgColumn* c : collected) cloneOf(c);
    auto copied = [&](const TobgColumn* source) {
      for (auto& [s, c] : copies)
        if (s == source) return true;
      return false;
    };
    auto referenced = [&](const TobgColumn* column) {
      for (TobgVerticalBar* bar : Cols)
        if (auto* f = AsFormulaColumn(bar); f && f != column && f->DependsOn(*column)) return true;
      return false;
    };
    auto cloneQualifying = [&](int pass) {
      for (TobgVerticalBar* bar : Cols) {
        auto* c = dynamic_cast<TobgColumn*>(bar);
        if (!c || c->Grouped || copied(c) || bar == SeqNoColumn) continue;
        auto* f = AsFormulaColumn(c);
        if ((pass == 0) == (f != nullptr)) continue;
        if (!(c->Visible || referenced(c)) || !c->CanDropInto(target)) continue;
        if (f) {
          std::vector<TobgColumn*> sources;
          f->CollectSourceColumns(sources);
          bool ok = true;
          for (TobgColumn* s : sources) ok = ok && copied(s);
          if (!ok) continue;
        }
        cloneOf(c);
      }
    };
    cloneQualifying(0);
    // Over a copy of the rows the formula columns carry values, made with the records; over the
    // same file they are bound again by field name.
    if (!sameFile) cloneQualifying(1);
    target->PopState();
    target->PushState(gsLoadingData);
    std::vector<TobgRow*>& rows = target->IndexRoot->Rows->Raw();
    auto* ram = dynamic_cast<TobRAMStorage*>(target->Storage.get());
    target->BeginProgress(pkFilling, u"Grid population", DataRows->Count());
    for (TobgRow* r : *DataRows) {
      auto* d = dynamic_cast<TobgDataRow*>(r);
      if (!d || (!allRecords && !RowShown(d))) continue;
      target->StepProgress(pkFilling);
      if (!ram) {
        rows.push_back(new TobgTrueDataRow(target, d->RecordNo));
        continue;
      }
      // Fields shown as text beside their value (display kinds 1 and 2) keep both.
      auto record = std::make_unique<TobDataRecord>(nextField);
      for (auto& [s, c] : copies) {
        const TDozoVariant value = s->Storage->GetValue(d->RecordNo, s->FieldIndex, WholeValuePosition);
        const uint8_t kind = s->Storage->GetFieldDisplayKind(s->FieldIndex);
        if (kind == 1) {
          AnsiString raw;
          s->GetRecordRawText(d->RecordNo, raw);
          record->Add(std::make_unique<TobBiValueCell>(value, AnsiToWide(raw)));
        } else if (kind == 2) {
          WideString text;
          s->GetCellWideText(*d, text);
          record->Add(std::make_unique<TobBiValueCell>(value, text));
        } else {
          record->Add(std::make_unique<TobDozoCell>(value));
        }
      }
      auto* row = new TobgTrueDataRow(target, ram->AddRecord(std::move(record)));
      if (!d->DefaultColor) {
        row->Color = d->GetColor();
        row->DefaultColor = false;
      }
      if (!d->HasDefaultFont()) row->SetFont(d->GetFont());
      rows.push_back(row);
    }
    target->EndProgress(pkFilling);
    if (sameFile) cloneQualifying(1);
    for (auto& [s, c] : copies)
      if (auto* f = dynamic_cast<TobgComputableColumn*>(c)) f->Refresh();
    target->PopState();
    PutViewColumnsInBands(*target);
    std::vector<TobgColumn*> groups;
    for (size_t i = 0; i < collected.size() && i < copies.size(); ++i) groups.push_back(copies[i].second);
    if (groups.empty())
      target->RequestRebuild(0, obrrColOrderChanged);
    else
      target->GroupBy(groups);
    if (bandsToo) target->SetShowBands(true);  // columns without a band are put into bands
    if (!target->Suspended)
      for (auto& [s, c] : copies) target->SizeToBestWidth(*c);
  } catch (...) {
    PopState();
    throw;
  }
  PopState();
  return true;
}

void TobDBGrid::PutViewColumnsInBands(TobDBGrid& target) const {
  // Without a band the grid draws neither captions nor cells.
  if (target.ShowBands && target.ColumnCaptions) target.ColumnCaptions->PutColumnsInBands();
  if (target.Bands.Count() > 0 && Bands.Count() > 0 && target.Bands.Items(0)->GetCaption().empty())
    target.Bands.Items(0)->SetCaption(Bands.Items(0)->GetCaption());
}

// ---- function trees over the grid's columns ----

std::unique_ptr<TobFuncLoader> TobDBGrid::CreateFuncLoader() { return std::make_unique<TobgFuncLoader>(*this); }
std::unique_ptr<TobFuncSaver> TobDBGrid::CreateFuncSaver() { return std::make_unique<TqelFuncSaver>(); }

}  // namespace dozo
