#include "FrxClass.h"

#include <algorithm>
#include <set>

#include "RtlStrUtils.h"

namespace dozo {

// ---- component

TfrxComponent::~TfrxComponent() {
  SetComponentState(TComponentStateItem::csDestroying, true);
  ClearObjects();
  if (parent_) {
    auto& siblings = parent_->objects_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
}

void TfrxComponent::ClearObjects() {
  while (!objects_.empty()) delete objects_.back();  // the child's destructor detaches it
}

void TfrxComponent::SetParent(TfrxComponent* parent) {
  if (parent == parent_) return;
  for (TfrxComponent* p = parent; p; p = p->parent_)
    if (p == this) throw EfrxError(u"A component cannot be placed inside itself");
  if (parent_) {
    auto& siblings = parent_->objects_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
  parent_ = parent;
  if (parent_) parent_->objects_.push_back(this);
}

TfrxComponent* TfrxComponent::Root() {
  TfrxComponent* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

TfrxComponent* TfrxComponent::FindObject(std::string_view name) {
  if (SameText(std::string_view(Name()), name)) return this;
  for (TfrxComponent* c : objects_)
    if (TfrxComponent* found = c->FindObject(name)) return found;
  return nullptr;
}

std::vector<TfrxComponent*> TfrxComponent::AllObjects() const {
  std::vector<TfrxComponent*> all;
  // Iterative, so that a deep tree does not use the stack.
  std::vector<std::pair<const TfrxComponent*, size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    auto& [c, i] = stack.back();
    if (i == c->objects_.size()) {
      stack.pop_back();
      continue;
    }
    TfrxComponent* child = c->objects_[i++];
    all.push_back(child);
    stack.emplace_back(child, 0);
  }
  return all;
}

std::string TfrxComponent::BaseName() const {
  std::string n = ClassName();
  if (n.starts_with("Tfrx")) n.erase(0, 4);
  if (n.ends_with("View") && n.size() > 4) n.resize(n.size() - 4);
  return n;
}

void TfrxComponent::CreateUniqueName() {
  const std::string base = BaseName();
  TfrxComponent* root = Root();
  std::set<int64_t> used;
  auto consider = [&](const TfrxComponent* c) {
    const AnsiString& n = c->Name();
    if (n.size() <= base.size() || !SameText(std::string_view(n).substr(0, base.size()), std::string_view(base))) return;
    const std::string digits = n.substr(base.size());
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      return;
    used.insert(std::stoll(digits));
  };
  consider(root);
  for (const TfrxComponent* c : root->AllObjects()) consider(c);
  int64_t n = 1;
  while (used.count(n)) ++n;
  SetName(base + std::to_string(n));
}

DOZO_CLASS_IMPL(TfrxComponent) {}

// ---- views

DOZO_CLASS_IMPL(TfrxFrame) {
  p.Prop("Typ", &TfrxFrame::Typ);
  p.Prop("Style", &TfrxFrame::Style).Default(TfrxFrameStyle::fsSolid);
  p.Prop("Color", &TfrxFrame::Color).Default(0);
  p.Prop("Width", &TfrxFrame::Width);
}

DOZO_CLASS_IMPL(TfrxView) {
  p.Prop("Left", &TfrxView::Left);
  p.Prop("Top", &TfrxView::Top);
  p.Prop("Width", &TfrxView::Width);
  p.Prop("Height", &TfrxView::Height);
  p.Prop("Color", &TfrxView::Color).Default(clNone);
  p.ReadOnly("Frame", &TfrxView::Frame);
  p.Prop("URL", &TfrxView::URL);
  p.Prop("Cursor", &TfrxView::Cursor).Default(0);
  p.Prop("Printable", &TfrxView::Printable).Default(true);
  p.Prop("DataSetName", &TfrxView::DataSetName);
  p.Prop("DataField", &TfrxView::DataField);
}

DOZO_CLASS_IMPL(TfrxStretcheable) {
  p.Prop("StretchMode", &TfrxStretcheable::StretchMode).Default(TfrxStretchMode::smDontStretch);
}

DOZO_CLASS_IMPL(TfrxCustomMemoView) {
  p.Prop("Text", &TfrxCustomMemoView::Text);
  p.Prop("DisplayFormat", &TfrxCustomMemoView::DisplayFormat);
  p.Prop("HAlign", &TfrxCustomMemoView::HAlign).Default(TfrxHAlign::haLeft);
  p.Prop("VAlign", &TfrxCustomMemoView::VAlign).Default(TfrxVAlign::vaTop);
  p.Prop("WordWrap", &TfrxCustomMemoView::WordWrap).Default(true);
  p.Prop("ParentFont", &TfrxCustomMemoView::ParentFont).Default(true);
}

DOZO_CLASS_IMPL(TfrxMemoView) {}

DOZO_CLASS_IMPL(TfrxPictureView) { p.Prop("Stretched", &TfrxPictureView::Stretched).Default(true); }

void TfrxPictureView::DefineProperties(std::vector<TfrxDefinedProperty>& props) {
  props.push_back({"Picture", [this] { return !Picture.empty(); },
                   [this](TWriter& w) { w.WriteBinary(Picture); },
                   [this](TReader& r) { Picture = r.ReadBinary(); }});
}

DOZO_CLASS_IMPL(TfrxShapeView) { p.Prop("Shape", &TfrxShapeView::Shape).Default(TfrxShapeKind::skRectangle); }

DOZO_CLASS_IMPL(TfrxLineView) { p.Prop("Diagonal", &TfrxLineView::Diagonal).Default(false); }

// ---- bands

std::string TfrxBand::BaseName() const {
  std::string n = ClassName();
  if (n.starts_with("Tfrx")) n.erase(0, 4);
  return n;
}

DOZO_CLASS_IMPL(TfrxBand) {
  p.Prop("Stretched", &TfrxBand::Stretched).Default(false);
  p.Prop("Child", &TfrxBand::ChildName);
}
DOZO_CLASS_IMPL(TfrxReportTitle) {}
DOZO_CLASS_IMPL(TfrxReportSummary) {}
DOZO_CLASS_IMPL(TfrxPageHeader) {}
DOZO_CLASS_IMPL(TfrxPageFooter) {}
DOZO_CLASS_IMPL(TfrxColumnHeader) {}
DOZO_CLASS_IMPL(TfrxColumnFooter) {}
DOZO_CLASS_IMPL(TfrxGroupFooter) {}
DOZO_CLASS_IMPL(TfrxChild) {}
DOZO_CLASS_IMPL(TfrxDataBand) { p.Prop("RowCount", &TfrxDataBand::RowCount).Default(0); }
DOZO_CLASS_IMPL(TfrxMasterData) {}
DOZO_CLASS_IMPL(TfrxDetailData) {}
DOZO_CLASS_IMPL(TfrxSubdetailData) {}
DOZO_CLASS_IMPL(TfrxGroupHeader) { p.Prop("Condition", &TfrxGroupHeader::Condition); }

// ---- pages and the report

DOZO_CLASS_IMPL(TfrxPage) {}

DOZO_CLASS_IMPL(TfrxReportPage) {
  p.Prop("PaperWidth", &TfrxReportPage::PaperWidth);
  p.Prop("PaperHeight", &TfrxReportPage::PaperHeight);
  p.Prop("LeftMargin", &TfrxReportPage::LeftMargin);
  p.Prop("RightMargin", &TfrxReportPage::RightMargin);
  p.Prop("TopMargin", &TfrxReportPage::TopMargin);
  p.Prop("BottomMargin", &TfrxReportPage::BottomMargin);
  p.Prop("Columns", &TfrxReportPage::Columns).Default(0);
}

DOZO_CLASS_IMPL(TfrxDialogPage) {
  p.Prop("Caption", &TfrxDialogPage::Caption);
  p.Prop("Width", &TfrxDialogPage::Width);
  p.Prop("Height", &TfrxDialogPage::Height);
}

DOZO_CLASS_IMPL(TfrxEngineOptions) {
  p.Prop("ConvertNulls", &TfrxEngineOptions::ConvertNulls).Default(true);
  p.Prop("SilentMode", &TfrxEngineOptions::SilentMode).Default(false);
  p.Prop("DoublePass", &TfrxEngineOptions::DoublePass).Default(false);
}

DOZO_CLASS_IMPL(TfrxReport) {
  p.ReadOnly("EngineOptions", &TfrxReport::EngineOptions);
  p.Prop("ScriptText", &TfrxReport::ScriptText);
  p.Prop("DotMatrixReport", &TfrxReport::DotMatrixReport).Default(false);
}

void TfrxReport::Clear() {
  ClearObjects();
  engineOptions_.ConvertNulls = true;
  engineOptions_.SilentMode = false;
  engineOptions_.DoublePass = false;
  ScriptText.clear();
  DotMatrixReport = false;
  FileName.clear();
  SetName("");
  SetTag(0);
}

void StartupFrxClasses() {
  RegisterClasses({TfrxReport::StaticClass(), TfrxReportPage::StaticClass(),
                   TfrxDialogPage::StaticClass(), TfrxMemoView::StaticClass(),
                   TfrxPictureView::StaticClass(), TfrxShapeView::StaticClass(),
                   TfrxLineView::StaticClass(), TfrxReportTitle::StaticClass(),
                   TfrxReportSummary::StaticClass(), TfrxPageHeader::StaticClass(),
                   TfrxPageFooter::StaticClass(), TfrxColumnHeader::StaticClass(),
                   TfrxColumnFooter::StaticClass(), TfrxMasterData::StaticClass(),
                   TfrxDetailData::StaticClass(), TfrxSubdetailData::StaticClass(),
                   TfrxGroupHeader::StaticClass(), TfrxGroupFooter::StaticClass(),
                   TfrxChild::StaticClass()});
}

}  // namespace dozo
