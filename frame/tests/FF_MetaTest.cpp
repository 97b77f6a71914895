// The older engine's pages to PDF through the stand-in of the external export library.
#include "FF_Meta.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FakeMapLibrary.h"
#include "GuiCanvas.h"
#include "GuiMetafile.h"
#include "QELFF2.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
uint32_t U32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  return v;
}

class PagesToPDF : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("dozo-ffmeta-" + std::to_string(::getpid()));
  TfrCallLog log;
  TRecordingFrPreview preview{&log};

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "settings");
    fs::create_directories(dir / "host");
    // A blank in the temp folder: the page names need quoting in the list.
    fs::create_directories(dir / "tmp base");
    OverrideSettingsFolder((dir / "settings").string());
    OverrideExecutableFilePath(Utf8ToWide((dir / "host" / "kelvra").string()));
    OverridePrivateTempBase((dir / "tmp base").string());
    EnsureUiApplication();
    preview.pages = {{0, 0, 80, 120}, {0, 0, 60, 60}, {0, 0, 80, 120}};
    preview.pageColors = {0x0000FF, 0x00FF00, 0xFF0000};
  }
  void TearDown() override {
    OverridePrivateTempBase("");
    OverrideSettingsFolder("");
    OverrideExecutableFilePath(u"");
    fs::remove_all(dir);
  }
  // The stand-in beside the host program, held open to read its record.
  std::unique_ptr<test::FakeLibrary> Plant() {
    return std::make_unique<test::FakeLibrary>(test::PlantFakeLibrary(dir / "host", "obexport.so"));
  }
  std::string Temp() const { return PrivateTempFolder() + "/"; }
};

TEST_F(PagesToPDF, PagesAreWrittenAsWhiteNumberedMetafilesOfTheFirstPagesSize) {
  std::vector<WideString> names;
  WritePreviewPages(preview, Utf8ToWide(Temp()), names);
  ASSERT_EQ(names.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(names[size_t(i)], Utf8ToWide(Temp() + "Page" + std::to_string(i) + ".emf"));
    const std::string b = Bytes(WideToUtf8(names[size_t(i)]));
    ASSERT_GT(b.size(), 200u);
    EXPECT_EQ(U32At(b, 0), 1u);            // the header record
    EXPECT_EQ(U32At(b, 40), 0x464D4520u);  // " EMF"
    EXPECT_EQ(U32At(b, 48), uint32_t(b.size()));
    // Every page has the first page's size.
    EXPECT_EQ(U32At(b, 16), 79u);
    EXPECT_EQ(U32At(b, 20), 119u);
  }
  // The picture: white around, the page's colour inside (bottom-up rows, BGR).
  const std::string b = Bytes(WideToUtf8(names[0]));
  const size_t bits = 108 + 120;
  EXPECT_EQ(U32At(b, bits), 0xFFFFFFu);                           // a corner
  EXPECT_EQ(U32At(b, bits + (size_t(60) * 80 + 40) * 4), 0xFF0000u);  // red as 0x00BBGGRR 0x0000FF
  EXPECT_EQ(log, (std::vector<std::string>{"preview.draw 0", "preview.draw 1", "preview.draw 2"}));
}

TEST_F(PagesToPDF, TheListIsTheCommaTextWithStarsAndNamesWithBlanksQuoted) {
  EXPECT_EQ(EMFListText({u"/t/Page0.emf", u"/t/Page1.emf"}), "/t/Page0.emf*/t/Page1.emf");
  EXPECT_EQ(EMFListText({u"/my docs/Page0.emf", u"/t/Page1.emf"}), "\"/my docs/Page0.emf\"*/t/Page1.emf");
  EXPECT_EQ(EMFListText({}), "");
}

TEST_F(PagesToPDF, TheLibraryGetsThePageListAndThePagesAreDeletedAfterwards) {
  auto fake = Plant();
  ASSERT_TRUE(fake->Loaded());
  const std::string pdf = (dir / "out.pdf").string();
  ASSERT_TRUE(ExportPreviewToPDF(preview, Utf8ToWide(pdf)));
  EXPECT_EQ(fake->Record().export_calls, 1);
  const std::string t = Temp();
  EXPECT_EQ(std::string(fake->Record().emf_files),
            "\"" + t + "Page0.emf\"*\"" + t + "Page1.emf\"*\"" + t + "Page2.emf\"");
  EXPECT_EQ(std::string(fake->Record().pdf_file), pdf);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(fs::exists(t + "Page" + std::to_string(i) + ".emf"));
}

TEST_F(PagesToPDF, PagesWrittenBeforeAFailureAreDeletedToo) {
  auto fake = Plant();
  // The second page's drawing fails: the first page's file was written already.
  struct TFailSecond : TRecordingFrPreview {
    using TRecordingFrPreview::TRecordingFrPreview;
    void DrawPage(int index, TCanvas& canvas, const TRect& rect) override {
      if (index == 1) {
        ASSERT_TRUE(fs::exists(PrivateTempFolder() + "/Page0.emf"));
        throw EfrObjectError(u"The page cannot be drawn");
      }
      TRecordingFrPreview::DrawPage(index, canvas, rect);
    }
  } failing(&log);
  failing.pages = preview.pages;
  EXPECT_THROW(ExportPreviewToPDF(failing, u"/nowhere/out.pdf"), EfrObjectError);
  EXPECT_EQ(fake->Record().export_calls, 0);
  EXPECT_FALSE(fs::exists(Temp() + "Page0.emf"));
}

TEST_F(PagesToPDF, WithoutTheLibraryNothingIsWrittenAndAPDFExportGivesFalse) {
  EXPECT_FALSE(ExportPreviewToPDF(preview, Utf8ToWide((dir / "out.pdf").string())));
  EXPECT_TRUE(log.empty());
  // Through the document: no file, so the export reports failure.
  auto engine = std::make_unique<TRecordingFrEngine>();
  TRecordingFrEngine* e = engine.get();
  SetFrEngine(std::move(engine));
  {
    auto doc = CreateDocument<TFreeformDoc2>(nullptr, uint8_t(3), nullptr);
    static_cast<TRecordingFrPreview&>(*doc->PreviewControl).pages = preview.pages;
    EXPECT_FALSE(doc->ExportAvailable());
    TExportRequest r;
    r.Kind = ekPDF;
    r.FileName = Utf8ToWide((dir / "report.pdf").string());
    EXPECT_FALSE(doc->ExportToFile(r));
    EXPECT_FALSE(fs::exists(dir / "report.pdf"));
    // With the library the same request reaches it.
    auto fake = Plant();
    EXPECT_TRUE(doc->ExportAvailable());
    doc->ExportToFile(r);
    EXPECT_EQ(fake->Record().export_calls, 1);
    EXPECT_EQ(std::string(fake->Record().pdf_file), (dir / "report.pdf").string());
  }
  (void)e;
  SetFrEngine(nullptr);
}

}  // namespace
