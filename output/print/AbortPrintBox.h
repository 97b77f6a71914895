#pragma once
// The box shown while the printing engine spools a job: the document, the printer and its port,
// the page being sent, a gauge and an "&Abort" button (Enter and Esc on it abort too). One box
// exists at a time and is counted; while it is up the application's other windows take no input.
// It becomes visible 50 ms after a start, so short jobs never show it, and it cannot be closed
// while the job prints unless the job was aborted.
#include <cstdint>

#include "OB_Print.h"
#include "UiForms.h"
#include "UiStdCtrls.h"
#include "UiTimer.h"

namespace dozo {

class TAbortPrintForm : public TForm {
  DOZO_CLASS(TAbortPrintForm, TForm)
 public:
  static constexpr int32_t kWidth = 273, kHeight = 191;
  explicit TAbortPrintForm(TComponent* owner = nullptr, TobgPrinter* engine = nullptr);

  int32_t GaugeMax = 0;
  TobgPrinter* Printer = nullptr;  // not owned
  int32_t ShowCount = 0;
  int32_t Current = 0;
  int32_t Total = 0;

  void Start(const WideString& title);
  void SetPageCount(int32_t pages);
  void SetProgress(int32_t pages);
  // 0 aborts; a negative value sets the total; 1000 ends the job; then the page label follows.
  void Step(int32_t a);
  void Abort();
  // Shows the box at the timer's first tick (50 ms).
  void ShowDelayed();

  TLabel* TitleLabel = nullptr;
  TLabel* PrinterLabel = nullptr;
  TLabel* PortLabel = nullptr;
  TLabel* PageLabel = nullptr;
  TProgressBar* Gauge = nullptr;
  TButton* AbortButton = nullptr;
  TTimer* Timer = nullptr;

  bool CloseQuery() override;

 private:
  void ShowPageLabel(const WideString& text);
};

// The shared box: made on the first start (owner, else nobody), the task's other windows locked
// until the last close. Then Start(title).
TAbortPrintForm* ShowAbortBox(TComponent* owner, const WideString& title, TobgPrinter* engine);
// One start fewer; at 0 the box goes and the window that was active before is active again.
void CloseAbortBox();
// The box while one exists, else nullptr.
TAbortPrintForm* AbortBox();

// The engine's progress road over the shared box.
void StartupAbortPrintBox();

}  // namespace dozo
