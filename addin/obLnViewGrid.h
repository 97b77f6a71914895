#pragma once
// The grid of a Notes view: a data grid over the data file generated from the view, whose rows
// stay tied to their Notes documents through the link texts of their cells. Double click,
// Enter and the "Open" action open the documents in the client; the wrapper turns the row
// menu's "&Open HTML" into a web address of the document.
#include <functional>
#include <memory>
#include <vector>

#include "OBDBGrid.h"
#include "OB_Wrapper.h"
#include "UiActions.h"
#include "uCommonLNDB.h"

namespace dozo {

class TobLnViewGrid;

// What the grids ask of the analysis frame. The frame installs its answers; until then every
// question gets "none" and every command does nothing.
class IDSAGridHost {
 public:
  virtual ~IDSAGridHost() = default;
  // An action of the analysis action list by name, or nullptr.
  virtual TAction* FindAnalysisAction(const AnsiString& name) { return nullptr; }
  // The frame's shared default grid font, or nullptr.
  virtual TFont* SharedDefaultGridFont() { return nullptr; }
  // A chart or pivot view of the row's group ("PIE", "COLUMN", "BAR", "DOUGHNUT", "LINE",
  // "AREA", "PIVOT").
  virtual void OpenGroupView(TobDBGrid& grid, TobgRow* row, const WideString& kindName) {}
  // The frame's column settings.
  virtual void ShowColumnSettings(TobDBGrid& grid) {}
};
IDSAGridHost& DSAGridHost();
// nullptr restores the host that answers nothing.
void SetDSAGridHost(IDSAGridHost* host);
// Whether the analysis action of that name exists and is checked.
bool AnalysisActionChecked(const AnsiString& name);

// The process-wide default grid-wrapper class the documents make their grid wrappers of is
// views' GridWrapperClass() (OB_Wrapper.h).

// Keys come from data files written elsewhere: only these two forms may reach the shell.
// A "Notes://" address without blanks, quotes or control characters.
bool IsShellSafeNotesURL(const AnsiString& key);
// A NoteID of 1 to 8 hexadecimal digits.
bool IsNoteIDKey(const AnsiString& key);

class TobLnViewGrid : public TobDBGrid {
 public:
  using TGetDatabaseEvent =
      std::function<TCommonLNDB*(TobLnViewGrid& sender, const WideString& server, const WideString& database)>;

  explicit TobLnViewGrid(TComponent* owner = nullptr);
  ~TobLnViewGrid() override;

  WideString Server, Database, ViewName, HTTPServer, HTTPDatabase;
  TGetDatabaseEvent OnGetDatabase;
  // "Open" (translated); runs OpenSelected.
  std::unique_ptr<TAction> OpenAction;

  // ---- the grid's own operations (in slot order) ----
  // Opens the document of every selected row once (groups stand for their visible data rows).
  virtual void OpenSelected();
  // The link text of the first column (in column order) that has one for the row; a group row
  // answers for its first data row; other rows have none.
  virtual AnsiString GetRowKey(TobgRow* row);
  virtual WideString GetServer(TobgRow* row) { return Server; }
  virtual WideString GetDatabase(TobgRow* row) { return Database; }

  // Opens the file, then takes server, database, view and the web server from its "Generator"
  // entry (an XML fragment; missing attributes keep the current values).
  void SetDataFileName(const WideString& fileName) override;
  // Puts "Open" first into a header menu, with a separator after it.
  void InsertOpenItem(TPopupMenu& menu);
  // "Open" shown only when there is a database for the row under the mouse; enabled with more
  // than one selected row, else for a data row with a key while the current row is no summary.
  void UpdateOpenAction(TobgRow* rowUnderMouse);
  // The header menu's states; "Open" is put first into the header menu once and follows the row
  // the menu was opened over.
  void GetHeaderMenuStates(TobHeaderCommands& visible, TobHeaderCommands& enabled, TobHeaderCommands& checked) override;
  // The double click's work for the row under the mouse: false when it is not the grid's (no
  // database, or no data row), so the inherited handling runs.
  bool OpenRowDocument(TobgRow* rowUnderMouse);
  // Releases a mouse capture of this process as well.
  void CloseOwnedForms() override;

  // The data row a group stands for (its first data row), or the row itself.
  static TobgDataRow* FirstDataRow(TobgRow* row);

 protected:
  void DblClick() override;
  void KeyUp(uint16_t& key, TShiftState shift) override;

 private:
  TCommonLNDB* DatabaseFor(TobgRow* row);
  // Opens one (key, row) pair; false when the document does not exist or the key is unsafe.
  bool OpenKey(const AnsiString& key, TobgRow* row, bool checkDocument);
  bool linkedWarningShown_ = false;
};

class TobgLnViewWrapper : public TobgWrapper {
  DOZO_CLASS(TobgLnViewWrapper, TobgWrapper)
 public:
  explicit TobgLnViewWrapper(TComponent* owner = nullptr);
  TobLnViewGrid* LnGrid() const { return dynamic_cast<TobLnViewGrid*>(Grid); }
  TobCustomDBGrid* GridClass() override;
  void InitGrid() override;
  // With a database set, no cell counts as a link (the rows open their documents instead).
  void ColumnsCreated() override;
  // "&Open HTML": the document's web address to OnLinkClick with link kind 8, handled.
  void OpenHTML();
};

// The Notes view grid units' start-up: the default wrapper class becomes TobgLnViewWrapper,
// then TobgDSAWrapper. Idempotent.
void StartupDSAGrids();

}  // namespace dozo
