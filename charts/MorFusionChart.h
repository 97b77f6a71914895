#pragma once
// The flash chart model: after each calculation the chart is written as the chart data XML (one
// root element with the settings, categories, data sets, gauge elements and styles), stored in a
// data file and played with the movie that fits the series in a TMorFlash. A click on a linked
// item drills down.
#include <memory>

#include "GuiGraphic.h"
#include "MorChart.h"
#include "UiControls.h"
#include "XmlDom.h"

namespace dozo {

class TMorFlash;

// The link text of a category whose value is Null; drill-down shows it as "(blank)".
inline constexpr const char16_t* kMorBlankMarker = u"(###blank@@@value%%%)";

class TMorFusionChart : public TMorChart {
  DOZO_CLASS(TMorFusionChart, TMorChart)
 public:
  explicit TMorFusionChart(TComponent* owner = nullptr);
  // Deletes the data file this chart generated (never one given through DataFileName).
  ~TMorFusionChart() override;

  void CalculateChartData() override;
  void PreviewControlChanged(TComponent* control) override;

  // Where movies are looked for: "Charts" under the temporary folder.
  const AnsiString& DataFolder() const { return dataFolder_; }
  void SetDataFolder(const AnsiString& folder) { dataFolder_ = folder; }
  // A fixed data file: used instead of the generated one, and the document is not rewritten.
  const AnsiString& DataFileName() const { return dataFileName_; }
  void SetDataFileName(const AnsiString& name) { dataFileName_ = name; }
  bool Rendering() const { return rendering_; }
  void SetRendering(bool r) { rendering_ = r; }

  // DataFileName when set, else the generated name (the file is made on the first call).
  virtual AnsiString GetDataFileName();
  virtual WideString GetDataFileNameW();
  // The movie file name for the current series, with ".swf"; empty when none fits.
  WideString MovieName();
  // No movie files exist: only DataFolder is made.
  void ExtractMovies();
  // The document rebuilt from the chart's current state (what CalculateChartData writes).
  void BuildDocument();
  const TXmlDocument& Document() const { return doc_; }
  // The document's text with the size placeholders replaced for the control.
  std::string DocumentBytes(const TMorFlash* control) const;
  void WriteDataFile(const TMorFlash* control);
  void LoadIntoFlash(TComponent* flash, const WideString& movieFile, bool wait);
  // A click's command text: length, ";", value, caption (entities undone). A length that is no
  // number is ignored.
  void FSCommandClick(const WideString& args);

  // The chart as a picture, by the chart manager's ExportMethod; Rendering is on for the call (also
  // when an exception passes). Nothing happens without a bitmap or a window control to preview in.
  void RenderToBitmap(TBitmap* bitmap);
  // The chart drawn into bitmap by a hidden control of the bitmap's size, then stretched onto the
  // canvas's rectangle (smoothly unless the bitmap is monochrome).
  void DrawToCanvas(TCanvas* canvas, const TRect& rect, TBitmap* bitmap);
  // The bitmap made width x height and drawn from a private copy of this chart.
  void ExportWithPopup(int32_t width, int32_t height, TBitmap* bitmap);
  void ExportWithBrowser(int32_t width, int32_t height, TBitmap* bitmap);

 private:
  struct Writer;
  TXmlDocument doc_;
  AnsiString dataFolder_;
  AnsiString generatedFile_;
  AnsiString dataFileName_;
  bool rendering_ = false;
  TMorFlash* hookedFlash_ = nullptr;
  TNotifyEvent previousResize_;
  // The handlers given to a host hold this weakly: a host that outlives the chart keeps
  // handlers that only chain to what it had before.
  std::shared_ptr<TMorFusionChart*> alive_ = std::make_shared<TMorFusionChart*>(this);
};

namespace MorFusionChart {
// The number text of data values and limits: 15 significant digits, ".", no grouping.
WideString NumberText(double value);
// Letters, digits, "-", "." and "_" kept, a blank "%20", anything else "%XX" per UTF-8 byte.
WideString UrlEncode(const WideString& text);
double NiceCeiling(double x);
// upper may move to lower + 1 when both are equal.
int TickCount(double& upper, double lower);
// Reads a click's text into value and caption; false when the length is no number.
bool ParseDrillCommand(const WideString& args, WideString& value, WideString& caption);
}  // namespace MorFusionChart

}  // namespace dozo
