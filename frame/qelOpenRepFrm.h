#pragma once
// The open-report page of the task pane: buttons for the recently opened files and "More
// Reports...", and a database section that lists a connection's tables and views to open one
// as a grid.
#include <functional>
#include <memory>
#include <vector>

#include "OB_Buttons.h"
#include "UiExtCtrls.h"
#include "UiImgList.h"
#include "UiStdCtrls.h"
#include "UiTreeView.h"

namespace dozo {

class TThreadLoadSchema;

// A section's caption: the text at the left in the control's font (bold here).
class TobSectionCaption : public TCustomControl {
  DOZO_CLASS(TobSectionCaption, TCustomControl)
 public:
  explicit TobSectionCaption(TComponent* owner = nullptr);

 protected:
  void Paint() override;
};

class TobOpenReportFrame : public TFrame {
  DOZO_CLASS(TobOpenReportFrame, TFrame)
 public:
  // Image indexes of the glyph list.
  static constexpr int kGlyphMore = 0, kGlyphDataFile = 3, kGlyphLayout = 4, kGlyphPackage = 5, kImageGroup = 7,
                       kImageTable = 8, kImageQuery = 9;
  // A windowed owner becomes the parent.
  explicit TobOpenReportFrame(TComponent* owner = nullptr);
  ~TobOpenReportFrame() override;

  // The database section: as high as its controls need, shown only when the frame's
  // "ShowDatabase" setting is on.
  void Arrange();
  // Rebuilds the recent-file buttons from list (useList) or from the recent files in the
  // settings (appended to list), then "More Reports...".
  void FillRecentFiles(std::vector<WideString>& list, bool useList, TNotifyEvent openHandler, TNotifyEvent moreHandler);
  // The loader's reports: "OPEN" empties the tree and adds the roots, "TABLE" and the others add
  // under "Tables" and "Views", "CLOSE" sizes the tree.
  void SchemaItem(const WideString& kind, const WideString& name);
  // A handler for a loader's reports that drops them once this frame is gone (main thread).
  std::function<void(TThreadLoadSchema&, const WideString& kind, const WideString& name)> SchemaHandler();
  // Run by "Select..." with the frame as sender.
  TNotifyEvent OnOpenDatabase;
  // Where a chosen table or view goes; the analysis frame's OpenURL unless set.
  std::function<void(const WideString& url)> OnOpenURL;
  // Whether the database section shows; the analysis frame's setting unless set.
  std::function<bool()> ShowDatabase;
  // The recent-files limit.
  int RecentFilesLimit = 5;

  TPanel* OpenReportContainer() const { return openReport_; }
  TPanel* OpenFromDatabaseContainer() const { return openDatabase_; }
  TobSectionCaption* OpenReportCaption() const { return reportCaption_; }
  TobSectionCaption* DatabaseCaption() const { return databaseCaption_; }
  TobButton* SelectButton() const { return select_; }
  TTreeView* TreeTablesViews() const { return tree_; }
  TCustomImageList* Images() const { return images_; }
  // The recent-file buttons in order, "More Reports..." last.
  std::vector<TobButton*> RecentButtons() const;
  TTreeNode* ConstructQueriesNode() const { return queries_; }
  TTreeNode* TablesNode() const { return tables_; }
  TTreeNode* ViewsNode() const { return views_; }
  // The glyph index of a recent file by its extension.
  static int GlyphOfFile(const WideString& file);
  // Sizes the tree to its visible nodes (17 pixels each, up to just above 200) and the section
  // to the tree.
  void SizeTree();

 private:
  void TreeChange(TTreeNode* node);
  TobButton* AddButton(int32_t& top, const WideString& caption, int glyph, TNotifyEvent handler);

  TPanel* openReport_;
  TobSectionCaption* reportCaption_;
  TPanel* reportBevel_;
  TPanel* openDatabase_;
  TobSectionCaption* databaseCaption_;
  TPanel* databaseBevel_;
  TobButton* select_;
  TTreeView* tree_;
  TCustomImageList* images_;
  std::vector<TBitmap> glyphs_;
  std::vector<TobButton*> buttons_;
  TTreeNode* queries_ = nullptr;
  TTreeNode* tables_ = nullptr;
  TTreeNode* views_ = nullptr;
  // Cleared with the frame so that late reports of a loader are dropped.
  std::shared_ptr<TobOpenReportFrame*> self_;
};

}  // namespace dozo
