// Data files and folders for the tests of the client-side data code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RtlStrings.h"
#include "SRF_Types.h"

namespace dozo {

class TDozoWriter;

// A fresh folder under the system temporary folder, removed with everything in it at the end.
class TTestFolder {
 public:
  TTestFolder();
  ~TTestFolder();
  TTestFolder(const TTestFolder&) = delete;
  TTestFolder& operator=(const TTestFolder&) = delete;
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

bool FileExists(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);

// Writes a data file through the writer; fill defines the fields, writes the header and the rows.
void WriteDozoFile(const std::string& path, const std::function<void(TDozoWriter&)>& fill,
                   const WideString& creator = u"");

// Every cell of a data file as text (GetAsString), row by row.
std::vector<std::vector<AnsiString>> ReadDozoRows(const std::string& path);
std::vector<AnsiString> ReadDozoFieldNames(const std::string& path);

TDozoVariant DzInt(int32_t v);
TDozoVariant DzText(const AnsiString& v);
TDozoVariant DzWide(const WideString& v);
TDozoVariant DzFloat(double v);
TDozoVariant DzNull(uint8_t type);

}  // namespace dozo
