#pragma once
// An event-driven XML reader for files too large for the object model: each element start is
// reported, then each of its attributes in document order, then (after its content) its end.
// Names and values are UTF-8. Nothing outside the input is ever read: no external entity, no
// external DTD. Well-formedness errors raise EXmlParserError with the 1-based line and column
// and, when parsing a file, the file name in the message.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "RtlStrings.h"
#include "XmlDom.h"

namespace dozo {

class TXmlEventParser {
 public:
  using TElementEvent = std::function<void(const std::string& name)>;
  using TAttributeEvent = std::function<void(const std::string& name, const std::string& value)>;

  TElementEvent OnStartElement;
  TAttributeEvent OnAttribute;
  TElementEvent OnEndElement;

  // Bytes read from a file at a time.
  int32_t BufferSize = 32768;
  // Bounds: element nesting and attributes of one element; beyond them the parse fails.
  int32_t MaxDepth = 4096;
  int32_t MaxAttributes = 65536;

  // An exception raised by a handler stops the parse and leaves Parse* as it was raised.
  void ParseFile(const WideString& fileName);
  void ParseText(std::string_view text);

 private:
  struct Run;
};

}  // namespace dozo
