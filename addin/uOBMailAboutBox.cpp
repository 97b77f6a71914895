#include "uOBMailAboutBox.h"

#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TOBMailAboutBoxDlg) {}

const char16_t* const kDSASupportContact = u"support@dostrel-verozavir.example";

namespace {
constexpr char16_t kNotice[] = u"Copyright Dostrel Verozavir. All rights reserved.";
}  // namespace

TOBMailAboutBoxDlg::TOBMailAboutBoxDlg(TComponent* owner) : TForm(owner) {
  SetCaption(u"About DSRudovidid");
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(407, 244);
  auto place = [this](TWinControl* c, int x, int y, int w, int h) {
    c->SetParent(this);
    c->SetBounds(x, y, w, h);
  };
  auto label = [&](const WideString& caption, int x, int y, int w) {
    auto* l = new TLabel(this);
    l->SetCaption(caption);
    place(l, x, y, w, 16);
    return l;
  };
  imgBanner = new TPanel(this);
  imgBanner->SetCaption(u"");
  place(imgBanner, 0, 0, 407, 90);
  lblVersion = label(u"Version:", 16, 104, 70);
  lblVersioninfo = label(u"", 90, 104, 300);
  lblSupport = label(u"Support:", 16, 128, 70);
  lblSupportInfo = label(u"", 90, 128, 300);
  lblNotice = label(u"", 16, 164, 375);
  TFont grey = lblNotice->Font();
  grey.SetColor(clGray);
  lblNotice->SetFont(grey);
  btnClose = new TButton(this);
  btnClose->SetCaption(u"Close");
  btnClose->SetModalResult(mrOk);
  btnClose->SetCancel(true);
  btnClose->SetDefault(true);
  place(btnClose, 316, 208, 80, 25);
}

void TOBMailAboutBoxDlg::Prepare(const WideString& version, const WideString& support) {
  TranslateComponent(this);
  // The banner: the product's name on the maker's colour (loaded when the box shows).
  imgBanner->SetColor(0x7F3F1F);
  TFont bannerFont = imgBanner->Font();
  bannerFont.SetColor(clWhite);
  bannerFont.SetSize(16);
  bannerFont.SetStyle(fsBold);
  imgBanner->SetFont(bannerFont);
  imgBanner->SetCaption(u"DSRudovidid");
  lblVersioninfo->SetCaption(version);
  lblSupportInfo->SetCaption(support);
  lblNotice->SetCaption(Translate(this, kNotice));
}

void TOBMailAboutBoxDlg::ShowAbout(const WideString& version, const WideString& support) {
  Prepare(version, support);
  ShowModal();
}

}  // namespace dozo
