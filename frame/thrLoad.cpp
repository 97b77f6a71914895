#include "thrLoad.h"

#include "DbAdo.h"
#include "DbAdoSchema.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "qelDictionary.h"

namespace dozo {

TqelThread::TqelThread() : TThread(true) { FreeOnTerminate = true; }

void TqelThread::DoDone() {
  if (OnDone) OnDone(*this);
}

void TqelThread::DestroySelf() {
  // The hook usually touches the window that started the thread: it runs on the main thread.
  Synchronize([this] { DoDone(); });
  TThread::DestroySelf();
}

namespace {

class TADOSchemaSource : public ISchemaSource {
 public:
  void Open(const WideString& connectionString) override {
    connection_.SetConnectionString(WideToAnsi(connectionString));
    connection_.Open();
  }
  std::vector<WideString> Names(const AnsiString& tableType) override {
    return ReadSchemaNames(connection_, tableType);
  }
  void Close() override { connection_.Close(); }

 private:
  TADOConnection connection_;
};

}  // namespace

std::unique_ptr<ISchemaSource> NewADOSchemaSource() { return std::make_unique<TADOSchemaSource>(); }

WideString RemoveDboPrefix(const WideString& name) {
  // Letter by letter: a case mapping that changes a text's length must not move the cut.
  auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  for (size_t at = 0; at + 4 <= name.size(); ++at)
    if (up(name[at]) == u'D' && up(name[at + 1]) == u'B' && up(name[at + 2]) == u'O' && name[at + 3] == u'.')
      return name.substr(0, at) + name.substr(at + 4);
  return name;
}

TThreadLoadSchema::TThreadLoadSchema(TWindowHandle parentWindow, bool prompt, const WideString& connectionString)
    : ParentWindow(parentWindow), ConnectionString(connectionString), Prompt(prompt) {}

TThreadLoadSchema::~TThreadLoadSchema() { TerminateAndWait(); }

bool TThreadLoadSchema::AskConnection(WideString& connectionString) {
  bool ok = false;
  WideString value = connectionString;
  Synchronize([&] {
    ok = Dialogs().InputQuery(TranslateText("TThreadLoadSchema", u"Data Link Properties"),
                              TranslateText("TThreadLoadSchema", u"Connection string:"), value, false);
  });
  if (ok) connectionString = value;
  return ok;
}

void TThreadLoadSchema::SchemaItem(const WideString& kind, const WideString& name) {
  Synchronize([&] {
    if (OnSchemaItem) OnSchemaItem(*this, kind, name);
  });
}

void TThreadLoadSchema::Execute() {
  WideString cs = ConnectionString;
  if (!cs.empty()) {
    if (Prompt && !AskConnection(cs)) return;
  } else if (!AskConnection(cs) || cs.empty()) {
    return;
  }
  std::unique_ptr<ISchemaSource> source = SourceFactory();
  ConnectionString = cs;
  SchemaItem(u"OPEN", {});
  source->Open(cs);
  try {
    for (const char* type : {"TABLE", "VIEW"})
      for (const WideString& name : source->Names(type)) SchemaItem(Utf8ToWide(type), RemoveDboPrefix(name));
  } catch (...) {
    source->Close();
    throw;
  }
  source->Close();
  SchemaItem(u"CLOSE", {});
}

}  // namespace dozo
