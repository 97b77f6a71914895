// Generates the data file of a client view:
//   dozo-generate <world-folder> <database> <view> <output-file>
// The world folder is a program folder of the client database stand-in (see nsf-fixture).
// Progress goes to the terminal; at the end a summary: rows, fields, file size and time.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Class_LotusNotes.h"
#include "NotesWorld.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "SRF_Reader.h"
#include "qelLNDataSet.h"
#include "qelLNUtils.h"
#include "uCoreNotesConsts.h"
#include "uDSALNDB.h"

namespace {

using namespace dozo;

// Message boxes of a run are printed, not shown.
class TerminalDialogs : public IDialogService {
 public:
  int MessageBox(const WideString& text, const WideString& caption, uint32_t) override {
    std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
    return id::OK;
  }
};

void Progress(void*, const char* message, int32_t, bool& cont) {
  std::fprintf(stderr, "\r%s", message);
  std::fflush(stderr);
  cont = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <world-folder> <database> <view> <output-file>\n", argv[0]);
    return 2;
  }
  const std::string world = argv[1];
  if (!std::filesystem::is_directory(world)) {
    std::fprintf(stderr, "dozo-generate: the world folder %s does not exist\n", world.c_str());
    return 2;
  }
  try {
    SetAnsiCodePage(1252);
    SetMainThread();
    SetDialogs(std::make_shared<TerminalDialogs>());
    StartupCoreNotesConsts();
    NotesWorld::SetProgramDirectory(world);
    InitNotes();
    StartupLNUtils();
    StartupLNDataSetClasses();

    const auto start = std::chrono::steady_clock::now();
    const AnsiString output = std::filesystem::absolute(argv[4]).string();
    TDSALNDB db;
    db.SetServerDB(u"", Utf8ToWide(argv[2]));
    TDateTime since = 0;
    const bool ok = db.GenerateDozoFile(output, since, true, nullptr, Utf8ToWide(argv[3]), 0, nullptr, Progress,
                                        nullptr);
    std::fprintf(stderr, "\n");
    if (!ok) {
      std::fprintf(stderr, "dozo-generate: no file was written\n");
      return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto reader = TDozoReader::CreateFromFile(Utf8ToWide(output));
    reader->Open();
    std::printf("%s: %d rows, %d fields, %ju bytes, %.2f s\n", output.c_str(), reader->GetRecordCount(),
                reader->GetFieldCount(), std::uintmax_t(std::filesystem::file_size(output)), seconds);
    return 0;
  } catch (const Exception& e) {
    std::fprintf(stderr, "\ndozo-generate: %s\n", WideToUtf8(e.Message()).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\ndozo-generate: %s\n", e.what());
  }
  return 1;
}
