#include "DBGridTestHost.h"

#include <cstdlib>

#include "OBDBData.h"
#include "RtlNumbers.h"
#include "UiApplication.h"

namespace dozo::dbgridtest {

TDBGridHost::TDBGridHost(int32_t width, int32_t height, bool shown) {
  EnsureUiApplication();
  SetMainThread();
  StartupGridRows();
  window_ = std::make_unique<TCustomControl>();
  window_->SetBounds(0, 0, width, height);
  if (shown) window_->Show();
  grid_ = CreateGrid<TobDBGrid>(nullptr);
  grid_->SetBounds(0, 0, width, height);
  grid_->SetParent(window_.get());
}

TDBGridHost::~TDBGridHost() {
  delete grid_;
  window_.reset();
}

void BindStorage(TobDBGrid& grid, std::unique_ptr<TobDataStorage> storage, const std::vector<WideString>& captions) {
  grid.Storage = std::move(storage);
  grid.FromReader = true;
  TobDataStorage& s = *grid.Storage;
  for (int32_t f = 0; f < s.GetFieldCount(); ++f) {
    const TobgColumnClass* cls = ColumnClassForDozoType(s.GetDozoType(f));
    TobgColumn* c = (cls ? *cls : VariantColumnClass()).CreateForType(&grid, s.GetFieldType(f), f, &s);
    const WideString caption = f < static_cast<int32_t>(captions.size()) ? captions[f] : u"F" + IntToStrW(f);
    c->FieldName = WideToAnsi(caption);
    c->SetCaption(caption);
    c->Width = 90;
    c->ColIndex = f;  // the place on the band line the wrapper gives each field's column
    grid.Cols.Add(c);
  }
  grid.LoadRows();
}

TobgColumn* ColumnByCaption(TobDBGrid& grid, const WideString& caption) {
  for (TobgVerticalBar* bar : grid.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->GetCaption() == caption) return c;
  return nullptr;
}

std::unique_ptr<TobDataStorage> MakeSales(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftString);
  s->SetFieldType(1, ftString);
  s->SetFieldType(2, ftInteger);
  static const char* const kRegions[] = {"West", "North", "South"};
  static const char* const kProducts[] = {"Pears", "Apples", "Plums", "Figs"};
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(3);
    rec->Add(TobDozoCell::CreateFromString(kRegions[r % 3]));
    rec->Add(TobDozoCell::CreateFromString(kProducts[(r / 3) % 4]));
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = r % 5 == 4;
    v.SetAsInteger(r % 7);
    rec->Add(std::make_unique<TobDozoCell>(v));
    s->AddRecord(std::move(rec));
  }
  return s;
}

std::vector<WideString> GroupKeys(TobgGrouper& grouper) {
  std::vector<WideString> out;
  for (TobgRow* r : grouper.Children)
    if (auto* g = dynamic_cast<TobgGroup*>(r)) {
      const TDozoVariant v = g->GetValue();
      out.push_back(v.IsNull ? WideString(u"<null>") : g->GetWideCaption());
    }
  return out;
}

void OpenWithColumns(TobDBGrid& g, const std::string& file) {
  g.SetDataFileName(Utf8ToWide(file));
  TDozoReader& reader = *g.Reader();
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f) g.AddColumnForFieldDef(*reader.FieldDefs().GetItem(f))->ColIndex = f;
  g.LoadRows();
}

std::string DemoDataFile() {
  const char* data = std::getenv("DOZO_TEST_DATA");
  // The grid's tests keep the demo database's generated file; the views read the same one.
  return std::string(data ? data : ".") + "/../../../grid/tests/data/sales-all.dozo";
}

}  // namespace dozo::dbgridtest
