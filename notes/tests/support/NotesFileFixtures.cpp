#include "NotesFileFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "SRF_Reader.h"
#include "SRF_Writer.h"

namespace dozo {

namespace fs = std::filesystem;

TTestFolder::TTestFolder() {
  static std::atomic<int> counter{0};
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path p = base / ("dozo-notes-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    if (fs::create_directory(p)) {
      path_ = p.string();
      break;
    }
  }
}

TTestFolder::~TTestFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TTestFolder::File(const std::string& name) const { return path_ + "/" + name; }

bool FileExists(const std::string& path) { return fs::exists(path); }

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteDozoFile(const std::string& path, const std::function<void(TDozoWriter&)>& fill, const WideString& creator) {
  std::unique_ptr<TDozoWriter> w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
  TobFileInfo info;
  info.Creator = creator;
  fill(*w);
  if (!creator.empty()) w->SetFileInfo(info);
  w->Close();
}

std::vector<std::vector<AnsiString>> ReadDozoRows(const std::string& path) {
  std::unique_ptr<TDozoReader> r = TDozoReader::CreateFromFile(Utf8ToWide(path));
  std::vector<std::vector<AnsiString>> rows;
  for (int32_t row = 0; row < r->GetRecordCount(); ++row) {
    std::vector<AnsiString> cells;
    for (int32_t f = 0; f < r->GetFieldCount(); ++f) cells.push_back(r->GetAsString(row, f));
    rows.push_back(cells);
  }
  return rows;
}

std::vector<AnsiString> ReadDozoFieldNames(const std::string& path) {
  std::unique_ptr<TDozoReader> r = TDozoReader::CreateFromFile(Utf8ToWide(path));
  std::vector<AnsiString> names;
  for (int32_t f = 0; f < r->GetFieldCount(); ++f) names.push_back(r->FieldDefs()[f]->Name);
  return names;
}

TDozoVariant DzInt(int32_t v) {
  TDozoVariant d;
  d.IsNull = false;
  d.DataType = dzInteger;
  d.SetAsInteger(v);
  return d;
}

TDozoVariant DzText(const AnsiString& v) {
  TDozoVariant d;
  d.IsNull = false;
  d.DataType = dzString;
  d.AsString = v;
  return d;
}

TDozoVariant DzWide(const WideString& v) {
  TDozoVariant d;
  d.IsNull = false;
  d.DataType = dzWideString;
  d.AsWideString = v;
  return d;
}

TDozoVariant DzFloat(double v) {
  TDozoVariant d;
  d.IsNull = false;
  d.DataType = dzFloat;
  d.SetAsDouble(v);
  return d;
}

TDozoVariant DzNull(uint8_t type) {
  TDozoVariant d;
  d.IsNull = true;
  d.DataType = type;
  return d;
}

}  // namespace dozo
