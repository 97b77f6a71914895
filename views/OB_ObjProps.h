#pragma once
// Snapshots of the grid objects that belong to the data grid and the cross-tab (the bar, column
// and band snapshots live with the grid control).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "GuiFont.h"
#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "OB_GridColumns.h"
#include "OB_GridBars.h"
#include "OB_GridTypes.h"
#include "RtlStrings.h"

namespace dozo {

class TobCrossDataDef;

// The appearance of a pivot data definition and what it is defined over.
class TobDataDefProperties : public TobObjectProperties {
 public:
  explicit TobDataDefProperties(const TobCrossDataDef& def);

  AnsiString FieldName;  // the source column's name; empty for a formula definition
  uint8_t TotalKind = 0;
  uint8_t Flags = 0;     // the second byte of the total type (the inter-leveling)
  WideString Text1;      // the definition's name (a formula definition's caption)
  WideString Text2;      // the formula's text; empty for a column definition
  int32_t Line = 0;
  int32_t Position = 0;
  // A formula definition's formula, a detached copy that is never evaluated; the pivot binds
  // it again when the definition is made anew. nullptr for a column definition.
  std::shared_ptr<const TobFunction> Formula;
  TobFormatRec Format;
  uint8_t Alignment = 0;
  TColor Color = static_cast<TColor>(kDefaultColorMarker);  // the marker: the default colour
  std::unique_ptr<TFont> Font;                              // nullptr: the default font
};

// A formula column: its formula, bound again by field name when the column is made anew (the
// columns it read may have been made anew themselves in the meantime).
class TobComputableColumnProperties : public TobColumnProperties {
 public:
  std::shared_ptr<const TobFunction> Formula;  // a copy, never evaluated
  // The field names of the columns its column links held, in the order of a pre-order walk
  // (empty for a link without a column).
  std::vector<AnsiString> LinkNames;
};

// Snapshots owned by the list, in the order added.
class TobObjectPropertiesList {
 public:
  void Add(std::unique_ptr<TobObjectProperties> props) { items_.push_back(std::move(props)); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TobObjectProperties* Items(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }

 private:
  std::vector<std::unique_ptr<TobObjectProperties>> items_;
};

// Snapshots of every object of one class in a list, found again later by name: objects may be
// destroyed and made anew in between, and one that is gone is skipped.
class TMassObjectsProperties {
 public:
  // Turns a name into the object of that name now, or nullptr.
  using TFinder = std::function<TobgObject*(const WideString& name)>;

  // Every object of the list that is a T (or descends from it).
  template <class T, class List>
  static std::unique_ptr<TMassObjectsProperties> Create(TFinder finder, const List& objects) {
    auto mass = std::make_unique<TMassObjectsProperties>(std::move(finder));
    for (auto* object : objects)
      if (auto* typed = dynamic_cast<const T*>(object)) mass->Add(*typed);
    return mass;
  }

  explicit TMassObjectsProperties(TFinder finder) : finder_(std::move(finder)) {}
  void Add(const TobgObject& object);
  // Applies each snapshot to the object its name finds, in the order kept.
  void Restore() const;

  std::vector<WideString> Names;
  TobObjectPropertiesList Props;

 private:
  TFinder finder_;
};

}  // namespace dozo
