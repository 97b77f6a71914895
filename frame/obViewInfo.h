#pragma once
// The views the analysis window shows besides its main grid, as one process-wide list of nodes:
// each node knows its kind, caption, the view it was opened from and its own id; the layout
// writer asks each node for its element of "VIEWS", and the layout reader restores the nodes.
// The client-data layer has a record of the same name (linked-view sides); this one lives in
// dozo::frame so the two never meet.
#include <cstdint>
#include <memory>
#include <vector>

#include "RtlStrings.h"
#include "XmlDom.h"

namespace dozo {
class TobTabSheet;
class TqelTabSheet;
class IobViewNodes;
}

namespace dozo::frame {

// View kinds and their element names.
enum : uint8_t {
  vkUnknown = 0,
  vkNewView = 1,
  vkCrossTab = 2,
  vkCrossChart = 3,
  vkChart = 4,
  vkGridChart = 5,
  vkFreeform = 6,
  vkDrillDownChart = 7,
  vkMapView = 8,
  vkFusionChart = 9,
  vkFusionDrillDownChart = 10,
};
inline constexpr int kViewInfoKindCount = 11;
// "UNKNOWN" … "FUSIONDRILLDOWNCHART"; kinds out of range give "UNKNOWN".
const char16_t* ViewElementName(int kind);
// "New View", "Pivot Table", "Chart" …
const char16_t* ViewDefaultCaption(int kind);
// The kind whose element name is exactly name (case counts); -1 for none.
int ViewKindOfElement(const WideString& name);

// A view's page setup. The printing subsystem's template writes and reads its own "PAGESETUP";
// until it is installed the node keeps the element it read and writes it back unchanged.
class IobPageSetup {
 public:
  virtual ~IobPageSetup() = default;
  virtual std::unique_ptr<IobPageSetup> Clone() const = 0;
  // Appends a new "PAGESETUP" element to parent.
  virtual void SaveToXML(TXmlNode parent) const = 0;
  // Reads a "PAGESETUP" element.
  virtual void LoadFromXML(TXmlNode element) = 0;
};
class TobKeptPageSetup : public IobPageSetup {
 public:
  std::unique_ptr<IobPageSetup> Clone() const override;
  void SaveToXML(TXmlNode parent) const override;
  void LoadFromXML(TXmlNode element) override;

 private:
  TXmlDocument kept_;
};
using TPageSetupFactory = std::unique_ptr<IobPageSetup> (*)();
// The factory every new node's page setup comes from (nullptr: the kept page setup).
void SetPageSetupFactory(TPageSetupFactory factory);

// What a view's page writes of itself into its element: the page's main wrapper, the sheet's
// filters, and the parts the pivot designer and chart sheets own. The view page installs it;
// tests install recording doubles.
class IobViewContent {
 public:
  virtual ~IobViewContent() = default;
  virtual WideString SheetCaption() const = 0;
  // The sheet's index of the grid the view was opened from.
  virtual int32_t ParentGridIndex() const { return 0; }
  // The main wrapper's settings on the element itself.
  virtual void SaveXMLSettings(TXmlNode element) = 0;
  virtual void SaveXMLBands(TXmlNode element, const WideString& prefix) = 0;
  virtual void SaveXMLColumns(TXmlNode element, const WideString& prefix) = 0;
  // The sheet's filters ("filtered", predefined filters, prefix filters, prefix parent filters).
  virtual void SaveXMLFilters(TXmlNode element, const WideString& prefix) = 0;
  // The main wrapper's grid state into the "V3-OPTIONS" element.
  virtual void SaveXMLGridState(TXmlNode options) = 0;
  // The pivot designer's content (pivot views and tiled views).
  virtual void SaveDesigner(TXmlNode element) {}
  // The chart sheet's content with its inactive series.
  virtual void SaveChart(TXmlNode element) {}
  // Fusion kinds write chart content only from a Flash chart sheet.
  virtual bool IsFlashChart() const { return false; }
};

class TobViewInfo {
 public:
  // Create(Kind): alive, no parent (-1), not a shadow, the next id of the counter, a new page
  // setup, empty name lists. The node is not in the list until AddView or Append.
  explicit TobViewInfo(uint8_t kind);
  ~TobViewInfo();
  TobViewInfo(const TobViewInfo&) = delete;
  TobViewInfo& operator=(const TobViewInfo&) = delete;
  static std::unique_ptr<TobViewInfo> Create(uint8_t kind) { return std::make_unique<TobViewInfo>(kind); }

  WideString Caption;
  // The parent grid's expansion when the view was opened: 0 expanded, 1 collapsed, 2 mixed,
  // 3 no groups (the restore default).
  uint8_t Expansion = 3;
  std::vector<AnsiString> GroupNames;
  std::vector<AnsiString> HiddenColumns;
  TobViewInfo* Next = nullptr;
  uint8_t Kind = vkNewView;
  bool ShadowNode = false;
  bool Alive = true;
  TobTabSheet* Sheet = nullptr;
  // What the sheet writes of itself; not owned.
  IobViewContent* Content = nullptr;
  int32_t ParentId = -1;
  int32_t ExpandLevel = 0;
  int32_t StartLevel = 0;
  std::unique_ptr<IobPageSetup> PageSetup;
  // Holds the "PARENT" element of a drill-down grid view; ParentSummaries is its
  // "PARENT-SUMMARIES" child.
  std::unique_ptr<TXmlDocument> ParentModel;
  TXmlNode ParentSummaries;

  int32_t ViewId() const { return viewId_; }
  // A restored node takes its saved id; the counter rises to at least that id, so no later
  // view gets the same id.
  void SetViewId(int32_t id);

  void SetGroupNames(const std::vector<AnsiString>& names) { GroupNames = names; }
  void SetHiddenColumns(const std::vector<AnsiString>& names) { HiddenColumns = names; }
  AnsiString GroupNamesText() const;
  AnsiString HiddenColumnsText() const;
  // A new ParentModel with the document element "PARENT"; returns it for the parent grid's
  // summaries, which the caller appends and then names in ParentSummaries.
  TXmlNode NewParentModel();

  // ---- the process-wide list -------------------------------------------------------------
  // The root (kind 1, id 0), made at the first use.
  static TobViewInfo& Root();
  // Appends a new node of kind 1 with ParentId the parent's id and, when levels is given,
  // StartLevel and ExpandLevel from it.
  static TobViewInfo* AddView(const TobViewInfo& parent, const TobViewInfo* levels = nullptr);
  // Appends a node made elsewhere (the list takes it).
  static TobViewInfo* Append(std::unique_ptr<TobViewInfo> node);
  static TobViewInfo* FindView(int32_t viewId);
  // The node showing sheet; nullptr for none (and for a null sheet).
  static TobViewInfo* FindSheet(const TqelTabSheet* sheet);
  // From start on: the first shadow node whose ParentId is parentId.
  static TobViewInfo* FindShadow(TobViewInfo* start, int32_t parentId);
  // Unlinks the node and frees it; the root and nodes not in the list are left alone.
  static void RemoveView(TobViewInfo* node);
  // The node of node's id is no longer alive; a grid view leaves a shadow node.
  static void CloseView(TobViewInfo& node);
  // Alive again; its shadow node goes.
  static void ReopenView(TobViewInfo& node);
  // Frees every node after the root; the next node gets id 2.
  static void ClearViews();
  // The nodes including the root.
  static int32_t ViewCount();
  // Frees the whole list with the root (library end).
  static void ShutdownViews();
  // The last id the counter gave, and one step back (a removed newest view gives its id back).
  static int32_t CounterValue();
  static void StepCounterBack();
  // Appends node's element to views; kinds 0, 6 and 8 write nothing, and only grid views
  // write while closed.
  static void WriteView(TobViewInfo& node, TXmlNode views);

 private:
  struct RootTag {};
  TobViewInfo(uint8_t kind, RootTag);
  int32_t viewId_ = 0;
};

// The list as the view pages see it: a page's node is the node whose sheet it is. The report
// wrapper installs it on its page control.
IobViewNodes& ViewInfoNodes();

}  // namespace dozo::frame
