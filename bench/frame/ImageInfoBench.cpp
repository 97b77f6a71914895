// Picture headers beside one plain read of the same file: a non-image (the JPEG scan then runs
// through the whole file) and a JPEG whose frame header follows large application segments.
// Sizes in MB: DOZO_IMAGEINFO_BENCH_TEXT_MB (default 2; full 20) and DOZO_IMAGEINFO_BENCH_JPEG_MB
// (default 1; full 5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DCImageInfo.h"
#include "RtlStrings.h"

namespace dozo {
namespace {

namespace fs = std::filesystem;

size_t EnvMB(const char* name, size_t def) {
  const char* s = std::getenv(name);
  return (s && *s ? static_cast<size_t>(std::strtoull(s, nullptr, 10)) : def) * 1024 * 1024;
}

struct Files {
  fs::path dir, text, jpeg;
  Files() {
    dir = fs::temp_directory_path() / ("dozo-imageinfo-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    text = dir / "notes.txt";
    jpeg = dir / "photo.jpg";
    {
      std::ofstream out(text, std::ios::binary);
      std::string line = "Region;Product;Amount;A line of text that is no picture at all\n";
      for (size_t done = 0; done < EnvMB("DOZO_IMAGEINFO_BENCH_TEXT_MB", 2); done += line.size()) out << line;
    }
    {
      std::ofstream out(jpeg, std::ios::binary);
      out.write("\xFF\xD8", 2);
      const size_t target = EnvMB("DOZO_IMAGEINFO_BENCH_JPEG_MB", 1);
      std::string segment(65535 - 2, 'x');
      for (size_t done = 0; done < target; done += 65537) {
        out.write("\xFF\xE1\xFF\xFF", 4);
        out.write(segment.data(), std::streamsize(segment.size()));
      }
      const unsigned char frame[] = {0xFF, 0xC0, 0, 17, 8, 0x04, 0x38, 0x07, 0x80, 3};
      out.write(reinterpret_cast<const char*>(frame), sizeof frame);
      out.write("\xFF\xD9", 2);
    }
  }
  ~Files() { fs::remove_all(dir); }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

void ReadHeader(benchmark::State& state, const fs::path& file) {
  const WideString name = Utf8ToWide(file.string());
  for (auto _ : state) {
    TDCImageInfo info;
    info.ReadImageInfo(name);
    benchmark::DoNotOptimize(info.Width);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(file)));
}

void PlainRead(benchmark::State& state, const fs::path& file) {
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    FILE* f = std::fopen(file.c_str(), "rb");
    size_t sum = 0, got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) sum += size_t(buffer[got - 1]);
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(file)));
}

void BM_ImageInfo_NonImage(benchmark::State& state) { ReadHeader(state, TheFiles().text); }
void BM_PlainRead_NonImage(benchmark::State& state) { PlainRead(state, TheFiles().text); }
void BM_ImageInfo_Jpeg(benchmark::State& state) { ReadHeader(state, TheFiles().jpeg); }
void BM_PlainRead_Jpeg(benchmark::State& state) { PlainRead(state, TheFiles().jpeg); }

BENCHMARK(BM_ImageInfo_NonImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead_NonImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageInfo_Jpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead_Jpeg)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dozo

BENCHMARK_MAIN();
