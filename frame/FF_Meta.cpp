#include "FF_Meta.h"

#include <cstdio>

#include "GuiMetafile.h"
#include "RtlClasses.h"
#include "RtlFormat.h"
#include "RtlTempFolder.h"
#include "qelDLL.h"

namespace dozo {

void WritePreviewPages(IfrPreview& preview, const WideString& folder, std::vector<WideString>& written) {
  const int count = preview.PageCount();
  if (count <= 0) return;
  const TRect first = preview.PageBounds(0);
  const int32_t width = first.Right - first.Left, height = first.Bottom - first.Top;
  TDrawableMetafile metafile;
  for (int i = 0; i < count; ++i) {
    metafile.SetSize(width, height);  // a new white page
    preview.DrawPage(i, metafile.Canvas(), TRect{0, 0, width, height});
    const WideString name = folder + WideFormat(u"Page%d.emf", {i});
    written.push_back(name);
    metafile.SaveToFile(name);
  }
}

AnsiString EMFListText(const std::vector<WideString>& files) {
  TStringList list;
  for (const WideString& f : files) list.Add(WideToAnsi(f));
  AnsiString text = list.CommaText();
  for (char& c : text)
    if (c == ',') c = '*';
  return text;
}

bool ExportPreviewToPDF(IfrPreview& preview, const WideString& pdfFile) {
  TLibHandle library = LoadProductLibrary(kExportLibraryName);
  if (!library) return false;
  struct TUnload {
    TLibHandle h;
    ~TUnload() { FreeProductLibrary(h); }
  } unload{library};
  auto proc = reinterpret_cast<TExportEMFtoPDFProc>(GetLibraryProc(library, "ExportEMFtoPDF"));
  if (!proc) return false;
  std::vector<WideString> files;
  struct TDeleteFiles {
    std::vector<WideString>& f;
    ~TDeleteFiles() {
      for (const WideString& name : f) std::remove(WideToUtf8(name).c_str());
    }
  } cleanup{files};
  WritePreviewPages(preview, Utf8ToWide(PrivateTempFolder()) + u"/", files);
  const AnsiString list = EMFListText(files);
  const AnsiString target = WideToAnsi(pdfFile);
  proc(list.c_str(), target.c_str());
  return true;
}

}  // namespace dozo
