#include "MorManager.h"

#include "XmlDom.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorManager) {}

WideString TMorManager::GetSettingsPath() const { return u"//MorApp/Managers/" + Utf8ToWide(ClassName()); }

void TMorManager::Initialize(TMorApplication* application, TXmlDocument* document) {
  application_ = application;
  if (!settings_) return;
  std::unique_ptr<TXmlDocument> own;
  if (!document) {
    own = settings_->LoadSettings();
    document = own.get();
  }
  GuardAllocation(u"reading the settings of " + Utf8ToWide(ClassName()),
                  [&] { settings_->ReadObject(this, document, GetSettingsPath()); });
  if (own) settings_->FreeSettings(own);
}

void TMorManager::SaveSettings(TXmlDocument* document) {
  if (settings_) {
    std::unique_ptr<TXmlDocument> own;
    if (!document) {
      own = settings_->LoadSettings();
      document = own.get();
    }
    // An allocation failure stops the save before anything is written.
    GuardAllocation(u"saving the settings of " + Utf8ToWide(ClassName()), [&] {
      settings_->WriteObject(this, document, Utf8ToWide(ClassName()), u"/MorApp/Managers");
    });
    if (own) {
      settings_->SaveSettings(*own);
      settings_->FreeSettings(own);
    }
  }
  modified_ = false;
}

}  // namespace dozo
