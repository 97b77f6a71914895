#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "Class_LotusNotes.h"
#include "NotesApi.h"
#include "NotesTestWorld.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "uCoreNotesConsts.h"
#include "uDSAAddFormulaDlg.h"

using namespace dozo;

namespace {

class AddFormulaDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    StartupCoreNotesConsts();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
  }
  void TearDown() override { SetDialogs(nullptr); }
  test::TNotesTestWorld world{nlohmann::ordered_json::object()};
  std::shared_ptr<TRecordingDialogService> dialogs;
};

// What the compiler itself says about a formula.
struct TCompiled {
  STATUS status = 0, compileError = 0;
  uint16_t offset = 0, length = 0;
  explicit TCompiled(const std::string& text) {
    FORMULAHANDLE h = NULLHANDLE;
    uint16_t formulaLength = 0, line = 0, column = 0;
    status = NSFFormulaCompile(nullptr, 0, text.data(), uint16_t(text.size()), &h, &formulaLength, &compileError, &line,
                               &column, &offset, &length);
    if (h) OSMemFree(h);
  }
  std::string Text() const {
    char buffer[254] = {};
    return std::string(buffer, OSLoadString(0, compileError, buffer, sizeof buffer));
  }
};

TEST_F(AddFormulaDlg, SyntaxCheckGivesTheCompilersResultMessageAndPosition) {
  struct Case {
    const char16_t* Formula;
    bool Error;
  } cases[] = {
      {u"Price * Qty", false},
      {u"@If(Amount > 100; \"big\"; \"small\")", false},
      {u"   ", true},  // no expression at all
      {u"Price * ", true},
      {u"@If(Amount > 100; \"big\"", true},
      {u"Amount + (1", true},
  };
  for (const Case& c : cases) {
    uint16_t offset = 999, length = 999;
    WideString message;
    const bool error = CheckFormulaSyntax(c.Formula, offset, length, message);
    EXPECT_EQ(error, c.Error) << WideToUtf8(c.Formula);
    if (!c.Error) {
      EXPECT_EQ(message, u"Formula syntax check is OK.");
      EXPECT_EQ(offset, 999);  // left alone
      continue;
    }
    const TCompiled expect(WideToLMBCS(c.Formula));
    ASSERT_NE(expect.status, 0);
    EXPECT_EQ(offset, expect.offset);
    EXPECT_EQ(length, expect.length);
    EXPECT_EQ(WideToUtf8(message), expect.Text());
    EXPECT_FALSE(message.empty());
  }
}

TEST_F(AddFormulaDlg, ACheckThatCannotRunOrAFormulaTooLongIsAnError) {
  // A thread the client runtime was not started on: the compiler call itself fails.
  bool error = false;
  WideString message;
  std::thread([&] {
    uint16_t offset = 0, length = 0;
    error = CheckFormulaSyntax(u"Price * Qty", offset, length, message);
  }).join();
  EXPECT_TRUE(error);
  EXPECT_FALSE(message.empty());
  EXPECT_NE(message, u"Formula syntax check is OK.");

  uint16_t offset = 0, length = 0;
  const WideString tooLong = u"\"" + WideString(70000, u'x') + u"\"";
  EXPECT_TRUE(CheckFormulaSyntax(tooLong, offset, length, message));
  EXPECT_EQ(message, u"The formula is too long: its text has more than 65,535 bytes.");
  // A long formula the compiler takes compiles.
  EXPECT_FALSE(CheckFormulaSyntax(WideString(59000, u' ') + u"1", offset, length, message)) << WideToUtf8(message);
}

TEST_F(AddFormulaDlg, ButtonsNeedBothTexts) {
  TuDSAAddFormulaDlg dlg;
  EXPECT_FALSE(dlg.btnOk->Enabled());
  EXPECT_FALSE(dlg.btnCheckSyntax->Enabled());
  EXPECT_FALSE(dlg.cbLinkViewType->Enabled());
  EXPECT_EQ(dlg.cbLinkViewType->ItemIndex(), 0);
  EXPECT_EQ(dlg.cbLinkViewType->Items(1), u"Linked View");
  struct Case {
    const char16_t* Name;
    const char16_t* Formula;
    bool Enabled;
  } cases[] = {
      {u"", u"Price * Qty", false}, {u"Net", u"", false}, {u"Net", u"   ", true}, {u" ", u"Price", true}, {u"", u"", false},
  };
  for (const Case& c : cases) {
    dlg.edtCaption->SetEditText(c.Name);
    dlg.edtFormula->SetText(c.Formula);
    dlg.UpdateButtons();
    EXPECT_EQ(dlg.btnOk->Enabled(), c.Enabled) << WideToUtf8(c.Name) << "/" << WideToUtf8(c.Formula);
    EXPECT_EQ(dlg.btnCheckSyntax->Enabled(), c.Enabled);
  }
  // Typing reaches the same rule through the change events.
  dlg.edtCaption->SetEditText(u"");
  dlg.edtFormula->SetText(u"1");
  EXPECT_FALSE(dlg.btnOk->Enabled());
  EXPECT_EQ(dlg.btnOk->ModalResult(), mrOk);
  EXPECT_EQ(dlg.CancelBtn->ModalResult(), mrCancel);
}

TEST_F(AddFormulaDlg, CheckSyntaxReportsInAWarningBoxAndSelectsAFaultyFormula) {
  TuDSAAddFormulaDlg dlg;
  dlg.edtCaption->SetEditText(u"Net");
  dlg.edtFormula->SetText(u"Price * Qty");
  dlg.btnCheckSyntax->Click();
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Check Syntax successful");
  EXPECT_NE(dialogs->shown[0].flags & mb::IconWarning, 0u);
  EXPECT_EQ(dlg.edtFormula->SelText(), u"");

  dlg.edtFormula->SetText(u"Price *\r\n(Qty");
  dlg.btnCheckSyntax->Click();
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_EQ(WideToUtf8(dialogs->shown[1].text), TCompiled(WideToLMBCS(dlg.edtFormula->MemoText())).Text());
  EXPECT_EQ(dlg.edtFormula->SelText(), dlg.edtFormula->MemoText());
}

}  // namespace
