#pragma once
// A web-browser control as the documents use it: navigate, show or hide, parent, alignment,
// drop target, and the download begin and end notifications. The least form shows local files
// and "about:blank" in a Qt text browser and hands every other address to the shell service.
#include <functional>
#include <memory>
#include <vector>

#include "RtlStrings.h"
#include "UiControls.h"

namespace dozo {

class IWebBrowser {
 public:
  virtual ~IWebBrowser() = default;
  virtual void Navigate(const WideString& url) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool value) = 0;
  virtual TWinControl* Parent() const = 0;
  // nullptr unparents the control.
  virtual void SetParent(TWinControl* parent) = 0;
  virtual void SetAlign(TAlign align) = 0;
  virtual TAlign Align() const = 0;
  virtual bool RegisterAsDropTarget() const = 0;
  virtual void SetRegisterAsDropTarget(bool value) = 0;
  std::function<void()> OnDownloadBegin, OnDownloadComplete;
};

// Records every call; Navigate fires the download events around the recorded address.
class TRecordingWebBrowser : public IWebBrowser {
 public:
  void Navigate(const WideString& url) override;
  bool Visible() const override { return visible_; }
  void SetVisible(bool value) override { visible_ = value; }
  TWinControl* Parent() const override { return parent_; }
  void SetParent(TWinControl* parent) override { parent_ = parent; }
  void SetAlign(TAlign align) override { align_ = align; }
  TAlign Align() const override { return align_; }
  bool RegisterAsDropTarget() const override { return dropTarget_; }
  void SetRegisterAsDropTarget(bool value) override { dropTarget_ = value; }
  std::vector<WideString> Navigations;

 private:
  bool visible_ = false;
  TWinControl* parent_ = nullptr;
  TAlign align_ = alNone;
  bool dropTarget_ = true;
};

// The least form over Qt Widgets.
class TQtWebBrowser : public IWebBrowser {
 public:
  explicit TQtWebBrowser(TComponent* owner);
  ~TQtWebBrowser() override;
  void Navigate(const WideString& url) override;
  bool Visible() const override;
  void SetVisible(bool value) override;
  TWinControl* Parent() const override;
  void SetParent(TWinControl* parent) override;
  void SetAlign(TAlign align) override;
  TAlign Align() const override;
  bool RegisterAsDropTarget() const override { return dropTarget_; }
  void SetRegisterAsDropTarget(bool value) override { dropTarget_ = value; }
  // The control that shows the page (for tests and layout); nullptr once its owner freed it.
  TWinControl* Control() const { return control_; }
  // What the control shows now ("about:blank" when empty).
  WideString CurrentURL() const { return current_; }
  // Called by the control when its owner frees it first; the browser then does nothing.
  void ControlGone();

 private:
  TWinControl* control_;
  bool dropTarget_ = true;
  WideString current_;
};

// Makes the browser controls: the least form unless a test installs another.
using TWebBrowserFactory = std::function<std::unique_ptr<IWebBrowser>(TComponent* owner)>;
std::unique_ptr<IWebBrowser> CreateWebBrowser(TComponent* owner);
// nullptr restores the least form.
void SetWebBrowserFactory(TWebBrowserFactory factory);

}  // namespace dozo
