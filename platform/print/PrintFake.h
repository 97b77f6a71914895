#pragma once
// The recording print system for tests: two printers, "Laser 5" (600 dpi, A4, 0.25-inch
// offsets, no duplex) and "Office Printer 2" (300 dpi, Letter, 12 papers, duplex, 0.2-inch
// offsets); every call logged (TPrintSystem::Log); every document kept with its pages as
// pictures. It can fail StartDoc, or run a hook at each StartPage (a test presses Abort there).
#include "PrintSystem.h"

namespace dozo {

class TRecordingPrintSystem : public TPrintSystem {
 public:
  TRecordingPrintSystem();
  std::vector<TPrintedDocument> Documents;  // ended and aborted ones, in order
  bool FailNextStartDoc = false;
  // Called with the page number of the document (from 1) before each StartPage is answered.
  std::function<void(int32_t page)> OnStartPage;
  // Answers for the driver dialog (DocumentProperties with IN_PROMPT): nullptr cancels it.
  std::function<bool(TDevMode&)> DriverDialogAnswer;
  bool HasDriverDialog() const override { return true; }
  // Calls in the log whose text starts with prefix.
  int32_t Count(const std::string& prefix) const;
  // The index of the first log entry starting with prefix at or after from, -1 when none.
  int32_t Find(const std::string& prefix, int32_t from = 0) const;
  // Page page (from 0) of the last document replayed at factor.
  QImage PageImage(size_t page, double factor) const;

 protected:
  void DocumentDone(TPrintedDocument& document) override { Documents.push_back(document); }
  bool DriverDialog(const TPrinterModel& printer, TDevMode& devMode) override;
  bool FailStartDoc() override;
  void PageStarting(int32_t page) override {
    if (OnStartPage) OnStartPage(page);
  }
};

}  // namespace dozo
