#include <gtest/gtest.h>

#include <memory>

#include "RtlServices.h"
#include "UiApplication.h"
#include "UiDialogs.h"

using namespace dozo;
using Reply = TRecordingDialogService::Reply;

namespace {

std::string U8(const WideString& w) { return WideToUtf8(w); }

class UiDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetDialogs(double_);
  }
  void TearDown() override { SetDialogs(nullptr); }
  std::shared_ptr<TRecordingDialogService> double_ = std::make_shared<TRecordingDialogService>();
};

}  // namespace

TEST_F(UiDialogs, MessageDlgPassesKindButtonsCaptionAndTextAndReturnsTheModalResult) {
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    uint32_t flags;
    const char* caption;
  } cases[] = {
      {mtConfirmation, {mbYes, mbNo}, mb::IconQuestion | mb::YesNo, "Confirm"},
      {mtWarning, {mbYes, mbNo, mbCancel}, mb::IconWarning | mb::YesNoCancel, "Warning"},
      {mtError, {mbOK}, mb::IconError | mb::OK, "Error"},
      {mtInformation, {mbOK, mbCancel}, mb::IconInformation | mb::OKCancel, "Information"},
      {mtCustom, {mbAbort, mbRetry, mbIgnore}, mb::AbortRetryIgnore, ""},
      {mtWarning, {mbRetry, mbCancel}, mb::IconWarning | mb::RetryCancel, "Warning"},
  };
  for (const Case& c : cases) {
    double_->shown.clear();
    double_->QueueAnswer(id::No);
    EXPECT_EQ(MessageDlg(u"Do you wish to save?", c.type, c.buttons), mrNo);
    ASSERT_EQ(double_->shown.size(), 1u);
    const auto& s = double_->shown[0];
    EXPECT_EQ(s.kind, TDialogKind::dkMessageBox);
    EXPECT_EQ(s.flags, c.flags) << c.caption;
    EXPECT_EQ(U8(s.caption), c.caption);
    EXPECT_EQ(U8(s.text), "Do you wish to save?");
  }
  // Unanswered boxes take their default button; a caption given is used.
  EXPECT_EQ(MessageDlg(u"x", mtConfirmation, {mbYes, mbNo, mbCancel}, u"Kelvra"), mrYes);
  EXPECT_EQ(U8(double_->shown.back().caption), "Kelvra");
  ShowMessage(u"Done");
  EXPECT_EQ(double_->shown.back().flags, mb::OK);
}

TEST_F(UiDialogs, StandardDialogsAreAnsweredAndRecordedByTheDouble) {
  // Font: OK hands the choice back; Cancel leaves the font alone.
  TFontDialog fd;
  fd.Font().SetName(u"Arial");
  fd.Font().SetSize(9);
  Reply r;
  r.Font.Name = u"Tahoma";
  r.Font.Size = 12;
  r.Font.Style = 1 | 4;
  r.Font.Color = clRed;
  double_->QueueReply(r);
  ASSERT_TRUE(fd.Execute());
  EXPECT_EQ(U8(fd.Font().Name()), "Tahoma");
  EXPECT_EQ(fd.Font().Size(), 12);
  EXPECT_EQ(fd.Font().Style(), fsBold | fsUnderline);
  EXPECT_EQ(fd.Font().Color(), clRed);
  EXPECT_FALSE(fd.Execute());  // no reply queued: cancelled
  EXPECT_EQ(U8(fd.Font().Name()), "Tahoma");
  ASSERT_EQ(double_->shown.size(), 2u);
  EXPECT_EQ(double_->shown[0].kind, TDialogKind::dkFont);
  EXPECT_EQ(U8(double_->shown[0].text), "Arial");

  // Colour.
  TColorDialog cd;
  cd.Color = clBlue;
  Reply c;
  c.Color = clGreen;
  double_->QueueReply(c);
  ASSERT_TRUE(cd.Execute());
  EXPECT_EQ(cd.Color, clGreen);
  EXPECT_EQ(double_->shown.back().kind, TDialogKind::dkColor);

  // Input box: the default on Cancel, the answer on OK.
  Reply in;
  in.Text = u"42";
  double_->QueueReply(in);
  EXPECT_EQ(U8(InputBox(u"Column width", u"Width:", u"10")), "42");
  Reply cancel;
  cancel.Ok = false;
  double_->QueueReply(cancel);
  EXPECT_EQ(U8(InputBox(u"Column width", u"Width:", u"10")), "10");
  EXPECT_EQ(double_->shown.back().kind, TDialogKind::dkInput);
  EXPECT_EQ(U8(double_->shown.back().caption), "Column width");
  EXPECT_EQ(U8(double_->shown.back().text), "Width:");

  // Open with several files, save with one.
  TOpenDialog od;
  od.Title = u"Open Report";
  od.Filter = u"Report File (*.obwr)|*.obwr|All|*.*";
  od.Options = {TOpenOption::ofAllowMultiSelect};
  Reply files;
  files.Files = {u"/r/a.obwr", u"/r/b.obwr"};
  double_->QueueReply(files);
  ASSERT_TRUE(od.Execute());
  EXPECT_EQ(U8(od.FileName), "/r/a.obwr");
  EXPECT_EQ(od.Files.size(), 2u);
  EXPECT_EQ(double_->shown.back().kind, TDialogKind::dkOpen);
  EXPECT_EQ(U8(double_->shown.back().caption), "Open Report");
  TSaveDialog sd;
  sd.Title = u"Save As";
  sd.FileName = u"old.obwr";
  Reply one;
  one.Text = u"/r/new.obwr";
  double_->QueueReply(one);
  ASSERT_TRUE(sd.Execute());
  EXPECT_EQ(U8(sd.FileName), "/r/new.obwr");
  EXPECT_EQ(double_->shown.back().kind, TDialogKind::dkSave);
  EXPECT_EQ(U8(double_->shown.back().text), "old.obwr");
  EXPECT_FALSE(sd.Execute());
  EXPECT_EQ(U8(sd.FileName), "/r/new.obwr");
}

TEST_F(UiDialogs, HeadlessServiceCancelsEveryDialog) {
  SetDialogs(nullptr);
  TFontDialog fd;
  TColorDialog cd;
  TOpenDialog od;
  EXPECT_FALSE(fd.Execute());
  EXPECT_FALSE(cd.Execute());
  EXPECT_FALSE(od.Execute());
  EXPECT_EQ(U8(InputBox(u"c", u"p", u"d")), "d");
  EXPECT_EQ(MessageDlg(u"x", mtConfirmation, {mbYes, mbNo}), mrYes);
}

TEST_F(UiDialogs, FileFiltersBecomeQtFilters) {
  struct Case {
    const char16_t *in;
    const char *out;
  } cases[] = {
      {u"Report File (*.obwr)|*.obwr", "Report File (*.obwr)"},
      {u"Text|*.txt;*.csv|All|*.*", "Text (*.txt *.csv);;All (*.*)"},
      {u"", ""},
      {u"Broken", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(QtFileFilter(c.in)), c.out);
}
