#pragma once
// The analysis frame in a window of its own, as tools/dozo-view shows it: a fixed-size form,
// the frame's page control filling it, the record count in the window's title. Shown
// off-screen; the tests drive it with real Qt events.
#include <QPoint>
#include <memory>
#include <string>

#include "KelvraImpl.h"
#include "OBDBGrid.h"
#include "UiForms.h"

namespace dozo::frametest {

class TShownFrameWindow {
 public:
  TShownFrameWindow(int32_t width = 1000, int32_t height = 680);
  ~TShownFrameWindow();
  // Opens the file on the load timer's road and shows the window; false when nothing opened.
  bool Open(const std::string& file);

  TForm& Form() { return form_; }
  TCommonFrame& Frame() { return *frame_; }
  // The main grid of the open document (nullptr: none).
  TobDBGrid* Grid() const;
  WideString Title() const { return form_.Caption(); }

  void Click(QWidget* widget, QPoint p);
  void Pump(int rounds = 5);

 private:
  struct TTitleParts : IFrameParts {
    TForm* form = nullptr;
    WideString title;
    void ShowRecordCount(const WideString& text) override { form->SetCaption(title + u" - " + text); }
  };
  TForm form_;
  TTitleParts parts_;
  std::unique_ptr<TCommonFrame> frame_;
};

}  // namespace dozo::frametest
