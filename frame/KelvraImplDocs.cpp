// The frame's documents by type code: the table of document classes that OpenDocument creates
// from, and what the frame answers a document.
#include <algorithm>
#include <map>

#include "KelvraImpl.h"

namespace dozo {
namespace {

std::map<int, TFrameDocumentMaker>& DocumentClasses() {
  static std::map<int, TFrameDocumentMaker> classes;
  return classes;
}

}  // namespace

void RegisterFrameDocumentClass(int typeCode, TFrameDocumentMaker maker) {
  if (maker)
    DocumentClasses()[typeCode] = std::move(maker);
  else
    DocumentClasses().erase(typeCode);
}

std::unique_ptr<IFrameDocument> CreateFrameDocument(TCommonFrame& frame, int typeCode) {
  const auto it = DocumentClasses().find(typeCode);
  return it == DocumentClasses().end() ? nullptr : it->second(frame, typeCode);
}

bool TCommonFrame::IsOwnTemporary(const WideString& fileName) const {
  return !fileName.empty() && std::find(temporaries_.begin(), temporaries_.end(), fileName) != temporaries_.end();
}

}  // namespace dozo
