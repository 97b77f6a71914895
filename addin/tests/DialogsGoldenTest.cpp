// How the dialogs look: each one drawn headless over a small world and compared with its image
// beside the tests (DOZO_UPDATE_GOLDEN=1 writes them anew).
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "AddinDialogTest.h"
#include "RtlDateTime.h"
#include "uACLDlg.h"
#include "uDSAModifyDatabaseDlg.h"
#include "uDSAOrganizeSmartViewsDlg.h"
#include "uLnBrowseDlg.h"
#include "uSaveLayoutDlg.h"

using namespace dozo;
using namespace dozo::test;
using json = nlohmann::ordered_json;

namespace {

class DialogsGoldenTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    json d;
    d["databases"] = json::array({{{"path", "sales.nsf"}, {"title", "Sales"}},
                                  {{"path", "apps\\crm.nsf"}, {"title", "CRM"}},
                                  {{"path", "names.nsf"}, {"title", "Address Book"}, {"stock", "names"},
                                   {"people", {"Ann Lee/Sales/Dozo", "Bob Stone/Dozo"}}}});
    MakeWorld(d);
  }
  // Shows the form, draws it and compares it with the named image; "" when they agree.
  static std::string Golden(TForm& form, const std::string& name) {
    form.Show();
    QApplication::processEvents();
    const QImage image = form.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    form.Hide();
    const char* data = std::getenv("DOZO_TEST_DATA");
    if (!data) return "DOZO_TEST_DATA is not set";
    const auto golden = std::filesystem::path(data) / name;
    if (std::getenv("DOZO_UPDATE_GOLDEN")) image.save(QString::fromStdString(golden.string()), "PNG");
    QImage expect(QString::fromStdString(golden.string()));
    if (expect.isNull()) return "no golden image " + golden.string();
    if (expect.convertToFormat(QImage::Format_RGB32) != image) {
      const auto out = std::filesystem::temp_directory_path() / ("actual-" + name);
      image.save(QString::fromStdString(out.string()), "PNG");
      return "pixels differ from " + golden.string() + " (written: " + out.string() + ")";
    }
    return {};
  }
};

}  // namespace

TEST_F(DialogsGoldenTest, OpenDatabase) {
  TLnBrowseDlg dlg;
  dlg.ServerListProc = [](TWideStrings& l) { l.Add(u"Local"); };
  dlg.CBServer->SetComboText(u"Local");
  dlg.EFileName->SetEditText(u"apps\\crm.nsf");
  EXPECT_EQ(Golden(dlg, "open_database.png"), "");
}

TEST_F(DialogsGoldenTest, AccessList) {
  TfrmACL dlg;
  dlg.lbReaders->AddItem(u"Bob Stone/Dozo");
  dlg.LoadAddressBooks();
  EXPECT_EQ(Golden(dlg, "access_list.png"), "");
}

TEST_F(DialogsGoldenTest, SaveSmartView) {
  TfrmSaveLayout dlg;
  dlg.edtName->SetEditText(u"By quarter");
  dlg.edDatabasePath->SetEditText(u"sales.nsf");
  dlg.EvaluateOk();
  EXPECT_EQ(Golden(dlg, "save_smart_view.png"), "");
}

TEST_F(DialogsGoldenTest, ManageSmartViews) {
  TdsaLayoutRecords layouts;
  for (const char16_t* name : {u"Regional", u"Private view"}) {
    auto r = std::make_unique<TdsaLayoutRecord>();
    r->LayoutName = name;
    r->ViewName = u"By Region";
    r->CreatedBy = "CN=Local User/O=Dozo";
    r->ModifiedBy = "CN=Local User/O=Dozo";
    r->CreatedDate = EncodeDate(2024, 3, 5);
    r->ModifiedDate = EncodeDate(2024, 4, 6);
    if (name[0] == u'R') r->Readers.Add("*");
    layouts.Add(std::move(r));
  }
  TuDSAOrganizeSmartViewsdlg dlg;
  dlg.Fill(layouts, u"By Region");
  EXPECT_EQ(Golden(dlg, "manage_smart_views.png"), "");
}

TEST_F(DialogsGoldenTest, ModifyDatabase) {
  TDSAModifyDatabasedlg dlg;
  dlg.FavServers.Add(u"");
  dlg.FavDatabases.Add(u"sales.nsf");
  dlg.FavCaptions.Add(u"Sales");
  dlg.FavServers.Add(u"Srv/Dozo");
  dlg.FavDatabases.Add(u"apps\\crm.nsf");
  dlg.FavCaptions.Add(u"CRM");
  EXPECT_EQ(Golden(dlg, "modify_database.png"), "");
}
