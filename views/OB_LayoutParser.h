#pragma once
// Applying a saved layout to the grids of a document: the parser loads the XML, lets its owner
// prepare and apply, and applies the sections of the layout's table element to one wrapper in a
// fixed order. What is not the grid's own business goes to the owner's handlers.
#include <functional>
#include <memory>
#include <vector>

#include "OB_Wrapper.h"
#include "XmlDom.h"

namespace dozo {

class TCustomLayoutParser;

using TLayoutApplyToWrapper = std::function<void(TobgWrapper& wrapper, bool isMain)>;
using TLayoutModelEvent = std::function<void(TCustomLayoutParser& sender, TXmlDocument& model)>;
using TLayoutNodeEvent = std::function<void(TCustomLayoutParser& sender, TXmlNode node)>;

// Set by a layout whose "PARAMS" carry encoded parameters; the document reads it.
extern bool LayoutParamsEncoded;

class TCustomLayoutParser {
 public:
  // Clears the encoded-parameters flag.
  TCustomLayoutParser();
  virtual ~TCustomLayoutParser() = default;

  TLayoutModelEvent OnBeforeApply;
  std::function<void(TCustomLayoutParser& sender, TXmlDocument& model, const TLayoutApplyToWrapper& apply)> OnApply;
  std::function<void(const WideString& text)> OnStatus;
  TLayoutModelEvent OnColumnsApplied;
  TLayoutNodeEvent OnLinkingInfo;
  TLayoutNodeEvent OnPageSetup;
  std::function<void(TCustomLayoutParser& sender, TXmlNode node, bool chartFileOnly)> OnChart;
  std::function<void(TCustomLayoutParser& sender)> OnAfterApply;
  std::function<void(TCustomLayoutParser& sender)> OnBeforeLinking;
  // tableKind 2 for the main table, 3 for a detail table.
  std::function<void(TCustomLayoutParser& sender, TobgWrapper& wrapper, int32_t tableKind, TXmlNode node)> OnSettings;
  std::string FileName;
  // Only for temporaries the program made: the file is deleted after LoadFromFile.
  bool DeleteFileAfter = false;

  // Loads FileName and applies it; false for a missing file or one that does not load.
  virtual bool LoadFromFile() = 0;
  virtual bool OwnsModel() const { return true; }
};

class TXMLLayoutParser : public TCustomLayoutParser {
 public:
  TXMLLayoutParser();
  // The model the sections are read from (the parser's own unless the owner set another).
  TXmlDocument* Model = nullptr;
  std::vector<TXmlNode> Tables;

  bool LoadFromFile() override;
  void ApplyLayout();
  void ApplyToWrapper(TobgWrapper& wrapper, bool isMain);
  void ApplySection(TobgWrapper& wrapper, int32_t number, int32_t argument);

 private:
  std::unique_ptr<TXmlDocument> ownModel_;
};

// Works on a model its owner supplies (a layout inside a report package) and never owns one.
class TXMLLayoutParserOBWR : public TXMLLayoutParser {
 public:
  bool OwnsModel() const override { return false; }
};

}  // namespace dozo
