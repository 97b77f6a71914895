#pragma once
// The report engine's object model: components in a tree (a report holds pages, pages hold
// bands, bands hold views), each a registered class whose published properties are what a
// definition stores. Parents own their children and free them, the last first.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "GuiTypes.h"
#include "RtlClasses.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "RtlTypInfo.h"
#include "RtlValueStream.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EfrxError, Exception);

// A property stored in its own value stream rather than as a published property: pictures,
// query data and the like.
struct TfrxDefinedProperty {
  std::string Name;
  std::function<bool()> HasData;  // written only when it answers true (none: always)
  std::function<void(TWriter&)> Write;
  std::function<void(TReader&)> Read;
};

class TfrxComponent : public TComponent {
  DOZO_CLASS(TfrxComponent, TComponent)
 public:
  TfrxComponent() = default;
  ~TfrxComponent() override;

  TfrxComponent* Parent() const { return parent_; }
  // Moves the component to the end of parent's children (nullptr: detached, the caller owns it).
  void SetParent(TfrxComponent* parent);
  const std::vector<TfrxComponent*>& Objects() const { return objects_; }
  // The top of the tree.
  TfrxComponent* Root();
  // This component or one below it with the name (case-insensitive), or nullptr.
  TfrxComponent* FindObject(std::string_view name);
  // Every component below this one, in document order.
  std::vector<TfrxComponent*> AllObjects() const;
  // Frees every child.
  void ClearObjects();

  // The name a new component takes with a number: the class name without "Tfrx" and "View".
  virtual std::string BaseName() const;
  // Names the component BaseName + the smallest number no component of the tree has.
  void CreateUniqueName();

  bool IsLoading() const { return ComponentState().Contains(TComponentStateItem::csLoading); }
  bool IsDesigning() const { return ComponentState().Contains(TComponentStateItem::csDesigning); }
  bool IsDestroying() const { return ComponentState().Contains(TComponentStateItem::csDestroying); }

  // The component's defined properties, in the order they are stored.
  virtual void DefineProperties(std::vector<TfrxDefinedProperty>& props) { (void)props; }
  // After the whole definition was read.
  virtual void Loaded() {}

 private:
  TfrxComponent* parent_ = nullptr;
  std::vector<TfrxComponent*> objects_;
};

// ---- views -------------------------------------------------------------------------------------

enum class TfrxFrameType { ftLeft, ftRight, ftTop, ftBottom };
DOZO_ENUM_NAMES(TfrxFrameType, "ftLeft", "ftRight", "ftTop", "ftBottom")
enum class TfrxFrameStyle { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble };
DOZO_ENUM_NAMES(TfrxFrameStyle, "fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble")

class TfrxFrame : public TPersistent {
  DOZO_CLASS(TfrxFrame, TPersistent)
 public:
  TSet<TfrxFrameType> Typ;
  TfrxFrameStyle Style = TfrxFrameStyle::fsSolid;
  int32_t Color = 0;  // black
  double Width = 1;
};


class TfrxView : public TfrxComponent {
  DOZO_CLASS(TfrxView, TfrxComponent)
 public:
  double Left = 0, Top = 0, Width = 0, Height = 0;
  int32_t Color = clNone;  // nothing is painted
  WideString URL;
  int32_t Cursor = 0;
  bool Printable = true;
  AnsiString DataSetName;
  AnsiString DataField;
  TfrxFrame* Frame() const { return const_cast<TfrxFrame*>(&frame_); }

 private:
  TfrxFrame frame_;
};

enum class TfrxStretchMode { smDontStretch, smActualHeight, smMaxHeight };
DOZO_ENUM_NAMES(TfrxStretchMode, "smDontStretch", "smActualHeight", "smMaxHeight")

class TfrxStretcheable : public TfrxView {
  DOZO_CLASS(TfrxStretcheable, TfrxView)
 public:
  TfrxStretchMode StretchMode = TfrxStretchMode::smDontStretch;
};

enum class TfrxHAlign { haLeft, haRight, haCenter, haBlock };
DOZO_ENUM_NAMES(TfrxHAlign, "haLeft", "haRight", "haCenter", "haBlock")
enum class TfrxVAlign { vaTop, vaBottom, vaCenter };
DOZO_ENUM_NAMES(TfrxVAlign, "vaTop", "vaBottom", "vaCenter")

class TfrxCustomMemoView : public TfrxStretcheable {
  DOZO_CLASS(TfrxCustomMemoView, TfrxStretcheable)
 public:
  WideString Text;  // "[...]" parts are expressions
  WideString DisplayFormat;
  TfrxHAlign HAlign = TfrxHAlign::haLeft;
  TfrxVAlign VAlign = TfrxVAlign::vaTop;
  bool WordWrap = true;
  bool ParentFont = true;
};

class TfrxMemoView : public TfrxCustomMemoView {
  DOZO_CLASS(TfrxMemoView, TfrxCustomMemoView)
};

// The picture is kept as the bytes of its file; stored as a defined property.
class TfrxPictureView : public TfrxView {
  DOZO_CLASS(TfrxPictureView, TfrxView)
 public:
  std::string Picture;
  bool Stretched = true;
  void DefineProperties(std::vector<TfrxDefinedProperty>& props) override;
};

enum class TfrxShapeKind { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2 };
DOZO_ENUM_NAMES(TfrxShapeKind, "skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond",
                "skDiagonal1", "skDiagonal2")

class TfrxShapeView : public TfrxView {
  DOZO_CLASS(TfrxShapeView, TfrxView)
 public:
  TfrxShapeKind Shape = TfrxShapeKind::skRectangle;
};

class TfrxLineView : public TfrxView {
  DOZO_CLASS(TfrxLineView, TfrxView)
 public:
  bool Diagonal = false;
};

// ---- bands -------------------------------------------------------------------------------------

class TfrxBand : public TfrxView {
  DOZO_CLASS(TfrxBand, TfrxView)
 public:
  bool Stretched = false;
  AnsiString ChildName;  // the child band printed after this one
  std::string BaseName() const override;
};

#define DOZO_FRX_BAND(T)            \
  class T : public TfrxBand {       \
    DOZO_CLASS(T, TfrxBand)         \
  }
DOZO_FRX_BAND(TfrxReportTitle);
DOZO_FRX_BAND(TfrxReportSummary);
DOZO_FRX_BAND(TfrxPageHeader);
DOZO_FRX_BAND(TfrxPageFooter);
DOZO_FRX_BAND(TfrxColumnHeader);
DOZO_FRX_BAND(TfrxColumnFooter);
DOZO_FRX_BAND(TfrxGroupFooter);
DOZO_FRX_BAND(TfrxChild);
#undef DOZO_FRX_BAND

// Master, detail and sub-detail data bands run once per row of their dataset.
class TfrxDataBand : public TfrxBand {
  DOZO_CLASS(TfrxDataBand, TfrxBand)
 public:
  int32_t RowCount = 0;  // rows without a dataset
};
class TfrxMasterData : public TfrxDataBand {
  DOZO_CLASS(TfrxMasterData, TfrxDataBand)
};
class TfrxDetailData : public TfrxDataBand {
  DOZO_CLASS(TfrxDetailData, TfrxDataBand)
};
class TfrxSubdetailData : public TfrxDataBand {
  DOZO_CLASS(TfrxSubdetailData, TfrxDataBand)
};

class TfrxGroupHeader : public TfrxBand {
  DOZO_CLASS(TfrxGroupHeader, TfrxBand)
 public:
  WideString Condition;  // an expression; a new group starts when its value changes
};

// ---- pages and the report ----------------------------------------------------------------------

class TfrxPage : public TfrxComponent {
  DOZO_CLASS(TfrxPage, TfrxComponent)
 public:
  std::string BaseName() const override { return "Page"; }
};

class TfrxReportPage : public TfrxPage {
  DOZO_CLASS(TfrxReportPage, TfrxPage)
 public:
  double PaperWidth = 210, PaperHeight = 297;  // millimetres
  double LeftMargin = 10, RightMargin = 10, TopMargin = 10, BottomMargin = 10;
  int32_t Columns = 0;
};

class TfrxDialogPage : public TfrxPage {
  DOZO_CLASS(TfrxDialogPage, TfrxPage)
 public:
  WideString Caption;
  double Width = 300, Height = 200;
  std::string BaseName() const override { return "DialogPage"; }
};

class TfrxEngineOptions : public TPersistent {
  DOZO_CLASS(TfrxEngineOptions, TPersistent)
 public:
  bool ConvertNulls = true;  // a null field reads as "" or 0
  bool SilentMode = false;
  bool DoublePass = false;
};

class TfrxReport : public TfrxComponent {
  DOZO_CLASS(TfrxReport, TfrxComponent)
 public:
  TfrxEngineOptions* EngineOptions() const { return const_cast<TfrxEngineOptions*>(&engineOptions_); }
  WideString ScriptText;
  bool DotMatrixReport = false;
  WideString FileName;  // not stored
  // Frees every page and sets every property back to its first value.
  void Clear();

 private:
  TfrxEngineOptions engineOptions_;
};

// Registers the engine's object classes for definitions. Call once at start-up.
void StartupFrxClasses();

}  // namespace dozo
