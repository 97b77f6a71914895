#pragma once
// Pivot grids for tests: a window that hosts one, and source tables built value by value.
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "OBDBData.h"
#include "OB_CrossTab.h"
#include "UiControls.h"

namespace dozo::test {

// A source table whose fields carry explicit value type codes (multi-values included).
class TTypedRAMStorage : public TobRAMStorage {
 public:
  std::vector<uint8_t> Types;
  uint8_t GetDozoType(int32_t field) override { return Types.at(static_cast<size_t>(field)); }
  // Multi-values answer item by item, as a data file does (filters read items through these).
  int32_t GetValueCount(int32_t row, int32_t field) override;
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& position) override;
  AnsiString GetItemAsString(int32_t row, int32_t field, int32_t itemIndex) override;
  Variant GetItemAsVariant(int32_t row, int32_t field, int32_t itemIndex) override;
};

// One cell of a source row: null, an integer, a float, a text or a list of texts (a multi-value).
struct TNull {};
using TCellValue = std::variant<TNull, int32_t, double, std::string, std::vector<std::string>>;

TDozoVariant MakeValue(const TCellValue& v);

// Fields "name:type" with type int, float, text or mtext (multi-value text).
std::unique_ptr<TTypedRAMStorage> MakeSource(const std::vector<std::string>& fields,
                                             const std::vector<std::vector<TCellValue>>& rows);
std::vector<AnsiString> FieldNamesOf(const std::vector<std::string>& fields);

class TPivotHost {
 public:
  explicit TPivotHost(int32_t width = 600, int32_t height = 400);
  ~TPivotHost();
  TobCrossTabGrid& Grid() { return *grid_; }
  // The grid over the table (the grid owns it from then on).
  TobCrossTabGrid& Open(const std::vector<std::string>& fields, const std::vector<std::vector<TCellValue>>& rows);

 private:
  std::unique_ptr<TCustomControl> window_;
  TobCrossTabGrid* grid_ = nullptr;
};

// The body and total rows in display order with their side-head texts joined by "|".
std::vector<std::string> RowCaptions(TobCustomCrossTabGrid& grid);
// The data columns in grid order with their heading texts joined by "|".
std::vector<std::string> ColumnCaptions(TobCustomCrossTabGrid& grid);
// The total of the definition at (row, column) as a number (sum, count, ... by its kind; null: NaN).
double TotalNumber(TobCustomCrossTabGrid& grid, TobgRow& row, TobgCol& column, int32_t def, TobTotalKind kind);

}  // namespace dozo::test
