#pragma once
// The older report engine as the program sees it. The engine itself is not part of the system:
// the program adds objects to it (datasets, views) that the engine's designer, scripts and report
// files handle like its own. What those objects call of the engine is here; the production
// factory answers that the engine is not available, tests install a recording engine.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GuiTypes.h"
#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "RtlStreams.h"
#include "RtlStrings.h"
#include "RtlVariant.h"

namespace dozo {

class TDataSet;
class TDataSource;
class TCanvas;
struct TRect;

DOZO_DECLARE_EXCEPTION(EfrEngineNotAvailable, Exception);
// An unknown property or script method of an object.
DOZO_DECLARE_EXCEPTION(EfrObjectError, Exception);

// What an object is to a report built from a page layout.
enum class TfrViewKind : uint8_t {
  Other, Memo, Band, SubReport, Picture, CrossTab, Shape, Chart, DataSet,
  DialogLabel, DialogEdit, DialogMemo, DialogButton, DialogCheckBox, DialogRadioButton, DialogListBox,
  DialogComboBox, DialogDateEdit, DialogOther
};
class IfrReport;
class IfrPreview;

// An object of the engine: properties and script methods by (case-insensitive) name, the flag
// word, the memo, and its part of the report stream.
class TfrObject {
 public:
  TfrObject() = default;
  TfrObject(const TfrObject&) = delete;
  TfrObject& operator=(const TfrObject&) = delete;
  virtual ~TfrObject() = default;

  virtual AnsiString Name() const { return name_; }
  virtual void SetName(const AnsiString& name) { name_ = name; }
  uint32_t Flags = 0;
  std::vector<WideString> Memo;

  // The property names the engine's inspector shows.
  virtual std::vector<AnsiString> PublishedProperties() const { return {}; }
  virtual void SetPropValue(const AnsiString& index, const Variant& value);
  virtual Variant GetPropValue(const AnsiString& index);
  // A script call; raises EfrObjectError for a method the object does not have.
  virtual Variant DoMethod(const AnsiString& methodName, const std::vector<Variant>& params);
  // The object's own data after the engine's standard data, which the engine reads and writes.
  virtual void LoadFromStream(TStream& stream) {}
  virtual void SaveToStream(TStream& stream) {}
  // After the engine read the whole report.
  virtual void Loaded() {}

  // The view fields a report built from a page layout sets.
  virtual TfrViewKind ViewKind() const { return TfrViewKind::Other; }
  // The engine's own fields by attribute name ("left", "framecolor", "fontname", ...); a field
  // never set reads as def.
  Variant ViewField(const AnsiString& name, const Variant& def) const;
  virtual void SetViewField(const AnsiString& name, const Variant& value);
  // A picture object's picture from a file of type ("BMP", "EMF", "ICO", "JPG").
  virtual void LoadPicture(const AnsiString& type, const std::string& bytes) { (void)type, (void)bytes; }
  std::map<AnsiString, Variant> ViewFields;

 private:
  AnsiString name_;
};

// The engine's dataset over a data source: what reports bands iterate.
struct TfrDBDataSet {
  AnsiString Name;
  TDataSource* DataSource = nullptr;
  std::function<void()> OnOpen;  // the engine opens it at the start of a band
};

class IfrEngine {
 public:
  virtual ~IfrEngine() = default;
  // An object class of the palette; the factory makes a new object of it.
  virtual void RegisterObject(const AnsiString& className, const WideString& hint,
                              std::function<std::unique_ptr<TfrObject>()> factory) = 0;
  // A registered class by name; nullptr when it is not registered.
  virtual std::unique_ptr<TfrObject> CreateObject(const AnsiString& className) = 0;
  // The fields editor on a dataset (modal).
  virtual void ShowFieldsEditor(TDataSet* dataSet) = 0;
  // Tells the designer that the report changed.
  virtual void DesignerModified() = 0;
  // The report's variables and expressions in a memo line replaced by their values.
  virtual WideString ExpandVariables(const WideString& text) = 0;
  // Whether the report is shown in the designer.
  virtual bool DesignMode() const = 0;
  // Draws a picture (RGB32 pixels, row by row) into target, aware of printing.
  virtual void DrawPicture(TCanvas& canvas, const TRect& target, int32_t width, int32_t height,
                           const std::vector<uint32_t>& pixels) = 0;
  // The designer's stand-in for a picture not drawn there.
  virtual void DrawEmptyPicture(TCanvas& canvas, const TRect& target) { (void)canvas, (void)target; }
  // The palette button's picture of a registered class (RGB32 rows).
  virtual void SetObjectBitmap(const AnsiString& className, int32_t width, int32_t height,
                               const std::vector<uint32_t>& pixels) {
    (void)className, (void)width, (void)height, (void)pixels;
  }
  // Whether the report being written or read is a prepared (already run) report.
  virtual bool PreparedReport() const { return false; }
  // A new report and preview; raise EfrEngineNotAvailable unless the engine makes them.
  virtual std::unique_ptr<IfrReport> CreateReport();
  virtual std::unique_ptr<IfrPreview> CreatePreview();
  // An object of the engine's own type number; nullptr for a number it does not know.
  virtual std::unique_ptr<TfrObject> CreateObjectByType(int32_t type);
};

// The engine the program's objects talk to; nullptr until one is installed.
IfrEngine* frEngine();
void SetFrEngine(std::unique_ptr<IfrEngine> engine);
// The production engine: raises EfrEngineNotAvailable "The report engine is not available."
std::unique_ptr<IfrEngine> CreateFrEngine();

// A recording engine for tests: a real class registry, the rest recorded.
class TRecordingFrEngine : public IfrEngine {
 public:
  struct Registered {
    WideString Hint;
    std::function<std::unique_ptr<TfrObject>()> Factory;
  };
  void RegisterObject(const AnsiString& className, const WideString& hint,
                      std::function<std::unique_ptr<TfrObject>()> factory) override;
  std::unique_ptr<TfrObject> CreateObject(const AnsiString& className) override;
  void ShowFieldsEditor(TDataSet* dataSet) override;
  void DesignerModified() override { ++modified; }
  // The text as it is unless onExpand answers; every text asked is kept.
  WideString ExpandVariables(const WideString& text) override;
  bool DesignMode() const override { return designMode; }
  void DrawPicture(TCanvas& canvas, const TRect& target, int32_t width, int32_t height,
                   const std::vector<uint32_t>& pixels) override;
  struct Picture {
    int32_t Left, Top, Right, Bottom, Width, Height;
    std::vector<uint32_t> Pixels;
  };
  void DrawEmptyPicture(TCanvas&, const TRect& target) override { emptyPictures.push_back(target); }
  void SetObjectBitmap(const AnsiString& className, int32_t width, int32_t height,
                       const std::vector<uint32_t>& pixels) override {
    bitmaps[UpperCase(className)] = Picture{0, 0, 0, 0, width, height, pixels};
  }
  bool PreparedReport() const override { return prepared; }
  std::function<WideString(const WideString&)> onExpand;
  bool designMode = false;
  bool prepared = false;
  std::vector<TRect> emptyPictures;
  std::vector<WideString> expanded;
  std::vector<Picture> pictures;
  std::map<AnsiString, Picture> bitmaps;  // by upper-cased class name

  std::map<AnsiString, Registered> classes;  // by upper-cased name
  // Recording reports, previews and objects (FrReport.h).
  std::unique_ptr<IfrReport> CreateReport() override;
  std::unique_ptr<IfrPreview> CreatePreview() override;
  // 0 memo, 1 picture, 2 band, 3 sub-report, 4 line; others nullptr.
  std::unique_ptr<TfrObject> CreateObjectByType(int32_t type) override;
  std::vector<std::string> log;
  IfrReport* lastReport = nullptr;
  IfrPreview* lastPreview = nullptr;
  std::vector<TDataSet*> fieldsEditorShownOn;
  std::function<void(TDataSet*)> onFieldsEditor;  // runs while the editor is "shown"
  int modified = 0;
};

}  // namespace dozo
