// A process killed at any moment while it saves leaves the old file or the new one, never a
// truncated or empty one, and what it leaves beside the file is swept by the next write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "MorDataEncryption.h"
#include "MorSerializer.h"
#include "RtlFileReplace.h"
#include "RtlStreams.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"
#include "XmlDom.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

constexpr int kKills = 25;

std::string Folder(const char* what) {
  std::string f = ::testing::TempDir() + "crashsafe-" + what + "-" + std::to_string(::getpid());
  fs::remove_all(f);
  fs::create_directories(f);
  return f;
}

size_t TemporariesOf(const std::string& target) {
  const std::string prefix = ReplacingTempPrefix(target);
  size_t n = 0;
  for (auto& e : fs::directory_iterator(fs::path(target).parent_path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
  return n;
}

// Saves version 0 once, then runs a child that saves versions 1, 0, 1, ... without end and
// kills it at random moments (fixed seed) within about two saves; after each kill the file
// must be one of the two versions. Returns how many temporaries the kills left behind.
size_t KillWhileSaving(const std::string& target, const std::function<void(int)>& save,
                       const std::function<int()>& versionOnDisk) {
  save(0);
  const auto t0 = std::chrono::steady_clock::now();
  save(1);
  save(0);
  const auto oneSave = std::max<int64_t>(
      1, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count() / 2);
  std::mt19937 rng(22);
  size_t left = 0;
  for (int k = 0; k < kKills; ++k) {
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        for (int v = 1;; v ^= 1) save(v);
      } catch (...) {
        ::_exit(3);
      }
    }
    EXPECT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % static_cast<uint32_t>(2 * oneSave + 1)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const int v = versionOnDisk();
    EXPECT_TRUE(v == 0 || v == 1) << "kill " << k << " left a damaged file";
    left += TemporariesOf(target);
    SweepReplacingTemps(target);  // what the next write or start-up does
    EXPECT_EQ(TemporariesOf(target), 0u) << "kill " << k;
  }
  ::testing::Test::RecordProperty("temporaries_swept", static_cast<int>(left));
  return left;
}

// A settings-like document whose two versions differ in every element.
std::unique_ptr<TXmlDocument> SettingsDocument(int version) {
  auto doc = std::make_unique<TXmlDocument>();
  TXmlNode root = doc->CreateDocumentElement(u"MorApp");
  root.SetAttribute(u"Version", version ? u"1" : u"0");
  TXmlNode managers = root.AppendElement(u"Managers");
  for (int i = 0; i < 4000; ++i)
    managers.AppendElement(u"Item").SetAttribute(u"Value", Utf8ToWide(std::to_string(i * 7 + version)));
  return doc;
}

int VersionOf(TXmlDocument& doc) {
  TXmlNode root = doc.DocumentElement();
  if (!root) return -1;
  const WideString v = root.GetAttribute(u"Version");
  const int version = v == u"1" ? 1 : v == u"0" ? 0 : -1;
  auto items = root.FindChildElement(u"Managers").FindChildElements(u"Item");
  if (items.size() != 4000u || items.back().GetAttribute(u"Value") != Utf8ToWide(std::to_string(3999 * 7 + version)))
    return -1;
  return version;
}

}  // namespace

TEST(CrashSafeSave, EncipheredSettingsAreOldOrNewAfterAKill) {
  const std::string target = Folder("enc") + "/settings.ias";
  std::unique_ptr<TXmlDocument> docs[2] = {SettingsDocument(0), SettingsDocument(1)};
  KillWhileSaving(
      target,
      [&](int v) {
        TXMLWriter writer;
        writer.SetDOM(docs[v].get());
        writer.SaveToEncryptedFile(Utf8ToWide(target), "");
      },
      [&] {
        TXMLReader reader;
        reader.CreateOwnDOM();
        try {
          reader.LoadFromEncryptedFile(Utf8ToWide(target), "");
        } catch (const Exception&) {
          return -1;
        }
        return VersionOf(*reader.DOM());
      });
  fs::remove_all(fs::path(target).parent_path());
}

TEST(CrashSafeSave, PlainSettingsAreOldOrNewAfterAKill) {
  const std::string target = Folder("plain") + "/settings.ias";
  std::unique_ptr<TXmlDocument> docs[2] = {SettingsDocument(0), SettingsDocument(1)};
  KillWhileSaving(
      target,
      [&](int v) {
        TXMLWriter writer;
        writer.SetDOM(docs[v].get());
        writer.SaveToFile(Utf8ToWide(target));
      },
      [&] {
        TXmlDocument doc;
        try {
          doc.LoadFromFile(target);
        } catch (const Exception&) {
          return -1;
        }
        return VersionOf(doc);
      });
  fs::remove_all(fs::path(target).parent_path());
}

TEST(CrashSafeSave, DataFilesAreOldOrNewAfterAKill) {
  const std::string target = Folder("dozo") + "/view.dozo";
  const int rows[2] = {3000, 6000};
  KillWhileSaving(
      target,
      [&](int v) {
        auto w = TDozoWriter::CreateFile(Utf8ToWide(target), deUtf16LE);
        w->AddFieldDef("N", dzInteger);
        w->AddFieldDef("S", dzString);
        w->WriteHeader();
        for (int r = 0; r < rows[v]; ++r) {
          w->AddInteger(r);
          w->AddString("row " + std::to_string(r));
          w->PostRecord();
        }
        w->Close();
      },
      [&] {
        try {
          auto reader = TDozoReader::CreateFromFile(Utf8ToWide(target));
          const int n = reader->GetRecordCount();
          return n == rows[0] ? 0 : n == rows[1] ? 1 : -1;
        } catch (const Exception&) {
          return -1;
        }
      });
  fs::remove_all(fs::path(target).parent_path());
}
