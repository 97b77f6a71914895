#pragma once
// The document of a ".dozo" data file: the data grid reads the file through its own reader, the
// grid's background work becomes progress texts of the frame, the layout named in the file's
// header (or the package's "layout.obwl") is applied, and a master-detail package opens its
// detail data file in the detail grid.
#include <cstdint>
#include <memory>

#include "OB_GridTypes.h"
#include "QELDoc.h"
#include "RtlStrings.h"
#include "XmlDom.h"

namespace dozo {

// ---- progress texts ------------------------------------------------------------------------------
// The texts of the running grid work kinds 0..4 ("Creating row index", "Indexing", "Vertical
// sizing", "Horizontal sizing", "Column slicing"), in kind order, joined by ", "; other kinds add
// nothing.
WideString DALIProgressKindsText(TobProgressKinds running);
// "Processing (<kinds>)", or "Processing" when no known kind runs.
WideString DALIProgressText(TobProgressKinds running);

// ---- chart data fields ------------------------------------------------------------------------------
// The component name of a chart data field: the table's name followed by the field name, every
// character of the field name outside "A".."z" (codes 65-122) and "0".."9" turned into "_".
AnsiString DALIFieldComponentName(const AnsiString& tableName, const AnsiString& fieldName);
// The record-id field of the data file, never copied to the chart data ("RECID", any case).
bool IsDALIRecIdField(const AnsiString& fieldName);
// A header layout source is the writer's stand-in for "no layout".
bool IsDALILayoutPlaceholder(const WideString& resolvedName);
// The currency display of a chart data field: a number format with the currency string and
// decimals of the format settings, in their currency layout.
WideString CurrencyDisplayFormat();

// ---- what a data document asks of the frame beyond the base's services -------------------------------

// Offered beside IDocumentFrame by the frame's services (the document finds it by a cast); a
// frame without it answers with the defaults: names stay as they are, the progress and message
// pumping do nothing, no file counts as the frame's own.
class IDataDocumentFrame {
 public:
  virtual ~IDataDocumentFrame() = default;
  // The file resolver's local file of a name by the storage kind (beside the main file, an
  // entry of the open package, a download); empty when there is none.
  virtual WideString ResolveName(const WideString& name) { return name; }
  // The frame's progress start (status bar position 0, the text, busy indicator on) and end
  // (busy off, the information panel updated).
  virtual void ProgressStart(const WideString& /*text*/) {}
  virtual void ProgressEnd() {}
  // Window messages are processed, so that the stop panel can be clicked.
  virtual void PumpMessages() {}
  // The frame made this file (a download or an unpacked entry): a layout in it may be deleted.
  virtual bool IsOwnTemporary(const WideString& /*file*/) const { return false; }
  // The name of the open report package's layout entry (its first "*.obwl").
  virtual WideString PackageLayoutName() { return u"layout.obwl"; }
};

// ---- the documents ----------------------------------------------------------------------------------

// The data-file document base: nothing to initialise.
class TQELDALIDoc : public TCustomDoc {
 public:
  using TCustomDoc::TCustomDoc;
  void Initialize() override {}
};

class TDALIGrid : public TQELDALIDoc {
 public:
  // Makes the report wrapper (its page control owned by owner).
  TDALIGrid(TComponent* owner, uint8_t docType, IDocumentFrame* frame = nullptr);
  ~TDALIGrid() override;

  // The running work kinds as last composed for the frame.
  WideString ProgressText;
  // A layout held in memory, applied by a parser without a file name; nothing fills it.
  std::unique_ptr<TXmlDocument> LayoutModel;

  void ApplyLayoutFile(TCustomLayoutParser& parser) override;
  TColor GetSearchColor() override;
  void SetSearchColor(TColor color) override;
  // The link's master and detail files resolved; the detail grid reads the detail file.
  void LoadDetail(int linkIndex) override;
  bool IsGridDocument() override { return true; }
  // The main grid reads the file; the columns are made; the layout of the file's header (or the
  // package's "layout.obwl") is applied. Errors are raised to the caller.
  bool LoadData(const WideString& fileName) override;
  void ReplicateFields2dxMem(TMemoryDataSet& table, TobgWrapper*& wrapper) override;
  std::unique_ptr<TCustomLayoutParser> LayoutParserClass() override;
  // The progress handlers on the main grid while its columns are made from the reader.
  void AfterLoad() override;

  // ---- the progress handlers ----
  void ProgressStart(TobCustomDBGrid& grid, const WideString& message, int32_t maximum, int32_t minimum);
  void Progress(TobCustomDBGrid& grid, int32_t position);
  void ProgressEnd(TobCustomDBGrid& grid, bool continuing);

  TobgWrapper* MainWrapper() const;
  TobDBGrid* MainGrid() const;

 private:
  IDataDocumentFrame& DataFrame() const;
  // Header step of LoadData for one layout name: resolved, placeholder dropped, made local,
  // applied; LayoutFileName cleared when nothing can be had.
  void ApplyNamedLayout(const WideString& name);
  void AbortWhenCanceled() const;
};

// The document class of type code 4 (the frame's virtual constructor).
std::unique_ptr<TCustomDoc> CreateDALIGrid(TComponent* owner, uint8_t docType, IDocumentFrame* frame);

}  // namespace dozo
