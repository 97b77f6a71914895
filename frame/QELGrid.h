#pragma once
// The grid document over an ".obwd" XML data file: the data goes into an in-memory table
// "MasterDataTable" behind the main grid wrapper (a detail file into "DetailDataTable" behind
// the detail wrapper), the layout is applied, and the document attributes of such files fill the
// main view's page setup (headers, footers and their fonts), the default font, column captions
// and the HTML tile.
#include "GuiFont.h"
#include "QELXML.h"

namespace dozo {

// The header and footer part of a view's page setup as the data files set it.
struct TobHeaderFooter {
  WideString HeaderLeft, HeaderCenter, HeaderRight;
  WideString FooterLeft, FooterCenter, FooterRight;
  TFont HeaderFont, FooterFont;
};
// A page setup that carries headers and footers (the printing subsystem's template implements
// it). When the main view's page setup does not, the document keeps the values itself.
class IobHeaderFooterSetup {
 public:
  virtual ~IobHeaderFooterSetup() = default;
  virtual TobHeaderFooter& HeaderFooter() = 0;
};

class TGridDoc2 : public TQELXMLDoc {
 public:
  // Creates the report wrapper over owner.
  TGridDoc2(TComponent* owner, uint8_t docType, IDocumentFrame* frame = nullptr);

  TColor GetSearchColor() override;
  void SetSearchColor(TColor color) override;
  void LoadDetail(int linkIndex) override;
  bool IsGridDocument() override { return true; }
  bool LoadData(const WideString& fileName) override;
  void ExportData(const WideString& fileName, int32_t option) override;
  void SilentPrint() override;
  int32_t GetRowHeight() override;
  void SetRowHeight(int32_t height) override;
  void LoadXMLData() override;
  bool SetFieldAttribute(const WideString& name, const WideString& value) override;

  // The headers and footers the attributes fill: the main view's page setup when it carries
  // them, else the document's own.
  TobHeaderFooter& PageTemplate();

 protected:
  // The table documents' load: the main wrapper opens source over connection, then the layout
  // and the after-load steps; a failure shows the load error and answers false.
  bool LoadTable(const WideString& source, const AnsiString& connection);

 private:
  TobHeaderFooter ownTemplate_;
};

}  // namespace dozo
