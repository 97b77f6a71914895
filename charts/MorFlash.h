#pragma once
// The window control a flash chart is shown in: the chart player with size placeholders that
// follow the control (in the flash variables and inside the data file), a reload of the movie on
// every resize, and mouse and click events although the player keeps the mouse to itself.
#include "ChartPlayerControl.h"

namespace dozo {

// Texts replaced by the control's size, in this order.
inline constexpr const char16_t* kFlashWidthPlaceholder = u"MOR_FLASH_WIDTH";
inline constexpr const char16_t* kFlashHeightPlaceholder = u"MOR_FLASH_HEIGHT";
inline constexpr const char16_t* kFlashCenterXPlaceholder = u"MOR_FLASH_CENTER_X";
inline constexpr const char16_t* kFlashCenterYPlaceholder = u"MOR_FLASH_CENTER_Y";

class TMorFlash : public chart::TChartPlayer {
  DOZO_CLASS(TMorFlash, chart::TChartPlayer)
 public:
  // The player's own context menu starts off.
  explicit TMorFlash(TComponent* owner = nullptr);

  // The flash variables with their placeholders; the player gets them expanded.
  const WideString& FlashVars() const { return flashVars_; }
  void SetFlashVars(const WideString& vars);
  // The chart data file whose placeholders follow the size.
  const AnsiString& DataFile() const { return dataFile_; }
  void SetDataFile(const AnsiString& fileName) { dataFile_ = fileName; }

  // The four placeholders replaced (letter case counts) in text and, when DataFile names an
  // existing file, in that file, which is written back. Errors of the file propagate.
  WideString ExpandPlaceholders(const WideString& text);
  void LoadMovie(const WideString& movieFile, const WideString& flashVars);
  // The movie and its variables set again, so the player reads the data file anew.
  void Reload();

 protected:
  void WndProc(TMessage& message) override;
  void Resize() override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void Click() override;

 private:
  WideString flashVars_;
  AnsiString dataFile_;
  bool buttonPressed_ = false;
};

// The text with the four placeholders replaced for a width and a height (half sizes rounded
// toward zero).
WideString ReplaceFlashPlaceholders(const WideString& text, int32_t width, int32_t height);

}  // namespace dozo
