// The data-file export of a filtered data grid: 200,000 rows x 8 fields (4 integer, 3 text, one
// calculated) with a filter that keeps every other row, so 100,000 rows are rewritten through
// TqelDOZOExport as the export command runs it, beside a plain loop that copies the same rows
// field by field into a writer of its own (CopyValue, PostRecord), in the same run.
//
// The size comes from DOZO_DATAFILE_BENCH_ROWS (the rows before the filter; default 200,000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CEXPORT.h"
#include "DatafileStartup.h"
#include "OB_Evaluator.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_Wrapper.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"

using namespace dozo;

namespace {

int Rows() {
  const char* s = std::getenv("DOZO_DATAFILE_BENCH_ROWS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 200000;
}

std::string TempName(const std::string& name) {
  return PrivateTempFolder() + "/datafile-bench-" + std::to_string(::getpid()) + "-" + name;
}

std::string WriteData(int rows) {
  const std::string path = TempName("source.dozo");
  auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
  w->AddFieldDef("Half", dzWideString);
  for (int c = 0; c < 4; ++c) w->AddFieldDef("I" + std::to_string(c), dzInteger);
  w->AddFieldDef("Twice", u"I0 * 2");
  for (int c = 0; c < 2; ++c) w->AddFieldDef("S" + std::to_string(c), dzWideString);
  w->WriteHeader();
  std::mt19937 rng(11);
  const char16_t* words[] = {u"North", u"South", u"East, far", u"West", u"Central", u"Overseas"};
  for (int r = 0; r < rows; ++r) {
    w->AddWideString(r % 2 ? u"Odd" : u"Even");
    for (int c = 0; c < 4; ++c) w->AddInteger(static_cast<int32_t>(rng() % 100000));
    for (int c = 0; c < 2; ++c) w->AddWideString(words[rng() % 6]);
    w->PostRecord();
  }
  w->Close();
  return path;
}

struct World {
  std::string data;
  std::unique_ptr<TCustomControl> window;
  TobgWrapper* wrapper = nullptr;
  std::vector<int32_t> visible;  // the records that pass the filter, in row order
  World() {
    EnsureUiApplication();
    SetMainThread();
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    StartupGridRows();
    data = WriteData(Rows());
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 1024, 768);
    wrapper = CreateWrapper<TobgWrapper>(nullptr, true, window.get());
    wrapper->DBGrid()->SetDataFileName(Utf8ToWide(data));
    wrapper->BindReader();
    wrapper->Grid->FindColumnByFieldName("Half")->SetFilterFromText(u"Even");
    TobDataRows& rows = *wrapper->Grid->DataRows;
    for (int32_t i = 0; i < rows.Count(); ++i)
      if (rows[i]->GetVisible()) visible.push_back(rows[i]->RecordNo);
  }
  ~World() { ::unlink(data.c_str()); }
};
World& TheWorld() {
  static World w;
  return w;
}

void BM_DataFileExportFiltered(benchmark::State& state) {
  World& world = TheWorld();
  const std::string file = TempName("export.dozo");
  bool ok = true;
  for (auto _ : state) {
    TqelDOZOExport job(Utf8ToWide(file), true, world.wrapper);
    ok = job.Execute() && ok;
  }
  if (!ok) state.SkipWithError("the export failed");
  auto check = TDozoReader::CreateFromFile(Utf8ToWide(file));
  state.counters["rows"] = check->GetRecordCount();
  check.reset();
  ::unlink(file.c_str());
}

// The peer: the same rows copied value by value into a writer of its own.
void BM_CopyValueLoop(benchmark::State& state) {
  World& world = TheWorld();
  TDozoReader& reader = *world.wrapper->DBGrid()->Reader();
  const std::string file = TempName("peer.dozo");
  std::vector<int32_t> stored;
  for (int32_t j = 0; j < reader.FieldDefs().Count(); ++j)
    if (!reader.FieldDefs()[j]->Calculated()) stored.push_back(j);
  for (auto _ : state) {
    auto w = TDozoWriter::CreateFile(Utf8ToWide(file), reader.Encoding());
    w->CopyFieldDefs(reader);
    w->SetFileInfo(reader.FileInfo());
    w->WriteHeader();
    for (int32_t record : world.visible) {
      for (int32_t j : stored) w->CopyValue(reader, record, j);
      w->PostRecord();
    }
    w->Close();
  }
  state.counters["rows"] = static_cast<double>(world.visible.size());
  ::unlink(file.c_str());
}

}  // namespace

BENCHMARK(BM_DataFileExportFiltered)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopyValueLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
