#pragma once
// A wide edit and a hint window that draws its text wide. The window layer is wide throughout,
// so the edit keeps its text as it is typed or set; only the 8-bit password character of the
// class library's edit is kept beside the wide one, for code that still reads it.
#include <cstdint>

#include "RtlStrings.h"
#include "UiControls.h"

class QLineEdit;

namespace dozo {

class TMorCustomUnicodeEdit : public TWinControl {
 public:
  explicit TMorCustomUnicodeEdit(TComponent* owner = nullptr);
  ~TMorCustomUnicodeEdit() override;

  WideString Text() const;
  void SetText(const WideString& text);
  // The wide password character (0: the text shows as typed). Reading it first takes over an
  // 8-bit password character that 8-bit code set since.
  WideChar PasswordChar();
  void SetPasswordChar(WideChar c);
  // The 8-bit password character: the wide one below 256, else "*".
  char AnsiPasswordChar() const { return ansiPasswordChar_; }
  void SetAnsiPasswordChar(char c);
  int32_t MaxLength() const;
  void SetMaxLength(int32_t length);  // 0: no limit
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  QLineEdit* LineEdit() const { return edit_; }

  TNotifyEvent OnChange;

  // The 8-bit form of a wide character: itself below 256, else "*".
  static char AnsiFormOf(WideChar c) { return c < 256 ? static_cast<char>(c) : '*'; }

 private:
  void ApplyPasswordChar();
  QLineEdit* edit_;
  WideChar passwordChar_ = 0;
  char ansiPasswordChar_ = 0;
};

class TMorUnicodeEdit : public TMorCustomUnicodeEdit {
 public:
  using TMorCustomUnicodeEdit::TMorCustomUnicodeEdit;
};

// A hint window whose 8-bit text holds UTF-8; it is decoded and measured and drawn wide.
class TMorUniHintWindow : public TCustomControl {
 public:
  explicit TMorUniHintWindow(TComponent* owner = nullptr);

  const Utf8String& Caption() const { return caption_; }
  // Sizes the window to the text's extent + 6 wide and + 4 high.
  void SetCaption(const Utf8String& utf8);
  // The rectangle a hint needs within maxWidth: word-wrapped, + 6 at the right and + 2 at the
  // bottom.
  TRect CalcHintRect(int32_t maxWidth, const Utf8String& hint);
  // Shows hint in rect (screen coordinates).
  void ActivateHint(const TRect& rect, const Utf8String& hint);

 protected:
  void Paint() override;

 private:
  Utf8String caption_;
};

}  // namespace dozo
