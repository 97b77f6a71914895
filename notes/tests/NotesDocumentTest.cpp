// Notes and documents: create, open, save, items by name, attachments, fonts and profiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Class_LotusNotes.h"
#include "NotesFileFixtures.h"
#include "NotesTestWorld.h"
#include "NotesValues.h"
#include "NotesWorld.h"
#include "RtlTempFolder.h"

using namespace dozo;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

class NotesDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    db_.Open(u"", u"docs.nsf");
  }
  void TearDown() override {
    db_.Close();
    EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  }
  dozo::test::TNotesTestWorld world_{json{
      {"user", "Ann Lee/Acme"},
      {"databases", json::array({{{"path", "docs.nsf"},
                                  {"documents", json::array({{{"items", {{"Form", "Kept"}}}},
                                                             {{"items", {{"Form", "Gone"}}}, {"deleted", true}}})}}})}}};
  TNotesDatabase db_;
};

NOTEID NoteOfForm(DBHANDLE db, const char* form) {
  DHANDLE table;
  TIMEDATE since{{0, 0}}, until;
  if (NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &table)) return 0;
  NOTEID id, found = 0;
  for (bool first = true; IDScan(table, first, &id) && !found; first = false) {
    NOTEHANDLE h;
    if (NSFNoteOpen(db, id, 0, &h)) continue;
    char buf[64];
    NSFItemGetText(h, "Form", buf, sizeof buf);
    if (std::string(buf) == form) found = id;
    NSFNoteClose(h);
  }
  IDDestroyTable(table);
  return found;
}

}  // namespace

TEST_F(NotesDocumentTest, NewNoteGetsItsIdOnSaveAndReopens) {
  NOTEID id = 0;
  {
    std::unique_ptr<TNotesDocument> doc = db_.NewDocument();
    EXPECT_EQ(doc->NoteID(), 0u);
    EXPECT_TRUE(doc->HasItem("PostedDate"));  // the mail header time of a new document
    doc->GetItem("Form")->SetText("Memo");
    doc->GetItem("Amount")->SetNumber(3.5);
    doc->Save();
    id = doc->NoteID();
    EXPECT_NE(id, 0u);
    UNID unid{};
    doc->GetUNID(unid);
    EXPECT_NE(unid.Note.Innards[0] | unid.Note.Innards[1], 0u);
  }
  std::unique_ptr<TNotesDocument> again = TNotesDocument::Open(&db_, id);
  ASSERT_FALSE(again->Deleted());
  EXPECT_EQ(again->NoteID(), id);
  EXPECT_EQ(again->GetItem("form")->GetTextNative(), "Memo");
  EXPECT_EQ(again->GetItem("Amount")->GetNumber(), 3.5);
  EXPECT_GE(again->ItemCount(), 3);
  // A plain note (no item list) hands out its one spare item.
  TNotesNote plain(&db_);
  EXPECT_EQ(plain.ItemCount(), 0);
  EXPECT_EQ(plain.GetItem("A"), plain.GetItem("B"));
}

TEST_F(NotesDocumentTest, DeletedNotesOpenWithoutRaising) {
  NOTEID gone = 0;  // deletion stubs are in no modified-note table: try the IDs given out
  for (NOTEID id = 4; id < 400 && !gone; id += 4) {
    NOTEHANDLE h;
    const STATUS s = NSFNoteOpen(db_.Handle(), id, 0, &h);
    if (ErrorNumber(s) == nerr::NoteDeleted) gone = id;
    else if (s == 0) NSFNoteClose(h);
  }
  ASSERT_NE(gone, 0u);
  std::unique_ptr<TNotesDocument> doc = TNotesDocument::Open(&db_, gone);
  EXPECT_TRUE(doc->Deleted());
  EXPECT_EQ(doc->Handle(), NULLHANDLE);
  try {
    TNotesDocument::Open(&db_, 0x7FFC);
    ADD_FAILURE() << "opened a note ID never given out";
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Code(), nerr::InvalidNoteID);
  }
}

TEST_F(NotesDocumentTest, ItemsByNameAreKeptAndDeletedWhole) {
  std::unique_ptr<TNotesDocument> doc = TNotesDocument::Open(&db_, NoteOfForm(db_.Handle(), "Kept"));
  TNotesItem* form = doc->GetItem("Form");
  EXPECT_EQ(doc->GetItem("Form"), form);
  EXPECT_EQ(doc->GetItem("FORM"), form);
  EXPECT_TRUE(form->Located());
  TNotesItem* fresh = doc->GetItem("NotYet");
  EXPECT_FALSE(fresh->Located());
  EXPECT_EQ(doc->GetItem("notyet"), fresh);
  // Two items of one name: both go.
  for (const char* v : {"one", "two"})
    ASSERT_EQ(NSFItemAppend(doc->Handle(), iflag::Summary, "Twice", 5, ntype::Text, v, 3), 0);
  doc->Load(&db_, doc->NoteID());  // rescan: the list holds the name twice
  int twice = 0;
  for (int i = 0; i < doc->ItemCount(); ++i) twice += SameText(doc->ItemName(i), "Twice");
  EXPECT_EQ(twice, 2);
  doc->DeleteItem("twice");
  EXPECT_FALSE(doc->HasItem("Twice"));
  for (int i = 0; i < doc->ItemCount(); ++i) EXPECT_FALSE(SameText(doc->ItemName(i), "Twice"));
  EXPECT_TRUE(doc->HasItem("Form"));
}

TEST_F(NotesDocumentTest, AttachSaveReopenExtractDetach) {
  dozo::test::TTempDir dir;
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += char(i * 7 % 251);
  const std::string source = dir.Path() + "/report.bin";
  std::ofstream(source, std::ios::binary) << bytes;
  NOTEID id;
  {
    std::unique_ptr<TNotesDocument> doc = db_.NewDocument();
    doc->AttachFile(Utf8ToWide(source), u"");  // stored under its file name
    doc->AttachFile(Utf8ToWide(source), u"Copy \u00C4.bin");
    try {
      doc->AttachFile(Utf8ToWide(dir.Path() + "/missing.bin"), u"");
      ADD_FAILURE() << "attached a missing file";
    } catch (const ELotusNotes& e) {
      EXPECT_EQ(e.Code(), 0);
      EXPECT_NE(std::string(e.what()).find("File to be attached does not exist: "), std::string::npos);
    }
    doc->Save();
    id = doc->NoteID();
  }
  std::unique_ptr<TNotesDocument> doc = TNotesDocument::Open(&db_, id);
  ASSERT_EQ(doc->AttachmentCount(), 2);
  EXPECT_EQ(doc->AttachmentName(0), u"report.bin");
  EXPECT_EQ(doc->FindAttachment(u"COPY \u00E4.BIN"), 1);
  EXPECT_EQ(doc->FindAttachment(u"none"), -1);
  const std::string target = dir.Path() + "/out.bin";
  EXPECT_EQ(doc->ExtractFile(1, Utf8ToWide(target)), Utf8ToWide(target));
  EXPECT_EQ(ReadTextFile(target), bytes);
  // Into a folder, and with no target into the private temp folder: the stored file name.
  EXPECT_EQ(doc->ExtractFile(0, Utf8ToWide(dir.Path())), Utf8ToWide(dir.Path() + "/report.bin"));
  const WideString temp = doc->ExtractFile(0, u"");
  EXPECT_EQ(temp, Utf8ToWide(PrivateTempFolder() + "/report.bin"));
  EXPECT_EQ(ReadTextFile(WideToUtf8(temp)), bytes);
  fs::remove(WideToUtf8(temp));
  doc->DetachFile(5);  // out of range: nothing
  EXPECT_EQ(doc->AttachmentCount(), 2);
  doc->DetachFile(0);
  EXPECT_EQ(doc->AttachmentCount(), 1);
  EXPECT_EQ(doc->AttachmentName(0), u"Copy \u00C4.bin");
  doc->Save();
  std::unique_ptr<TNotesDocument> reopened = TNotesDocument::Open(&db_, id);
  EXPECT_EQ(reopened->AttachmentCount(), 1);
}

TEST_F(NotesDocumentTest, StoredAttachmentNamesStayInTheirFolder) {
  dozo::test::TTempDir dir;
  std::unique_ptr<TNotesDocument> doc = db_.NewDocument();
  const TIMEDATE now = TimeDateFromUnix(1700000000);
  for (const char* name : {"", "..\\..\\evil.txt", "sub\\"}) {
    const std::vector<uint8_t> value = nsf::EncodeFileObject(0, name, 1, 0, now);
    ASSERT_EQ(NSFItemAppend(doc->Handle(), 0, "$FILE", 5, ntype::Object, value.data() + 2, uint32_t(value.size() - 2)), 0);
  }
  ASSERT_EQ(doc->AttachmentCount(), 2);  // the nameless one is not listed
  EXPECT_EQ(doc->AttachmentName(0), u"..\\..\\evil.txt");
  try {
    doc->ExtractFile(0, Utf8ToWide(dir.Path()));
  } catch (const ELotusNotes&) {
    // no stored bytes behind the hand-made item; what matters is where it would go
  }
  EXPECT_FALSE(fs::exists(fs::path(dir.Path()).parent_path() / "evil.txt"));
  try {
    doc->ExtractFile(1, u"");
    ADD_FAILURE() << "extracted a name without a file part";
  } catch (const ELotusNotes& e) {
    EXPECT_NE(std::string(e.what()).find("has no file name"), std::string::npos);
  }
}

TEST_F(NotesDocumentTest, FontTableRoundTripAndProfileSave) {
  NOTEID id;
  {
    std::unique_ptr<TNotesDocument> doc = db_.NewDocument();
    doc->LoadFonts();
    EXPECT_EQ(doc->FontCount(), 0);
    EXPECT_EQ(doc->MaxFace(), 4);
    doc->AddFont("Arial", 5 + 65536 * 2);
    doc->AddFont("Courier New \xE4", 7 + 65536 * 1);
    doc->AddFont(std::string(40, 'L'), 6);
    doc->SaveFonts();
    doc->Save();
    id = doc->NoteID();
  }
  std::unique_ptr<TNotesDocument> doc = TNotesDocument::Open(&db_, id);
  doc->LoadFonts();
  ASSERT_EQ(doc->FontCount(), 3);
  EXPECT_EQ(doc->FontName(0), "Arial");
  EXPECT_EQ(doc->FontValue(0), 5u + 65536u * 2u);
  EXPECT_EQ(doc->FontName(1), "Courier New \xE4");
  EXPECT_EQ(doc->FontName(2), std::string(31, 'L'));  // cut to 31 bytes
  EXPECT_EQ(doc->MaxFace(), 7);
  // A profile document is saved for the current user under its name.
  std::unique_ptr<TNotesDocument> profile = db_.NewDocument();
  profile->SetProfileName("Settings");
  profile->GetItem("Color")->SetText("blue");
  profile->Save();
  std::unique_ptr<TNotesDocument> second = db_.NewDocument();
  second->SetProfileName("Settings");
  second->GetItem("Color")->SetText("green");
  second->Save();  // replaces the first
  int profiles = 0;
  DHANDLE table;
  TIMEDATE since{{0, 0}}, until;
  ASSERT_EQ(NSFDbGetModifiedNoteTable(db_.Handle(), nclass::Document, since, &until, &table), 0);
  NOTEID nid;
  for (bool first = true; IDScan(table, first, &nid); first = false) {
    std::unique_ptr<TNotesDocument> d = TNotesDocument::Open(&db_, nid);
    if (!d->Deleted() && d->HasItem("Color")) {
      ++profiles;
      EXPECT_EQ(d->GetItem("Color")->GetTextNative(), "green");
    }
  }
  IDDestroyTable(table);
  EXPECT_EQ(profiles, 1);
}

TEST_F(NotesDocumentTest, DamagedFontTableReadsOnlyWhatIsThere) {
  std::unique_ptr<TNotesDocument> doc = db_.NewDocument();
  std::vector<uint8_t> value = {0x8B, 0xFF, 0, 0, 200, 0};  // claims 200 faces, holds one
  value.resize(6 + 34, 0);
  value[6] = 9;
  std::memcpy(value.data() + 8, "Face", 4);
  ASSERT_EQ(NSFItemAppend(doc->Handle(), 0, "$Fonts", 6, ntype::Composite, value.data(), uint32_t(value.size())), 0);
  doc->LoadFonts();
  ASSERT_EQ(doc->FontCount(), 1);
  EXPECT_EQ(doc->FontName(0), "Face");
  EXPECT_EQ(doc->MaxFace(), 9);
}
