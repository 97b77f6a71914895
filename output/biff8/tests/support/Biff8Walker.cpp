#include "Biff8Walker.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace dozo::test {
namespace {

uint16_t U16(const std::vector<uint8_t>& d, size_t at) { return static_cast<uint16_t>(d.at(at) | (d.at(at + 1) << 8)); }
uint32_t U32(const std::vector<uint8_t>& d, size_t at) { return U16(d, at) | (uint32_t(U16(d, at + 2)) << 16); }
double F64(const std::vector<uint8_t>& d, size_t at) {
  uint64_t bits = 0;
  for (int k = 7; k >= 0; --k) bits = (bits << 8) | d.at(at + k);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// The SST's strings from the SST record and its CONTINUE records: a string's characters may go on
// in the next record, which then starts with the flag of the characters that follow.
void ReadSST(TBiffWorkbook& wb, const std::vector<const TBiffRecord*>& parts) {
  size_t part = 0, at = 8;
  wb.SSTTotal = U32(parts[0]->Data, 0);
  wb.SSTUnique = U32(parts[0]->Data, 4);
  auto atEnd = [&]() { return at >= parts[part]->Data.size(); };
  while (true) {
    if (atEnd()) {
      if (part + 1 >= parts.size()) break;
      ++part;
      at = 0;
      continue;
    }
    const auto& d = parts[part]->Data;
    if (at + 3 > d.size()) {
      wb.Errors.push_back("SST string head split over records");
      return;
    }
    const uint16_t n = U16(d, at);
    uint8_t flag = d[at + 2];
    if (flag & ~1) {
      wb.Errors.push_back("SST string with rich text or phonetic flags");
      return;
    }
    at += 3;
    std::u16string s;
    while (s.size() < n) {
      if (atEnd()) {
        if (part + 1 >= parts.size()) {
          wb.Errors.push_back("SST string cut short");
          return;
        }
        ++part;
        at = 0;
        flag = parts[part]->Data.at(0);
        at = 1;
        continue;
      }
      const auto& e = parts[part]->Data;
      if (flag) {
        s += static_cast<char16_t>(U16(e, at));
        at += 2;
      } else {
        s += static_cast<char16_t>(e[at]);
        at += 1;
      }
    }
    wb.Strings.push_back(std::move(s));
  }
}

}  // namespace

double RkValue(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

int TBiffWorkbook::Count(uint16_t id) const {
  return static_cast<int>(std::count_if(Sheet.begin(), Sheet.end(), [&](const TBiffRecord& r) { return r.Id == id; }));
}

const TBiffRecord* TBiffWorkbook::First(uint16_t id, bool inSheet) const {
  for (const auto& r : inSheet ? Sheet : Globals) {
    if (r.Id == id) return &r;
  }
  return nullptr;
}

TBiffWorkbook WalkWorkbook(const std::vector<uint8_t>& stream) {
  TBiffWorkbook wb;
  std::vector<TBiffRecord> all;
  for (size_t at = 0; at < stream.size();) {
    if (at + 4 > stream.size()) {
      wb.Errors.push_back("record head cut short at " + std::to_string(at));
      return wb;
    }
    TBiffRecord r{U16(stream, at), static_cast<int64_t>(at), {}};
    const uint16_t len = U16(stream, at + 2);
    if (len > 8224) wb.Errors.push_back("record " + std::to_string(r.Id) + " of " + std::to_string(len) + " bytes");
    if (at + 4 + len > stream.size()) {
      wb.Errors.push_back("record data cut short at " + std::to_string(at));
      return wb;
    }
    r.Data.assign(stream.begin() + static_cast<std::ptrdiff_t>(at + 4), stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + len));
    all.push_back(std::move(r));
    at += 4 + len;
  }
  // Globals up to their EOF, then the sheet.
  size_t k = 0;
  if (all.empty() || all[0].Id != 0x0809 || U16(all[0].Data, 2) != 0x0005) {
    wb.Errors.push_back("no workbook globals BOF first");
    return wb;
  }
  for (; k < all.size(); ++k) {
    wb.Globals.push_back(all[k]);
    if (all[k].Id == 0x000A) break;
  }
  for (++k; k < all.size(); ++k) wb.Sheet.push_back(all[k]);
  if (wb.Sheet.empty() || wb.Sheet[0].Id != 0x0809 || U16(wb.Sheet[0].Data, 2) != 0x0010) {
    wb.Errors.push_back("no worksheet BOF after the globals");
    return wb;
  }
  if (wb.Sheet.back().Id != 0x000A) wb.Errors.push_back("worksheet without EOF");
  const TBiffRecord* bound = wb.First(0x0085, false);
  if (!bound) wb.Errors.push_back("no BOUNDSHEET");
  else if (U32(bound->Data, 0) != static_cast<uint32_t>(wb.Sheet[0].Offset)) {
    wb.Errors.push_back("BOUNDSHEET offset " + std::to_string(U32(bound->Data, 0)) + " but the sheet's BOF is at " +
                        std::to_string(wb.Sheet[0].Offset));
  }
  std::vector<const TBiffRecord*> sst;
  for (size_t i = 0; i < wb.Globals.size(); ++i) {
    if (wb.Globals[i].Id == 0x00FC) {
      sst.push_back(&wb.Globals[i]);
      for (size_t j = i + 1; j < wb.Globals.size() && wb.Globals[j].Id == 0x003C; ++j) sst.push_back(&wb.Globals[j]);
      break;
    }
  }
  if (sst.empty()) wb.Errors.push_back("no SST");
  else ReadSST(wb, sst);
  wb.SSTRecords = static_cast<int>(sst.size());
  if (wb.Strings.size() != wb.SSTUnique) {
    wb.Errors.push_back("SST unique count " + std::to_string(wb.SSTUnique) + " but " + std::to_string(wb.Strings.size()) +
                        " strings");
  }
  uint32_t labelSST = 0, maxRow = 0;
  uint16_t maxCol = 0;
  bool any = false;
  for (const auto& r : wb.Sheet) {
    if (r.Id == 0x0200) {
      wb.DimRows = U32(r.Data, 4);
      wb.DimCols = U16(r.Data, 10);
    }
    if (r.Id == 0x007D) {
      maxCol = std::max(maxCol, U16(r.Data, 2));
      continue;
    }
    if (r.Id != 0x0201 && r.Id != 0x00FD && r.Id != 0x0204 && r.Id != 0x027E && r.Id != 0x0203) continue;
    TBiffCell c{r.Id, U16(r.Data, 0), U16(r.Data, 2), U16(r.Data, 4)};
    any = true;
    maxRow = std::max<uint32_t>(maxRow, c.Row);
    maxCol = std::max(maxCol, c.Col);
    switch (r.Id) {
      case 0x00FD:
        c.SSTIndex = static_cast<int32_t>(U32(r.Data, 6));
        ++labelSST;
        if (static_cast<size_t>(c.SSTIndex) < wb.Strings.size()) c.Text = wb.Strings[static_cast<size_t>(c.SSTIndex)];
        else wb.Errors.push_back("LABELSST index beyond the SST");
        break;
      case 0x0204: {
        const uint16_t n = U16(r.Data, 6);
        c.Compressed = r.Data.at(8) == 0;
        for (uint16_t i = 0; i < n; ++i) {
          c.Text += c.Compressed ? static_cast<char16_t>(r.Data.at(9 + i)) : static_cast<char16_t>(U16(r.Data, 9 + 2 * i));
        }
        if (r.Data.size() != 9u + n * (c.Compressed ? 1u : 2u)) wb.Errors.push_back("LABEL length does not match");
        break;
      }
      case 0x027E:
        c.Number = RkValue(U32(r.Data, 6));
        break;
      case 0x0203:
        c.Number = F64(r.Data, 6);
        break;
    }
    wb.Cells.push_back(std::move(c));
  }
  (void)any;
  if (labelSST != wb.SSTTotal) {
    wb.Errors.push_back("SST total count " + std::to_string(wb.SSTTotal) + " but " + std::to_string(labelSST) +
                        " LABELSST cells");
  }
  if (wb.DimRows != maxRow + 1 || wb.DimCols != maxCol + 1u) {
    wb.Errors.push_back("DIMENSIONS " + std::to_string(wb.DimRows) + "x" + std::to_string(wb.DimCols) + " but cells up to " +
                        std::to_string(maxRow) + "," + std::to_string(maxCol));
  }
  return wb;
}

}  // namespace dozo::test
