#pragma once
// Worker threads that free themselves, and the loader that lists a database's tables and views
// for the open-report page.
#include <functional>
#include <memory>
#include <vector>

#include "RtlStrings.h"
#include "RtlThread.h"
#include "UiWindowHandles.h"

namespace dozo {

// Created suspended; deletes itself when its run ends. Its done hook runs first, on the main
// thread, while the whole object still exists.
class TqelThread : public TThread {
 public:
  TqelThread();
  std::function<void(TqelThread& sender)> OnDone;

 protected:
  // Fires OnDone when one is assigned.
  virtual void DoDone();
  void DestroySelf() override;
};

// Where the loader reads a schema from: a connection that opens by its connection string and
// lists the names of its tables or of its views.
class ISchemaSource {
 public:
  virtual ~ISchemaSource() = default;
  virtual void Open(const WideString& connectionString) = 0;
  // tableType "TABLE" or "VIEW"; raises when the schema cannot be read.
  virtual std::vector<WideString> Names(const AnsiString& tableType) = 0;
  virtual void Close() = 0;
};
// The database connection the grid documents use (SQLite files named by "Data Source=...").
std::unique_ptr<ISchemaSource> NewADOSchemaSource();

// The name without its first "dbo." (any case).
WideString RemoveDboPrefix(const WideString& name);

class TThreadLoadSchema : public TqelThread {
 public:
  using TSchemaItemEvent = std::function<void(TThreadLoadSchema& sender, const WideString& kind, const WideString& name)>;
  TThreadLoadSchema(TWindowHandle parentWindow, bool prompt, const WideString& connectionString);
  ~TThreadLoadSchema() override;

  TWindowHandle ParentWindow;
  // Given before the start; the connection string that was used once "OPEN" is reported. It may
  // hold a password: nothing here logs or shows it but the connection dialog.
  WideString ConnectionString;
  bool Prompt;
  // Reports "OPEN", then ("TABLE", name) and ("VIEW", name), then "CLOSE"; each runs on the main
  // thread while the loader waits.
  TSchemaItemEvent OnSchemaItem;
  // Makes the source; the database connection unless replaced.
  std::function<std::unique_ptr<ISchemaSource>()> SourceFactory = NewADOSchemaSource;

 protected:
  void Execute() override;
  virtual void SchemaItem(const WideString& kind, const WideString& name);

 private:
  // The connection dialog (on the main thread): false when cancelled.
  bool AskConnection(WideString& connectionString);
};

}  // namespace dozo
