// A small package whose layout entry unpacks to tens or hundreds of megabytes: the open refuses
// it naming the entry, and the process grows by far less than the entry. Its own test program,
// so that the peak it reads is the open's alone.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "FrameTestRoot.h"
#include "KelvraImpl.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "ZipArchive.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

long PeakKilobytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST(FramePackageMemory, AHugeLayoutEntryOfASmallPackageIsRefusedWithLittleMemory) {
  dozo::test::TFrameTestRoot dirs{"dozo-pkg-memory"};
  dirs.Enter();
  EnsureUiApplication();
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  StartupKelvraImpl();
  // The packages are made from files written piece by piece, so making them costs no memory.
  auto package = [&](const std::string& name, size_t megabytes) {
    const std::string layout = dirs.Doc(name + ".obwl");
    {
      std::ofstream out(layout, std::ios::binary);
      out << "<LAYOUT><PAGE pagetype=\"GRID\"/>";
      const std::string piece(1 << 20, ' ');
      for (size_t i = 0; i < megabytes; ++i) out << piece;
      out << "</LAYOUT>";
    }
    const std::string file = dirs.Doc(name);
    TZipArchive z;
    z.Open(file, true);
    z.AddFile("__report__/layout.obwl", layout);
    z.Commit();
    fs::remove(layout);
    EXPECT_LT(fs::file_size(file), 1u << 20);
    return file;
  };
  const std::string sixty = package("sixty.obwr", 60), big = package("big.obwr", 250);
  auto frame = std::make_unique<TCommonFrame>();
  const long before = PeakKilobytes();
  for (const std::string& file : {sixty, big}) {
    SCOPED_TRACE(file);
    dialogs->shown.clear();
    frame->OpenURL(u"FILE://" + Utf8ToWide(file));
    frame->TimerTimer();
    EXPECT_FALSE(frame->Loaded());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    const std::string text = WideToUtf8(dialogs->shown[0].text);
    EXPECT_EQ(text.rfind("Load failed. Error was:", 0), 0u) << text;
    EXPECT_NE(text.find("__report__/layout.obwl"), std::string::npos) << text;
    EXPECT_NE(text.find("limit"), std::string::npos) << text;
  }
  const long grown = PeakKilobytes() - before;
  EXPECT_LT(grown, 100 * 1024) << "the peak grew by " << grown << " KB";
  std::cout << "peak grew by " << grown << " KB" << std::endl;
  frame.reset();
  SetDialogs(nullptr);
  dirs.Leave();
}

}  // namespace
