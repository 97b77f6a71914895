#include "GroupTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include <QImage>

#include "DozoTree.h"
#include "OBDBData.h"
#include "OB_UNDO.h"
#include "RtlNumbers.h"
#include "UiForms.h"
#include "UiApplication.h"

namespace dozo::grouptest {

TobShowOptions TGroupGrid::ShowDefaults{soVertLines, soHorzLines, soGroupingPanel, soColumnHeader};
TobBehaviourOptions TGroupGrid::BehaviourDefaults{boColCalculations, boExpandGroupsWhenGrouping, boRowSelect};

TGroupGrid::TGroupGrid(TComponent* owner) : TobCustomDBGrid(owner) {}

TGroupGrid::~TGroupGrid() {
  StopThreads();
  if (GroupRoot) Root().ClearChildren();
  GroupingPanel = nullptr;
  ColCaptions = nullptr;
  Panel.reset();
  Captions.reset();
  DataRows = nullptr;
  OwnedRows.Clear();
}

TobShowOptions TGroupGrid::DefaultShowOptions() const { return ShowDefaults; }
TobBehaviourOptions TGroupGrid::DefaultBehaviourOptions() const { return BehaviourDefaults; }

void TGroupGrid::PaintContent() {
  TCanvas& c = BackBuffer.Canvas();
  c.FillRectWith(TRect{0, 0, BackBuffer.Width(), BackBuffer.Height()}, Color());
  const TRect clip = PaintRect;
  for (TobgRow* r : HeaderRows())
    if (r->GetVisible()) r->Paint(c, clip);
  if (GroupRoot) GroupRoot->Paint(c, clip);
}

void TGroupGrid::ExpandAll() {
  SuppressGroupEvents = true;
  BeginUpdate();
  TobgGrouper::ExpandAll(Root());
  EndUpdate();
  SuppressGroupEvents = false;
}

void TGroupGrid::CollapseAll() {
  SuppressGroupEvents = true;
  BeginUpdate();
  TobgGrouper::CollapseAll(Root());
  EndUpdate();
  SuppressGroupEvents = false;
}

void TGroupGrid::Relayout() {
  const int32_t saved = UpdateCount;
  UpdateCount = 0;
  InvalidateRowHeights();
  WidthsDirty = true;
  UpdateLayout();
  UpdateCount = saved;
}

void TGroupGrid::Open(TobDataStorage& storage, const std::vector<WideString>& captions, int32_t colWidth) {
  BeginUpdate();
  if (!Captions) {
    Captions = std::make_unique<TobgColCap>(this);
    ColCaptions = Captions.get();
    Panel = std::make_unique<TobgGroupingPanel>(this);
    GroupingPanel = Panel.get();
  }
  for (int32_t f = 0; f < storage.GetFieldCount(); ++f) {
    auto* col = new TobgColumn(this, storage.GetFieldType(f), f, &storage);
    col->FieldName = WideToAnsi(f < static_cast<int32_t>(captions.size()) ? captions[f] : u"F" + IntToStrW(f));
    col->SetCaption(f < static_cast<int32_t>(captions.size()) ? captions[f] : u"F" + IntToStrW(f));
    col->Width = colWidth;
    Cols.Add(col);
  }
  DataRows = &OwnedRows;
  const int32_t n = storage.GetRecordCount();
  OwnedRows.SetCapacity(n);
  for (int32_t r = 0; r < n; ++r) {
    auto* row = new TobgTrueDataRow(this, r);
    OwnedRows.Add(row);
    Root().AddChild(row);
  }
  InvalidateRowHeights();
  WidthsDirty = true;
  EndUpdate();
}

namespace {

void Build(TGroupGrid& g, TobgGrouper& grouper, const std::vector<TobgRow*>& rows,
           const std::vector<TobgColumn*>& cols, size_t level) {
  if (level == cols.size()) {
    grouper.AddChildrenFrom(rows);
    return;
  }
  TobgColumn& col = *cols[level];
  TDozoTree tree(col.Storage->GetDozoType(col.FieldIndex));
  std::unordered_map<TAVLNode*, size_t> index;
  std::vector<std::vector<TobgRow*>> buckets;
  for (TobgRow* r : rows) {
    auto* row = static_cast<TobgDataRow*>(r);
    TAVLNode* node = tree.Add(col.Storage->GetValue(row->RecordNo, col.FieldIndex, WholeValuePosition));
    auto [it, added] = index.emplace(node, buckets.size());
    if (added) buckets.emplace_back();
    buckets[it->second].push_back(r);
  }
  tree.ForEach(obsoAscending, nullptr, [&](TAVLNode* node, void*) {
    const std::vector<TobgRow*>& bucket = buckets[index[node]];
    auto* group = new TobgGroup(&g, 0, static_cast<TobgDataRow*>(bucket.front())->RecordNo, &col);
    grouper.AddChild(group);
    Build(g, *group, bucket, cols, level + 1);
  });
}

}  // namespace

void TGroupGrid::GroupBy(const std::vector<TobgColumn*>& cols) {
  BeginUpdate();
  Root().ClearChildren();
  Root().ResetTotals();
  for (size_t i = 0; i < cols.size(); ++i) {
    cols[i]->Grouped = true;
    Cols.Move(Cols.IndexOf(cols[i]), static_cast<int32_t>(i));
  }
  GroupCount = static_cast<int32_t>(cols.size());
  std::vector<TobgRow*> rows(OwnedRows.Raw().begin(), OwnedRows.Raw().end());
  Build(*this, Root(), rows, cols, 0);
  int32_t count = 0;
  NumberingCounters[0] = NumberingCounters[1] = 0;
  Root().Renumber(count);
  Root().UpdateGroupVisibility();
  InvalidateRowHeights();
  if (GroupingPanel) GroupingPanel->MarkHeightInvalid(true);
  WidthsDirty = PositionsDirty = HorzLayoutDirty = true;
  EndUpdate();
}

// ---- host ---------------------------------------------------------------------------------------------

TGroupHost::TGroupHost(int32_t width, int32_t height) {
  EnsureUiApplication();
  StartupGridRows();
  window_ = std::make_unique<TCustomControl>();
  window_->SetBounds(0, 0, width, height);
  window_->Show();
}

TGroupHost::~TGroupHost() {
  delete grid_;
  window_.reset();
}

TGroupGrid& TGroupHost::MakeGrid() {
  grid_ = CreateGrid<TGroupGrid>(nullptr);
  grid_->SetBounds(0, 0, window_->Width(), window_->Height());
  grid_->SetParent(window_.get());
  return *grid_;
}

// ---- storage -------------------------------------------------------------------------------------------

std::unique_ptr<TobDataStorage> MakeSalesStorage(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftString);
  s->SetFieldType(1, ftString);
  s->SetFieldType(2, ftInteger);
  static const char* const kRegions[] = {"North", "South", "West"};
  static const char* const kProducts[] = {"Apples", "Pears", "Plums", "Figs"};
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(3);
    rec->Add(TobDozoCell::CreateFromString(kRegions[r % 3]));
    rec->Add(TobDozoCell::CreateFromString(kProducts[(r / 3) % 4]));
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = r % 5 == 4;
    v.SetAsInteger(r * 10);
    rec->Add(std::make_unique<TobDozoCell>(v));
    s->AddRecord(std::move(rec));
  }
  return s;
}

TUndoSink::TUndoSink(TobCustomDBGrid& grid) {
  grid.OnAddUndoItem = [this](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
    Items.push_back(std::move(item));
    return nullptr;
  };
}

QImage GridImage(TobCustomDBGrid& grid) { return grid.BackBuffer.Image().convertToFormat(QImage::Format_RGB32); }

std::string CompareGolden(const QImage& image, const std::string& name) {
  const char* data = std::getenv("DOZO_TEST_DATA");
  if (!data) return "DOZO_TEST_DATA is not set";
  const auto golden = std::filesystem::path(data) / name;
  const auto dir = std::filesystem::temp_directory_path() / ("dozo_grid_golden_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto out = dir / name;
  image.save(QString::fromStdString(out.string()), "PNG");
  if (std::getenv("DOZO_UPDATE_GOLDEN"))
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
  QImage expect(QString::fromStdString(golden.string()));
  if (expect.isNull()) return "no golden image " + golden.string() + " (written: " + out.string() + ")";
  if (expect.convertToFormat(QImage::Format_RGB32) != image.convertToFormat(QImage::Format_RGB32))
    return "pixels differ from " + golden.string() + " (written: " + out.string() + ")";
  std::filesystem::remove(out);
  return {};
}

}  // namespace dozo::grouptest
