// Data files come from outside (caches, report packages, mail): any bytes opened as a data file
// must open or be refused with a data-file error, and every cell of a file that opens must read as
// a value or a clean error, never a read outside the data, a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "DatafileStartup.h"
#include "RtlStreams.h"
#include "SRF_PictureSize.h"
#include "SRF_Reader.h"
#include "qelLocale.h"

using namespace dozo;

namespace {

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const Exception&) {
  }
}

void ReadEveryCell(TDozoReader& r) {
  static TobLocality loc;
  TobFormatRec numbers = DefaultNumberFormatRec;
  numbers.Format = u"0.00";
  const int32_t rows = std::min(r.GetRecordCount(), 64);
  const int32_t fields = std::min(r.GetFieldCount(), 64);
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t f = 0; f < fields; ++f) {
      Try([&] { (void)r.IsNull(row, f); });
      Try([&] { (void)r.GetAsString(row, f); });
      Try([&] { (void)r.GetAsVariant(row, f); });
      Try([&] { (void)r.GetValue(row, f, WholeValuePosition); });
      Try([&] { (void)r.GetValue(row, f, EveryItemPosition); });
      Try([&] { (void)r.GetValue(row, f, TobMvPosition{0, 1}); });
      Try([&] { (void)r.GetValueCount(row, f); });
      Try([&] { (void)r.GetItemAsString(row, f, 0); });
      Try([&] { (void)r.GetItemAsVariant(row, f, 1); });
      Try([&] { (void)r.GetItemDisplayText(row, f, 0, numbers, loc); });
      Try([&] { (void)r.GetLinkText(row, f); });
      Try([&] { (void)r.HasLinkText(row, f); });
      Try([&] { (void)r.GetDisplayText(row, f, DefaultFormatRec, loc, WholeValuePosition); });
      Try([&] { (void)r.GetDisplayText(row, f, numbers, loc, TobMvPosition{0, 0}); });
      Try([&] { (void)r.GetDisplayWideText(row, f, DefaultFormatRec, loc, WholeValuePosition); });
      Try([&] { (void)r.GetWideTextBuffer(row, f); });
      Try([&] { (void)r.GetBlobKind(row, f); });
      Try([&] { (void)r.GetImageWidth(row, f); });
      Try([&] { (void)r.GetImageHeight(row, f); });
      Try([&] {
        TMemoryStream m;
        r.ReadBlobInto(row, f, m);
      });
    }
  }
  TobCellBatch batch;
  for (int32_t f = 0; f < fields; ++f) {
    Try([&] { r.ReadCells(f, 0, rows, batch); });
    Try([&] { r.ReadCells(f, rows / 2, rows - rows / 2, batch); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartupDatafileLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0) (void)ReadPictureSize(data[0], {data + 1, size - 1});
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<int32_t>(size));
  stream.SetPosition(0);
  std::unique_ptr<TDozoReader> reader;
  try {
    reader = std::make_unique<TDozoReader>(&stream);
  } catch (const Exception&) {
    return 0;
  }
  ReadEveryCell(*reader);
  return 0;
}
