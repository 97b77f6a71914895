#pragma once
// The document of a map package: the map library opens the file and paints the map into a paint
// box that fills the frame.
#include <cstdint>

#include "RtlStrings.h"
#include "UiControls.h"
#include "qelDLL.h"

namespace dozo {

inline constexpr int32_t kMapViewDocType = 5;

class TQELMapViewDoc {
 public:
  // owner: the frame; it owns and parents the paint box.
  explicit TQELMapViewDoc(TWinControl* owner, int32_t docType = kMapViewDocType);
  TQELMapViewDoc(const TQELMapViewDoc&) = delete;
  TQELMapViewDoc& operator=(const TQELMapViewDoc&) = delete;
  ~TQELMapViewDoc();

  int32_t DocType() const { return docType_; }
  // Loads the map library and looks up its entry points; sets up the (hidden) paint box.
  void Initialize();
  // Hands the file to the map library. Without the library (or its InitializeMap) nothing is
  // called: the failed load is shown ("Load failed. Error was: The map library is not
  // available.") and the result is False, as it is when the library cannot open the file.
  bool LoadData(const WideString& fileName);
  // Lets the map library draw into the paint box's client rectangle.
  void PaintView();
  // The paint box fills the frame's client area and becomes visible.
  void RestoreViews();

  TLibHandle Library() const { return library_; }
  TCustomControl* PaintBox() const { return paintBox_; }
  TMapSettings Settings{};

 private:
  TWinControl* owner_;
  int32_t docType_;
  TCustomControl* paintBox_ = nullptr;
  TLibHandle library_ = nullptr;
  // Looked up per loaded library: entry points of a library another document unloaded would
  // point into freed code.
  TInitializeMapProc initializeMap_ = nullptr;
  TDrawMapProc drawMap_ = nullptr;
  TExitMapProc exitMap_ = nullptr;
};

}  // namespace dozo
