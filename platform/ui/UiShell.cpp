#include "UiShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

#include "RtlServices.h"
#include "UiApplication.h"

namespace dozo {

namespace {

QString Q(const WideString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
WideString W16(const QString& s) { return WideString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

class TDesktopShell : public IShellService {
 public:
  bool OpenDocument(const WideString& pathOrUrl) override {
    const QString s = Q(pathOrUrl);
    // A name with a scheme is a URL; anything else is a file, never parsed as a command.
    const QUrl url = QUrl(s, QUrl::StrictMode);
    const bool isUrl = url.isValid() && url.scheme().size() > 1;
    return QDesktopServices::openUrl(isUrl ? url : QUrl::fromLocalFile(QFileInfo(s).absoluteFilePath()));
  }

  bool Execute(const WideString& program, const std::vector<WideString>& args) override {
    QStringList list;
    for (const WideString& a : args) list << Q(a);
    return QProcess::startDetached(Q(program), list);
  }

  WideString FindProgramFor(const WideString& fileName) override {
    // The desktop's default program for the file's type, as xdg-mime names it.
    const QString type = QMimeDatabase().mimeTypeForFile(Q(fileName)).name();
    const QString tool = QStandardPaths::findExecutable("xdg-mime");
    if (tool.isEmpty() || type.isEmpty()) return {};
    QProcess p;
    p.start(tool, {"query", "default", type});
    if (!p.waitForFinished(3000) || p.exitCode() != 0) return {};
    return W16(QString::fromUtf8(p.readAllStandardOutput()).trimmed());
  }
};

}  // namespace

void InstallDesktopShell() {
  EnsureUiApplication();
  SetShell(std::make_shared<TDesktopShell>());
}

}  // namespace dozo
