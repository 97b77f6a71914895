#pragma once
// The document of a map package: the map library opens the file and paints the map into a paint
// box that fills the frame.
#include <cstdint>

#include "QELDoc.h"
#include "RtlStrings.h"
#include "UiControls.h"
#include "qelDLL.h"

namespace dozo {

inline constexpr int32_t kMapViewDocType = 5;

class TQELMapViewDoc : public TCustomDoc {
 public:
  // owner: the frame; it owns the paint box and, when it is a window, parents it (else the
  // frame services' host control does). Make it with CreateDocument so that Initialize runs.
  explicit TQELMapViewDoc(TComponent* owner, uint8_t docType = kMapViewDocType, IDocumentFrame* frame = nullptr);
  ~TQELMapViewDoc() override;

  // Loads the map library and looks up its entry points; sets up the (hidden) paint box. Run
  // again, it loads the library afresh.
  void Initialize() override;
  // Hands the file to the map library. Without the library (or its InitializeMap) nothing is
  // called: the failed load is shown ("Load failed. Error was: The map library is not
  // available.") and the result is False, as it is when the library cannot open the file.
  bool LoadData(const WideString& fileName) override;
  // Lets the map library draw into the paint box's client rectangle.
  void PaintView() override;
  // The paint box fills the frame's client area and becomes visible.
  void RestoreViews() override;
  // A map has no grid, layout or pages of its own.
  bool HasGridViews() override { return false; }
  bool CanSaveLayout() override { return false; }

  TLibHandle Library() const { return library_; }
  TCustomControl* PaintBox() const { return paintBox_; }
  TMapSettings Settings{};

 private:
  void FreeLibrary();
  TCustomControl* paintBox_ = nullptr;
  TLibHandle library_ = nullptr;
  // Looked up per loaded library: entry points of a library another document unloaded would
  // point into freed code.
  TInitializeMapProc initializeMap_ = nullptr;
  TDrawMapProc drawMap_ = nullptr;
  TExitMapProc exitMap_ = nullptr;
};

}  // namespace dozo
