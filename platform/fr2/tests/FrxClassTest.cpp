#include <gtest/gtest.h>

#include <memory>

#include "FrxClass.h"

using namespace dozo;

namespace {

TEST(FrxClass, ChildrenKeepTheirOrderAndAreFreedWithTheParent) {
  TfrxReport report;
  auto* page = new TfrxReportPage;
  page->SetParent(&report);
  auto* band = new TfrxMasterData;
  band->SetParent(page);
  auto* a = new TfrxMemoView;
  auto* b = new TfrxMemoView;
  a->SetName("First");
  b->SetName("Second");
  a->SetParent(band);
  b->SetParent(band);
  ASSERT_EQ(band->Objects(), (std::vector<TfrxComponent*>{a, b}));
  EXPECT_EQ(report.FindObject("second"), b);
  EXPECT_EQ(report.FindObject("Missing"), nullptr);
  EXPECT_EQ(b->Root(), &report);

  a->SetParent(band);  // already there: stays in place
  b->SetParent(page);  // moves to the end of the new parent
  EXPECT_EQ(band->Objects(), (std::vector<TfrxComponent*>{a}));
  EXPECT_EQ(page->Objects(), (std::vector<TfrxComponent*>{band, b}));
  EXPECT_EQ(report.AllObjects(), (std::vector<TfrxComponent*>{page, band, a, b}));

  EXPECT_THROW(page->SetParent(a), EfrxError);  // a tree, never a loop
  delete a;                                      // a freed child leaves its parent's list
  EXPECT_TRUE(band->Objects().empty());
  report.Clear();  // frees the rest (checked by the address sanitizer)
  EXPECT_TRUE(report.Objects().empty());
}

TEST(FrxClass, NewNamesTakeTheSmallestFreeNumberOfTheirBase) {
  TfrxReport report;
  auto* page = new TfrxReportPage;
  page->SetParent(&report);
  page->CreateUniqueName();
  EXPECT_EQ(page->Name(), "Page1");
  struct {
    TfrxComponent* (*make)();
    const char* name;
  } table[] = {
      {[]() -> TfrxComponent* { return new TfrxMemoView; }, "Memo1"},
      {[]() -> TfrxComponent* { return new TfrxMemoView; }, "Memo2"},
      {[]() -> TfrxComponent* { return new TfrxPictureView; }, "Picture1"},
      {[]() -> TfrxComponent* { return new TfrxMasterData; }, "MasterData1"},
      {[]() -> TfrxComponent* { return new TfrxGroupHeader; }, "GroupHeader1"},
      {[]() -> TfrxComponent* { return new TfrxDialogPage; }, "DialogPage1"},
  };
  std::vector<TfrxComponent*> made;
  for (const auto& row : table) {
    TfrxComponent* c = row.make();
    c->SetParent(page);
    c->CreateUniqueName();
    EXPECT_EQ(c->Name(), row.name);
    made.push_back(c);
  }
  delete made[0];  // "Memo1" is free again
  auto* again = new TfrxMemoView;
  again->SetParent(page);
  again->CreateUniqueName();
  EXPECT_EQ(again->Name(), "Memo1");
}

class TListener : public TComponent {
  DOZO_CLASS(TListener, TComponent)
 public:
  TComponent* watched = nullptr;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove && c == watched) watched = nullptr;
  }
};
DOZO_CLASS_IMPL(TListener) {}

TEST(FrxClass, AFreedViewTellsThoseWatchingIt) {
  TListener listener;
  auto page = std::make_unique<TfrxReportPage>();
  auto* memo = new TfrxMemoView;
  memo->SetParent(page.get());
  listener.watched = memo;
  memo->FreeNotification(&listener);
  page.reset();
  EXPECT_EQ(listener.watched, nullptr);
}

}  // namespace
