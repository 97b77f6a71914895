#pragma once
// The grid wrapper: the non-visual component between a document or tab sheet and one grid. It
// makes the grid (a data grid unless a subclass chooses another), places it on its parent,
// answers the grid's text, drawing, link and undo events, binds the grid to a data source or to
// its data-file reader and makes the columns, expands text macros in captions and cells, drives
// an export, resets the layout and applies grid styles as undoable steps.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "AUNDO.h"
#include "DbAdo.h"
#include "DbDataSet.h"
#include "DbMemDataSet.h"
#include "GridStyle.h"
#include "MorClasses.h"
#include "OBDBGrid.h"
#include "OB_FuncXML.h"
#include "OB_GridExport.h"
#include "XmlDom.h"

namespace dozo {

class TobgWrapper;

// How a wrapper class is made (the virtual constructor): owner, visible, parent.
using TobgWrapperClass = std::function<TobgWrapper*(TComponent* owner, bool visible, TWinControl* parent)>;
// How an exporter class is made.
using TobExportClass = std::function<std::unique_ptr<TobExport>()>;
// A link in a cell was clicked: its target (may be changed), the column's index in the grid's
// columns, and whether the click is handled (then it is opened).
using TobLinkClickEvent = std::function<void(WideString& text, int32_t columnIndex, bool& handled)>;

// Makes a wrapper of class T and completes it (the grid needs T's GridClass).
template <class T>
T* CreateWrapper(TComponent* owner, bool visible, TWinControl* parent) {
  T* w = new T(owner);
  w->Construct(visible, parent);
  return w;
}
template <class T>
TobgWrapperClass WrapperClassOf() {
  return [](TComponent* owner, bool visible, TWinControl* parent) -> TobgWrapper* {
    return CreateWrapper<T>(owner, visible, parent);
  };
}
// The process-wide class the documents make their grid wrappers of (a plain TobgWrapper until an
// add-in installs its own at start-up).
TobgWrapperClass& GridWrapperClass();

class TobgWrapper : public TComponent {
  DOZO_CLASS(TobgWrapper, TComponent)
 public:
  // Use CreateWrapper: the grid is made by Construct.
  explicit TobgWrapper(TComponent* owner = nullptr);
  ~TobgWrapper() override;
  // The grid of GridClass, on parent, client-aligned, with the wrapper's handlers; InitGrid.
  void Construct(bool visible, TWinControl* parent);

  // ---- fields ----------------------------------------------------------------------------------
  TobCustomDBGrid* Grid = nullptr;  // owned as one of the wrapper's components
  bool HasLinkColumns = false;
  bool Previewing = false;
  // Field caption = caption to show (filled by the owner).
  TWideStringList ColumnCaptions;
  TFont MeasureFont;
  std::unique_ptr<TDataSource> DataSource;
  std::unique_ptr<TMemoryDataSet> MemoryTable;
  std::unique_ptr<TADOConnection> Connection;
  std::unique_ptr<TADOTable> Table;
  TobLinkClickEvent OnLinkClick;
  // Lent to the grid while an export runs.
  TobCustomDBGrid::TProgressStartEvent OnExportBegin;
  TobCustomDBGrid::TProgressEvent OnExportStep;
  TobCustomDBGrid::TProgressEndEvent OnExportEnd;

  // The grid as a data grid; nullptr for other grids.
  TobDBGrid* DBGrid() const { return dynamic_cast<TobDBGrid*>(Grid); }

  // ---- virtual operations (in slot order) ------------------------------------------------------
  virtual void InitGrid();
  // After the columns were made: the link test and the link-click handler.
  virtual void ColumnsCreated();
  // IsLink := the upper-cased text holds "<A HREF".
  virtual void GetCellLink(const WideString& text, bool& isLink);
  // Empty; subclasses answer the grid's reserved event.
  virtual void ReservedHook() {}
  // Group rows: a selected group row draws in black; the grid draws the caption.
  virtual void DrawGroupCaption(TobgRow* group, bool& defaultDraw, const TRect& rect, TCanvas& canvas);
  // The grid's Top-N request for a column (its filter drop-down's "TopN" entry): the Top-N dialog
  // with the column's settings; on OK the column keeps its top or bottom N rows (or N percent).
  void EditTopN(TobgCol* column);
  // The grid to make: a data grid.
  virtual TobCustomDBGrid* GridClass();
  // The grid font, and the fonts of columns, bands and caption bars re-derived from it.
  virtual void SetDefaultFont(const TFont& font);
  virtual void UpdateActions() {}

  // ---- brackets ---------------------------------------------------------------------------------
  void BeginUpdate() { Grid->BeginUpdate(); }
  void EndUpdate() { Grid->EndUpdate(); }
  void DisableControls();
  void EnableControls();

  // ---- data -------------------------------------------------------------------------------------
  // With a connection string: a table of that name over a new connection; without one: a new
  // empty in-memory table (it opens once it is given fields). The data set is opened.
  void CreateDataSource(const AnsiString& name, const AnsiString& connectionString);
  // The columns made again: one per field of the source (or of the data-file reader without
  // one), each set up by SetupColumn; then the rows are loaded.
  void SetDataSource(TDataSource* source);
  void BindReader() { SetDataSource(nullptr); }
  void BindOwnDataSource() { SetDataSource(DataSource.get()); }
  TDataSet* GetDataSet() const { return DataSource ? DataSource->DataSet() : nullptr; }
  int32_t GetRecordCount() const;
  void SetupColumn(TobgColumn* column, int32_t index);
  // One record per data row of the grid (with visibleOnly, only rows shown); count grows by one
  // per record.
  void FillMemoryTable(TDataSet& table, bool visibleOnly, int32_t& count);
  // The default layout: column formats, summaries and order, no extra bands, sizes fitted.
  void ResetLayout();

  // ---- names of columns -----------------------------------------------------------------------
  std::vector<AnsiString> GroupColumnNames() const;
  AnsiString GroupColumnNamesText() const;
  std::vector<AnsiString> HiddenColumnNames() const;
  AnsiString HiddenColumnNamesText() const;

  // ---- text and cells ----------------------------------------------------------------------------
  // Expands the macros of a markup text (a "<" before the first ">"): line feeds as "<BR>", the
  // translated "<date>", "<time>" and "<datetime>", with expandFields the field tags
  // ("<FIELD>", values escaped), and with wrapAlignment a paragraph for alignment 1 (right) or
  // 2 (centre). Any text loses its trailing CR LF pairs. True for markup. Text without "<" is
  // never copied.
  bool ExpandTextMacros(AnsiString& text, uint8_t alignment, bool expandFields, bool wrapAlignment);
  bool ExpandTextMacrosW(WideString& text, uint8_t alignment, bool expandFields, bool wrapAlignment);
  // Draws a markup text with the mini-HTML renderer; defaultDraw for any other text.
  void DrawMarkupText(WideString text, TCanvas& canvas, bool expandFields, uint8_t alignment, bool& defaultDraw,
                      const TRect& rect);
  static double PercentOf(const Variant& value, const Variant& percent);
  int32_t PreferredHeight() const { return Grid->ContentHeight + 21; }
  int32_t PreferredWidth() const { return Grid->ContentWidth + 16; }

  // ---- export -----------------------------------------------------------------------------------
  // The exporter of the class gets the grid, the file name, the option flag, the page argument
  // and the product name as title; the grid's progress events are the wrapper's export handlers
  // while it runs (restored also when it fails).
  void ExportGrid(const TobExportClass& exportClass, const AnsiString& fileName, int32_t pageArg,
                  int32_t optionFlag);

  // ---- grid styles ---------------------------------------------------------------------------------
  std::unique_ptr<TobGridStyle> GetStyle();
  // The grid's look into the style (its name untouched).
  void FillStyle(TobGridStyle& style);
  // One undoable step (none while previewing); the setters record nothing of their own.
  void ApplyStyle(const TobGridStyle& style);
  // For display only: no undo, the modified flag kept.
  void PreviewStyle(const TobGridStyle& style);
  bool StyleEquals(const TobGridStyle& style);
  TColor GroupPanelColor() const;
  void SetGroupPanelColor(TColor color);
  TColor SummaryColor() const;
  void SetSummaryColor(TColor color);
  TColor GridLineColor() const { return Grid->GridLineColor; }
  void SetGridLineColor(TColor color);
  // 0 none, 1 both, 2 vertical only, 3 horizontal only.
  uint8_t GridLines() const;
  void SetGridLines(uint8_t kind);
  bool ShowGroups() const { return Grid->ShowOptions.Contains(soGroupingPanel); }
  void SetShowGroups(bool value) { SetShowOption(soGroupingPanel, value); }
  bool ShowHeaders() const { return Grid->ShowOptions.Contains(soColumnHeader); }
  void SetShowHeaders(bool value) { SetShowOption(soColumnHeader, value); }
  bool ShowIndicator() const { return Grid->ShowOptions.Contains(soIndicator); }
  void SetShowIndicator(bool value) { SetShowOption(soIndicator, value); }
  bool ShowSequence() const { return Grid->ShowOptions.Contains(soSequenceNumber); }
  void SetShowSequence(bool value) { SetShowOption(soSequenceNumber, value); }
  bool ShowSummaryGrid() const { return Grid->ShowOptions.Contains(soSummaryBorder); }
  void SetShowSummaryGrid(bool value) { SetShowOption(soSummaryBorder, value); }
  bool SummaryFooter() const { return Grid->BehaviourOptions.Contains(boColCalculations); }
  void SetSummaryFooter(bool value) { SetBehaviourOption(boColCalculations, value); }
  bool GroupSummary() const { return !Grid->BehaviourOptions.Contains(boNoSummariesForGroups); }
  void SetGroupSummary(bool value) { SetBehaviourOption(boNoSummariesForGroups, !value); }
  bool UseAltColor() const { return Grid->BehaviourOptions.Contains(boAlternateColor); }
  void SetUseAltColor(bool value) { SetBehaviourOption(boAlternateColor, value); }
  bool ShowBandCaptions() const;
  void SetShowBandCaptions(bool value);

  // ---- layout filters and predefined filters ----
  // "<P>PREDEFINEDFILTERS" and "<P>FILTERS" under the layout element (filters that read a master
  // grid stay out: they mean nothing without the link).
  void SaveXMLFilters(TXmlNode layout, const WideString& prefix);
  // Appends one "<P>FILTER" child named after the column, holding the filter's function tree.
  void WriteFilter(TXmlNode element, const WideString& name, const TobFunction* filter, const WideString& prefix);
  // Replaces every column filter by the "<P>FILTER" children of element; a filter that cannot
  // be read is dropped with a warning alert, the others are read.
  virtual void LoadXMLFilters(TXmlNode element, const WideString& prefix);
  // LoadXMLFilters on the first child childName of layout; false when there is none.
  bool LoadXMLFiltersFrom(const WideString& childName, TXmlNode layout, const WideString& prefix);
  // The older filter form (junction and simple conditions) as a function; nullptr without
  // conditions.
  TobFunctionPtr ConditionsToFilter(TobgColumn& column, TXmlNode filter, const WideString& prefix);
  void SaveXMLPredefinedFilters(TXmlNode layout, const WideString& prefix);
  // Appends (never clears) the grid's predefined filters from the "<P>FILTER" children.
  virtual void LoadXMLPredefinedFilters(TXmlNode element, const WideString& prefix);
  // The column's filter from the parts of a predefined filter; check is kept, not used.
  void ApplyPredefinedFilter(TobgColumn& column, const WideString& val1, const WideString& check,
                             const WideString& index3, const WideString& index2, const WideString& index1,
                             const WideString& val2);
  // The function tree writer and reader of this wrapper's grid.
  // --- integ-frame: filters written and read with the grid's own saver and loader ---
  // Only the grid's pair writes a cell as its column's name and finds the column again.
  virtual std::unique_ptr<TobFuncSaver> CreateFuncSaver() {
    return Grid ? Grid->CreateFuncSaver() : std::make_unique<TobFuncSaver>();
  }
  virtual std::unique_ptr<TobFuncLoader> CreateFuncLoader() {
    return Grid ? Grid->CreateFuncLoader() : std::make_unique<TobFuncLoader>();
  }
  // --- end integ-frame ---
  // Tells whether a filter reads a master grid; the view links install it.
  std::function<bool(const TobFunction&)> ContainsMasterReference;

  // A column's field name as layouts write it: a formula column keeps its name as UTF-8 (it is
  // made from a caption), every other column in the ANSI code page.
  static WideString LayoutFieldName(const TobgColumn& column);
  // The column a layout's "Name" names, in either form.
  TobgColumn* FindLayoutColumn(const WideString& name) const;

  // ---- column summaries of a layout ----
  // "reportfooter-<slot>" and "groupfooter-<level>-<slot>" of the column, each
  // "KIND[;prefix+mask];key"; "NONE;-1" is the default and is left out.
  void SaveXMLSummaries(TXmlNode element, TobgColumn& column);
  // The display format ("formatmask" attributes) and the summaries of every level.
  void ReadSummaries(TobgColumn& column, TXmlNode element);
  // The single-slot form of older layouts ("summaryfootertype", "groupfootertype").
  void ReadOldSummaries(TobgColumn& column, TXmlNode element);
  // One summary value on a slot of a level (groupColumn nullptr: the report footer).
  void ApplySummaryText(TobgColumn& column, const WideString& text, int32_t slot, TobgColumn* groupColumn);
  void ApplySummary(TobgColumn& column, TobgColumn* groupColumn, int32_t key, int32_t slot,
                    const WideString& formatText, uint8_t kind);
  // Appends "PARENT-SUMMARIES" with one "COLUMN" per column that has a summary; returns it.
  TXmlNode SaveXMLParentSummaries(TXmlNode node);

  // ---- bands of a layout ----
  // "<P>BANDS" (found or added) with one "<P>BAND" per band after the first; the first band is
  // described by the main-band settings.
  void SaveXMLBands(TXmlNode layout, const WideString& prefix);
  // fontsOnly false: captions, alignment, visibility, identifiers and widths (a band is taken
  // by its identifier or added); an identifier used twice raises the grid's error. fontsOnly
  // true: element k gives the font of band k + 1.
  virtual void LoadXMLBands(const std::vector<TXmlNode>& bands, bool fontsOnly);

  // ---- columns of a layout ----
  // Grouping levels of the last column list read in pass 0: "%.3d" of the level, then the
  // element's position; the first element of a level wins.
  std::vector<std::pair<AnsiString, int32_t>> GroupOrder;
  bool LayoutColumnsRead = false;
  // One "COLUMN" element in one pass: 0 attributes and placement, 1 grouping, 2 sorting and
  // summaries.
  void ApplyColumnElement(TXmlNode element, int32_t pass);
  // The "COLUMN" children of a COLUMNS element in pass mode 0, 1 (grouping in level order) or 2.
  virtual void LoadXMLColumnList(TXmlNode columns, int32_t mode);
  // Caption, visibility, width, font and alignment of the element; with placement its band,
  // line and position.
  void ReadColumnAttributes(TobgColumn& column, TXmlNode element, const WideString* caption, bool withPlacement,
                            bool withFonts);
  // The same for any column (the sequence-number column, the pivot's heads and totals).
  void ReadColAttributes(TobgCol& column, TXmlNode element, const WideString* caption, bool withPlacement,
                         bool withFonts);
  // Whether a column of another grid than a data grid takes the layout's caption.
  virtual bool SetsCaptionOf(const TobgCol& column) const { return false; }
  // A computable column named name per "FUNCTION" child; a formula that cannot be read becomes a
  // text constant holding the error.
  void LoadComputableColumn(TXmlNode element, const WideString& name);
  void ReadPlacement(TobgCol& column, TXmlNode element);

  // ---- layout sections the layout parser applies ----
  // Summaries of every named column again and, in mode 1, the places of the columns that are
  // not grouped (the first such element is placed last).
  virtual void LoadXMLColumns(TXmlNode layout, const WideString& elementName, int32_t mode);
  // "expandlevel", "maxexpandlevel" and "mainbandwidth" of a settings element.
  virtual void LoadXMLGridOptions(TXmlNode settings);
  // The grid's own state ("V3-OPTIONS") and the expansion kept in it: read by the grid state
  // XML; nothing here.
  virtual void LoadXMLGridState(TXmlNode state);

  // The layout element's sections in order: settings, bands, columns, filters, the grid's own
  // state; then OnSaveLayout.
  void SaveXMLLayout(TXmlNode layout);
  // The settings attributes onto s (its children go first; a pivot wrapper writes onto the
  // layout element itself).
  virtual void SaveXMLSettings(TXmlNode s);
  // The element the settings go to: "SETTINGS" (found or added) for a data grid.
  virtual TXmlNode SettingsElement(TXmlNode layout);
  // "<P>COLUMNS" with one "<P>COLUMN" per saved column: band by band, then the grouped ones.
  void SaveXMLColumns(TXmlNode layout, const WideString& prefix);
  // The attributes of one column; typeMode writes the pivot's column list form.
  void WriteColumnAttributes(TXmlNode element, TobgCol& column, bool typeMode);
  // "Name", "caption" and "LnDataType" of the sequence-number and data columns.
  virtual void WriteColumnHead(TXmlNode element, TobgCol& column, bool typeMode);
  // The settings attributes and the "CROSSTAB-PREDEFINEDFILTERS" and "V3-OPTIONS" children; the
  // style taken from them is applied without an undo step.
  virtual void LoadXMLSettings(TXmlNode s);
  // Bands, columns and filters of a view element (sections named prefix + ...).
  void LoadXMLViewSections(TXmlNode layout, const WideString& prefix);
  // The expansion kept in the first "V3-OPTIONS" child of the layout element.
  virtual void LoadXMLExpansion(TXmlNode layout);
  // The "Selection" child of the first "SETTINGS" element of the model, searched depth-first.
  void LoadXMLSelection(const TXmlDocument& model);
  // The first summary row of the first group that has summary rows (descending through first
  // child groupers from the root); nullptr when there is none.
  TobgSummary* FirstGroupSummary() const;
  // The "Name" of the last column whose element carries "CollabSheetHiden" = "1".
  WideString CollabHiddenName;
  std::function<void(TobgWrapper& sender, TXmlNode layout)> OnSaveLayout;
  // Above 0 while a layout is applied: styles it applies record no undo step.
  int32_t LayoutApplying = 0;

 protected:
  // The grid freed by its parent control: the wrapper forgets it.
  void Notification(TComponent* component, TOperation operation) override;
  // The grid's handlers.
  void MeasureCell(TobgCol* col, int32_t& width, const WideString& text, TobgRow* row);
  // The plain text of a markup cell or caption (tags removed); any other text as it is.
  void GetPlainCellText(WideString& text);
  void DrawCell(TobgCol* col, bool& defaultDraw, const TRect& rect, TCanvas& canvas, TobgRow* row);
  void HandleLinkClick(TobgCol* col, bool& open, WideString& text);

 private:
  void SetShowOption(TobShowOption option, bool value);
  void SetBehaviourOption(TobBehaviourOption option, bool value);
  // The markup steps on a text already known to be markup.
  void ExpandMarkup(WideString& text, uint8_t alignment, bool expandFields, bool wrapAlignment);
  void DetachGridHandlers();
};

// Grids with at most this many data rows get their best widths on ResetLayout.
extern int32_t BestFitRowLimit;

// A non-owning list of wrappers.
class TobWrappers {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TobgWrapper* Items(int32_t index) const;
  int32_t Add(TobgWrapper* wrapper);
  int32_t IndexOf(const TobgWrapper* wrapper) const;
  // -1 when absent.
  int32_t Remove(const TobgWrapper* wrapper);
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TobgWrapper*> items_;
};

// ---- undo items of the wrapper -------------------------------------------------------------------

class TUndoGridWrapperOperation : public TUndoItem {
 public:
  explicit TUndoGridWrapperOperation(TobgWrapper* wrapper) : Wrapper(wrapper) {}
  bool RefersTo(const void* object) const override { return object == Wrapper; }
  TobgWrapper* Wrapper;
};

// A style applied: the look before and the style applied.
class TUndoGridStyle : public TUndoGridWrapperOperation {
 public:
  TUndoGridStyle(TobgWrapper* wrapper, const TobGridStyle& style);
  void Undo() override;
  void Redo() override;
  std::unique_ptr<TobGridStyle> OldStyle, NewStyle;
};

// One predefined filter as its element text; the values are escaped so that the text stays one
// well-formed element whatever the user typed.
WideString BuildPredefinedFilter(const WideString& name, const WideString& column, const WideString& val1,
                                 const WideString& val2, const WideString& index1, const WideString& index2,
                                 const WideString& index3, const WideString& check);

// The entities a field value needs so that it stays text inside markup.
WideString EscapeMarkupText(const WideString& text);

}  // namespace dozo
