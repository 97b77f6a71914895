#pragma once
// Inside the ui layer only: text between our strings and Qt's, and a control's widget as the Qt
// class that backs it.
#include <QString>

#include "RtlStrings.h"
#include "UiControls.h"

namespace dozo::uiqt {

inline QString Q(const WideString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
inline WideString W16(const QString& s) {
  return WideString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

template <class W>
W* As(const TWinControl* c) {
  return static_cast<W*>(c->Widget());
}

}  // namespace dozo::uiqt
