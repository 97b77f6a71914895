#pragma once
// The export dialog: the formats to export or mail into as radio buttons, with "Save Data Only"
// and "Embedded Fonts". Grid documents list the system's own kinds; report documents list the
// report engine's registered export filters.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "KelvraImpl.h"
#include "QELDoc.h"
#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiStdCtrls.h"

namespace dozo {

// ---- the report engine's export filters -----------------------------------------------------------

// What a filter writes, as the engine's export classes tell.
enum class TReportExportClass : uint8_t { Text, HTML, XLS, XML, RTF, PDF, BMP, JPEG, TIFF, Other };
struct TReportExportFilterEntry {
  IReportExportFilter* Filter = nullptr;  // not owned
  TReportExportClass Class = TReportExportClass::Other;
  WideString Description;
};
// The engine registers its filters in its own order; none until a report engine exists.
void RegisterReportExportFilter(IReportExportFilter* filter, TReportExportClass exportClass,
                                const WideString& description);
void UnregisterReportExportFilter(IReportExportFilter* filter);
const std::vector<TReportExportFilterEntry>& ReportExportFilters();
// The first registered filter that serves the kind (0 and 1 HTML, 2 XML, 3 XLS, 4 text, 5 PDF,
// 8 RTF, 9 BMP, 10 JPEG, 11 TIFF); nullptr for the other kinds or when none is registered.
IReportExportFilter* FindExportFilter(int kind);

// ---- the items -----------------------------------------------------------------------------------

class TobExportItem {
 public:
  TobExportItem(uint8_t kind, bool dataOnlyForced, bool formattedOnly, const WideString& caption,
                IReportExportFilter* filter);
  // Captioned with the kind's translated name, no filter.
  TobExportItem(uint8_t kind, bool formattedOnly, bool dataOnlyForced);
  WideString Caption;
  uint8_t Kind = 0;
  bool DataOnlyForced = false;
  bool FormattedOnly = false;
  bool Selected = false;
  IReportExportFilter* Filter = nullptr;  // not owned
};

class TobExportItems {
 public:
  TobExportItem* Add(std::unique_ptr<TobExportItem> item);
  int Count() const { return static_cast<int>(items_.size()); }
  TobExportItem* operator[](int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  // Every item unselected, then the item's Selected := value.
  void Select(int index, bool value);

 private:
  std::vector<std::unique_ptr<TobExportItem>> items_;
};

// ---- the dialog ---------------------------------------------------------------------------------

class TExportDialog : public TForm {
  DOZO_CLASS(TExportDialog, TForm)
 public:
  explicit TExportDialog(TComponent* owner = nullptr);
  ~TExportDialog() override;

  bool EmailMode = false;
  bool GridMode = false;
  std::unique_ptr<TobExportItems> Items;

  TImage* Image1 = nullptr;
  TPanel* exWizard = nullptr;
  TLabel* Label1 = nullptr;
  TScrollBox* sbox = nullptr;
  TPanel* Panel1 = nullptr;
  TPanel* FilteredOnlyPanel = nullptr;
  TCheckBox* chkFilteredOnly = nullptr;
  TCheckBox* chkSaveDataOnly = nullptr;
  TCheckBox* chkOpenExported = nullptr;
  TCheckBox* chkEmbedFont = nullptr;
  TButton* btnFinish = nullptr;
  TButton* btnCancel = nullptr;
  // The radio buttons, one per item (owned by the dialog).
  std::vector<TRadioButton*> Buttons;

  void SetEmailMode(bool value);
  void SetSaveDataOnlyVisible(bool value);
  // notCrossTab is accepted for the callers and not used.
  void Setup(bool reportMode, bool restricted, bool allowDataFile, bool notCrossTab, bool flashChartActive);
  TobExportItem* SelectedItem() const;
  bool GetSaveDataOnly() const;
  bool GetEmbedFonts() const;
  bool GetFilteredOnly() const;
  bool GetOpenExported() const;
  void FormatClick(TObject* sender);
  void chkSaveDataOnlyClick(TObject* sender);
  // The spacing of the radio buttons Setup used (0 before).
  int32_t ItemStep() const { return step_; }

 private:
  int32_t step_ = 0;
};

// The frame's export dialog service: the dialog, shown modally over the form in front.
class TExportDialogService : public IExportDialog {
 public:
  bool Execute(bool emailMode, bool showSaveDataOnly, const TExportSetup& setup, const WideString& instruction,
               TChoice& choice) override;
  // Told when the dialog shows (tests drive it from there).
  std::function<void(TExportDialog& dialog)> OnShown;
};

// Installs the service as every new frame's export dialog. Part of StartupOutputExport.
void StartupOutputExportDialog();

}  // namespace dozo
