#pragma once
// The "Report Explorer" page of the side bar: a tree of the current database's smart views,
// Notes views and linked views. A double click on an entry asks the frame (through the slots
// the side bar copied in) to open that view, apply that smart view or open that linked view.
#include <functional>
#include <memory>
#include <vector>

#include "MorClasses.h"
#include "UiStdCtrls.h"
#include "UiTreeView.h"
#include "obTitlePane.h"
#include "uDSAUtil.h"

namespace dozo {

class TdsaLayoutRecord;
class TdsaLayoutRecords;

// What a Notes-view or linked-view node opens. Name is empty for a Notes view.
struct TViewDetails {
  WideString Server, Database, View, Name;
};

// The slots of the page, set by the side bar.
using TOpenViewEvent = std::function<void(const WideString& server, const WideString& database, const WideString& view)>;
using TOpenLinkedViewEvent =
    std::function<void(const WideString& server, const WideString& database, const WideString& empty,
                       const WideString& linkedViewName, const WideString& view)>;
using TOpenSmartViewEvent = std::function<void(TdsaLayoutRecord* record)>;
using TShowHiddenViewsEvent = std::function<void(bool showHidden)>;
using TGetViewListEvent = std::function<void(const WideString& server, const WideString& database,
                                             bool includeHidden, TWideStrings& list)>;

// Image indexes of the tree's nodes.
enum TViewNodeImage : int32_t {
  vniDatabase = 0, vniSmartViews = 1, vniNotesViews = 3, vniSmartView = 4, vniNotesView = 5, vniLinkedViews = 6,
  vniLinkedView = 6
};

class TobDSViewPage : public TCustomControl {
  DOZO_CLASS(TobDSViewPage, TCustomControl)
 public:
  explicit TobDSViewPage(TComponent* owner = nullptr);
  ~TobDSViewPage() override;

  const WideString& Server() const { return server_; }
  const WideString& Database() const { return database_; }
  void SetServer(const WideString& server) { server_ = server; }
  void SetDatabase(const WideString& database) { database_ = database; }

  // Rebuilds the whole tree. smartViews may be nullptr (no smart views).
  void FillAll(const WideString& server, const WideString& database, const TobViewInfos& linkedViews,
               const TdsaLayoutRecords* smartViews, bool showHidden);
  // Rebuilds only the "SmartViews" branch (first under the database).
  void RefreshSmartViews(const TdsaLayoutRecords* smartViews);
  bool ShowHiddenChecked() const { return showHiddenBox_->Checked(); }

  // The first node in tree order whose caption equals text, compared in upper case; optionally
  // made visible.
  TTreeNode* FindNode(const WideString& text, bool makeVisible) const;
  // The double click on the tree: opens what the selected node stands for.
  void TreeDblClick();

  TTreeView* Tree() const { return tree_; }
  TCheckBox* ShowHiddenBox() const { return showHiddenBox_; }
  TobTitlePane* TitlePane() const { return titlePane_; }
  const std::vector<std::unique_ptr<TViewDetails>>& NotesViewItems() const { return notesViewItems_; }
  const std::vector<std::unique_ptr<TViewDetails>>& LinkedViewItems() const { return linkedViewItems_; }

  TOpenViewEvent OnOpenView;
  TOpenLinkedViewEvent OnOpenLinkedView;
  TOpenSmartViewEvent OnOpenSmartView;
  TShowHiddenViewsEvent OnShowHiddenViews;
  TGetViewListEvent OnGetViewList;

 private:
  TTreeNode* DatabaseRoot();
  TTreeNode* Branch(const WideString& caption, int32_t image);
  void DeleteBranch(const WideString& caption, int32_t image);
  void FillSmartViews(const TdsaLayoutRecords* smartViews);
  void FillNotesViews(bool showHidden);
  void FillLinkedViews(const TobViewInfos& linkedViews);
  void ShowHiddenClick();

  WideString server_, database_;
  TobTitlePane* titlePane_;
  TCheckBox* showHiddenBox_;
  TTreeView* tree_;
  std::vector<std::unique_ptr<TViewDetails>> notesViewItems_, linkedViewItems_;
};

// The text before the first "|" (an alias follows it), or the whole text.
WideString ViewNameWithoutAlias(const WideString& name);

}  // namespace dozo
