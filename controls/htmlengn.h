#pragma once
// The mini-HTML renderer of cell texts and captions: a hand-written scanner (no document tree)
// that draws tagged text into a rectangle line by line, with word wrap or an ellipsis per line,
// measures what it needed and tells which link lies under a point. Also the plain-text form of
// such texts and the readers of their link targets, image sources and colours.
//
// Tags are matched without regard to case; they need not be closed, and closing tags return to
// the starting font rather than to an enclosing tag's state. The entities &lt; &gt; &amp; and
// &quot; are decoded once, in text and attribute values, after the tags have been read, so an
// escaped tag shows as text. All measuring goes through the canvas's measurer.
#include <cstdint>
#include <memory>

#include "GuiCanvas.h"
#include "GuiGraphic.h"
#include "GuiTypes.h"
#include "RtlStrings.h"

namespace dozo {

// Draws text into rect (lines start at its top-left) and returns true when the point (xPos,
// yPos) lies over a link's text or image.
// - checkAnchor: the drawing pass only hit-tests and measures; nothing is painted.
// - test: only the measuring pass runs, and lines do not stop at rect's bottom.
// - print: images are scaled by resFactor.
// - selected: link colours, FONT COLOR / BGCOLOR and closing-tag colour changes are skipped.
// - blink: when false, text inside BLINK takes the starting background colour.
// - wordWrap: wrap at spaces; when false each line is cut with an ellipsis where it passes the
//   right edge, and the rest of that line is dropped.
// - urlColor: colour of link text. anchorVal gets the target of the link under the point.
// - stripVal: the visible text laid out, lines joined by CR LF. xSize: widest line; ySize: total
//   height of the lines (the height of "gh" for an empty text).
// IDX:n images come from images (may be nullptr); SSYS:/LSYS: from the shell's icon lists;
// RES://name from the bitmap resources; FILE://path from local picture files only (see
// LoadHtmlImageFile).
bool RenderHtmlText(TCanvas& canvas, const WideString& text, const TRect& rect, const TImageList* images,
                    int32_t xPos, int32_t yPos, bool checkAnchor, bool test, bool print, bool selected,
                    bool blink, bool wordWrap, double resFactor, TColor urlColor, WideString& anchorVal,
                    WideString& stripVal, int32_t& xSize, int32_t& ySize);

// Plain text: "<BR>" and then "<HR>" (any case) become CR LF, then every tag from a "<" to the
// next ">" is removed. An empty tag "<>" stays, and so does a "<" without a ">" after it.
WideString HTMLToTextW(const WideString& text);
// The value of the first href="..." (any case); false without one or without its closing quote.
bool ExtractHref(const WideString& text, WideString& href);
// The same for src="...".
bool ExtractImageSrc(const WideString& text, WideString& src);
// Replaces the value of the first src="..." attribute by newSrc, in place; 1 when replaced, 0
// when the text has no (non-empty) source. The middle argument is not used.
int ReplaceImageSrc(WideString& text, const WideString& unused, const WideString& newSrc);

// The colour of a name such as "clRed" or "clBtnFace" (any case); black for an unknown name.
TColor ColorFromName(const WideString& name);
// "#RRGGBB" (either case) as a colour; the window colour when it is not that.
TColor ColorFromHex(const WideString& hex);

// The size limits of FILE:// pictures.
constexpr int64_t kHtmlImageMaxFileBytes = 16 * 1024 * 1024;
constexpr int64_t kHtmlImageMaxPixels = 4096 * 4096;
// A picture file named by a FILE:// source: only a local path (no URL scheme, no network
// share), only content that is a picture format (metafiles excepted), at most the size limits.
// nullptr when the file is missing, unreadable, too large or no picture.
std::unique_ptr<TBitmap> LoadHtmlImageFile(const WideString& path);

// Draws the shell's icon of a file or folder name, or of an index of the system image list when
// name is a number, at (x, y); size gets the icon size (0 x 0 when there is none). With print
// the icon is drawn through a bitmap scaled by scale; without paint only the size is given.
void DrawShellIcon(TCanvas& canvas, int32_t x, int32_t y, TSize& size, double scale, bool print, bool paint,
                   bool large, const WideString& name);
// Draws bitmap scaled into rect. Mode 0 copies it; modes 1 and 2 first put it on a bitmap
// filled with the canvas's brush colour, leaving out the colour of its top-left pixel (1 with
// the masked-bitmap method, 2 with the mask method; both give the same pixels).
void StretchBitmapToRect(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap, int mode);
// Draws bitmap at (x, y) leaving out the pixels of the transparent colour.
void DrawMaskedBitmap(TCanvas& canvas, const TBitmap& bitmap, TColor transparentColor, int32_t x, int32_t y);

}  // namespace dozo
