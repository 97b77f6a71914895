#include "ExportTestGrid.h"

#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DatafileStartup.h"
#include "OB_Export.h"
#include "OB_GridBands.h"
#include "OB_GridExport.h"
#include "OB_GridHeaders.h"
#include "OB_Total.h"
#include "RtlStreams.h"
#include "RtlTempFolder.h"
#include "SRF_Types.h"
#include "SRF_Writer.h"

namespace dozo::exporttest {

namespace fs = std::filesystem;

const std::vector<TSaleRow>& SaleRows() {
  static const std::vector<TSaleRow> rows = {
      {"North", "Apples", 1200, "Short", "http://example.com/a?x=1&y=2", bkPng},
      {"North", "Apples", 5, "A note much longer than the rest", "javascript:alert(1)", bkBitmap},
      {"North", "Pears", 42, "<script>alert(1)</script>", "mailto:sales@example.com", 0},
      {"South", "Pears", 7, "Tom & Jerry \"quoted\", 'x'", "https://example.org/", bkJpeg},
      {"South", "Plums", -1, "caf\xe9", "", 0},
  };
  return rows;
}

TTempFolder::TTempFolder(const std::string& label) {
  static std::atomic<int> counter{0};
  path_ = PrivateTempFolder() + "/export-" + label + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TTempFolder::~TTempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {

// A small picture in the kind's format, made by the toolkit.
std::string PictureBytes(uint8_t kind) {
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(QColor(200, 30, 40));
  image.setPixelColor(0, 0, QColor(0, 0, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, kind == bkPng ? "PNG" : kind == bkJpeg ? "JPG" : "BMP");
  return std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

void WriteSalesFile(const std::string& fileName, const std::vector<TSaleRow>& rows) {
  TFileStream file(Utf8ToWide(fileName), fmCreate);
  TDozoWriter w(&file, deUtf8);
  w.AddFieldDef("Region", dzString);
  w.AddFieldDef("Product", dzString);
  w.AddFieldDef("Amount", dzInteger);
  w.AddFieldDef("Code", dzString);
  w.AddFieldDef("Note", dzString);
  w.AddFieldDef("Link", dzString);
  w.AddFieldDef("Picture", dzBinary);
  w.WriteHeader();
  int n = 0;
  for (const TSaleRow& r : rows) {
    w.AddString(r.Region);
    w.AddString(r.Product);
    if (r.Amount < 0)
      w.AddNull();
    else
      w.AddInteger(r.Amount);
    w.AddString("C" + std::to_string(++n));
    w.AddString(r.Note);
    w.AddString(r.Link);
    if (r.PictureKind) {
      const std::string bytes = PictureBytes(r.PictureKind);
      TMemoryStream b;
      b.WriteBuffer(bytes.data(), int32_t(bytes.size()));
      b.SetPosition(0);
      w.AddBinary(b, r.PictureKind, true);
    } else {
      w.AddNull();
    }
    w.PostRecord();
  }
}

TExportGrid::TExportGrid(const std::string& dataFile, bool titlePanel, int gridLines, bool grouped)
    : host_(900, 500) {
  StartupDatafileLibrary();
  TobDBGrid& g = Grid();
  g.SetDataFileName(Utf8ToWide(dataFile));
  TDozoReader& reader = *g.Reader();
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f)
    g.AddColumnForFieldDef(*reader.FieldDefs().GetItem(f))->ColIndex = f;
  g.LoadRows();
  TobShowOptions show = g.ShowOptions;
  if (titlePanel)
    show.Include(soTitlePanel);
  else
    show.Exclude(soTitlePanel);
  if (gridLines & 1)
    show.Include(soVertLines);
  else
    show.Exclude(soVertLines);
  if (gridLines & 2)
    show.Include(soHorzLines);
  else
    show.Exclude(soHorzLines);
  g.SetShowOptions(show);
  if (auto* panel = dynamic_cast<TobgTitlePanel*>(g.TitlePanel.get())) panel->SetText(u"Sales & <Stock>");
  // Two bands: Code and Amount on the first line of "Sales" and Note alone on its second; Link
  // and Picture in "Links".
  g.SetShowBands(true);
  TobgListBand* sales = g.Bands.Items(0);
  sales->SetCaption(u"Sales");
  TobgListBand* links = g.InsertBand(g.Bands.Count());
  links->SetCaption(u"Links");
  links->SetAlignment(1);
  links->AddColumn(&Col("Link"));
  links->AddColumn(&Col("Picture"));
  Col("Note").SetRowIndex(1);
  Col("Note").SetColIndex(0);
  Col("Note").Width = 60;
  Col("Amount").SetAlignment(1);
  Col("Link").SetShowHyperlinks(true);
  // Every non-empty link cell shows as a link, whatever its target: the exporters decide what
  // may be written as one.
  g.OnIsHyperlink = [](TobCustomDBGrid&, TobgRow*, TobgCol* col, const WideString& text, bool& answer) {
    answer = col && col->GetCaption() == u"Link" && !text.empty();
  };
  // While exporting, the cell-text event makes the first note longer than any text the column
  // measured: the text exporter cuts it to the column's width.
  g.OnGetCellText = [](TobCustomDBGrid& grid, TobgCol* col, TobgRow* row, WideString& text) {
    if (grid.State == gsSaving && text == u"Short" && row && row->GetRowKind() == rkDataRow)
      text = u"Short, but the event made it far longer";
  };
  if (grouped) {
    g.GroupBy({&Col("Region"), &Col("Product")});
    Col("Amount").SetTotalInfo(0, &Col("Region"), MakeTotalRequest(obtkSum, -1));
    Col("Amount").SetTotalInfo(0, nullptr, MakeTotalRequest(obtkSum, -1));
    g.ExpandAll();
  }
  g.InvalidateRowHeights();
  g.WidthsDirty = true;
  g.UpdateLayout();
  for (TobgVerticalBar* bar : g.Cols)
    if (auto* c = dynamic_cast<TobgCol*>(bar)) c->MeasureDataWidths();
}

TExportGrid::~TExportGrid() = default;

TobgColumn& TExportGrid::Col(const char* caption) {
  TobgColumn* c = dbgridtest::ColumnByCaption(Grid(), Utf8ToWide(caption));
  if (!c) throw std::runtime_error(std::string("no column ") + caption);
  return *c;
}

void ExportTo(TobCustomDBGrid& grid, std::unique_ptr<TobExport> exporter, const std::string& fileName) {
  exporter->SetGrid(&grid);
  exporter->FileName = fileName;
  exporter->Title = u"Kelvra";
  exporter->Execute();
}

std::string ReadFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& fileName) { return fs::exists(fileName); }

std::string GoldenFolder() {
  const char* data = std::getenv("DOZO_TEST_DATA");
  return std::string(data ? data : ".") + "/golden";
}

::testing::AssertionResult MatchesGolden(const std::string& bytes, const std::string& goldenName) {
  const std::string path = GoldenFolder() + "/" + goldenName;
  const char* update = std::getenv("DOZO_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    fs::create_directories(GoldenFolder());
    std::ofstream(path, std::ios::binary) << bytes;
    return ::testing::AssertionSuccess();
  }
  if (!fs::exists(path)) return ::testing::AssertionFailure() << "no golden " << path;
  const std::string golden = ReadFile(path);
  if (golden == bytes) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < golden.size() && at < bytes.size() && golden[at] == bytes[at]) ++at;
  return ::testing::AssertionFailure() << goldenName << " differs at byte " << at << ": golden \""
                                       << golden.substr(at > 40 ? at - 40 : 0, 120) << "\" written \""
                                       << bytes.substr(at > 40 ? at - 40 : 0, 120) << "\"";
}

std::string FindTool(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string p = std::string(dir) + "/" + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::string();
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = ::pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// RFC 4180: fields by commas, quoted fields with doubled quotes, lines by CR LF.
std::vector<std::vector<std::string>> ReadCSV(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      any = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      if (any || !field.empty()) row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      any = false;
      ++i;
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace dozo::exporttest
