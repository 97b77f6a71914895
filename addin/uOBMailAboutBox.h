#pragma once
// The about box: a banner, the version and the support contact, the maker's notice, "Close".
#include "UiForms.h"
#include "UiStdCtrls.h"

namespace dozo {

// The support contact the about box shows.
extern const char16_t* const kDSASupportContact;

class TOBMailAboutBoxDlg : public TForm {
  DOZO_CLASS(TOBMailAboutBoxDlg, TForm)
 public:
  explicit TOBMailAboutBoxDlg(TComponent* owner = nullptr);

  TPanel* imgBanner;
  TLabel* lblVersion;
  TLabel* lblVersioninfo;
  TLabel* lblSupport;
  TLabel* lblSupportInfo;
  TLabel* lblNotice;
  TButton* btnClose;

  // Translates the box and fills its texts (what ShowAbout does before it shows).
  void Prepare(const WideString& version, const WideString& support);
  // Prepare, then modal until "Close".
  void ShowAbout(const WideString& version, const WideString& support);
};

}  // namespace dozo
