#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QColor>
#include <QImage>

#include "DbMemDataSet.h"
#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "RtlMail.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "Util_Common.h"
#include "Util_DSQCommon.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

struct Sandbox {
  fs::path root = fs::temp_directory_path() / ("dozo-util-" + std::to_string(::getpid()));
  Sandbox() {
    fs::remove_all(root);
    fs::create_directories(root / "settings");
    fs::create_directories(root / "tmp");
    OverrideSettingsFolder((root / "settings").string());
    OverridePrivateTempBase((root / "tmp").string());
  }
  ~Sandbox() {
    SetDialogs(nullptr);
    SetShell(nullptr);
    SetMail(nullptr);
    OverridePrivateTempBase("");
    OverrideSettingsFolder("");
    fs::remove_all(root);
  }
  std::string File(const std::string& name, mode_t mode = 0644) {
    const fs::path p = root / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    ::chmod(p.c_str(), mode);
    return p.string();
  }
};

TEST(UtilUrls, ToUrlParamAndMacro) {
  struct Case { WideString in, out; };
  for (const Case& c : std::vector<Case>{{u"C:\\R.DOZO", u"FILE://C:\\R.DOZO"},
                                         {u"HTTP://h/x.obwr", u"HTTP://h/x.obwr"},
                                         {u"http://h/x", u"http://h/x"},
                                         {u"https://h/x", u"https://h/x"},
                                         {u"file:///a b/x.obwl", u"file:///a b/x.obwl"},
                                         {u"/home/u/Report.dozo", u"FILE:///home/u/Report.dozo"}})
    EXPECT_EQ(ToURL(c.in), c.out) << WideToUtf8(c.in);

  struct Param { WideString param, out; };
  for (const Param& c : std::vector<Param>{{u"/DATA=C:\\R.DOZO", u"FILE://C:\\R.DOZO"},
                                           {u"/data=/home/u/Mixed Case.dozo", u"FILE:///home/u/Mixed Case.dozo"},
                                           {u"/INPUT=HTTP://h/r.obwd", u"HTTP://h/r.obwd"},
                                           {u"/report=/a/b.obwr", u"FILE:///a/b.obwr"},
                                           {u"/OTHER=/x", u"kept"},
                                           {u"", u"kept"}}) {
    WideString url = u"kept";
    ParamToURL(c.param, url);
    EXPECT_EQ(url, c.out) << WideToUtf8(c.param);
  }

  struct Macro { WideString line, out; };
  for (const Macro& c : std::vector<Macro>{{u"[Open(\"c:\\x.obwr\")]", u"FILE://c:\\x.obwr"},
                                           {u"[open(\"/home/u/A.dozo\")]", u"FILE:///home/u/A.dozo"},
                                           {u"[Open(\"http://h/r\")]", u"http://h/r"},
                                           {u"[Open(/x)]", u""},
                                           {u"Open(\"/x\")", u""},
                                           {u"", u""}}) {
    WideString url = u"stale";
    MacroToURL(c.line, url);
    EXPECT_EQ(url, c.out) << WideToUtf8(c.line);
  }
}

TEST(UtilUrls, CombineTitleLinkAndFlags) {
  struct Comb { WideString base, ref, out; };
  for (const Comb& c : std::vector<Comb>{{u"/srv/r", u"./img/a.gif", u"/srv/r/img/a.gif"},
                                         {u"/srv/r/", u"../img/a.gif", u"/srv/r/img/a.gif"},
                                         {u"/srv/r", u"/img/a.gif", u"/srv/r/img/a.gif"},
                                         {u"/srv/r", u"img/a.gif", u"img/a.gif"},
                                         {u"/srv/r", u"", u""},
                                         {u"", u"./a.gif", u"./a.gif"},
                                         {u"http://h/r", u"./a.gif", u"./a.gif"},
                                         {u"/file/r", u"./a.gif", u"./a.gif"}})
    EXPECT_EQ(CombineRelative(c.base, c.ref), c.out) << WideToUtf8(c.base + u" " + c.ref);

  struct Title { WideString src, out; };
  for (const Title& c : std::vector<Title>{{u"http://h/a/Sales.obwr?x=/1", u"Sales.obwr"},
                                           {u"http://h/a/", u"Untitled"},
                                           {u"/home/u/Q3 Report.dozo", u"Q3 Report"},
                                           {u"FILE:///home/u/x.obwd", u"x"}})
    EXPECT_EQ(DocumentTitle(c.src), c.out) << WideToUtf8(c.src);

  struct Link { WideString text, out; };
  for (const Link& c : std::vector<Link>{{u"<a href=\"http://h/x.html\">X</a>", u"http://h/x.html"},
                                         {u"see <A HREF=/home/u/a.dozo>a</A>", u"/home/u/a.dozo"},
                                         {u"<a href=\"x\">", u""},
                                         {u"no link", u""}})
    EXPECT_EQ(LinkTarget(c.text), c.out) << WideToUtf8(c.text);

  EXPECT_EQ(BoolToFlag(true), u"1");
  EXPECT_EQ(BoolToFlag(false), u"0");
  EXPECT_TRUE(FlagToBool(u"1"));
  for (const WideString f : {u"0", u"", u"true", u"01", u"1 "}) EXPECT_FALSE(FlagToBool(f)) << WideToUtf8(f);
}

TEST(UtilChart, ColorTable) {
  const int32_t first[8][3] = {{99, 125, 165}, {222, 121, 115}, {123, 178, 115}, {255, 166, 74},
                               {239, 215, 0},  {156, 138, 165}, {0, 148, 112},   {39, 117, 139}};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(ChartColor(false, false, i), first[i][0] | first[i][1] << 8 | first[i][2] << 16) << i;
  EXPECT_EQ(ChartColor(false, false, 260), ChartColor(false, false, 0));
  EXPECT_EQ(ChartColor(false, false, 261 + 260), ChartColor(false, false, 1));
  EXPECT_EQ(ChartColor(true, true, 5), 0);
  EXPECT_EQ(ChartColor(true, false, 5), 0xFFFFFF);
  // Neighbours and the same hue one round later differ.
  for (int i = 1; i < 260; ++i) EXPECT_NE(ChartColor(false, false, i), ChartColor(false, false, i - 1)) << i;
  for (int i = 8; i < 260; ++i) EXPECT_NE(ChartColor(false, false, i), ChartColor(false, false, i - 8)) << i;
}

TEST(UtilShell, OpensOnlySafeTargets) {
  Sandbox box;
  auto shell = std::make_shared<TRecordingShellService>();
  SetShell(shell);
  const std::string doc = box.File("a b.pdf");
  const std::string exe = box.File("run.sh", 0755);
  const std::string desktop = box.File("x.desktop");
  EXPECT_TRUE(ShellOpen(u"https://h/x"));
  EXPECT_TRUE(ShellOpen(u"mailto:a@b.example"));
  EXPECT_TRUE(ShellOpen(W(doc)));
  EXPECT_FALSE(ShellOpen(W(exe)));
  EXPECT_FALSE(ShellOpen(W(desktop)));
  EXPECT_FALSE(ShellOpen(W(box.root.string())));  // a folder
  EXPECT_FALSE(ShellOpen(u"ftp://h/x"));
  EXPECT_FALSE(ShellOpen(W((box.root / "missing.pdf").string())));
  ASSERT_EQ(shell->opened.size(), 3u);
  EXPECT_EQ(shell->opened[2], W(doc));
}

TEST(UtilShell, SendMailReportsFailure) {
  Sandbox box;
  auto mail = std::make_shared<TRecordingMailService>();
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetMail(mail);
  SetDialogs(dialogs);
  EXPECT_EQ(SendMail(u"/t/a.png", u""), 0);
  ASSERT_EQ(mail->mails.size(), 1u);
  EXPECT_EQ(mail->mails[0], std::vector<WideString>{u"/t/a.png"});
  EXPECT_TRUE(dialogs->shown.empty());
  mail->result = false;
  EXPECT_NE(SendMail(u"/t/a.png", u"/t/b.csv"), 0);
  EXPECT_EQ(mail->mails[1].size(), 2u);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Error sending mail");
}

TEST(UtilCache, ClearCacheFolderDeletesFilesOnly) {
  Sandbox box;
  const fs::path cache = fs::path(PrivateTempFolder()) / "OBCache";
  fs::create_directories(cache / "h.example");
  std::ofstream(cache / "a.gif") << "1";
  std::ofstream(cache / "h.example" / "b.html") << "2";
  const fs::path outside = fs::path(PrivateTempFolder()) / "keep.txt";
  std::ofstream(outside) << "3";
  ClearCacheFolder();
  EXPECT_FALSE(fs::exists(cache / "a.gif"));
  EXPECT_FALSE(fs::exists(cache / "h.example" / "b.html"));
  EXPECT_TRUE(fs::exists(outside));
  ClearCacheFolder();  // nothing left: no error
}

TEST(UtilDialogs, LastUsedFolderAndDialogs) {
  Sandbox box;
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  EXPECT_FALSE(GetLastUsedFolder().empty());  // the documents folder
  WideString result = u"unchanged";
  OpenFileDialog(u"/given.dozo", false, result);
  EXPECT_EQ(result, u"/given.dozo");
  EXPECT_TRUE(dialogs->shown.empty());

  dialogs->QueueReply({true, u"/data/q/r.obwl"});
  OpenFileDialog(u"", true, result);
  EXPECT_EQ(result, u"/data/q/r.obwl");
  EXPECT_EQ(GetLastUsedFolder(), u"/data/q/");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, TDialogKind::dkOpen);
  EXPECT_NE(dialogs->shown[0].caption.find(u" - Open Layout"), WideString::npos);

  dialogs->QueueReply({false});
  result = u"before";
  OpenFileDialog(u"", false, result);
  EXPECT_EQ(result, u"");  // result starts as the given name
  EXPECT_EQ(GetLastUsedFolder(), u"/data/q/");

  dialogs->QueueReply({true, u"/out/s/x.obwr"});
  SaveFileDialog(u"", u"/in/old.obwr", 2, result, false);
  EXPECT_EQ(result, u"/out/s/x.obwr");
  EXPECT_EQ(GetLastUsedFolder(), u"/out/s/");
  EXPECT_NE(dialogs->shown.back().caption.find(u" - Save"), WideString::npos);
  EXPECT_EQ(dialogs->shown.back().kind, TDialogKind::dkSave);
}

TEST(UtilPictures, ConvertersKeepValuesAndDeleteOnlyTemporaries) {
  Sandbox box;
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(QColor(10, 200, 30));
  const std::string jpg = (box.root / "a.jpg").string(), bmp = (box.root / "a.bmp").string();
  ASSERT_TRUE(img.save(QString::fromStdString(jpg), "JPEG", 100));
  EXPECT_TRUE(JpegToBitmapFile(W(jpg), W(bmp), false));
  EXPECT_TRUE(fs::exists(jpg));  // the caller's own file stays
  QImage back;
  ASSERT_TRUE(back.load(QString::fromStdString(bmp), "BMP"));
  EXPECT_EQ(back.size(), img.size());
  EXPECT_NEAR(QColor(back.pixel(1, 1)).green(), 200, 4);
  EXPECT_TRUE(JpegToBitmapFile(W(jpg), W(bmp), true));
  EXPECT_FALSE(fs::exists(jpg));
  // Not a picture: false, the target untouched, a temporary still removed.
  const std::string bad = box.File("bad.gif");
  EXPECT_FALSE(GifToBitmapFile(W(bad), W(bmp), true));
  EXPECT_FALSE(fs::exists(bad));
  EXPECT_TRUE(fs::exists(bmp));
  EXPECT_TRUE(IsGifFile(u"x.GIF"));
  EXPECT_TRUE(IsJpegFile(u"x.jpeg"));
  EXPECT_FALSE(IsJpegFile(u"x.png"));
}

// ---- dates ----

TFormatSettings Dmy() {
  TFormatSettings fs = EnUsFormatSettings();
  fs.ShortDateFormat = u"dd/MM/yyyy";
  fs.ShortTimeFormat = u"HH:mm";
  fs.LongTimeFormat = u"HH:mm:ss";
  return fs;
}

struct DateTable {
  TMemoryDataSet ds;
  TField* dt;
  TField* d;
  TField* s;
  DateTable() {
    ds.FieldDefs().Add("DT", ftDateTime);
    ds.FieldDefs().Add("D", ftDate);
    ds.FieldDefs().Add("S", ftString, 40);
    ds.Open();
    ds.Append();
    dt = ds.FieldByName("DT");
    d = ds.FieldByName("D");
    s = ds.FieldByName("S");
  }
};

TEST(UtilDates, NumericParser) {
  struct Case { WideString text; TDateOrder order; int y, m, d, h, mi, sec, ms; bool ok; };
  const std::vector<Case> cases = {
      {u"1/2/2023", TDateOrder::MDY, 2023, 1, 2, 0, 0, 0, 0, true},
      {u"1/2/2023", TDateOrder::DMY, 2023, 2, 1, 0, 0, 0, 0, true},
      {u"2023-01-02", TDateOrder::YMD, 2023, 1, 2, 0, 0, 0, 0, true},
      {u"02.01.23.", TDateOrder::DMY, 2023, 1, 2, 0, 0, 0, 0, true},
      {u"02.01.49", TDateOrder::DMY, 2049, 1, 2, 0, 0, 0, 0, true},
      {u"02.01.50", TDateOrder::DMY, 1950, 1, 2, 0, 0, 0, 0, true},
      {u"31/12/1999 23:59:58", TDateOrder::DMY, 1999, 12, 31, 23, 59, 58, 0, true},
      {u"12/31/1999 11:05 PM", TDateOrder::MDY, 1999, 12, 31, 23, 5, 0, 0, true},
      {u"2020-02-29 10.11.12.345", TDateOrder::YMD, 2020, 2, 29, 10, 11, 12, 345, true},
      {u"2021-02-29", TDateOrder::YMD, 0, 0, 0, 0, 0, 0, 0, false},
      {u"13/13/2020", TDateOrder::DMY, 0, 0, 0, 0, 0, 0, 0, false},
      {u"1/2.2023", TDateOrder::MDY, 0, 0, 0, 0, 0, 0, 0, false},
      {u"1/2/202", TDateOrder::MDY, 0, 0, 0, 0, 0, 0, 0, false},
      {u"1/2/2023 25:00", TDateOrder::MDY, 0, 0, 0, 0, 0, 0, 0, false},
      {u"abc", TDateOrder::MDY, 0, 0, 0, 0, 0, 0, 0, false},
      {u"", TDateOrder::MDY, 0, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    TDateTime v = -1;
    ASSERT_EQ(ParseDateText(c.text, c.order, v), c.ok) << WideToUtf8(c.text);
    if (!c.ok) {
      EXPECT_EQ(v, -1);
      continue;
    }
    EXPECT_EQ(v, EncodeDateTime(c.y, c.m, c.d, c.h, c.mi, c.sec, c.ms)) << WideToUtf8(c.text);
  }
  EXPECT_EQ(LocaleDateOrder(Dmy()), TDateOrder::DMY);
  EXPECT_EQ(LocaleDateOrder(EnUsFormatSettings()), TDateOrder::MDY);
  TFormatSettings iso = EnUsFormatSettings();
  iso.ShortDateFormat = u"yyyy-MM-dd";
  EXPECT_EQ(LocaleDateOrder(iso), TDateOrder::YMD);
}

TEST(UtilDates, EachWayUnderBothLocales) {
  struct Case { int way; WideString text; bool dmy; TDateTime expect; };
  const TDateTime jan2 = EncodeDate(2023, 1, 2), feb1 = EncodeDate(2023, 2, 1);
  const std::vector<Case> cases = {
      {0, u"1/2/2023 10:30:00", false, jan2 + EncodeTime(10, 30, 0, 0)},
      {0, u"1/2/2023 10:30:00", true, feb1 + EncodeTime(10, 30, 0, 0)},
      {1, u"20230102", false, jan2},  // year-month-day whatever the locale
      {1, u"20230102", true, jan2},
      {1, u"20230102 08:09:10", true, jan2 + EncodeTime(8, 9, 10, 0)},
      {2, u"1/2/2023", false, jan2},
      {2, u"1/2/2023", true, feb1},
      {3, u"1-2-23", false, jan2},
      {3, u"1-2-23", true, feb1},
      {4, u"1.2.2023", true, jan2},
      {5, u"1.2.2023", false, feb1},
      {6, u"2023/1/2", true, jan2},
      {4, u"1/2/2023 14:00", true, jan2 + EncodeTime(14, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    DateTable t;
    int format = c.way;
    bool empty = false;
    SetDateFieldFromText(t.dt, c.text, format, empty, c.dmy ? Dmy() : EnUsFormatSettings());
    EXPECT_EQ(format, c.way);
    EXPECT_FALSE(empty) << c.way << " " << WideToUtf8(c.text);
    EXPECT_DOUBLE_EQ(t.dt->AsDateTime(), c.expect) << c.way << " " << WideToUtf8(c.text) << (c.dmy ? " dmy" : " mdy");
  }
  // A way that does not fit leaves the field empty and reports it.
  DateTable t;
  int format = 6;
  bool empty = false;
  SetDateFieldFromText(t.dt, u"1/2/2023", format, empty, Dmy());
  EXPECT_TRUE(t.dt->IsNull());
  EXPECT_TRUE(empty);
  EXPECT_EQ(format, 6);
}

TEST(UtilDates, FormatIsRememberedAndEmptyOnlyRises) {
  DateTable t;
  int format = -1;
  bool empty = false;
  SetDateFieldFromText(t.dt, u"20230102", format, empty, Dmy());
  EXPECT_EQ(format, 1);
  EXPECT_EQ(t.dt->AsDateTime(), EncodeDate(2023, 1, 2));
  // Later values are read the same way.
  SetDateFieldFromText(t.dt, u"20241231", format, empty, Dmy());
  EXPECT_EQ(format, 1);
  EXPECT_EQ(t.dt->AsDateTime(), EncodeDate(2024, 12, 31));
  EXPECT_FALSE(empty);
  SetDateFieldFromText(t.dt, u"", format, empty, Dmy());
  EXPECT_TRUE(empty);
  empty = true;  // once set, stays set
  SetDateFieldFromText(t.dt, u"20241231", format, empty, Dmy());
  EXPECT_TRUE(empty);

  // Locale date-time first.
  format = -1;
  empty = false;
  SetDateFieldFromText(t.dt, u"2/1/2023", format, empty, Dmy());
  EXPECT_EQ(format, 0);
  EXPECT_EQ(t.dt->AsDateTime(), EncodeDate(2023, 1, 2));

  // A text field takes the text itself.
  format = -1;
  SetDateFieldFromText(t.s, u"not a date", format, empty, Dmy());
  EXPECT_EQ(format, 7);
  EXPECT_EQ(t.s->AsWideString(), u"not a date");
}

TEST(UtilDates, WayEightKeepsATime) {
  DateTable t;
  int format = 8;
  bool empty = false;
  t.dt->SetAsDateTime(EncodeDate(2020, 5, 5) + EncodeTime(9, 15, 0, 0));
  SetDateFieldFromText(t.dt, u"2023-01-02", format, empty, Dmy());
  EXPECT_DOUBLE_EQ(t.dt->AsDateTime(), EncodeDate(2023, 1, 2) + EncodeTime(9, 15, 0, 0));
  SetDateFieldFromText(t.dt, u"12/31/2023 10.11.12.345", format, empty, Dmy());
  EXPECT_DOUBLE_EQ(t.dt->AsDateTime(), EncodeDate(2023, 12, 31) + EncodeTime(10, 11, 12, 345));
  // A date field takes the date alone.
  SetDateFieldFromText(t.d, u"31.12.2023", format, empty, Dmy());
  EXPECT_EQ(t.d->AsDateTime(), EncodeDate(2023, 12, 31));
  // Nothing readable: cleared, not raised.
  format = -1;
  SetDateFieldFromText(t.d, u"garbage", format, empty, Dmy());
  EXPECT_EQ(format, -1);
  EXPECT_TRUE(t.d->IsNull());
  EXPECT_TRUE(empty);
}

}  // namespace
