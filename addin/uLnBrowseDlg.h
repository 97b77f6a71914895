#pragma once
// "Open Database": a server box, the server's folders and databases read folder by folder as
// they are expanded, a file-name box and a Browse button for files on the local disk. Every
// caller that lets the user pick a database goes through BrowseForDatabase.
#include <functional>
#include <memory>

#include "Class_LotusNotes.h"
#include "UiDialogs.h"
#include "UiForms.h"
#include "UiImgList.h"
#include "UiStdCtrls.h"
#include "UiTreeView.h"

namespace dozo {

// Fills the list with server names ("Local" first, as the address book's server list does).
using TServerListProc = std::function<void(TWideStrings& list)>;

class TLnBrowseDlg : public TForm {
  DOZO_CLASS(TLnBrowseDlg, TForm)
 public:
  explicit TLnBrowseDlg(TComponent* owner = nullptr);
  ~TLnBrowseDlg() override;

  static constexpr int kImageDatabase = 0, kImageFolder = 1, kImageOpenFolder = 2;

  TLabel* Label1;
  TComboBox* CBServer;
  TLabel* Label2;
  TTreeView* DBdirectoryTree;
  TLabel* Label3;
  TEdit* EFileName;
  TButton* BtOpen;
  TButton* BtCancel;
  TButton* BtBrowse;
  TButton* BtRefresh;
  TOpenDialog* OpenDialog;
  TCustomImageList* ImageList1;

  TServerListProc ServerListProc;
  WideString StartServer;
  std::unique_ptr<TNotesDirectory> Directory;

  // Lists the children of a folder node (nullptr: the root) from the server's directory.
  virtual void Populate(TTreeNode* node);
  virtual void FillServers();

  // The tree's path of a node: each text's part in "[...]" (when it has one), joined with "\".
  static WideString NodePath(const TTreeNode* node);
  bool IsFolder(const TTreeNode* node) const;
  // Empties the tree and lists the root again.
  void RefreshTree();
  // What Open, Enter in the file name or the tree, and a double click on a database do.
  void Confirm();

 protected:
  void DoShow() override;

 private:
  void ServerCloseUp();
  bool Listed(const TTreeNode* node) const;
};

// Shows "Open Database" for the server and an initial file name. On OK server and fileName
// receive the server box's text and the file name; otherwise both stay as they were.
bool BrowseForDatabase(WideString& server, WideString& fileName, const WideString& initialText,
                       const TServerListProc& serverList);

// The server list of the local address book (gDBNamesL), what the callers pass.
TServerListProc AddressBookServerList();

}  // namespace dozo
