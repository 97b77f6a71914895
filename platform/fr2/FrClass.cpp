#include "FrClass.h"

#include "GuiTypes.h"


namespace dozo {
namespace {
std::unique_ptr<IfrEngine>& EngineSlot() {
  static std::unique_ptr<IfrEngine> engine;
  return engine;
}
AnsiString Upper(const AnsiString& s) {
  AnsiString u = s;
  for (auto& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}
}  // namespace

void TfrObject::SetPropValue(const AnsiString& index, const Variant&) {
  throw EfrObjectError(u"Unknown property '" + AnsiToWide(index) + u"'");
}

Variant TfrObject::GetPropValue(const AnsiString& index) {
  throw EfrObjectError(u"Unknown property '" + AnsiToWide(index) + u"'");
}

Variant TfrObject::DoMethod(const AnsiString& methodName, const std::vector<Variant>&) {
  throw EfrObjectError(u"Unknown method '" + AnsiToWide(methodName) + u"'");
}

IfrEngine* frEngine() { return EngineSlot().get(); }
void SetFrEngine(std::unique_ptr<IfrEngine> engine) { EngineSlot() = std::move(engine); }

std::unique_ptr<IfrEngine> CreateFrEngine() {
  throw EfrEngineNotAvailable(u"The report engine is not available.");
}

void TRecordingFrEngine::RegisterObject(const AnsiString& className, const WideString& hint,
                                        std::function<std::unique_ptr<TfrObject>()> factory) {
  classes[Upper(className)] = {hint, std::move(factory)};
}

std::unique_ptr<TfrObject> TRecordingFrEngine::CreateObject(const AnsiString& className) {
  auto it = classes.find(Upper(className));
  return it == classes.end() ? nullptr : it->second.Factory();
}

void TRecordingFrEngine::ShowFieldsEditor(TDataSet* dataSet) {
  fieldsEditorShownOn.push_back(dataSet);
  if (onFieldsEditor) onFieldsEditor(dataSet);
}

WideString TRecordingFrEngine::ExpandVariables(const WideString& text) {
  expanded.push_back(text);
  return onExpand ? onExpand(text) : text;
}

void TRecordingFrEngine::DrawPicture(TCanvas&, const TRect& target, int32_t width, int32_t height,
                                     const std::vector<uint32_t>& pixels) {
  pictures.push_back({target.Left, target.Top, target.Right, target.Bottom, width, height, pixels});
}

}  // namespace dozo
