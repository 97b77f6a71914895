#pragma once
// The base of the report documents: a report of a report engine shown in that engine's preview
// instead of grids. The report and preview themselves belong to the engine's document classes
// (QELFF2, QELFF3); the base answers the window's grid commands with "nothing to do".
#include <cstdint>

#include "QELXML.h"

namespace dozo {

class TFreeformDoc : public TQELXMLDoc {
 public:
  using TQELXMLDoc::TQELXMLDoc;

  // The engine's report and preview, owned by the document (frame as owner).
  virtual void CreateReport(TComponent* owner) = 0;
  virtual void CreatePreview(TComponent* owner) = 0;
  // True when the preview shows the last page (last) or the first page (not last).
  virtual bool IsAtEndPage(bool last) {
    (void)last;
    return false;
  }

  bool CanPrintPreview() override { return false; }
  bool HasZoom() override { return true; }
  void AfterLoad() override {}
  // Only PDF: the pages through ExportData.
  void Export(uint8_t kind, const WideString& fileName, bool dataOnly, bool allCells, IReportExportFilter* filter,
              int32_t pdfOption) override;
  void PageSetup() override {}
  void PrintCurrentView() override {}
  void Print() override {}
  void SetSearchColor(TColor) override {}
  TColor GetSearchColor() override;
  // Reports have no rows of their own.
  int32_t GetRowHeight() override { return 0; }
  void SetRowHeight(int32_t) override {}
};

}  // namespace dozo
