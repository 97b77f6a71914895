#pragma once
// What a chart player control draws and answers: the movie name picks the kind, the flash
// variables name the data file ("dataURL", a local file only, never fetched), and the picture
// is laid out again on every reload and size. A control wraps this and forwards its paint and
// mouse events.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChartData.h"
#include "ChartLayout.h"

namespace dozo {
class TCanvas;
}

namespace dozo::chart {

// The value of one variable of a flash-variables text ("&a=1&dataURL=C%3A%2Fx.xml"), URL-decoded
// (%XX bytes read as UTF-8, "+" a blank); empty when absent.
WideString FlashVar(std::u16string_view flashVars, std::u16string_view name);

// The FSCommand argument of a click on a linked item: decimal(n) + ";" + value + caption, value
// as in the link after "FSCommand:label=", caption the item's label escaped and n the value's
// length once unescaped. Empty when the link is not such a command.
WideString DrillCommandText(std::u16string_view link, std::u16string_view label);

class TChartRenderer {
 public:
  void SetMovie(const WideString& movie);
  void SetFlashVars(const WideString& vars);
  // Both at once, read once.
  void Load(const WideString& movie, const WideString& vars);
  void SetSize(int width, int height);
  const WideString& Movie() const { return movie_; }
  const WideString& FlashVars() const { return flashVars_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Drawing happens at once: nothing is ever still playing.
  bool Playing() const { return false; }

  // Reads the data file again. A file that cannot be read or parsed keeps the last picture and
  // writes an alert line; false then.
  bool Reload();
  void PaintTo(TCanvas& canvas, TPoint origin = {}) const;
  const TDisplayList& DisplayList() const { return list_; }
  // Alert lines (read failures, counts cut); a caller may take and clear them.
  std::vector<WideString>& Alerts() { return alerts_; }

  // The tool text of the data item under a point: series, label and formatted value.
  WideString ToolTextAt(TPoint p) const;
  // Mouse: a press and release on the same linked item raises OnClick, then OnFSCommand.
  void MouseDown(TPoint p);
  void MouseUp(TPoint p);
  std::function<void()> OnClick;
  std::function<void(const WideString& command, const WideString& args)> OnFSCommand;

 private:
  void Layout();

  WideString movie_, flashVars_;
  int width_ = 0, height_ = 0;
  bool loaded_ = false;
  TChartDoc doc_;
  TDisplayList list_;
  std::vector<WideString> alerts_;
  std::optional<size_t> pressed_;
};

}  // namespace dozo::chart
