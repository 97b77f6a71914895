#pragma once
// The stand-in client's own window (under a display): the world's databases, the views of the
// chosen one, the view window with its categories and a multi-selection, an "Actions" menu whose
// item carries the add-in's menu text and sends the menu command, a "Script" item that launches
// the add-in through LoadDSA4, and a window with a document's items for a "Notes://" link.
// Closing the window ends the add-in's embedding (NotesDeIntegrate); quitting unloads it.
#include <QWidget>

#include <string>
#include <vector>

#include "NotesApiTypes.h"

class QAction;
class QListWidget;
class QMenu;
class QTreeWidget;

namespace dozo {

class TNotesHost;

class TNotesClientWindow : public QWidget {
 public:
  explicit TNotesClientWindow(TNotesHost& host, QWidget* parent = nullptr);
  ~TNotesClientWindow() override;

  // Paths below the data directory of every database of the world, sorted.
  static std::vector<std::string> WorldDatabases();
  // The titles of the database's views and folders.
  static std::vector<std::string> DatabaseViews(const std::string& database);
  // The items of the document a "Notes:///<replica>/<view>/<unid>" address names: one
  // "name: text" line each; empty when no database or document of the world matches.
  static std::vector<std::string> NoteItemsOfLink(const std::string& url);

  void OpenDatabase(const std::string& database);
  void OpenView(const std::string& view);
  // The selected documents of the view window (categories are not documents).
  std::vector<NOTEID> SelectedNotes() const;
  // "Actions" > the add-in's item: the menu command with the view and its selection.
  void RunAddinAction();
  // "Script": LoadDSA4 with the view and its selection.
  void RunScript();
  // Shows a document's items in a window of their own; false when the link names none.
  bool ShowLink(const std::string& url);
  // Ends the add-in (message 3) and closes the window.
  void Quit();

  QListWidget* DatabaseList() const { return databases_; }
  QListWidget* ViewList() const { return views_; }
  QTreeWidget* ViewWindow() const { return viewWindow_; }
  QAction* AddinItem() const { return addinItem_; }
  QAction* ScriptItem() const { return scriptItem_; }
  QWidget* LinkWindow() const { return linkWindow_; }
  const std::string& Database() const { return database_; }
  const std::string& View() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TNotesHost& host_;
  QListWidget* databases_;
  QListWidget* views_;
  QTreeWidget* viewWindow_;
  QAction* addinItem_ = nullptr;
  QAction* scriptItem_ = nullptr;
  QWidget* linkWindow_ = nullptr;
  std::string database_, view_;
  bool unloaded_ = false;
};

}  // namespace dozo
