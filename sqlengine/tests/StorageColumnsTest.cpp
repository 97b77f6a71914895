// Expressions over a stored data file: batches read through ReadCells give the values that row
// evaluation reads through GetValue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "DatafileStartup.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "xqStorageColumns.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

constexpr int32_t kRows = 2600;

bool Same(const TExprValue& x, const TExprValue& y) {
  if (x.null != y.null || x.type != y.type) return false;
  if (x.null) return true;
  switch (x.type) {
    case TExprType::ttInteger: return x.i == y.i;
    case TExprType::ttFloat: return (std::isnan(x.f) && std::isnan(y.f)) || std::memcmp(&x.f, &y.f, 8) == 0;
    case TExprType::ttBoolean: return x.b == y.b;
    case TExprType::ttString: return x.s == y.s;
  }
  return false;
}

}  // namespace

TEST(StorageColumns, BatchEqualsRowOverAStoredFile) {
  StartupDatafileLibrary();
  const std::string path = PrivateTempFolder() + "/sqlengine-columns-" + std::to_string(::getpid()) + ".dozo";
  {
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf8);
    w->AddFieldDef("A", dzInteger);
    w->AddFieldDef("V", dzFloat);
    w->AddFieldDef("T", dzWideString);
    w->AddFieldDef("S", dzString);
    w->WriteHeader();
    const char16_t* texts[] = {u"Item 42", u"ITEM x", u"stra\u00dfe", u"\u00c4b", u""};
    for (int32_t r = 0; r < kRows; ++r) {
      r % 7 == 0 ? w->AddNull() : w->AddInteger(r % 2 ? 2147483647 - r : (r * 37) % 1000 - 500);
      r % 5 == 0 ? w->AddNull() : w->AddFloat(r % 11 == 0 ? 0.0 : r * 0.25 - 100);
      r % 3 == 0 ? w->AddNull() : w->AddWideString(texts[r % 5]);
      r % 4 == 0 ? w->AddNull() : w->AddString("abc");
      w->PostRecord();
    }
    w->Close();
  }
  auto reader = TDozoReader::CreateFromFile(Utf8ToWide(path));
  TStorageScope scope(*reader, {"A", "V", "T", "S"}, "t");
  const char* exprs[] = {"A + A * 2 > V", "A * A", "V / A", "A DIV 3 + t.A MOD 5", "SQLLIKE(T, '%item%', '')",
                         "T + S", "UPPER(T) = 'STRASSE' OR LENGTH(S) = 3", "CASE WHEN A > 0 THEN V END"};
  for (const char* text : exprs) {
    TExprParser parser(&scope);
    parser.ParseExpression(text);
    TExprBatchProgram program(*parser.Expression());
    TExprColumn col;
    int bad = 0;
    for (int32_t first = 0; first < kRows; first += kExprBatchRows) {
      const int count = std::min<int32_t>(kExprBatchRows, kRows - first);
      program.Run(scope, first, count, col);
      for (int r = 0; r < count && bad < 3; ++r) {
        scope.SetCurrentRow(first + r);
        if (!Same(parser.Expression()->Evaluate(), col.Get(r))) {
          ++bad;
          ADD_FAILURE() << text << " row " << first + r;
        }
      }
    }
  }
  // Names outside the table fail at parse time.
  TExprParser parser(&scope);
  EXPECT_FALSE(parser.CheckExpression("other.A > 1"));
  EXPECT_FALSE(parser.CheckExpression("Missing > 1"));
  reader.reset();
  std::filesystem::remove(path);
}
