#include "FrReport.h"

#include "GuiCanvas.h"

namespace dozo {
namespace {

std::string Text(const Variant& v) {
  if (v.IsEmpty() || v.IsNull()) return {};
  return WideToUtf8(v.AsWideString());
}

std::string ObjectName(const TfrObject& o) { return o.Name().empty() ? std::string("?") : std::string(o.Name()); }

}  // namespace

// ---- the objects' view fields -----------------------------------------------------------------------

Variant TfrObject::ViewField(const AnsiString& name, const Variant& def) const {
  const auto it = ViewFields.find(name);
  return it == ViewFields.end() ? def : it->second;
}

void TfrObject::SetViewField(const AnsiString& name, const Variant& value) { ViewFields[name] = value; }

// ---- the engine's makers -------------------------------------------------------------------------------

std::unique_ptr<IfrReport> IfrEngine::CreateReport() {
  throw EfrEngineNotAvailable(u"The report engine is not available.");
}
std::unique_ptr<IfrPreview> IfrEngine::CreatePreview() {
  throw EfrEngineNotAvailable(u"The report engine is not available.");
}
std::unique_ptr<TfrObject> IfrEngine::CreateObjectByType(int32_t) { return nullptr; }

std::unique_ptr<IfrReport> TRecordingFrEngine::CreateReport() {
  auto r = std::make_unique<TRecordingFrReport>(&log);
  lastReport = r.get();
  return r;
}

std::unique_ptr<IfrPreview> TRecordingFrEngine::CreatePreview() {
  auto p = std::make_unique<TRecordingFrPreview>(&log);
  lastPreview = p.get();
  return p;
}

std::unique_ptr<TfrObject> TRecordingFrEngine::CreateObjectByType(int32_t type) {
  static constexpr TfrViewKind kKinds[] = {TfrViewKind::Memo, TfrViewKind::Picture, TfrViewKind::Band,
                                           TfrViewKind::SubReport, TfrViewKind::Other};
  if (type < 0 || type >= int32_t(std::size(kKinds))) return nullptr;
  log.push_back("create type " + std::to_string(type));
  return std::make_unique<TRecordingFrView>(&log, kKinds[type], type);
}

// ---- recording parts -------------------------------------------------------------------------------------

void TRecordingFrView::SetViewField(const AnsiString& name, const Variant& value) {
  TfrObject::SetViewField(name, value);
  if (log_) log_->push_back("set " + ObjectName(*this) + "." + std::string(name) + "=" + Text(value));
}

void TRecordingFrView::SetPropValue(const AnsiString& index, const Variant& value) {
  Props.emplace_back(index, value);
  if (log_) log_->push_back("prop " + ObjectName(*this) + "." + std::string(index) + "=" + Text(value));
  if (index == "NAME") SetName(WideToAnsi(value.AsWideString()));
}

Variant TRecordingFrView::GetPropValue(const AnsiString& index) {
  for (auto it = Props.rbegin(); it != Props.rend(); ++it)
    if (it->first == index) return it->second;
  return Variant();
}

void TRecordingFrView::LoadPicture(const AnsiString& type, const std::string& bytes) {
  PictureType = type;
  PictureBytes = bytes;
  if (log_) log_->push_back("picture " + ObjectName(*this) + " " + std::string(type));
}

void TRecordingFrPage::ChangePaper(int32_t size, int32_t width, int32_t height, int32_t orientation, int32_t bin) {
  log_->push_back("paper " + std::to_string(size) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
                  std::to_string(orientation) + " " + std::to_string(bin));
}

void TRecordingFrReport::ClearPages() {
  pages_.clear();
  log_->push_back("report.clear");
}

IfrPage& TRecordingFrReport::AddPage() {
  pages_.push_back(std::make_unique<TRecordingFrPage>(log_));
  log_->push_back("report.addpage");
  return *pages_.back();
}

void TRecordingFrReport::SetDesigning(bool designing) {
  log_->push_back(designing ? "report.designing" : "report.printing");
}

bool TRecordingFrReport::PrepareReport() {
  log_->push_back("report.prepare");
  SetDesigning(false);
  if (onPrepare) onPrepare();
  return prepareResult;
}

void TRecordingFrReport::ShowPreparedReport() { log_->push_back("report.show"); }

void TRecordingFrPreview::Find(const WideString& text) { log_->push_back("preview.find " + WideToUtf8(text)); }

void TRecordingFrPreview::DrawPage(int index, TCanvas& canvas, const TRect& rect) {
  if (failDraw) throw EfrObjectError(u"The page cannot be drawn");
  log_->push_back("preview.draw " + std::to_string(index));
  const TColor c = size_t(index) < pageColors.size() ? pageColors[size_t(index)] : TColor(0x00C0C0C0);
  TRect inner = rect;
  inner.Left += 2, inner.Top += 2, inner.Right -= 2, inner.Bottom -= 2;
  canvas.FillRectWith(inner, c);
}

}  // namespace dozo
