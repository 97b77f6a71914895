// Writing a report package with the frame (work folder, old file kept aside, zip with progress)
// beside plain libzip calls adding the same file, and unpacking its data entry to a temporary
// beside a plain libzip read loop into a file. Size of the data entry: DOZO_FRAME_BENCH_PACKAGE_MB
// (default 2; full 200).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "KelvraImpl.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "ZipArchive.h"
#include "uAlert.h"

namespace dozo {
namespace {
namespace fs = std::filesystem;

size_t PackageBytes() {
  const char* s = std::getenv("DOZO_FRAME_BENCH_PACKAGE_MB");
  return (s && *s ? std::strtoull(s, nullptr, 10) : 2) * 1024 * 1024;
}

struct TBenchEnv {
  fs::path dir = fs::temp_directory_path() / ("dozo-pkgbench-" + std::to_string(::getpid()));
  std::string data;  // a data file's bytes: records of numbers and repeated texts
  std::string dataFile;
  TBenchEnv() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AlertLoggingOn = false;
    fs::create_directories(dir / "tmp");
    OverridePrivateTempBase((dir / "tmp").string());
    EnsureUiApplication();
    StartupKelvraImpl();
    const size_t n = PackageBytes();
    data.reserve(n + 64);
    uint32_t x = 12345;
    while (data.size() < n) {
      x = x * 1103515245 + 12345;
      data += "record " + std::to_string(x % 100000) + ";customer " + std::to_string((x >> 8) % 500) + ";";
    }
    data.resize(n);
    dataFile = (dir / "gridquery.dozo").string();
    std::ofstream(dataFile, std::ios::binary) << data;
  }
  ~TBenchEnv() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

TBenchEnv& Env() {
  static TBenchEnv env;
  return env;
}

struct TBenchDoc : IFrameDocument {
  void SetDocumentCaption(const WideString&) override {}
  bool LoadData(const WideString&) override { return true; }
  bool LoadReport() override { return true; }
  void WritePackageFiles(const WideString& d, const WideString&, const WideString& l) override {
    fs::copy_file(Env().dataFile, WideToUtf8(d), fs::copy_options::overwrite_existing);
    std::ofstream(WideToUtf8(l)) << "<LAYOUT/>";
  }
};

class TBenchFrame : public TCommonFrame {
 public:
  void Use() {
    document_ = std::make_unique<TBenchDoc>();
    typeCode_ = 4;
  }
};

void BM_FrameWritePackage(benchmark::State& state) {
  TBenchEnv& env = Env();
  TBenchFrame f;
  f.Use();
  const WideString target = Utf8ToWide((env.dir / "frame.obwr").string());
  for (auto _ : state) f.WritePackage(target);
  state.SetBytesProcessed(state.iterations() * env.data.size());
}
BENCHMARK(BM_FrameWritePackage)->Unit(benchmark::kMillisecond);

void BM_PlainLibzipWrite(benchmark::State& state) {
  TBenchEnv& env = Env();
  const std::string target = (env.dir / "plain.obwr").string();
  const std::string layout = (env.dir / "layout.obwl").string();
  std::ofstream(layout) << "<LAYOUT/>";
  for (auto _ : state) {
    ::unlink(target.c_str());
    int err = 0;
    zip_t* z = zip_open(target.c_str(), ZIP_CREATE, &err);
    zip_file_add(z, "__report__/gridquery.dozo", zip_source_file(z, env.dataFile.c_str(), 0, -1), 0);
    zip_file_add(z, "__report__/layout.obwl", zip_source_file(z, layout.c_str(), 0, -1), 0);
    if (zip_close(z) != 0) state.SkipWithError("zip_close failed");
  }
  state.SetBytesProcessed(state.iterations() * env.data.size());
}
BENCHMARK(BM_PlainLibzipWrite)->Unit(benchmark::kMillisecond);

std::string MakePackage() {
  TBenchEnv& env = Env();
  const std::string pkg = (env.dir / "read.obwr").string();
  if (!fs::exists(pkg)) {
    TZipArchive z;
    z.Open(pkg, true);
    z.AddFile("__report__/gridquery.dozo", env.dataFile);
    z.Commit();
  }
  return pkg;
}

void BM_FrameExtractPackageEntry(benchmark::State& state) {
  const std::string pkg = MakePackage();
  TBenchFrame f;
  f.WorkingZip().Open(pkg);
  f.WorkingZip().SetOnProgress([&](int p) { f.UnzipProgress(p); });
  for (auto _ : state) {
    const WideString t = f.ExtractPackageEntry(u"gridquery.dozo");
    ::unlink(WideToUtf8(t).c_str());
    UnregisterFrameTempFile(t);
  }
  state.SetBytesProcessed(state.iterations() * Env().data.size());
}
BENCHMARK(BM_FrameExtractPackageEntry)->Unit(benchmark::kMillisecond);

void BM_PlainLibzipExtract(benchmark::State& state) {
  const std::string pkg = MakePackage();
  const std::string out = (Env().dir / "plain.out").string();
  int err = 0;
  zip_t* z = zip_open(pkg.c_str(), ZIP_RDONLY, &err);
  std::string buf(65536, '\0');
  for (auto _ : state) {
    zip_file_t* zf = zip_fopen(z, "__report__/gridquery.dozo", 0);
    FILE* fp = std::fopen(out.c_str(), "wb");
    zip_int64_t n;
    while ((n = zip_fread(zf, buf.data(), buf.size())) > 0) std::fwrite(buf.data(), 1, static_cast<size_t>(n), fp);
    std::fclose(fp);
    zip_fclose(zf);
  }
  zip_discard(z);
  state.SetBytesProcessed(state.iterations() * Env().data.size());
}
BENCHMARK(BM_PlainLibzipExtract)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dozo
