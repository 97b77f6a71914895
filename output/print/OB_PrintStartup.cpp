// The frame's printer slot over the printing engine.
#include <algorithm>
#include <cmath>

#include "AbortPrintBox.h"
#include "GridPreviewTemplate.h"
#include "OB_Preview.h"
#include "OB_Print.h"
#include "QELDoc.h"
#include "UiPrinterList.h"

namespace dozo {
namespace {

class TEnginePrinter : public IGridPrinter {
 public:
  void SetGrid(TobCustomDBGrid* grid) override {
    if (engine_.Grid != grid) {
      engine_.Grid = grid;
      if (grid) engine_.ResetPages();
    }
  }
  void SetTitle(const WideString& title) override { engine_.Title.Text = WideToAnsi(title); }
  void SetDocumentName(const WideString& name) override { engine_.DocumentName = name; }
  void Print(bool withDialogs) override {
    Ready();
    engine_.Print(nullptr, !withDialogs, 0, 0);
  }
  // The frame counts the dialog's tabs from 1.
  void PageSetup(int firstPage) override {
    Ready();
    engine_.PageSetup(std::max(0, firstPage - 1));
  }
  void Preview(TComponent* frame) override {
    Ready();
    engine_.HelpContext = 7;
    engine_.Preview(frame);
  }
  void SetPortrait(bool portrait) override {
    Ready();
    engine_.SetOrientation(!portrait);
  }
  void SetCopies(int copies) override {
    Ready();
    engine_.SetCopies(copies);
  }
  void SetMargin(int slot, double value) override {
    Ready();
    if (!std::isfinite(value) || std::fabs(value) > 1e9) return;
    engine_.SetMargin(slot + 1, static_cast<int32_t>(std::lround(value)));
  }
  TobgPrinter& Engine() { return engine_; }

 private:
  // The printer is opened before the first setting reaches it.
  void Ready() {
    if (!engine_.IsReady()) throw EPrinter("The printer cannot be opened");
  }
  print::TobgPreview engine_;
};

}  // namespace

TobgPrinter* EngineOf(IGridPrinter& printer) {
  auto* p = dynamic_cast<TEnginePrinter*>(&printer);
  return p ? &p->Engine() : nullptr;
}

void StartupOutputPrint() {
  SetGridPrinterClass([] { return std::make_unique<TEnginePrinter>(); });
  StartupGridPreviewTemplate();
  StartupAbortPrintBox();
}

}  // namespace dozo
