#include "ColumnTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "OB_Grid.h"
#include "RtlNumbers.h"

namespace dozo::gridtest {

void TCellDataRow::Paint(TCanvas& canvas, const TRect& clip) {
  if (Grid()->ShowBands && !Grid()->Bands.Empty())
    PaintBandRow(canvas, clip);
  else
    TTestDataRow::Paint(canvas, clip);
}

TDozoVariant IntegerValue(int32_t v) {
  TDozoVariant d;
  d.IsNull = false;
  d.DataType = dzInteger;
  d.SetAsInteger(v);
  return d;
}

std::unique_ptr<TobRAMStorage> MakeTypedStorage(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  const TFieldType types[] = {ftInteger, ftString, ftFloat, ftDateTime, ftBoolean, ftString};
  for (int32_t f = 0; f < 6; ++f) s->SetFieldType(f, types[f]);
  static const char* const kNames[] = {"Alder", "Birch", "Cedar", "Dogwood", "Elm", "Fir", "Ginkgo"};
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(6);
    rec->Add(std::make_unique<TobDozoCell>(IntegerValue(r + 1)));
    rec->Add(TobDozoCell::CreateFromString(kNames[r % 7]));
    TDozoVariant f;
    f.IsNull = false;
    f.DataType = dzFloat;
    f.SetAsDouble((r * 37 % 1000) / 4.0);
    rec->Add(std::make_unique<TobDozoCell>(f));
    TDozoVariant d;
    d.IsNull = false;
    d.DataType = dzDateTime;
    d.SetAsDateTime(45000.0 + r % 365);
    rec->Add(std::make_unique<TobDozoCell>(d));
    TDozoVariant b;
    b.IsNull = false;
    b.DataType = dzBoolean;
    b.SetAsBoolean(r % 3 == 0);
    rec->Add(std::make_unique<TobDozoCell>(b));
    rec->Add(TobDozoCell::CreateFromString(r % 4 == 0 ? "" : "note " + IntToStr(r)));
    s->AddRecord(std::move(rec));
  }
  return s;
}

std::string CompareGoldenImage(const QImage& image, const std::string& name) {
  const char* data = std::getenv("DOZO_TEST_DATA");
  if (!data) return "DOZO_TEST_DATA is not set";
  const auto golden = std::filesystem::path(data) / name;
  const auto dir = std::filesystem::temp_directory_path() / "dozo-grid-golden";
  std::filesystem::create_directories(dir);
  const auto out = dir / name;
  const QImage actual = image.convertToFormat(QImage::Format_RGB32);
  actual.save(QString::fromStdString(out.string()), "PNG");
  if (std::getenv("DOZO_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
  }
  QImage expect(QString::fromStdString(golden.string()));
  if (expect.isNull()) return "no golden image " + golden.string();
  if (expect.convertToFormat(QImage::Format_RGB32) != actual)
    return "pixels differ from " + golden.string() + " (written: " + out.string() + ")";
  std::filesystem::remove(out);
  return {};
}

}  // namespace dozo::gridtest
