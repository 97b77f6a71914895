#include "Util_Common.h"

#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlThread.h"
#include "Util_DSQCommon.h"
#include "qelFileTools.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {
constexpr char16_t kKey[] = u"Software\\Morvane\\Kelvra Client\\Form\\TKelvraX";
constexpr char16_t kValue[] = u"LastUsedFilePath";
}  // namespace

WideString GetLastUsedFolder() {
  try {
    TRegistry reg;
    if (reg.OpenKeyReadOnly(kKey) && reg.ValueExists(kValue)) {
      WideString v = reg.ReadString(kValue);
      if (!v.empty()) return v;
    }
  } catch (const std::exception&) {
    // An unreadable value falls back to the documents folder.
  }
  return AnsiToWide(GetDocumentsFolder());
}

void SetLastUsedFolder(const WideString& folder) {
  TRegistry reg;
  if (reg.OpenKey(kKey, true)) reg.WriteString(kValue, folder);
}

void OpenFileDialog(const WideString& fileName, bool layoutMode, WideString& result) {
  result = fileName;
  if (!fileName.empty()) return;
  TFileChoice c;
  if (layoutMode) {
    c.DefaultExt = u"obwl";
    c.Filter = u"Layout File (*.obwl)|*.obwl";
  } else {
    c.DefaultExt = u"dozo;obwd;obwr";
    c.Filter =
        u"Report Files (*.dozo;*.obwd;*.obwr)|*.dozo;*.obwd;*.obwr|Report DOZO File (*.dozo)|*.dozo|"
        u"Report Data Files (*.obwd)|*.obwd|Report Files (*.obwr)|*.obwr";
  }
  c.InitialDir = GetLastUsedFolder();
  c.FileMustExist = true;
  c.Title = W(ProductName()) + u" - " + Translate(layoutMode ? u"Open Layout" : u"Open");
  const bool ok = Dialogs().OpenDialog(c) && !c.FileName.empty();
  if (ok) {
    result = c.FileName;
    SetLastUsedFolder(ExtractFilePath(c.FileName));
  }
  ProcessMessages();
}

namespace {
bool gAnalyzeOption = true;
}  // namespace

bool GlobalAnalyzeOption() { return gAnalyzeOption; }
void SetGlobalAnalyzeOption(bool on) { gAnalyzeOption = on; }

}  // namespace dozo
