#pragma once
// The page setup one view of the analysis window keeps while no printing engine is attached to
// it: header and footer texts with their fonts and vertical alignments, the title, orientation,
// margins, page and paper size, the grid's logo and three print flags. It is applied to the
// engine before print, preview and page setup and taken back after page setup and preview, and
// stored in layouts as the "PAGESETUP" element.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "OB_Print.h"
#include "QELGrid.h"
#include "XmlDom.h"
#include "obViewInfo.h"

namespace dozo {

class TGridPreviewTemplate : public frame::IobPageSetup, public IobHeaderFooterSetup {
 public:
  // Largest logo side a layout may carry; larger sides (or hex lines that do not match the
  // size) are read as no logo.
  static constexpr int32_t kMaxLogoSide = 4096;

  TGridPreviewTemplate();
  TGridPreviewTemplate(const TGridPreviewTemplate& other);
  TGridPreviewTemplate& operator=(const TGridPreviewTemplate& other);

  // The six slot texts (header left, centre, right, footer left, centre, right) with the header
  // slots' and the footer slots' shared fonts.
  TobHeaderFooter Texts;
  uint8_t Orientation = 0;  // 0 portrait, 1 landscape, 255 a word that matched neither (landscape)
  int32_t MarginLeft = 300, MarginRight = 300;
  int32_t MarginTop = 600, MarginBottom = 600;
  int32_t MarginHeader = 300, MarginFooter = 300;
  int32_t PageWidth = 0, PageHeight = 0;  // device pixels; 0: the printer's page
  int32_t PaperSize = 0;                  // -1: leave the printer's paper
  AnsiString PaperType;
  bool LogoIsAutoSize = true;
  int32_t LogoWidth = 0, LogoHeight = 0;
  std::vector<AnsiString> LogoHexData;
  AnsiString LogoFileName;
  // VertAlign of the six slots in the order of Texts (0 top, 1 centre, 2 bottom).
  std::array<uint8_t, 6> VertAligns{1, 1, 1, 1, 1, 1};
  TobHeaderText Title;
  bool FitToPageWidth = true;
  bool AllPages = true;
  bool PrintTitle = true;

  WideString& SlotText(int index);
  const WideString& SlotText(int index) const;

  void Assign(const TGridPreviewTemplate& source);
  void AssignFromPrinter(TobgPrinter& engine);
  void AssignToPrinter(TobgPrinter& engine) const;
  // Reads a "PAGESETUP" element: node itself, or with nodeIsElement false its first child
  // element of that name (node itself when it has none). A number that is not an integer raises
  // EConvertError naming the attribute; the fields read before it keep their new values.
  void LoadFromXML(TXmlNode node, bool nodeIsElement);
  // Appends a new "PAGESETUP" element to parent.
  void SaveToXML(TXmlNode parent) const override;

  // The view node's page setup.
  std::unique_ptr<frame::IobPageSetup> Clone() const override;
  void LoadFromXML(TXmlNode element) override { LoadFromXML(element, true); }
  TobHeaderFooter& HeaderFooter() override { return Texts; }
};

// The template of the view node that shows sheet (nullptr when the node has none).
TGridPreviewTemplate* SheetTemplate(TobTabSheet* sheet);
// Installs the template as every new view node's page setup and the report wrapper's hooks that
// apply it to the engine and take it back.
void StartupGridPreviewTemplate();

}  // namespace dozo
