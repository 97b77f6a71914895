#include "GridStyle.h"

#include <gtest/gtest.h>

#include <QImage>

#include "ColumnTestSupport.h"
#include "DefaultUIFont.h"
#include "OB_UtilPaint.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "UiKeys.h"
#include "Util_XML.h"

using namespace dozo;

namespace {

std::unique_ptr<TXmlDocument> Doc(const char* xml) {
  auto doc = CreateXmlReader();
  LoadXmlFromString(xml, *doc);
  return doc;
}

TXmlNode NewElement(TXmlDocument& doc) { return doc.CreateDocumentElement(u"STYLE"); }

std::vector<WideString> AttrNames(const TXmlNode& e) {
  std::vector<WideString> names;
  for (const TXmlAttr& a : e.Attributes()) names.push_back(a.Name());
  return names;
}

// The predefined document's list, loaded into a picker.
void LoadPredefined(TobGridStylist& picker, bool pictures) {
  auto doc = Doc(PredefinedGridStylesXml().c_str());
  picker.LoadFromXML(doc->DocumentElement().FindChildElement(u"PREDEFINED"), pictures);
}

// Records the picker's virtual operations and exposes its input handlers.
class TRecordingStylist : public TobGridStylist {
 public:
  std::vector<WideString> applied, previewed;
  TobGridStyle* current = nullptr;
  void ApplyStyle(TobGridStyle* s) override { applied.push_back(s ? s->Name : u"<nil>"); }
  void PreviewStyle(TobGridStyle* s) override { previewed.push_back(s ? s->Name : u"<nil>"); }
  bool IsCurrentStyle(TobGridStyle* s) override { return s == current; }
  void Key(uint16_t key, TShiftState shift = {}) { KeyDown(key, shift); }
  void DoubleClick() { DblClick(); }
  void Move(TShiftState shift, int32_t x, int32_t y) { MouseMove(shift, x, y); }
  void PaintNow() { Paint(); }
};

std::vector<WideString> VisibleCaptions(TPopupMenu& menu) {
  std::vector<WideString> out;
  for (int i = 0; i < menu.Items()->Count(); ++i) {
    TMenuItem* item = menu.Items()->Items(i);
    if (item->Visible() && !item->IsLine()) out.push_back(item->Caption());
  }
  return out;
}

struct DialogsGuard {
  std::shared_ptr<TRecordingDialogService> rec = std::make_shared<TRecordingDialogService>();
  DialogsGuard() { SetDialogs(rec); }
  ~DialogsGuard() { SetDialogs(nullptr); }
};

}  // namespace

TEST(GridStyle, AllDefaultsWriteOnlyTheNameAndTheThreeFonts) {
  auto doc = CreateXmlModel(false);
  TobGridStyle style;
  style.Name = u"Plain";
  TXmlNode e = NewElement(*doc);
  style.WriteToXML(e);
  EXPECT_EQ(AttrNames(e), (std::vector<WideString>{u"Name", u"defaultfont", u"bandheaderfont", u"bandsfont"}));
  TFont f(DefaultUIFont());
  f.SetColor(clBlack);
  style.SetDefaultFont(f);
  style.WriteToXML(e);
  EXPECT_EQ(e.GetAttribute(u"defaultfont"), f.Name() + u";" + IntToStrW(f.Size()) + u";#000000;;" +
                                                IntToStrW(f.Charset()));
}

TEST(GridStyle, EveryValueRoundTrips) {
  TobGridStyle a;
  a.Name = u"Mine";
  a.GroupPanelColor = 0x010203;
  a.BandHeaderColor = 0x040506;
  a.BandsColor = 0x070809;
  a.StartGroupColor = 0x0A0B0C;
  a.EndGroupColor = 0x0D0E0F;
  a.GridColor = 0x101112;
  a.RowColor = 0x131415;
  a.SummaryColor = 0x161718;
  a.GridLineColor = 0x191A1B;
  a.HighlightColor = 0x1C1D1E;
  a.GridLines = 3;
  a.UseAltColor = false, a.Bands = false, a.Headers = false, a.Groups = false;
  a.GroupSummary = false, a.SummaryFooter = false, a.Indicator = false;
  a.Sequence = true, a.SummaryGrid = true;
  a.GroupingLayout = 2;
  TFont f;
  f.SetName(u"Courier New");
  f.SetSize(11);
  f.SetColor(0x0000FF);
  f.SetStyle(fsBold | fsStrikeOut);
  f.SetCharset(RUSSIAN_CHARSET);
  a.SetBandHeaderFont(f);
  f.SetStyle(fsItalic | fsUnderline);
  a.SetBandsFont(f);

  auto doc = CreateXmlModel(false);
  TXmlNode e = NewElement(*doc);
  a.WriteToXML(e);
  EXPECT_EQ(e.GetAttribute(u"rowcolor"), u"#151413");  // red, green, blue bytes
  EXPECT_EQ(e.GetAttribute(u"usealtcolor"), u"0");
  EXPECT_EQ(e.GetAttribute(u"sequence"), u"-1");
  EXPECT_EQ(e.GetAttribute(u"bandheaderfont"), u"Courier New;11;#FF0000;BS;204");

  TobGridStyle b;
  b.ReadFromXML(e, false);
  EXPECT_EQ(b.Name, u"Mine");
  EXPECT_TRUE(b.SameAs(a));
  EXPECT_EQ(b.RowColor, 0x131415);
  EXPECT_EQ(b.GridLines, 3);
  EXPECT_EQ(b.GroupingLayout, 2);
  EXPECT_EQ(b.BandsFont.Style(), fsItalic | fsUnderline);
  EXPECT_EQ(b.BandHeaderFont.Charset(), RUSSIAN_CHARSET);
  // A missing colour keeps the field, system colours included.
  EXPECT_EQ(TobGridStyle().GridColor, clWindow);
  TobGridStyle c;
  c.ReadFromXML(Doc("<STYLE Name=\"x\"/>")->DocumentElement(), false);
  EXPECT_EQ(c.GridColor, clWindow);
  EXPECT_EQ(c.BandsColor, clBtnFace);
  // A fourth byte in a stored colour is dropped: it must not turn the colour into a system colour.
  c.ReadFromXML(Doc("<STYLE HighlightColor=\"#1C1D1E80\"/>")->DocumentElement(), false);
  EXPECT_EQ(c.HighlightColor, 0x1E1D1C);
}

TEST(GridStyle, BandFontsFollowTheDefaultFontWhenMissing) {
  auto doc = Doc("<STYLE Name=\"x\" defaultfont=\"Times New Roman;12;#00FF00;B;0\"/>");
  TobGridStyle s;
  s.ReadFromXML(doc->DocumentElement(), false);
  EXPECT_EQ(s.DefaultFont.Name(), u"Times New Roman");
  EXPECT_EQ(s.DefaultFont.Size(), 12);
  EXPECT_EQ(s.DefaultFont.Color(), 0x00FF00);
  EXPECT_TRUE(SameFont(s.BandHeaderFont, s.DefaultFont));
  EXPECT_TRUE(SameFont(s.BandsFont, s.DefaultFont));
}

TEST(GridStyle, OutOfRangeLayoutIsIgnoredButGridModeIsKept) {
  TobGridStyle s;
  s.GroupingLayout = 2;
  s.ReadFromXML(Doc("<STYLE GroupingLayout=\"5\" grid=\"7\"/>")->DocumentElement(), false);
  EXPECT_EQ(s.GroupingLayout, 2);
  EXPECT_EQ(s.GridLines, 7);
  s.ReadFromXML(Doc("<STYLE GroupingLayout=\"0\"/>")->DocumentElement(), false);
  EXPECT_EQ(s.GroupingLayout, 0);
}

TEST(GridStyle, AssignKeepsNameAndPictureAndSameAsIgnoresThem) {
  TobGridStyle a, b;
  a.Name = u"A";
  b.Name = u"B";
  TBitmap pic(5, 5);
  b.SetPicture(&pic);
  a.RowColor = 0x123456;
  a.Sequence = true;
  a.DefaultFont.SetSize(14);
  EXPECT_FALSE(b.SameAs(a));
  b.Assign(a);
  EXPECT_EQ(b.Name, u"B");
  ASSERT_NE(b.Picture(), nullptr);
  EXPECT_EQ(b.Picture()->Width(), 5);
  EXPECT_TRUE(b.SameAs(a));
  EXPECT_EQ(b.DefaultFont.Size(), 14);
  b.HighlightColor = 0;
  EXPECT_FALSE(b.SameAs(a));
  b.SetPicture(nullptr);
  EXPECT_EQ(b.Picture(), nullptr);
}

TEST(GridStyle, SixteenPredefinedStylesLoad) {
  TobGridStylist picker;
  LoadPredefined(picker, true);
  TobGridStyles& s = picker.Styles();
  ASSERT_EQ(s.Count(), 16);
  const std::vector<WideString> names = {u"Blue",      u"Red",         u"Gray",       u"Yellow",
                                         u"Lavendar",  u"Green",       u"Teal",       u"Brown",
                                         u"Dark Blue", u"Beige",       u"Light Blue", u"Pista",
                                         u"Navy Blue", u"Default",     u"Show Nothing", u"Show All"};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(s.Items(i)->Name, names[size_t(i)]);
    // Colour styles carry a picture; the last three show the miniature grid.
    EXPECT_EQ(s.Items(i)->Picture() != nullptr, i < 13) << i;
    EXPECT_EQ(s.Items(i)->DefaultFont.Name(), u"MS Sans Serif");
  }
  const TobGridStyle& blue = *s.Items(0);
  EXPECT_EQ(blue.GridColor, clWindow);
  EXPECT_EQ(blue.GridLineColor, 0xE6C1A4);
  EXPECT_EQ(blue.SummaryColor, 0xB4835C);
  EXPECT_TRUE(blue.Bands && blue.Sequence && blue.SummaryGrid);
  EXPECT_EQ(s.Items(12)->RowColor, 0xDBBFAE);  // Navy Blue
  EXPECT_EQ(s.Items(1)->GridColor, 0xEAEAF6);   // Red
  TobGridStyle plain;  // "Default": every colour and flag at its default
  plain.SetDefaultFont(s.Items(13)->DefaultFont);
  plain.SetBandHeaderFont(s.Items(13)->DefaultFont);
  plain.SetBandsFont(s.Items(13)->DefaultFont);
  EXPECT_TRUE(s.Items(13)->SameAs(plain));
  const TobGridStyle& nothing = *s.Items(14);
  EXPECT_FALSE(nothing.UseAltColor || nothing.SummaryFooter || nothing.GroupSummary || nothing.Groups ||
               nothing.Headers || nothing.Indicator);
  EXPECT_EQ(nothing.GridLines, 0);
  EXPECT_TRUE(s.Items(15)->Sequence && s.Items(15)->SummaryGrid);
  EXPECT_EQ(picker.ItemIndex(), 0);

  // Without pictures nothing is loaded; the list saves back to equal styles.
  TobGridStylist custom;
  LoadPredefined(custom, false);
  EXPECT_EQ(custom.Styles().Items(0)->Picture(), nullptr);
  auto out = CreateXmlModel(false);
  TXmlNode root = out->CreateDocumentElement(u"CUSTOM");
  custom.SaveToXML(root);
  TobGridStylist again;
  again.LoadFromXML(root, false);
  ASSERT_EQ(again.Styles().Count(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(again.Styles().Items(i)->SameAs(*custom.Styles().Items(i))) << i;
    EXPECT_EQ(again.Styles().Items(i)->Name, custom.Styles().Items(i)->Name);
  }
}

TEST(GridStylist, LoadSkipsOtherNodesAndEmptyListHasNoSelection) {
  TobGridStylist picker;
  auto doc = Doc("<L><!-- c --><OTHER Name=\"o\"/><STYLE Name=\"a\"/>text<style Name=\"b\"/></L>");
  picker.LoadFromXML(doc->DocumentElement(), false);
  ASSERT_EQ(picker.Styles().Count(), 2);
  EXPECT_EQ(picker.Styles().Items(1)->Name, u"b");
  EXPECT_EQ(picker.ItemIndex(), 0);
  picker.LoadFromXML(Doc("<L/>")->DocumentElement(), false);
  EXPECT_EQ(picker.ItemIndex(), -1);
  EXPECT_THROW(picker.Styles().Items(0), EListError);
}

TEST(GridStylist, ArrangeFollowsTheWidth) {
  TobGridStylist picker;
  picker.SetBounds(0, 0, 300, 100);
  picker.LoadFromXML(Doc("<L/>")->DocumentElement(), false);
  EXPECT_EQ(picker.ClientHeight(), picker.Canvas().TextHeight(u"No styles defined") + 12);
  for (int i = 0; i < 11; ++i) picker.Styles().Add(std::make_unique<TobGridStyle>());
  picker.ItemIndexChanged();
  EXPECT_EQ(picker.Columns(), 3);
  EXPECT_EQ(picker.Spacing(), 15);
  EXPECT_EQ(picker.ClientHeight(), 350);
  const TRect t4 = picker.TileRect(4);
  EXPECT_EQ(t4, (TRect{15 + 95, 86 + 6, 15 + 95 + 80, 86 + 6 + 80}));
  // Tiles catch points half the spacing beside them and 3 pixels above and below.
  EXPECT_EQ(picker.StyleAt({t4.Left - 7, t4.Top - 3}), picker.Styles().Items(4));
  EXPECT_EQ(picker.StyleAt({t4.Right + 6, t4.Bottom + 2}), picker.Styles().Items(4));
  EXPECT_EQ(picker.StyleAt({5, 2}), nullptr);
  picker.SetAutoArrange(false);
  EXPECT_EQ(picker.Columns(), 1);
  EXPECT_EQ(picker.Spacing(), 4);
}

TEST(GridStylist, KeysMoveTheSelection) {
  TRecordingStylist picker;
  picker.SetBounds(0, 0, 300, 100);
  LoadPredefined(picker, false);
  ASSERT_EQ(picker.Columns(), 3);
  struct Step { uint16_t key; int expect; };
  const Step steps[] = {{vk::LEFT, 0}, {vk::UP, 0},    {vk::RIGHT, 1}, {vk::DOWN, 4},  {vk::NEXT, 7},
                        {vk::PRIOR, 4}, {vk::END, 15}, {vk::RIGHT, 15}, {vk::DOWN, 15}, {vk::HOME, 0}};
  for (const Step& s : steps) {
    picker.Key(s.key);
    EXPECT_EQ(picker.ItemIndex(), s.expect) << s.key;
  }
  EXPECT_EQ(picker.Perform(WM_GETDLGCODE), intptr_t(dlgc::WANTARROWS));
}

TEST(GridStylist, MenuShortcutsWorkFromTheKeyboard) {
  DialogsGuard dialogs;
  TRecordingStylist picker;
  picker.SetBounds(0, 0, 300, 100);
  LoadPredefined(picker, false);
  picker.SetItemIndex(2);
  picker.Key(vk::RETURN, TShiftState{ssCtrl});
  EXPECT_EQ(picker.applied, std::vector<WideString>{u"Gray"});
  picker.Key(vk::F1 + 1);  // F2
  EXPECT_TRUE(picker.RenameEditor()->Visible());
  uint16_t esc = vk::ESCAPE;
  picker.RenameEditor()->OnKeyDown(picker.RenameEditor(), esc, {});
  dialogs.rec->QueueAnswer(id::OK);
  picker.Key(vk::DELETE_);
  EXPECT_EQ(picker.Styles().Count(), 15);
  picker.Key(vk::INSERT);
  EXPECT_EQ(picker.Styles().Count(), 16);
  EXPECT_EQ(picker.Styles().Items(15)->Name, u"New Style");
  // A read-only picker keeps its list.
  picker.SetReadOnly(true);
  picker.Key(vk::INSERT);
  picker.Key(vk::DELETE_);
  EXPECT_EQ(picker.Styles().Count(), 16);
}

TEST(GridStylist, MouseAndPreview) {
  TRecordingStylist picker;
  picker.SetBounds(0, 0, 300, 100);
  LoadPredefined(picker, false);
  picker.SetItemIndex(2);
  picker.DoubleClick();
  EXPECT_EQ(picker.applied, std::vector<WideString>{u"Gray"});
  const TRect t1 = picker.TileRect(1);
  picker.Move(TShiftState{ssCtrl}, t1.Left + 5, t1.Top + 5);
  picker.Move(TShiftState{}, t1.Left + 5, t1.Top + 5);
  picker.Move(TShiftState{ssShift}, 2, 1);
  EXPECT_EQ(picker.previewed, (std::vector<WideString>{u"Red", u"<nil>"}));
  picker.previewed.clear();
  picker.SetItemIndex(-1);
  EXPECT_EQ(picker.previewed, std::vector<WideString>{u"<nil>"});
  picker.SetPreviewOn(true);
  EXPECT_TRUE(picker.IsPreviewOn());
  picker.SetItemIndex(3);
  picker.MenuItem(u"Preview")->Click();  // unchecks it
  EXPECT_FALSE(picker.IsPreviewOn());
  picker.MenuItem(u"Preview")->Click();
  EXPECT_EQ(picker.previewed, (std::vector<WideString>{u"<nil>", u"<nil>", u"Yellow"}));
}

TEST(GridStylist, RenameWithEscapeKeepsAndWithEnterStores) {
  TobGridStylist picker;
  picker.SetBounds(0, 0, 300, 100);
  LoadPredefined(picker, false);
  picker.SetItemIndex(1);
  int changes = 0;
  picker.OnChange = [&](TObject*) { ++changes; };
  picker.MenuItem(u"Rename")->Click();
  TEdit* ed = picker.RenameEditor();
  EXPECT_TRUE(ed->Visible());
  EXPECT_EQ(ed->EditText(), u"Red");
  const TRect tile = picker.TileRect(1);
  EXPECT_EQ(ed->Left(), tile.Left);
  EXPECT_EQ(ed->Top() + ed->Height(), tile.Bottom);
  EXPECT_EQ(ed->Width(), 80);
  ed->SetEditText(u"Crimson");
  uint16_t key = vk::ESCAPE;
  ed->OnKeyDown(ed, key, {});
  EXPECT_FALSE(ed->Visible());
  EXPECT_EQ(picker.Styles().Items(1)->Name, u"Red");
  EXPECT_EQ(changes, 0);
  picker.StartRename();
  ed->SetEditText(u"");
  key = vk::RETURN;
  ed->OnKeyDown(ed, key, {});
  EXPECT_FALSE(ed->Visible());
  EXPECT_EQ(picker.Styles().Items(1)->Name, u"");
  EXPECT_EQ(changes, 1);
}

TEST(GridStylist, PopupMenuFollowsTheStyleAndReadOnly) {
  TRecordingStylist picker;
  picker.SetBounds(0, 0, 300, 100);
  LoadPredefined(picker, false);
  TPopupMenu& menu = *picker.PopupMenu();
  EXPECT_EQ(VisibleCaptions(menu), (std::vector<WideString>{u"Apply", u"Add", u"Edit...", u"Rename", u"Delete",
                                                           u"Delete all", u"Preview"}));
  EXPECT_EQ(menu.Items()->Items(0)->ShortCut(), TextToShortCut(u"Ctrl+Enter"));
  EXPECT_EQ(picker.MenuItem(u"Delete all")->ShortCut(), TextToShortCut(u"Ctrl+Del"));
  picker.current = picker.Styles().Items(5);
  const TRect t5 = picker.TileRect(5);
  const TPoint over{t5.Left + 3, t5.Top + 3};
  picker.UpdatePopupMenu(&over);
  EXPECT_EQ(picker.ItemIndex(), 5);
  EXPECT_TRUE(picker.MenuItem(u"Apply")->Checked());
  EXPECT_TRUE(picker.MenuItem(u"Delete")->Enabled());
  const TPoint off{1, 1};
  picker.UpdatePopupMenu(&off);
  EXPECT_FALSE(picker.MenuItem(u"Apply")->Enabled());
  EXPECT_FALSE(picker.MenuItem(u"Rename")->Enabled());
  EXPECT_TRUE(picker.MenuItem(u"Delete all")->Enabled());
  EXPECT_EQ(picker.ItemIndex(), 5);

  picker.SetReadOnly(true);
  picker.UpdatePopupMenu(nullptr);
  EXPECT_EQ(VisibleCaptions(menu),
            (std::vector<WideString>{u"Apply", u"Add to custom styles...", u"Preview"}));
  picker.SetReadOnly(false);
  picker.UpdatePopupMenu(nullptr);
  EXPECT_NE(picker.MenuItem(u"Edit..."), nullptr);

  TobGridStyle* edited = nullptr;
  picker.OnEditStyle = [&](TObject*, TobGridStyle* s) { edited = s; };
  picker.previewed.clear();
  picker.MenuItem(u"Edit...")->Click();
  EXPECT_EQ(edited, picker.Styles().Items(5));
  EXPECT_EQ(picker.previewed, std::vector<WideString>{u"<nil>"});
  picker.MenuItem(u"Apply")->Click();
  EXPECT_EQ(picker.applied, std::vector<WideString>{u"Green"});
}

TEST(GridStylist, AddAndDeleteAskAndKeepOnCancel) {
  DialogsGuard dialogs;
  TobGridStylist picker;
  picker.SetBounds(0, 0, 300, 100);
  LoadPredefined(picker, false);
  int changes = 0;
  picker.OnChange = [&](TObject*) { ++changes; };
  picker.MenuItem(u"Add")->Click();
  ASSERT_EQ(picker.Styles().Count(), 17);
  EXPECT_EQ(picker.Styles().Items(16)->Name, u"New Style");
  EXPECT_TRUE(picker.Styles().Items(16)->SameAs(TobGridStyle()));
  EXPECT_EQ(picker.ItemIndex(), 16);
  EXPECT_EQ(changes, 1);

  picker.SetItemIndex(3);
  dialogs.rec->QueueAnswer(id::Cancel);
  picker.MenuItem(u"Delete")->Click();
  ASSERT_EQ(dialogs.rec->shown.size(), 1u);
  EXPECT_EQ(dialogs.rec->shown[0].text, u"Delete \"Yellow\" style?");
  EXPECT_EQ(dialogs.rec->shown[0].flags & 0xF, mb::OKCancel);
  EXPECT_EQ(picker.Styles().Count(), 17);
  dialogs.rec->QueueAnswer(id::OK);
  picker.MenuItem(u"Delete")->Click();
  EXPECT_EQ(picker.Styles().Count(), 16);
  EXPECT_EQ(picker.Styles().Items(3)->Name, u"Lavendar");
  EXPECT_EQ(picker.ItemIndex(), 3);

  dialogs.rec->QueueAnswer(id::Cancel);
  picker.MenuItem(u"Delete all")->Click();
  EXPECT_EQ(dialogs.rec->shown.back().text, u"Delete all styles?");
  EXPECT_EQ(picker.Styles().Count(), 16);
  dialogs.rec->QueueAnswer(id::OK);
  picker.MenuItem(u"Delete all")->Click();
  EXPECT_EQ(picker.Styles().Count(), 0);
  EXPECT_EQ(picker.ItemIndex(), -1);
  // Nothing left: no further question.
  const size_t asked = dialogs.rec->shown.size();
  picker.MenuItem(u"Delete all")->Click();
  picker.MenuItem(u"Delete")->Click();
  EXPECT_EQ(dialogs.rec->shown.size(), asked);
}

TEST(GridStylist, TilesMatchTheGoldenImage) {
  TRecordingStylist picker;
  picker.SetBounds(0, 0, 360, 100);
  TFont font(DefaultUIFont());
  picker.SetFont(font);
  LoadPredefined(picker, true);
  picker.SetItemIndex(14);
  picker.current = picker.Styles().Items(1);
  picker.PaintNow();
  QImage image = picker.ScreenImage().copy(0, 0, picker.ClientWidth(), picker.ClientHeight());
  EXPECT_EQ(image.height(), 4 * 86 + 6);
  EXPECT_EQ(gridtest::CompareGoldenImage(image, "style_picker_tiles.png"), "");
}
