#pragma once
// The older report engine's report, pages and preview as the report documents drive them. The
// engine itself is not part of the system: frEngine() makes these (none installed: nothing can
// be made), and TRecordingFrEngine answers with the recording parts below, which keep every call
// in one log so tests can check the order a report was built in.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrClass.h"
#include "GuiTypes.h"

namespace dozo {

class TCanvas;

// The no-colour value of the engine.
inline constexpr TColor kfrNoColor = 0x1FFFFFFF;

// A page's settings as the engine holds them.
struct TfrPageSettings {
  int32_t Size = 9, Orientation = 0, Bin = 0xFFFF;
  bool PrintToPrevPage = false, UseMargins = false;
  int32_t ColCount = 1, ColWidth = 0, ColGap = 0;
  bool Dialog = false;  // a dialog page, else a report page
  int32_t BorderStyle = 0;
  WideString Caption;
  TColor Color = 0x00C0C0C0;
  int32_t Width = 0, Height = 0, Left = 0, Top = 0, Position = 0;
  // Package code: kept as text, the program never runs it.
  WideString Script;
  int32_t LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
};

class IfrPage {
 public:
  virtual ~IfrPage() = default;
  TfrPageSettings Settings;
  // The page's objects, owned by the page.
  std::vector<std::unique_ptr<TfrObject>> Objects;
  // The paper from size, width, height, orientation and bin.
  virtual void ChangePaper(int32_t size, int32_t width, int32_t height, int32_t orientation, int32_t bin) = 0;
};

class IfrPreview;

class IfrReport {
 public:
  virtual ~IfrReport() = default;
  // ---- settings -------------------------------------------------------------------------------
  WideString FileName, Title;
  bool DoublePass = false;
  bool PrintToDefault = true;
  bool ShowPrintDialog = true;
  bool RebuildPrinter = true;
  bool ShowProgress = false;
  int32_t PrinterIndex = -1;
  int32_t InitialZoom = 0;     // 0 pzDefault
  uint32_t PreviewButtons = 0;  // bit set
  int32_t ReportType = 0;       // 1 rtMultiple
  IfrPreview* Preview = nullptr;
  // The mouse over an object: the handler may set the cursor.
  std::function<void(TfrObject& object, int32_t& cursor)> OnMouseOverObject;
  std::function<void(TfrObject& object)> OnObjectClick;

  // ---- pages ------------------------------------------------------------------------------------
  virtual void ClearPages() = 0;
  virtual IfrPage& AddPage() = 0;
  virtual int PageCount() const = 0;
  virtual IfrPage& Page(int index) = 0;
  // The engine's document mode: designing while objects are made, printing once prepared.
  virtual void SetDesigning(bool designing) = 0;
  // Runs the report; false when it failed or was cancelled.
  virtual bool PrepareReport() = 0;
  virtual void ShowPreparedReport() = 0;
  // The user stopped the preparation.
  virtual bool Terminated() const = 0;
};

class IfrPreview {
 public:
  virtual ~IfrPreview() = default;
  TColor SearchColor = 0;
  int32_t HelpContext = 0;
  bool Visible = true;
  WideString Caption;
  bool BevelLowered = false;
  bool BothScrollBars = false;
  void* Parent = nullptr;  // the owner's control
  std::function<void()> OnPageChanged;
  virtual void Repaint() = 0;
  virtual void Find(const WideString& text) = 0;
  virtual void Print() = 0;
  virtual void PageSetup() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual void Last() = 0;
  // 1-based.
  virtual int CurrentPage() const = 0;
  virtual int PageCount() const = 0;
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  // A prepared page's size in pixels.
  virtual TRect PageBounds(int index) const = 0;
  // Draws prepared page index into rect of canvas (the page's "visible" switch on meanwhile).
  virtual void DrawPage(int index, TCanvas& canvas, const TRect& rect) = 0;
};

// ---- the recording parts -------------------------------------------------------------------------

// One log shared by the recording report, its pages, preview and objects.
using TfrCallLog = std::vector<std::string>;

// An object of the recording engine: every field and property set goes to the log as
// "set <object>.<name>=<value>".
class TRecordingFrView : public TfrObject {
 public:
  TRecordingFrView(TfrCallLog* log, TfrViewKind kind, int32_t type) : log_(log), kind_(kind), type_(type) {}
  TfrViewKind ViewKind() const override { return kind_; }
  int32_t TypeNumber() const { return type_; }
  void SetViewField(const AnsiString& name, const Variant& value) override;
  void SetPropValue(const AnsiString& index, const Variant& value) override;
  Variant GetPropValue(const AnsiString& index) override;
  void LoadPicture(const AnsiString& type, const std::string& bytes) override;
  std::vector<std::pair<AnsiString, Variant>> Props;
  AnsiString PictureType;
  std::string PictureBytes;

 private:
  TfrCallLog* log_;
  TfrViewKind kind_;
  int32_t type_;
};

class TRecordingFrPage : public IfrPage {
 public:
  explicit TRecordingFrPage(TfrCallLog* log) : log_(log) {}
  void ChangePaper(int32_t size, int32_t width, int32_t height, int32_t orientation, int32_t bin) override;

 private:
  TfrCallLog* log_;
};

class TRecordingFrReport : public IfrReport {
 public:
  explicit TRecordingFrReport(TfrCallLog* log) : log_(log) {}
  void ClearPages() override;
  IfrPage& AddPage() override;
  int PageCount() const override { return int(pages_.size()); }
  IfrPage& Page(int index) override { return *pages_.at(size_t(index)); }
  void SetDesigning(bool designing) override;
  bool PrepareReport() override;
  void ShowPreparedReport() override;
  bool Terminated() const override { return terminated; }
  // What preparing answers; terminated makes it a cancelled run.
  bool prepareResult = true;
  bool terminated = false;
  std::function<void()> onPrepare;

 private:
  TfrCallLog* log_;
  std::vector<std::unique_ptr<IfrPage>> pages_;
};

class TRecordingFrPreview : public IfrPreview {
 public:
  explicit TRecordingFrPreview(TfrCallLog* log) : log_(log) {}
  void Repaint() override { log_->push_back("preview.repaint"); }
  void Find(const WideString& text) override;
  void Print() override { log_->push_back("preview.print"); }
  void PageSetup() override { log_->push_back("preview.pagesetup"); }
  void First() override { current = pages.empty() ? 0 : 1; }
  void Next() override { if (current < int(pages.size())) ++current; }
  void Prior() override { if (current > 1) --current; }
  void Last() override { current = int(pages.size()); }
  int CurrentPage() const override { return current; }
  int PageCount() const override { return int(pages.size()); }
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override { bounds = {l, t, l + w, t + h}; }
  TRect PageBounds(int index) const override { return pages.at(size_t(index)); }
  // Fills the rectangle with the page's colour (pageColors, else light grey).
  void DrawPage(int index, TCanvas& canvas, const TRect& rect) override;
  std::vector<TRect> pages;  // the prepared pages' sizes
  std::vector<TColor> pageColors;
  int current = 0;
  TRect bounds;
  // Raised by DrawPage when set (a failing engine).
  bool failDraw = false;

 private:
  TfrCallLog* log_;
};

}  // namespace dozo
