#pragma once
// A data grid laid out to meet every road of the grid exporters: a title panel, two bands with
// uneven lines, two grouping levels with summaries, a right-aligned number, a text cut by the
// cell-text event, a link column (one "javascript:" target), a text holding "<script>", a
// picture column (PNG, BMP and JPEG cells), and a second grid to make a cluster of two.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DBGridTestHost.h"
#include "OBDBGrid.h"
#include "OB_GridExport.h"

namespace dozo::exporttest {

// The fixture's rows, as the data file holds them.
struct TSaleRow {
  const char* Region;
  const char* Product;
  int Amount;  // -1: null
  const char* Note;
  const char* Link;
  uint8_t PictureKind;  // 0: none
};
const std::vector<TSaleRow>& SaleRows();

// A private folder that goes with the object.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& label);
  ~TTempFolder();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes the rows as a data file (fields Region, Product, Amount, Code, Note, Link, Picture).
void WriteSalesFile(const std::string& fileName, const std::vector<TSaleRow>& rows);

class TExportGrid {
 public:
  // titlePanel: the title panel shows "Sales & <Stock>"; gridLines: bit 0 vertical, bit 1
  // horizontal.
  TExportGrid(const std::string& dataFile, bool titlePanel = true, int gridLines = 3, bool grouped = true);
  ~TExportGrid();
  TobDBGrid& Grid() { return host_.Grid(); }
  TobgColumn& Col(const char* caption);

 private:
  dbgridtest::TDBGridHost host_;
};

// Runs the exporter class over the grid into fileName (every cell).
void ExportTo(TobCustomDBGrid& grid, std::unique_ptr<TobExport> exporter, const std::string& fileName);

std::string ReadFile(const std::string& fileName);
bool FileExists(const std::string& fileName);
// The source folder of the goldens (tests/data of this folder).
std::string GoldenFolder();
// Compares bytes with the golden; DOZO_UPDATE_GOLDEN=1 writes the golden instead.
::testing::AssertionResult MatchesGolden(const std::string& bytes, const std::string& goldenName);
// The path of a tool, empty when it is not installed.
std::string FindTool(const std::string& name);
// Runs a shell command; its standard output, the exit status in status.
std::string RunCommand(const std::string& command, int* status = nullptr);

// The records of a CSV text (RFC 4180: fields by commas, quoted fields with doubled quotes, lines
// by CR LF).
std::vector<std::vector<std::string>> ReadCSV(const std::string& text);

}  // namespace dozo::exporttest
