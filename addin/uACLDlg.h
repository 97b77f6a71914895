#pragma once
// "ACL for Format": the reader and author lists of a saved definition, filled from the people
// of an address book (local books first, then the mail server's) or typed. Names are shown
// abbreviated and given back canonical.
#include <memory>

#include "Class_LotusNotes.h"
#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiListView.h"
#include "UiStdCtrls.h"

namespace dozo {

class TfrmACL : public TForm {
  DOZO_CLASS(TfrmACL, TForm)
 public:
  explicit TfrmACL(TComponent* owner = nullptr);
  ~TfrmACL() override;

  TPanel* gbNames;
  TComboBox* cbAB;
  TListView* lvNamesList;
  TEdit* edtFastName;
  TPanel* gbAdd;
  TRadioButton* rbSelectedUsers;
  TRadioButton* rbThisUser;
  TEdit* edtThisUser;
  TButton* btnReaders;
  TButton* btnAuthors;
  TPanel* gbReaders;
  TListBox* lbReaders;
  TButton* btnRemoveReader;
  TButton* btnRemoveReaders;
  TPanel* gbAuthors;
  TListBox* lbAuthors;
  TButton* btnRemoveAuthor;
  TButton* btnRemoveAuthors;
  TButton* btnOK;
  TButton* btnCancel;
  TStatusBar* sbACL;

  // The selected book's people view (and its database), replaced when another book is chosen.
  std::unique_ptr<TNotesDatabase> PeopleDatabase;
  std::unique_ptr<TNotesView> PeopleView;
  // "path=title"; the object of a local book's entry is set.
  TStringList AddressBooks;

  // The local books, then the mail server's; shows them and loads the first.
  void LoadAddressBooks();
  // The names of the selected book ("($People)", column "FullName", abbreviated).
  void LoadNames();
  // On OK: the current user joins the authors, and the readers when they are not empty.
  void AddCurrentUser();

 private:
  void EvaluateAddButtons();
  void EvaluateRemoveButtons(TListBox* box, TButton* remove, TButton* removeAll);
  void AddTo(TListBox* box, TButton* remove, TButton* removeAll);
  void RemoveSelected(TListBox* box, TButton* remove, TButton* removeAll);
  void QuickSearch(char16_t key);
  void ChooseThisUser();
};

// Edits the two lists (canonical names). True on OK, and the lists hold the dialog's entries;
// on Cancel they stay as they were.
bool EditACL(TStrings& readers, TStrings& authors);

// Names between the forms the client stores and shows.
WideString AbbreviatedNotesName(const WideString& name);
WideString CanonicalNotesName(const WideString& name);

}  // namespace dozo
