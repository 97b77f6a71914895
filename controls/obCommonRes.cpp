#include "obCommonRes.h"

#include <QImage>
#include <span>

#include "RtlRegistry.h"
#include "RtlServices.h"
#include "obImageList.h"

namespace dozo {

namespace {

std::span<const uint8_t> Bytes(std::string_view v) {
  return {reinterpret_cast<const uint8_t*>(v.data()), v.size()};
}

TBitmap Cell(const TBitmap& strip, int32_t x, int32_t y, int32_t w, int32_t h) {
  TBitmap cell(w, h);
  cell.Canvas().CopyImage(Rect(0, 0, w, h), strip.Image(), Rect(x, y, x + w, y + h), SRCCOPY);
  return cell;
}

bool IsBlankBitmap(const TBitmap& b) {
  const QImage& img = b.Image();
  return IsBlankImage(&img);
}

}  // namespace

void obCommonRes::GetAppTitle(WideString&) {}

int ShowMessageBox(const WideString& text, uint32_t flags) {
  WideString title;
  obCommonRes::GetAppTitle(title);
  return Dialogs().MessageBox(text, title, flags | MB_TASKMODAL);
}

void ReplaceColor(TBitmap& bitmap, TColor from, TColor to) {
  const TColor f = ColorToRGB(from), t = ColorToRGB(to);
  const QRgb key = qRgb(GetRValue(f), GetGValue(f), GetBValue(f));
  const QRgb repl = qRgb(GetRValue(t), GetGValue(t), GetBValue(t));
  QImage& img = bitmap.MutableImage();
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = repl;
  }
}

void obCommonRes::AddStripToImageLists(const TBitmap& strip, TCustomImageList* list, TCustomImageList* disabled) {
  if (!list) return;
  if (disabled && (disabled->Width() != list->Width() || disabled->Height() != list->Height() ||
                   disabled->Count() != list->Count()))
    return;
  const int32_t w = list->Width(), h = list->Height();
  if (w <= 0 || h <= 0) return;
  bool wantDisabled = false;  // the next cell is the disabled image of the last one added
  for (int32_t y = 0; y < strip.Height(); y += h)
    for (int32_t x = 0; x < strip.Width(); x += w) {
      TBitmap cell = Cell(strip, x, y, w, h);
      const TColor transparent = cell.TransparentColor();
      if (!disabled || !wantDisabled) {
        list->AddMasked(cell, transparent);
        wantDisabled = disabled != nullptr;
        continue;
      }
      if (IsBlankBitmap(cell)) {
        cell.Canvas().FillRectWith(Rect(0, 0, w, h), transparent);
        DrawImageDisabled(list->List(), cell.Canvas(), 0, 0, list->Count() - 1);
      }
      ReplaceColor(cell, clWhite, kDisabledWhite);
      disabled->AddMasked(cell, transparent);
      wantDisabled = false;
    }
  if (disabled && wantDisabled) {
    // The strip ended after an image: a blank disabled image keeps both lists the same length.
    TBitmap blank(w, h);
    const TColor transparent = blank.TransparentColor();
    disabled->AddMasked(blank, transparent);
  }
  list->Change();
  if (disabled) disabled->Change();
}

void LoadImageListsFromBitmap(TCustomImageList* list, const TBitmap& strip, TCustomImageList* disabled, bool clear) {
  if (clear) {
    if (list) list->Clear();
    if (disabled) disabled->Clear();
  }
  obCommonRes::AddStripToImageLists(strip, list, disabled);
}

int32_t LoadImageListsFromResource(TCustomImageList* list, const WideString& resourceName, TCustomImageList* disabled,
                                   HMODULE module, bool clear) {
  if (!list || (disabled && disabled->Count() != list->Count())) return 0;
  const int32_t before = list->Count();
  const auto bytes = FindResource(module ? module : kMainModule, u"BITMAP", resourceName);
  TBitmap strip;
  strip.LoadFromBytes(Bytes(bytes.value_or(std::string_view())));
  LoadImageListsFromBitmap(list, strip, disabled, clear);
  return before;
}

void LoadPictureFromResource(TPicture& picture, const WideString& name, HMODULE module) {
  const HMODULE m = module ? module : kMainModule;
  if (auto bmp = FindResource(m, u"BITMAP", name)) {
    auto b = std::make_unique<TBitmap>();
    b->LoadFromBytes(Bytes(*bmp));
    picture.SetGraphic(std::move(b));
  } else if (auto raw = FindResource(m, u"RCDATA", name)) {
    auto j = std::make_unique<TJPEGImage>();
    j->LoadFromBytes(Bytes(*raw));
    picture.SetGraphic(std::move(j));
  }
}

bool LoadResourceToStream(const WideString& name, TStream& stream, HMODULE module) {
  const auto raw = FindResource(module ? module : kMainModule, u"RCDATA", name);
  if (!raw) return false;
  stream.Write(raw->data(), int32_t(raw->size()));
  stream.Seek(0, soBeginning);
  return true;
}

void GetVendorURL(WideString& url) {
  TRegistryIniFile settings(kVendorSettingsKey);
  url = u"http://" + settings.ReadString(u"Web", u"VendorHost", kDefaultVendorHost);
}

}  // namespace dozo
