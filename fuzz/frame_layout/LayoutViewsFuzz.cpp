// Arbitrary bytes as a layout whose saved views the frame restores: views of every kind, shadow
// nodes, ids and parents in any order, web-service values. Every failure is a clean error and
// the view list stays consistent (every node's parent, when it has a page, is in the list).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KelvraImpl.h"
#include "UiApplication.h"
#include "obViewInfo.h"
#include "uAlert.h"

using namespace dozo;
using frame::TobViewInfo;

namespace {

class TFuzzViews : public IFrameLayoutViews {
 public:
  std::vector<TobViewInfo*> pages{&TobViewInfo::Root()};
  std::vector<WideString> captions{u"Main"};
  int PageCount() const override { return static_cast<int>(pages.size()); }
  void ActivatePage(int index) override {
    if (index < 0 || index >= PageCount()) throw Exception("List index out of bounds");
  }
  int PageOf(const TobViewInfo& node) const override {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i] == &node) return static_cast<int>(i);
    return -1;
  }
  TobViewInfo* PageNode(int page) const override { return pages.at(page); }
  WideString PageCaption(int page) const override { return captions.at(page); }
  void SetPageCaption(int page, const WideString& c) override { captions.at(page) = c; }
  void FreePage(int page) override {
    if (page <= 0 || page >= PageCount()) return;
    pages.erase(pages.begin() + page);
    captions.erase(captions.begin() + page);
  }
  void OpenDrillDown(int page, int, int, bool) override {
    if (page < 0) throw Exception("no parent page");
    pages.push_back(TobViewInfo::AddView(*pages.at(page)));
    captions.push_back(u"New View");
  }
  int CreateView(int kind, bool, int, const WideString& caption, bool) override {
    TobViewInfo* node = TobViewInfo::AddView(TobViewInfo::Root());
    node->Kind = static_cast<uint8_t>(kind);
    pages.push_back(node);
    captions.push_back(caption);
    return PageCount() - 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TCommonFrame* frame = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AlertLoggingOn = false;
    EnsureUiApplication();
    auto* f = new TCommonFrame();
    f->LayoutPause = [](int) {};
    f->ShowMemoMessageHook = [](const WideString&, const WideString&) {};
    return f;
  }();
  TobViewInfo::ClearViews();
  TFuzzViews views;
  frame->SetLayoutViews(&views);
  frame->SetFirstLayoutLoad(true);
  TXmlDocument model;
  try {
    model.LoadFromMemory(data, size);
  } catch (const std::exception&) {
    frame->SetLayoutViews(nullptr);
    return 0;
  }
  try {
    frame->RecreateViews(model);
  } catch (const Exception&) {
  }
  // Every page's node is still in the list.
  for (TobViewInfo* node : views.pages)
    if (TobViewInfo::FindView(node->ViewId()) == nullptr) std::abort();
  frame->SetLayoutViews(nullptr);
  return 0;
}
