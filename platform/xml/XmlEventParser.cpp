#include "XmlEventParser.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "RtlFormat.h"
#include "RtlStrUtils.h"

namespace dozo {

struct TXmlEventParser::Run {
  TXmlEventParser& owner;
  XML_Parser parser = nullptr;
  std::exception_ptr error;
  WideString limitMessage;
  int32_t depth = 0;

  explicit Run(TXmlEventParser& o) : owner(o) {
    parser = XML_ParserCreate(nullptr);
    if (!parser) throw EOutOfMemory(u"Out of memory");
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Run::Start, &Run::End);
    // Never load external parameter entities or a DTD from outside the input.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(parser, &Run::UnknownEncoding, nullptr);
  }
  ~Run() { XML_ParserFree(parser); }

  void Stop() { XML_StopParser(parser, XML_FALSE); }

  static void Start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* r = static_cast<Run*>(data);
    if (r->error || !r->limitMessage.empty()) return;
    if (++r->depth > r->owner.MaxDepth) {
      r->limitMessage = u"Elements nested too deeply";
      r->Stop();
      return;
    }
    try {
      if (r->owner.OnStartElement) r->owner.OnStartElement(name);
      int32_t count = 0;
      for (const XML_Char** a = atts; a && a[0]; a += 2) {
        if (++count > r->owner.MaxAttributes) {
          r->limitMessage = u"Too many attributes";
          r->Stop();
          return;
        }
        if (r->owner.OnAttribute) r->owner.OnAttribute(a[0], a[1] ? a[1] : "");
      }
    } catch (...) {
      r->error = std::current_exception();
      r->Stop();
    }
  }

  static void End(void* data, const XML_Char* name) {
    auto* r = static_cast<Run*>(data);
    if (r->error || !r->limitMessage.empty()) return;
    --r->depth;
    try {
      if (r->owner.OnEndElement) r->owner.OnEndElement(name);
    } catch (...) {
      r->error = std::current_exception();
      r->Stop();
    }
  }

  // Files written on Windows often declare their code page; windows-1252 is read as such.
  static int UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    const std::string n = LowerCase(std::string(name));
    if (n != "windows-1252" && n != "cp1252") return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      const WideString w = CodePageToWide(std::string_view(&c, 1), 1252);
      info->map[b] = w.empty() ? b : w[0];
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
  }

  // Raises what stopped the parse: a handler's exception, a bound, or the parser's error.
  void Check(XML_Status status, const WideString& fileName) {
    if (error) std::rethrow_exception(error);
    const int line = static_cast<int>(XML_GetCurrentLineNumber(parser));
    const int column = static_cast<int>(XML_GetCurrentColumnNumber(parser)) + 1;
    const int64_t pos = XML_GetCurrentByteIndex(parser);
    WideString message;
    if (!limitMessage.empty())
      message = limitMessage;
    else if (status == XML_STATUS_ERROR)
      message = Utf8ToWide(XML_ErrorString(XML_GetErrorCode(parser)));
    else
      return;
    if (!fileName.empty()) message += u" (" + fileName + u")";
    throw EXmlParserError(message, line, column, pos < 0 ? 0 : pos);
  }
};

void TXmlEventParser::ParseText(std::string_view text) {
  Run run(*this);
  size_t at = 0;
  const size_t chunk = BufferSize > 0 ? static_cast<size_t>(BufferSize) : 32768;
  do {
    const size_t n = std::min(chunk, text.size() - at);
    const bool last = at + n == text.size();
    const XML_Status s = XML_Parse(run.parser, text.data() + at, static_cast<int>(n), last);
    run.Check(s, {});
    at += n;
  } while (at < text.size());
}

void TXmlEventParser::ParseFile(const WideString& fileName) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(WideToUtf8(fileName).c_str(), "rb"), &std::fclose);
  if (!file) throw EFOpenError(Format(u"Cannot open file \"%s\"", {fileName}));
  Run run(*this);
  const int chunk = BufferSize > 0 ? BufferSize : 32768;
  for (;;) {
    void* buffer = XML_GetBuffer(run.parser, chunk);
    if (!buffer) throw EOutOfMemory(u"Out of memory");
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(chunk), file.get());
    const bool last = n < static_cast<size_t>(chunk);
    if (last && std::ferror(file.get())) throw EReadError(Format(u"Cannot read file \"%s\"", {fileName}));
    run.Check(XML_ParseBuffer(run.parser, static_cast<int>(n), last), fileName);
    if (last) break;
  }
}

}  // namespace dozo
