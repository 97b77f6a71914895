#pragma once
// The add-in's main grid over a Notes view: rows keyed by their document, a full-text filter of
// the Notes database's search hits, find on page, record counts, its own look, and the group
// captions with record counts.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "obLnViewGrid.h"

namespace dozo {

class TobDSAGrid;

// A data row that knows its key (computed when it is made).
class TobgDSADataRow : public TobgTrueDataRow {
 public:
  TobgDSADataRow(TobDSAGrid* grid, int32_t recordNo);
  AnsiString Key;
  // The key is among the full-text hits (set for every row when the hits change, so that the
  // many visibility questions of a layout need no look-up).
  bool FullTextHit = true;
  // The base grid's filters, and while a full-text filter is set, a key among its hits.
  bool GetVisible() const override;
};

// The rows by key: each key keeps the last data row made with it.
class TobgDSARowTree {
 public:
  void Add(TobgDSADataRow* row) { rows_[row->Key] = row; }
  void Reserve(size_t n) { rows_.reserve(n); }
  TobgDSADataRow* Find(const AnsiString& key) const;
  int32_t Count() const { return static_cast<int32_t>(rows_.size()); }
  void Clear() { rows_.clear(); }

 private:
  std::unordered_map<AnsiString, TobgDSADataRow*> rows_;
};

// NoteIDs as 8 upper-case hexadecimal digits.
using TobFullTextHits = std::unordered_set<AnsiString>;
AnsiString NoteIDHitKey(uint32_t noteId);

class TobDSAGrid : public TobLnViewGrid {
 public:
  explicit TobDSAGrid(TComponent* owner = nullptr);
  ~TobDSAGrid() override;

  TobgDSARowTree RowTree;
  std::unique_ptr<TobFullTextHits> FullTextHits;  // nullptr: no full-text filter
  int32_t TotalCount = 0, HiddenCount = 0;
  std::function<void(TobDSAGrid& sender, TobgCol* column)> OnColumnProperties;

  // Searches the database with the query and shows only its hits; true when a hit set remains.
  // Failures and "nothing found" are reported in a message box and leave every row shown.
  bool FullTextSearch(const WideString& server, const WideString& database, const WideString& query,
                      bool clearSelection);
  // Marks the cells holding the text; "No matching document found" when none does.
  bool FindOnPage(const WideString& text);
  void ClearFullTextSearch();
  bool IsFullTextFiltered() const { return FullTextHits != nullptr; }
  // Find on page keeps only the rows with a hit.
  bool ShowsMatchingRecordsOnly() const { return ShowMatchingOnly; }
  // The data rows that the filters, the full-text filter or find on page hide now.
  int32_t HiddenRecordCount() const;
  // Replaces the hit set (nullptr removes it) and filters the rows again.
  void SetFullTextHits(std::unique_ptr<TobFullTextHits> hits, bool clearSelection);

  // The header menu's commands without "Sort by..." and "Custom Grouping".
  static void FilterHeaderCommands(TobHeaderCommands& visible, TobHeaderCommands& enabled);
  // "Unhide all columns" (41) keeps the key columns hidden; "Column Properties" (50) goes to
  // OnColumnProperties with the first column. False for other commands.
  bool RunHeaderCommand(int32_t command, const std::vector<TobgCol*>& cols);
  // The header menu through the two above.
  void GetHeaderMenuStates(TobHeaderCommands& visible, TobHeaderCommands& enabled, TobHeaderCommands& checked) override;
  void ExecuteMenuCommand(TMenuItem* item) override;
  // No row menu: a right click on a row opens nothing (the header, band and summary menus stay).
  TPopupMenu* GetPopupMenu(TPoint point, TPopupMenu* headerMenu = nullptr) override;
  // The default look and behaviour.
  void ApplyDefaultLook();

  TobgTrueDataRow* NewDataRow(int32_t recordNo) override;
  void LoadRows() override;
  void UpdateNumbering() override;
  TobgColumn* CreateColumnForField(TobDataStorage& storage, const TDozoFieldDef& def) override;
  void ClearColumns() override;

 protected:
  // Input only while the grid is interactive; an error while a message is handled goes to the
  // alert log and the grid lives on.
  void WndProc(TMessage& message) override;

 private:
  void Refilter(bool clearSelection);
  // Every data row's FullTextHit from the current hits.
  void MarkHits();
  void InfoBox(const WideString& text, const WideString& title);
};

// The group caption parts of the add-in's grids (the count text when the frame asks for it,
// formula groups rewritten).
void DSAGroupCaptionParts(TobDBGrid& grid, TobgRow& group, WideString (&parts)[3]);
// " (n item)" below 2, else " (n items)".
WideString GroupItemCountText(int32_t count);
// The "&&" rewrite of a formula group's text: every P + ") && (" + P becomes P, then every "'"
// goes.
WideString RewriteFormulaGroupText(WideString text, const WideString& p);
// Every condition format that names a visible data column goes.
void ClearAllVisibleColumnHighlights(TobCustomDBGrid& grid);

class TobgDSAWrapper : public TobgLnViewWrapper {
  DOZO_CLASS(TobgDSAWrapper, TobgLnViewWrapper)
 public:
  explicit TobgDSAWrapper(TComponent* owner = nullptr);
  TobDSAGrid* DSAGrid() const { return dynamic_cast<TobDSAGrid*>(Grid); }
  TobCustomDBGrid* GridClass() override;
  void InitGrid() override;
};

}  // namespace dozo
