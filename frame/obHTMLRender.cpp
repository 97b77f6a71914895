#include "obHTMLRender.h"

#include <atomic>

#include "RtlExceptions.h"
#include "RtlServices.h"

namespace dozo {

namespace {
std::atomic<TobHTMLRenderClass> gRenderClass{nullptr};
}  // namespace

TobHTMLRenderClass HTMLRenderClass() { return gRenderClass.load(); }

void SetHTMLRenderClass(TobHTMLRenderClass cls) { gRenderClass.store(cls); }

void CheckHTMLRenderInitialized() {
  if (HTMLRenderClass()) return;
  const WideString text = u"HTML render not initialized.";
  Dialogs().MessageBox(text, {}, mb::OK);
  throw Exception(text);
}

std::unique_ptr<TobHTMLRender> CreateHTMLRender(TComponent* owner, TWinControl* parent) {
  CheckHTMLRenderInitialized();
  return HTMLRenderClass()(owner, parent);
}

}  // namespace dozo
