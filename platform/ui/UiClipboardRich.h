#pragma once
// Rich text on the clipboard: RTF bytes as "text/rtf" beside their plain-text alternative, as
// word processors take them. Kept beside TClipboard so that its many users are not touched.
#include <string>

#include "RtlStrings.h"

namespace dozo {

void SetClipboardRichText(const std::string& rtf, const WideString& plainText);
// The "text/rtf" bytes on the clipboard, empty when it holds none.
std::string ClipboardRichText();
bool ClipboardHasRichText();

}  // namespace dozo
