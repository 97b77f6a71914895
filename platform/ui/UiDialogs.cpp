#include "UiDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "RtlStrUtils.h"
#include "UiApplication.h"
#include "UiPrintDialog.h"

namespace dozo {

DOZO_CLASS_IMPL(TFontDialog) {}
DOZO_CLASS_IMPL(TColorDialog) {}
DOZO_CLASS_IMPL(TOpenDialog) {}
DOZO_CLASS_IMPL(TSaveDialog) {}

namespace {

QString Q(const WideString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
WideString W16(const QString& s) { return WideString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

bool HasButton(const TMsgDlgButtons& b, TMsgDlgBtn x) { return std::find(b.begin(), b.end(), x) != b.end(); }

// The service that shows Qt's own dialogs, parented to the active window.
class TDesktopDialogs : public IDialogService {
 public:
  void MessageBeep(uint32_t) override { QApplication::beep(); }
  int MessageBox(const WideString& text, const WideString& caption, uint32_t flags) override {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(Q(caption));
    box.setText(Q(text));
    switch (flags & 0xF0) {
      case mb::IconError: box.setIcon(QMessageBox::Critical); break;
      case mb::IconQuestion: box.setIcon(QMessageBox::Question); break;
      case mb::IconWarning: box.setIcon(QMessageBox::Warning); break;
      case mb::IconInformation: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    struct B { QMessageBox::StandardButton qt; int answer; };
    std::vector<B> buttons;
    switch (flags & 0x0F) {
      case mb::OKCancel: buttons = {{QMessageBox::Ok, id::OK}, {QMessageBox::Cancel, id::Cancel}}; break;
      case mb::AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, id::Abort}, {QMessageBox::Retry, id::Retry}, {QMessageBox::Ignore, id::Ignore}};
        break;
      case mb::YesNoCancel:
        buttons = {{QMessageBox::Yes, id::Yes}, {QMessageBox::No, id::No}, {QMessageBox::Cancel, id::Cancel}};
        break;
      case mb::YesNo: buttons = {{QMessageBox::Yes, id::Yes}, {QMessageBox::No, id::No}}; break;
      case mb::RetryCancel: buttons = {{QMessageBox::Retry, id::Retry}, {QMessageBox::Cancel, id::Cancel}}; break;
      default: buttons = {{QMessageBox::Ok, id::OK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons) all |= b.qt;
    box.setStandardButtons(all);
    const size_t def = (flags & mb::DefButton3) ? 2 : (flags & mb::DefButton2) ? 1 : 0;
    box.setDefaultButton(buttons[std::min(def, buttons.size() - 1)].qt);
    const int pressed = box.exec();
    for (const B& b : buttons)
      if (b.qt == pressed) return b.answer;
    // Closed by the window's close box: what Escape gives.
    return HasCancel(flags) ? id::Cancel : DefaultMessageBoxAnswer(flags);
  }

  bool FontDialog(TFontChoice& font) override {
    QFont f(Q(font.Name), font.Size);
    f.setBold(font.Style & 1);
    f.setItalic(font.Style & 2);
    f.setUnderline(font.Style & 4);
    f.setStrikeOut(font.Style & 8);
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, f, QApplication::activeWindow());
    if (!ok) return false;
    font.Name = W16(chosen.family());
    font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : font.Size;
    font.Style = uint8_t((chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0) |
                         (font.Effects && chosen.underline() ? 4 : 0) | (font.Effects && chosen.strikeOut() ? 8 : 0));
    return true;
  }

  bool ColorDialog(int32_t& color) override {
    const TColor rgb = ColorToRGB(color);
    QColor c = QColorDialog::getColor(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)), QApplication::activeWindow());
    if (!c.isValid()) return false;
    color = RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
    return true;
  }

  bool InputQuery(const WideString& caption, const WideString& prompt, WideString& value, bool password) override {
    bool ok = false;
    QString s = QInputDialog::getText(QApplication::activeWindow(), Q(caption), Q(prompt),
                                      password ? QLineEdit::Password : QLineEdit::Normal, Q(value), &ok);
    if (ok) value = W16(s);
    return ok;
  }

  bool OpenDialog(TFileChoice& c) override { return File(c, false); }
  bool SaveDialog(TFileChoice& c) override { return File(c, true); }
  bool PrintDialog(TPrintChoice& c) override { return RunPrintDialog(c, QApplication::activeWindow()); }

 private:
  static bool HasCancel(uint32_t flags) {
    const uint32_t k = flags & 0x0F;
    return k == mb::OKCancel || k == mb::YesNoCancel || k == mb::RetryCancel;
  }

  static bool File(TFileChoice& c, bool save) {
    QFileDialog d(QApplication::activeWindow(), Q(c.Title));
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile
                       : c.AllowMultiSelect ? QFileDialog::ExistingFiles
                                            : c.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!c.InitialDir.empty()) d.setDirectory(Q(c.InitialDir));
    if (!c.FileName.empty()) d.selectFile(Q(c.FileName));
    if (!c.DefaultExt.empty()) d.setDefaultSuffix(Q(c.DefaultExt));
    if (!c.OverwritePrompt) d.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = Q(QtFileFilter(c.Filter)).split(";;", Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
      d.setNameFilters(filters);
      if (c.FilterIndex >= 1 && c.FilterIndex <= filters.size()) d.selectNameFilter(filters[c.FilterIndex - 1]);
    }
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    c.Files.clear();
    for (const QString& f : d.selectedFiles()) c.Files.push_back(W16(f));
    c.FileName = c.Files.front();
    c.FilterIndex = int(filters.indexOf(d.selectedNameFilter())) + 1;
    if (c.FilterIndex < 1) c.FilterIndex = 1;
    return true;
  }
};

}  // namespace

void InstallDesktopDialogs() {
  EnsureUiApplication();
  SetDialogs(std::make_shared<TDesktopDialogs>());
}

uint32_t MessageDlgFlags(TMsgDlgType type, const TMsgDlgButtons& b) {
  uint32_t flags = 0;
  switch (type) {
    case mtWarning: flags = mb::IconWarning; break;
    case mtError: flags = mb::IconError; break;
    case mtInformation: flags = mb::IconInformation; break;
    case mtConfirmation: flags = mb::IconQuestion; break;
    case mtCustom: break;
  }
  if (HasButton(b, mbAbort) || HasButton(b, mbIgnore)) flags |= mb::AbortRetryIgnore;
  else if (HasButton(b, mbYes) && HasButton(b, mbCancel)) flags |= mb::YesNoCancel;
  else if (HasButton(b, mbYes) || HasButton(b, mbNo)) flags |= mb::YesNo;
  else if (HasButton(b, mbRetry)) flags |= mb::RetryCancel;
  else if (HasButton(b, mbCancel)) flags |= mb::OKCancel;
  return flags;
}

TModalResult MessageDlg(const WideString& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                        const WideString& caption) {
  static const char16_t* titles[] = {u"Warning", u"Error", u"Information", u"Confirm", u""};
  const WideString title = caption.empty() ? WideString(titles[int(type)]) : caption;
  // The id:: answers and the modal results share their numbers.
  return Dialogs().MessageBox(text, title, MessageDlgFlags(type, buttons));
}

void ShowMessage(const WideString& text) { Dialogs().MessageBox(text, {}, mb::OK); }

WideString InputBox(const WideString& caption, const WideString& prompt, const WideString& def) {
  WideString value = def;
  return InputQuery(caption, prompt, value) ? value : def;
}

bool InputQuery(const WideString& caption, const WideString& prompt, WideString& value) {
  WideString v = value;
  if (!Dialogs().InputQuery(caption, prompt, v, false)) return false;
  value = v;
  return true;
}

WideString QtFileFilter(const WideString& filter) {
  WideString out;
  size_t pos = 0;
  while (pos < filter.size()) {
    size_t bar = filter.find(u'|', pos);
    if (bar == WideString::npos) break;
    size_t end = filter.find(u'|', bar + 1);
    if (end == WideString::npos) end = filter.size();
    WideString title = filter.substr(pos, bar - pos);
    WideString masks = filter.substr(bar + 1, end - bar - 1);
    for (char16_t& ch : masks)
      if (ch == u';') ch = u' ';
    if (!out.empty()) out += u";;";
    // A title that already shows its masks keeps them once.
    out += title.find(u'(') != WideString::npos ? title : title + u" (" + masks + u")";
    pos = end + 1;
  }
  return out;
}

bool TFontDialog::Execute() {
  TFontChoice c;
  c.Name = font_.Name();
  c.Size = font_.Size();
  c.Style = font_.Style();
  c.Color = font_.Color();
  c.Charset = font_.Charset();
  c.Effects = std::find(Options.begin(), Options.end(), TFontDialogOption::fdEffects) != Options.end();
  c.ScreenOnly = Device == TFontDialogDevice::fdScreen;
  if (!Dialogs().FontDialog(c)) return false;
  font_.SetName(c.Name);
  font_.SetSize(c.Size);
  font_.SetStyle(c.Style);
  font_.SetColor(c.Color);
  font_.SetCharset(c.Charset);
  return true;
}

bool TColorDialog::Execute() {
  int32_t c = Color;
  if (!Dialogs().ColorDialog(c)) return false;
  Color = c;
  return true;
}

bool TOpenDialog::Has(TOpenOption o) const { return std::find(Options.begin(), Options.end(), o) != Options.end(); }

bool TOpenDialog::Run(bool save) {
  TFileChoice c;
  c.Title = Title;
  c.Filter = Filter;
  c.DefaultExt = DefaultExt;
  c.InitialDir = InitialDir;
  c.FileName = FileName;
  c.FilterIndex = FilterIndex;
  c.OverwritePrompt = Has(TOpenOption::ofOverwritePrompt);
  c.FileMustExist = Has(TOpenOption::ofFileMustExist);
  c.AllowMultiSelect = Has(TOpenOption::ofAllowMultiSelect);
  if (!(save ? Dialogs().SaveDialog(c) : Dialogs().OpenDialog(c))) return false;
  FileName = c.FileName;
  FilterIndex = c.FilterIndex;
  Files = c.Files;
  return true;
}

bool TOpenDialog::Execute() { return Run(false); }
bool TSaveDialog::Execute() { return Run(true); }

}  // namespace dozo
