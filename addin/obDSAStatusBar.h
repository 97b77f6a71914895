#pragma once
// The frame's status bar: the database (panel 0), the last refresh time or a status text
// (panel 1, taking what the others leave; the progress panel lies over it), the record count
// (panel 2) and the product version (panel 3), all drawn by the bar itself.
#include "RtlDateTime.h"
#include "UiStdCtrls.h"
#include "uDSANotesFrameIntf.h"

namespace dozo {

class TobDSAStatusBar : public TStatusBar {
  DOZO_CLASS(TobDSAStatusBar, TStatusBar)
 public:
  static constexpr int32_t kDatabaseWidth = 180, kCountWidth = 150, kVersionWidth = 80;
  explicit TobDSAStatusBar(TComponent* owner = nullptr, IDSANotesFrame* frame = nullptr);
  ~TobDSAStatusBar() override;

  // Only the database is shown.
  void SetDatabase(const WideString& server, const WideString& database, const WideString& view, bool flag);
  void SetLastRefreshed(TDateTime when);
  void SetStatusText(const WideString& text);
  void SetRecordCount(IDSAGrid* grid);
  void ShowVersion();
  // Lays panel 1 over what the other panels leave.
  void LayoutPanels();

  TDateTime LastRefreshed = 0;
  // Laid over panel 1 while the bar paints (the progress panel); not owned.
  TWinControl* Overlay = nullptr;

 protected:
  void Paint() override;
  void Resize() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void DrawPanel(TCanvas& canvas, int panel, const TRect& rect);
  IDSANotesFrame* frame_;
  bool destroying_ = false;
};

}  // namespace dozo
