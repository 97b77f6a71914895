#pragma once
// Shared resource helpers: image lists filled from bitmap strips with generated disabled
// images, pictures and streams from resources, the task-modal message box, and shared texts.
#include <cstdint>

#include "GuiGraphic.h"
#include "RtlStreams.h"
#include "RtlSystem.h"
#include "UiImgList.h"

namespace dozo {

// The maker's web host unless the setting below names another. The system never opens it by
// itself; callers show or hand it to the user.
inline constexpr char16_t kDefaultVendorHost[] = u"www.morvane.example";
// Where the host is read from: value "VendorHost" of section "Web" under the frame's settings key.
inline constexpr char16_t kVendorSettingsKey[] = u"Software\\Morvane\\Kelvra Client\\";
inline constexpr char16_t kFileUrlPrefix[] = u"FILE://";
inline constexpr char16_t kVersionText[] = u"3.5";
// The colour that white turns into in generated disabled images.
inline constexpr TColor kDisabledWhite = 0xE0E0E0;
// Added to every box's flags.
inline constexpr uint32_t MB_TASKMODAL = 0x2000;

namespace obCommonRes {
// Leaves title as it is (the boxes get an empty caption).
void GetAppTitle(WideString& title);
// The cells of strip, cut at list's image size (left to right, then top to bottom), added masked
// with each cell's own transparent colour. With disabled, the cells alternate image, disabled
// image (a blank one is made from the image greyed); nothing happens unless both lists have the
// same image size and count.
void AddStripToImageLists(const TBitmap& strip, TCustomImageList* list, TCustomImageList* disabled = nullptr);
}  // namespace obCommonRes

// The message box with the application title and MB_TASKMODAL added; returns its answer.
int ShowMessageBox(const WideString& text, uint32_t flags);
// Every pixel of colour from becomes to.
void ReplaceColor(TBitmap& bitmap, TColor from, TColor to);
void LoadImageListsFromBitmap(TCustomImageList* list, const TBitmap& strip, TCustomImageList* disabled, bool clear);
// Adds the strip of the named bitmap resource of module (0: the main module); returns list's
// count from before, or 0 without a list or when disabled's count differs. A missing resource
// raises EInvalidGraphic.
int32_t LoadImageListsFromResource(TCustomImageList* list, const WideString& resourceName, TCustomImageList* disabled,
                                   HMODULE module, bool clear);
// A bitmap resource of that name, else an RCDATA resource read as a JPEG picture; neither
// leaves picture unchanged.
void LoadPictureFromResource(TPicture& picture, const WideString& name, HMODULE module = 0);
// Copies the RCDATA resource into stream and rewinds it; false when there is none.
bool LoadResourceToStream(const WideString& name, TStream& stream, HMODULE module = 0);
// "http://" and the vendor host.
void GetVendorURL(WideString& url);

}  // namespace dozo
