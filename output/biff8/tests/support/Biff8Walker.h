#pragma once
// A reader of the workbook streams the tests write, from the published BIFF8 record layout: it
// splits the stream into records and checks what every file must hold (record lengths, the
// sheet's offset in BOUNDSHEET, the shared-string counts, DIMENSIONS).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dozo::test {

struct TBiffRecord {
  uint16_t Id;
  int64_t Offset;  // of the record head in the stream
  std::vector<uint8_t> Data;
};

struct TBiffCell {
  uint16_t Id, Row, Col, XF;
  std::u16string Text;  // LABEL and LABELSST
  double Number = 0;    // RK and NUMBER
  int32_t SSTIndex = -1;
  bool Compressed = false;  // LABEL with flag 0
};

struct TBiffWorkbook {
  std::vector<std::string> Errors;  // empty when every check passed
  std::vector<TBiffRecord> Globals, Sheet;
  std::vector<TBiffCell> Cells;
  std::vector<std::u16string> Strings;  // the SST's
  uint32_t SSTTotal = 0, SSTUnique = 0;
  uint32_t DimRows = 0;
  uint16_t DimCols = 0;
  int SSTRecords = 0;  // SST and its CONTINUE records
  int Count(uint16_t id) const;  // records of one id in the sheet
  const TBiffRecord* First(uint16_t id, bool inSheet) const;
};

TBiffWorkbook WalkWorkbook(const std::vector<uint8_t>& stream);

// The value of an RK field.
double RkValue(uint32_t rk);

}  // namespace dozo::test
