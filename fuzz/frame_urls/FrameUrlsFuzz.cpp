// The URL connections' and HTML viewer's readers of outside text: resource URLs, package entry
// URLs, file URL names, resource names of the resources map, a streamed "Resources" value, and
// HTML with its links. The first byte picks the reader; the rest is the input. Nothing here
// touches the network or reads a file outside the package made at start.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "RtlSystem.h"
#include "UrlConId.h"
#include "ZipArchive.h"
#include "obHTMLResources.h"
#include "obHTMLViewer.h"

#include <QImage>

using namespace dozo;

namespace {

const std::string& Package() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string& name = *new std::string([] {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dozo-fuzz-urls-" + std::to_string(::getpid()) + ".obwr")).string();
    TZipArchive zip;
    zip.Open(path, true);
    zip.AddBuffer("logo.gif", "GIF89a");
    zip.AddBuffer("__report__/page.htm", "<p>x</p>");
    zip.Commit();
    std::atexit([] { std::filesystem::remove(Package()); });
    RegisterResource(kMainModule, u"GIF", u"logo", "GIF89a-res");
    RegisterResource(kMainModule, u"HTML", u"index.htm", "<p>res</p>");
    return path;
  }());
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string& package = Package();
  switch (data[0] % 6) {
    case 0: {
      TResourceConnection conn;
      try {
        conn.Get("res:///" + text);
        if (conn.Data->Size() == 0 || conn.GetStatusCode() != 200) __builtin_trap();
      } catch (const EURLConnectionError&) {
        if (conn.GetStatusCode() != 404) __builtin_trap();
      }
      break;
    }
    case 1: {
      TZipConnection conn;
      conn.ZipFileName = package;
      conn.Get("obwr://" + text);
      const int64_t n = conn.Data->Size();
      if (conn.GetStatusCode() != 200 || (n != 0 && n != 6 && n != 8)) __builtin_trap();
      break;
    }
    case 2: {
      const std::string name = TFileConnection::FileNameOf("file://" + text);
      if (name.size() > text.size()) __builtin_trap();
      break;
    }
    case 3: {
      // Only our own schemes: no request leaves the process.
      TobHTMLResourcesMap map;
      const bool own = text.rfind("res:", 0) == 0 || text.rfind("obwr:", 0) == 0;
      TMemoryStream* found = map.GetResource(own ? text : "res:///" + text);
      if (found && (found->Size() == 0 || map.Count() != 1)) __builtin_trap();
      break;
    }
    case 4: {
      TobHTMLResourcesMapItem item;
      TMemoryStream value;
      value.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
      value.SetPosition(0);
      item.ReadResources(value);
      TMemoryStream back;
      item.WriteResources(back);
      if (back.Size() != static_cast<int64_t>(text.size())) __builtin_trap();
      break;
    }
    default: {
      EnsureGuiApplication();
      TobHTMLViewer viewer(nullptr, nullptr);
      viewer.SetHTML(text);
      QImage image(120, 80, QImage::Format_RGB32);
      TCanvas canvas(&image);
      viewer.Paint(canvas, Rect(0, 0, 200, 100), Rect(0, 0, 120, 80));
      AnsiString url;
      for (int y = 0; y < 100; y += 10)
        if (viewer.HotSpotAt(5, y, url) && url.empty()) __builtin_trap();
      const TPoint size = viewer.MeasureContent(150);
      if (size.X < 0 || size.Y < 0) __builtin_trap();
      break;
    }
  }
  return 0;
}
