#pragma once
// The writer of a document's layout file; TCustomDoc::SaveLayout reaches it once
// StartupDocLayout has installed it.
#include "KelvraImpl.h"
#include "RtlStrings.h"
#include "XmlDom.h"

namespace dozo {

class TCustomDoc;
class TobTabSheet;

// The layout tree of the document into model (which holds the declaration already).
void BuildLayoutModel(TCustomDoc& doc, const WideString& caption, bool asReport, TXmlDocument& model);
// Writes the layout file (UTF-8 with signature, indented) beside the target and renames it over
// it. True also when the document keeps no layout (nothing is written). Raises when the file
// cannot be written.
bool WriteDocumentLayout(TCustomDoc& doc, const WideString& fileName, const WideString& caption, bool asReport);
// The views of a grid document as the frame's layout application sees them: the report
// wrapper's pages, their view nodes and wrappers. Kinds other than grid views need the view
// factory of the page control (CreateView answers -1 until one is installed).
class TDocLayoutViews : public IFrameLayoutViews {
 public:
  explicit TDocLayoutViews(TCustomDoc& doc) : doc_(doc) {}
  int PageCount() const override;
  void ActivatePage(int index) override;
  int PageOf(const frame::TobViewInfo& node) const override;
  frame::TobViewInfo* PageNode(int page) const override;
  WideString PageCaption(int page) const override;
  void SetPageCaption(int page, const WideString& caption) override;
  void FreePage(int page) override;
  int WrapperCount(int page) const override;
  TobgWrapper* Wrapper(int page, int index) const override;
  void BeginWrapperUpdate(int page, int index) override;
  void EndWrapperUpdate(int page, int index, bool clearModified) override;
  bool MasterDetail() const override;
  void SetMainActiveGrid(bool detail) override;
  void SetParentExpansion(int page, uint8_t state) override;
  void ClearParentFilters(int page) override;
  void OpenDrillDown(int page, int startLevel, int expandLevel, bool allRows) override;
  int CreateView(int kind, bool allRows, int parentIndex, const WideString& caption, bool activate) override;
  void LoadViewSections(int page, TXmlNode node) override;
  // A pivot view: its design, then its settings, formats, column list and state.
  void LoadDesigner(int page, TXmlNode node) override;
  void LoadGridLayout(int page, int index, TXmlNode node) override;
  void LoadSettings(TobgWrapper* wrapper, int table, TXmlNode node) override;
  void SetLoadSwitches(const TLayoutLoadSwitches& switches) override;
  void LoadLinkingInfo(TXmlNode node) override;
  bool LoadLayout(const WideString& file) override;
  bool CanSaveLayout() const override;
  void SaveLayout(const WideString& file, const WideString& caption) override;
  int MainRowCount() const override;
  bool EnterPreRender() override;
  void LeavePreRender() override;
  void RestoreViews() override;
  std::unique_ptr<TCustomLayoutParser> NewLayoutParser() override;
  // Makes the view of a kind other than a grid view; the page control's view factory.
  std::function<int(int kind, bool allRows, int parentIndex, const WideString& caption, bool activate)> ViewFactory;

 private:
  TobTabSheet* Sheet(int page) const;
  TCustomDoc& doc_;
};

// Installs the writer as the documents' layout writer. Idempotent.
void StartupDocLayout();

}  // namespace dozo
