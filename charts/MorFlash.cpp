#include "MorFlash.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RtlExceptions.h"
#include "RtlFileReplace.h"
#include "RtlNumbers.h"
#include "UiKeys.h"
#include "UiMenus.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorFlash) {}

namespace {

template <class S>
void ReplaceAll(S& text, const S& what, const S& with) {
  for (size_t at = text.find(what); at != S::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

template <class S, class C>
void ReplacePlaceholders(S& text, int32_t width, int32_t height, const C& convert) {
  // Width before the centre: "MOR_FLASH_WIDTH" is no part of the other names, so the order
  // only has to be the documented one.
  ReplaceAll(text, convert(kFlashWidthPlaceholder), convert(std::u16string_view(IntToStrW(width))));
  ReplaceAll(text, convert(kFlashHeightPlaceholder), convert(std::u16string_view(IntToStrW(height))));
  ReplaceAll(text, convert(kFlashCenterXPlaceholder), convert(std::u16string_view(IntToStrW(width / 2))));
  ReplaceAll(text, convert(kFlashCenterYPlaceholder), convert(std::u16string_view(IntToStrW(height / 2))));
}

TShiftState ShiftOfKeyFlags(uintptr_t wParam, TShiftState held) {
  const uint32_t k = LoWord(wParam);
  TShiftState s;
  if (k & mk::SHIFT) s.Include(ssShift);
  if (k & mk::CONTROL) s.Include(ssCtrl);
  if (k & mk::LBUTTON) s.Include(ssLeft);
  if (k & mk::RBUTTON) s.Include(ssRight);
  if (k & mk::MBUTTON) s.Include(ssMiddle);
  // The key flags carry no Alt; the message's own state does.
  if (held.Contains(ssAlt)) s.Include(ssAlt);
  return s;
}

}  // namespace

WideString ReplaceFlashPlaceholders(const WideString& text, int32_t width, int32_t height) {
  WideString r = text;
  ReplacePlaceholders(r, width, height, [](std::u16string_view v) { return WideString(v); });
  return r;
}

TMorFlash::TMorFlash(TComponent* owner) : chart::TChartPlayer(owner) {
  // Our player has no local-file security switch to turn off: it reads only the local file
  // named by "dataURL".
  SetMenu(false);
}

void TMorFlash::SetFlashVars(const WideString& vars) {
  flashVars_ = vars;
  chart::TChartPlayer::SetFlashVars(ExpandPlaceholders(vars));
}

WideString TMorFlash::ExpandPlaceholders(const WideString& text) {
  const int32_t w = Width(), h = Height();
  WideString result = ReplaceFlashPlaceholders(text, w, h);
  if (dataFile_.empty()) return result;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dataFile_, ec)) return result;
  std::string bytes;
  {
    std::ifstream in(dataFile_, std::ios::binary);
    if (!in) throw EFOpenError(u"Cannot open file \"" + Utf8ToWide(dataFile_) + u"\".");
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw EReadError(u"Cannot read file \"" + Utf8ToWide(dataFile_) + u"\".");
  }
  const std::string before = bytes;
  ReplacePlaceholders(bytes, w, h, [](std::u16string_view v) { return std::string(WideToUtf8(v)); });
  // A file whose placeholders were replaced before stays as it is.
  if (bytes != before) ReplaceFileContents(dataFile_, bytes);
  return result;
}

void TMorFlash::LoadMovie(const WideString& movieFile, const WideString& flashVars) {
  SetMovie(movieFile);
  SetFlashVars(flashVars);
}

void TMorFlash::Reload() {
  const WideString movie = Movie();
  SetMovie(u" ");
  SetMovie(movie);
  chart::TChartPlayer::SetFlashVars(u"");
  chart::TChartPlayer::SetFlashVars(ExpandPlaceholders(flashVars_));
}

void TMorFlash::Resize() {
  Reload();
  chart::TChartPlayer::Resize();
}

void TMorFlash::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  chart::TChartPlayer::MouseUp(button, shift, x, y);
  if (buttonPressed_) Click();
}

void TMorFlash::Click() {
  DoObjectVerb(chart::kShowVerb);
  chart::TChartPlayer::Click();
}

void TMorFlash::WndProc(TMessage& m) {
  // The context-menu key does nothing on a chart.
  if ((m.Msg == WM_KEYDOWN || m.Msg == WM_KEYUP) && m.WParam == vk::APPS) {
    m.Result = 0;
    return;
  }
  if (m.Msg < WM_MOUSEMOVE || m.Msg > WM_MOUSEWHEEL || ComponentState().Contains(TComponentStateItem::csDesigning)) {
    chart::TChartPlayer::WndProc(m);
    return;
  }
  const TShiftState shift = ShiftOfKeyFlags(m.WParam, m.Shift);
  const int32_t x = PointX(m.LParam), y = PointY(m.LParam);
  switch (m.Msg) {
    case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    case WM_LBUTTONDOWN:
      MouseDown(mbLeft, shift, x, y);
      buttonPressed_ = true;
      break;
    case WM_LBUTTONUP:
      MouseUp(mbLeft, shift, x, y);
      buttonPressed_ = false;
      break;
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: DblClick(); break;
    case WM_RBUTTONDOWN: buttonPressed_ = true; break;
    case WM_RBUTTONUP:
      if (TPopupMenu* menu = PopupMenu(); menu && buttonPressed_) {
        buttonPressed_ = false;
        const TPoint screen = ClientToScreen({x, y});
        menu->SetPopupComponent(this);
        menu->Popup(screen.X, screen.Y);
      }
      break;
    default: break;
  }
  if (m.Msg == WM_RBUTTONDOWN && !Menu()) {
    m.Result = 0;
    return;
  }
  chart::TChartPlayer::WndProc(m);
}

}  // namespace dozo
