#pragma once
// The pivot grid's wrappers: a wrapper whose grid is a pivot, with its own settings on the layout
// element (appearance, the number formats of the data definitions, the column list and the
// heading formats) and their reader; and the same wrapper for the pivot that feeds a chart.
#include <cstdint>
#include <functional>

#include "OB_CrossTab.h"
#include "OB_Wrapper.h"

namespace dozo {

// The number-format dialog of the analysis dialogs: edits the format of a value of the data type;
// the registry key and section keep the user's own formats. True on OK.
using TobNumberFormatDialog = std::function<bool(TobFormatRec& format, uint8_t dataType, const AnsiString& registryKey,
                                                 const AnsiString& section)>;
// Installed by the dialogs' owner; without one the format is not edited.
void SetNumberFormatDialog(TobNumberFormatDialog dialog);

class TobgWrapperCrossTab : public TobgWrapper {
  DOZO_CLASS(TobgWrapperCrossTab, TobgWrapper)
 public:
  using TobgWrapper::TobgWrapper;
  // Not used by this unit; kept for subclasses.
  uint32_t Reserved = 0;

  TobCustomCrossTabGrid* CrossTab() const { return dynamic_cast<TobCustomCrossTabGrid*>(Grid); }

  // Only the number-format handler of the data definitions.
  void InitGrid() override;
  TobCustomDBGrid* GridClass() override;
  // The settings go on the layout element itself.
  TXmlNode SettingsElement(TXmlNode layout) override { return layout; }
  void SaveXMLSettings(TXmlNode l) override;
  void WriteColumnHead(TXmlNode element, TobgCol& column, bool typeMode) override;
  bool SetsCaptionOf(const TobgCol& column) const override;
  // The pivot's filters are its heads' (written and read with its state): a filters element
  // without filters leaves them as they are.
  void LoadXMLFilters(TXmlNode element, const WideString& prefix) override;

  // Reads what SaveXMLSettings wrote. onStep is called before the column walk and at every
  // fifth percent of it; onPosition once after it (also when it fails).
  void LoadXMLPivotSettings(TXmlNode l, const std::function<void()>& onStep, const std::function<void()>& onPosition);
  // The pivot's design as the child "CROSSTAB-DESIGN" of a view element: the row and column
  // fields by field name and the data definitions in order (a source column's by field name,
  // total kind and inter-leveling; a formula's by its caption and function tree), with their
  // lines and positions. Reading it replaces the design (recording no undo step); fields and
  // columns the source no longer has are left out.
  void SaveXMLDesign(TXmlNode view);
  void LoadXMLDesign(TXmlNode view);
  // The number-format dialog for the definition; on OK its format is replaced.
  void EditDataDefFormat(TobCrossDataDef& def);

 private:
  TobgCol* FindPivotColumn(TXmlNode element);
};

// The wrapper of the pivot that feeds a chart.
class TobgWrapperCrossChart : public TobgWrapperCrossTab {
  DOZO_CLASS(TobgWrapperCrossChart, TobgWrapperCrossTab)
 public:
  using TobgWrapperCrossTab::TobgWrapperCrossTab;
};

}  // namespace dozo
