#include "qelOpenRepFrm.h"

#include <algorithm>

#include <QWidget>

#include "KelvraImpl.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiSystem.h"
#include "qelDictionary.h"
#include "thrLoad.h"

namespace dozo {
namespace {

constexpr int32_t kNodeHeight = 17, kTreeMaxHeight = 200;

WideString FrameText(const WideString& text) { return TranslateText("TobOpenReportFrame", text); }

// The glyphs of the page, drawn here rather than loaded: a page, a folder, a table sheet...
TBitmap MakeGlyph(int index) {
  TBitmap b(16, 16);
  TCanvas& c = b.Canvas();
  c.FillRectWith(Rect(0, 0, 16, 16), clWhite);
  auto box = [&](TRect r, TColor fill, TColor line) {
    c.Brush().SetColor(fill);
    c.Pen().SetColor(line);
    c.Rectangle(r);
  };
  switch (index) {
    case TobOpenReportFrame::kGlyphMore:  // an open folder
      box(Rect(1, 4, 15, 14), 0x4CC8F0, 0x1F7FA8);
      box(Rect(1, 2, 7, 5), 0x4CC8F0, 0x1F7FA8);
      break;
    case TobOpenReportFrame::kGlyphDataFile:  // a sheet with rows
      box(Rect(2, 1, 14, 15), clWhite, 0x7F7F7F);
      for (int y = 4; y < 14; y += 3) c.FillRectWith(Rect(4, y, 12, y + 1), 0xC07030);
      break;
    case TobOpenReportFrame::kGlyphLayout:  // a sheet with columns
      box(Rect(2, 1, 14, 15), clWhite, 0x7F7F7F);
      for (int x = 4; x < 13; x += 3) c.FillRectWith(Rect(x, 4, x + 2, 13), 0x30A050);
      break;
    case TobOpenReportFrame::kGlyphPackage:  // a parcel
      box(Rect(1, 3, 15, 15), 0x5A9BD8, 0x2A5B88);
      c.FillRectWith(Rect(7, 3, 9, 15), 0x2A5B88);
      break;
    case TobOpenReportFrame::kImageGroup:  // a closed folder
      box(Rect(1, 4, 15, 14), 0x60D0F8, 0x2080B0);
      break;
    case TobOpenReportFrame::kImageTable:  // a grid
      box(Rect(1, 2, 15, 14), clWhite, 0x905020);
      c.FillRectWith(Rect(2, 3, 14, 6), 0xE0B080);
      c.FillRectWith(Rect(1, 9, 15, 10), 0x905020);
      c.FillRectWith(Rect(7, 3, 8, 14), 0x905020);
      break;
    case TobOpenReportFrame::kImageQuery:  // a funnel
      c.Brush().SetColor(0x3080E0);
      c.Pen().SetColor(0x2050A0);
      c.Ellipse(2, 2, 14, 14);
      break;
    default:
      break;
  }
  return b;
}

TPanel* MakeSection(TWinControl* parent) {
  auto* p = new TPanel(parent);
  p->SetParent(parent);
  p->SetBevelOuter(TBevelCut::bvNone);
  p->SetAlign(TAlign::alTop);
  p->SetColor(clWhite);
  return p;
}

TobSectionCaption* MakeCaption(TPanel* section, const WideString& text) {
  auto* l = new TobSectionCaption(section);
  l->SetParent(section);
  TFont f = section->Font();
  f.SetStyle(fsBold);
  l->SetFont(f);
  l->SetText(text);
  l->SetBounds(0, 4, 240, 16);
  return l;
}

TPanel* MakeBevel(TPanel* section) {
  auto* b = new TPanel(section);
  b->SetParent(section);
  b->SetBevelOuter(TBevelCut::bvLowered);
  b->SetBounds(4, 22, 232, 2);
  return b;
}

}  // namespace

DOZO_CLASS_IMPL(TobSectionCaption) {}
DOZO_CLASS_IMPL(TobOpenReportFrame) {}

TobSectionCaption::TobSectionCaption(TComponent* owner) : TCustomControl(owner) { SetColor(clWhite); }

void TobSectionCaption::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  c.SetFont(Font());
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.TextOut(0, (ClientHeight() - c.TextHeight(Text())) / 2, Text());
  c.Brush().SetStyle(TBrushStyle::bsSolid);
}

TobOpenReportFrame::TobOpenReportFrame(TComponent* owner)
    : TFrame(owner), self_(std::make_shared<TobOpenReportFrame*>(this)) {
  if (auto* w = dynamic_cast<TWinControl*>(owner); w && !Parent()) SetParent(w);
  SetColor(clWhite);
  SetBounds(0, 0, 240, 400);
  images_ = new TCustomImageList(this, 16, 16);
  for (int i = 0; i <= kImageQuery; ++i) {
    glyphs_.push_back(MakeGlyph(i));
    images_->Add(glyphs_.back());
  }

  openReport_ = MakeSection(this);
  openReport_->SetBounds(0, 0, 240, 100);
  reportCaption_ = MakeCaption(openReport_, FrameText(u"  Open a Report"));
  reportBevel_ = MakeBevel(openReport_);

  openDatabase_ = MakeSection(this);
  openDatabase_->SetBounds(0, 100, 240, 100);
  databaseCaption_ = MakeCaption(openDatabase_, FrameText(u"  Open from Database"));
  databaseBevel_ = MakeBevel(openDatabase_);
  select_ = new TobButton(openDatabase_);
  select_->SetParent(openDatabase_);
  select_->SetTransparent(true);
  select_->SetCaption(FrameText(u"Select..."));
  select_->SetCursor(crHandPoint);
  {
    TFont f = select_->Font();
    f.SetColor(clBlue);
    select_->SetParentFont(false);
    select_->SetFont(f);
  }
  select_->SetBounds(10, 32, 120, 22);
  select_->OnClick = [this](TObject*) {
    if (OnOpenDatabase) OnOpenDatabase(this);
  };
  tree_ = new TTreeView(openDatabase_);
  tree_->SetParent(openDatabase_);
  tree_->SetBounds(10, 60, 220, kNodeHeight);
  {
    TFont f = tree_->Font();
    f.SetColor(clBlue);
    tree_->SetFont(f);
  }
  tree_->SetIndent(19);
  // The section is sized for rows of 17 pixels: the rows must be that high.
  tree_->Widget()->setStyleSheet(QStringLiteral("QTreeView { color: blue; } QTreeView::item { height: 17px; }"));
  tree_->SetBorder(false);
  tree_->SetImages(images_);
  tree_->SetVisible(false);
  tree_->OnChange = [this](TObject*, TTreeNode* node) { TreeChange(node); };
  tree_->OnExpanded = [this](TObject*, TTreeNode*) { SizeTree(); };
  tree_->OnCollapsed = [this](TObject*, TTreeNode*) { SizeTree(); };
}

TobOpenReportFrame::~TobOpenReportFrame() { *self_ = nullptr; }

void TobOpenReportFrame::Arrange() {
  openDatabase_->SetHeight(std::min(tree_->Top(), select_->Top() + select_->Height() + 10));
  bool show = false;
  if (ShowDatabase)
    show = ShowDatabase();
  else if (TCommonFrame* f = MainFrame())
    show = f->Settings.ShowDatabase;
  openDatabase_->SetVisible(show);
}

int TobOpenReportFrame::GlyphOfFile(const WideString& file) {
  const WideString ext = WideUpperCase(ExtractFileExt(file));
  if (ext == u".OBWL") return kGlyphLayout;
  if (ext == u".OBWR") return kGlyphPackage;
  return kGlyphDataFile;
}

TobButton* TobOpenReportFrame::AddButton(int32_t& top, const WideString& caption, int glyph, TNotifyEvent handler) {
  auto* b = new TobButton(openReport_);
  b->SetParent(openReport_);
  b->SetTransparent(true);
  b->SetCaption(caption);
  b->SetAlignment(TAlignment::taLeftJustify);
  b->SetGlyph(&glyphs_[size_t(glyph)]);
  b->SetCursor(crHandPoint);
  b->SetBounds(10, top, std::max(40, openReport_->Width() - 20), 22);
  b->OnClick = std::move(handler);
  top += std::max(24, b->Height() + 2);
  buttons_.push_back(b);
  return b;
}

void TobOpenReportFrame::FillRecentFiles(std::vector<WideString>& list, bool useList, TNotifyEvent openHandler,
                                         TNotifyEvent moreHandler) {
  for (TobButton* b : buttons_) delete b;
  buttons_.clear();
  int32_t top = reportBevel_->Top() + reportBevel_->Height() + 12;
  auto addFile = [&](const WideString& file) {
    TobButton* b = AddButton(top, ExtractFileName(file), GlyphOfFile(file), openHandler);
    b->SetHint(file);
    b->SetShowHint(true);
  };
  if (useList) {
    for (const WideString& f : list) addFile(f);
  } else {
    TRegistry r;
    r.SetRootKey(TRootKey::HKEY_CURRENT_USER);
    int32_t count = 0;
    std::vector<WideString> files;
    try {
      if (r.OpenKeyReadOnly(WideString(kClientSettingsKey) + kFrameSection)) {
        if (r.ValueExists(u"MRUCount")) count = std::min(RecentFilesLimit, r.ReadInteger(u"MRUCount"));
        for (int32_t i = 0; i < count; ++i) {
          const WideString name = u"MRUFile" + Utf8ToWide(std::to_string(i));
          files.push_back(r.ValueExists(name) ? r.ReadString(name) : WideString());
        }
      }
    } catch (const Exception&) {
      // A mistyped value reads as no recent files.
    }
    for (const WideString& f : files) {
      addFile(f);
      list.push_back(f);
    }
  }
  AddButton(top, FrameText(u"More Reports..."), kGlyphMore, std::move(moreHandler));
  openReport_->SetHeight(top + 6);
  Realign();
}

std::vector<TobButton*> TobOpenReportFrame::RecentButtons() const { return buttons_; }

void TobOpenReportFrame::SchemaItem(const WideString& kind, const WideString& name) {
  if (kind == u"OPEN") {
    tree_->BeginUpdate();
    tree_->Clear();
    queries_ = tree_->AddChild(nullptr, FrameText(u"Construct Queries"));
    queries_->SetImageIndex(kImageQuery);
    queries_->SetSelectedIndex(kImageQuery);
    tables_ = tree_->AddChild(nullptr, FrameText(u"Tables"));
    views_ = tree_->AddChild(nullptr, FrameText(u"Views"));
    for (TTreeNode* n : {tables_, views_}) {
      n->SetImageIndex(kImageGroup);
      n->SetSelectedIndex(kImageGroup);
    }
    tree_->EndUpdate();
    tree_->SetVisible(true);
  } else if (kind == u"CLOSE") {
    SizeTree();
  } else if (tables_ && views_) {
    TTreeNode* n = tree_->AddChild(kind == u"TABLE" ? tables_ : views_, name);
    n->SetImageIndex(kImageTable);
    n->SetSelectedIndex(kImageTable);
  }
}

std::function<void(TThreadLoadSchema&, const WideString&, const WideString&)> TobOpenReportFrame::SchemaHandler() {
  std::weak_ptr<TobOpenReportFrame*> weak = self_;
  return [weak](TThreadLoadSchema&, const WideString& kind, const WideString& name) {
    // Runs on the main thread, where the frame is freed too: no report can meet it half gone.
    if (auto p = weak.lock(); p && *p) (*p)->SchemaItem(kind, name);
  };
}

void TobOpenReportFrame::SizeTree() {
  int32_t height = 0;
  // Counting stops once the tree is taller than the limit.
  std::function<void(TTreeNode*)> count = [&](TTreeNode* n) {
    if (height > kTreeMaxHeight) return;
    height += kNodeHeight;
    if (n->Expanded())
      for (int i = 0; i < n->Count(); ++i) count(n->Item(i));
  };
  for (int i = 0; i < tree_->TopCount(); ++i) count(tree_->TopItem(i));
  tree_->SetHeight(height);
  openDatabase_->SetHeight(tree_->Top() + tree_->Height() + 10);
}

void TobOpenReportFrame::TreeChange(TTreeNode* node) {
  if (!node) return;
  if (node == queries_) {
    Dialogs().MessageBox(FrameText(u"Hi"), FrameText(u"Not Ready"), mb::OK);
    return;
  }
  if (!node->Parent()) return;
  // The name travels as a name; the grid document quotes it as an identifier of the schema.
  const WideString url = u"ADO://" + node->Text();
  if (OnOpenURL)
    OnOpenURL(url);
  else if (TCommonFrame* f = MainFrame())
    f->OpenURL(url);
}

}  // namespace dozo
