#include "QELXML.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "CryptoDes.h"
#include "DbMemDataSet.h"
#include "KelvraImpl.h"
#include "RtlFormatSettings.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "Util_XML.h"

using namespace dozo;

namespace {

class TXmlTestFrame : public IDocumentFrame, public IXmlDocumentFrame {
 public:
  std::vector<WideString> links, downloads, keys;
  int finished = -1;
  std::string pictureToServe;  // a file the fake download copies
  std::map<WideString, std::string> served;  // by the URL's file name, before pictureToServe
  bool DownloadURL(const WideString& url, const WideString& target) override {
    downloads.push_back(url);
    const auto it = served.find(url.substr(url.rfind(u'/') + 1));
    const std::string file = it != served.end() ? it->second : pictureToServe;
    if (file.empty()) return false;
    std::ifstream in(file, std::ios::binary);
    std::ofstream(WideToUtf8(target), std::ios::binary) << in.rdbuf();
    return true;
  }
  WideString ServerName() const override { return u"http://server.example/r/"; }
  void AddLink(const WideString& url, const WideString& label) override {
    links.push_back(url.empty() ? u"<B>" + label + u"</B>" : u"<A HREF=\"" + url + u"\">" + label + u"</A>");
  }
  bool ApplyLayoutKey(const WideString& name, const WideString& value) override {
    keys.push_back(name + u"=" + value);
    return name == u"SERVER";
  }
  void FinishLoad(int32_t rows) override { finished = rows; }
};

class TTestXmlDoc : public TQELXMLDoc {
 public:
  using TQELXMLDoc::TQELXMLDoc;
  int32_t rowHeight = 17;
  int32_t GetRowHeight() override { return rowHeight; }
  void SetRowHeight(int32_t h) override { rowHeight = h; }
};

class QELXMLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs_ = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs_);
    savedFormat_ = DefaultFormatSettings();
    TFormatSettings fs = EnUsFormatSettings();
    SetDefaultFormatSettings(fs);
    XmlAttrBase64 = false;
    folder_ = PrivateTempFolder() + "/qelxml-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::mkdir(folder_.c_str(), 0700);
    doc_ = CreateDocument<TTestXmlDoc>(nullptr, uint8_t(1), &frame_);
    table_ = std::make_unique<TMemoryDataSet>();
  }
  void TearDown() override {
    doc_.reset();
    SetDefaultFormatSettings(savedFormat_);
    XmlAttrBase64 = false;
    SetDialogs(nullptr);
    (void)std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  std::string Write(const std::string& text, const std::string& name = "d.obwd") {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A data packet: fields as "NAME:TYPE" pairs, then the rows as written.
  static std::string Packet(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& rows,
                            const std::string& params = "") {
    std::string s = "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>";
    for (const auto& [n, t] : fields) s += "<FIELD attrname=\"" + n + "\" fieldtype=\"" + t + "\"/>";
    s += "</FIELDS><PARAMS " + params + "/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
    return s;
  }
  void Load(const std::string& text) { doc_->OpenXMLData(Utf8ToWide(Write(text)), nullptr, table_.get()); }
  WideString Value(int rec, const char* field) {
    table_->First();
    for (int i = 1; i < rec; ++i) table_->Next();
    return table_->FieldByName(field)->AsWideString();
  }
  int MessagesWith(const WideString& text) const {
    int n = 0;
    for (const auto& s : dialogs_->shown)
      if (s.text.find(text) != WideString::npos) ++n;
    return n;
  }

  std::shared_ptr<TRecordingDialogService> dialogs_;
  TFormatSettings savedFormat_;
  std::string folder_;
  TXmlTestFrame frame_;
  std::unique_ptr<TTestXmlDoc> doc_;
  std::unique_ptr<TMemoryDataSet> table_;
};

// Qt reads GIF but does not write it: an uncompressed GIF (literal LZW codes, a clear code
// before the code size would grow) of an RGB32 image with at most 256 colours.
bool SaveGif(const QImage& img, const std::string& path) {
  std::vector<QRgb> palette;
  std::vector<uint8_t> indices;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y) | 0xFF000000u;
      auto it = std::find(palette.begin(), palette.end(), c);
      if (it == palette.end()) {
        if (palette.size() == 256) return false;
        it = palette.insert(palette.end(), c);
      }
      indices.push_back(uint8_t(it - palette.begin()));
    }
  palette.resize(256, 0xFF000000u);
  std::string out = "GIF89a";
  auto word = [&](int v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
  word(img.width()), word(img.height());
  out += char(0xF7), out += char(0), out += char(0);
  for (QRgb c : palette) out += char(qRed(c)), out += char(qGreen(c)), out += char(qBlue(c));
  out += ',', word(0), word(0), word(img.width()), word(img.height()), out += char(0), out += char(8);
  std::string bits;
  uint32_t acc = 0;
  int n = 0;
  auto code = [&](int c) {
    acc |= uint32_t(c) << n;
    for (n += 9; n >= 8; n -= 8, acc >>= 8) bits += char(acc & 0xFF);
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % 254 == 0) code(256);
    code(indices[i]);
  }
  code(257);
  if (n > 0) bits += char(acc & 0xFF);
  for (size_t at = 0; at < bits.size(); at += 255) {
    const size_t len = std::min<size_t>(255, bits.size() - at);
    out += char(len), out += bits.substr(at, len);
  }
  out += char(0), out += ';';
  std::ofstream(path, std::ios::binary) << out;
  return true;
}

}  // namespace

TEST_F(QELXMLTest, EveryFieldTypeOfTheTable) {
  struct Case {
    const char* type;
    const char* value;
    TFieldType made;
    int32_t size;
    const char16_t* read;
  } cases[] = {
      {"string", "abc", ftString, 255, u"abc"},
      {"memo", "a&lt;BR&gt;b", ftMemo, 0, u"a<BR>b"},
      {"i4", "-42", ftInteger, 0, u"-42"},
      {"r8", "1,5", ftFloat, 0, u"1.5"},
      {"date", "2020-01-02", ftDate, 0, u"1/2/2020"},
      {"time", "10:30 PM", ftTime, 0, u"10:30:00 PM"},
      {"boolean", "YES", ftBoolean, 0, u"True"},
      {"widestring", "\xe2\x82\xac", ftWideString, 510, u"\u20ac"},
      {"datetime", "2020-01-02 10:30:00", ftDateTime, 0, u"1/2/2020 10:30:00 AM"},
      {"i8", "12345678901", ftLargeint, 0, u"12345678901"},
      {"htmllink", "x", ftString, 255, u"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    table_ = std::make_unique<TMemoryDataSet>();
    Load(Packet({{"F", c.type}}, std::string("<ROW F=\"") + c.value + "\"/>"));
    ASSERT_EQ(doc_->RowCount, 1);
    TField* f = table_->FieldByName("F");
    EXPECT_EQ(f->DataType(), c.made);
    if (c.size) { EXPECT_EQ(f->Size, c.size); }
    EXPECT_EQ(Value(1, "F"), c.read);
  }
  EXPECT_TRUE(doc_->HasLargeInt);
  EXPECT_TRUE(doc_->HasLinkField);
  EXPECT_FALSE(table_->FieldByName("F")->Visible);
  EXPECT_EQ(table_->FieldByName("F")->Tag(), -1);
}

TEST_F(QELXMLTest, R8TakesTheFramesPrecisionAndAnUnknownTypeFailsTheLoad) {
  Load(Packet({{"A", "r8"}}, "<ROW A=\"2\"/>"));
  EXPECT_EQ(dynamic_cast<TFloatField*>(table_->FieldByName("A"))->Precision, 2);
  table_ = std::make_unique<TMemoryDataSet>();
  EXPECT_THROW(Load(Packet({{"A", "blob"}}, "<ROW A=\"2\"/>")), EDatabaseError);
  EXPECT_EQ(MessagesWith(u"Load failed. Error was:"), 1);
}

TEST_F(QELXMLTest, TheProgramsOwnExportTypesLoad) {
  Load(Packet({{"W", "WString"}, {"C", "Currency"}}, "<ROW W=\"wide\" C=\"1234.5\"/>"));
  EXPECT_EQ(table_->FieldByName("W")->DataType(), ftWideString);
  EXPECT_EQ(table_->FieldByName("W")->Size, 510);
  auto* c = dynamic_cast<TFloatField*>(table_->FieldByName("C"));
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->DisplayFormat.empty());
  EXPECT_DOUBLE_EQ(c->AsFloat(), 1234.5);
}

TEST_F(QELXMLTest, EncodeDecodesStringsButNotMemosOrBooleans) {
  const std::string s = Base64Encode("hello<br>world"), w = Base64Encode("\xe2\x82\xac"), b = Base64Encode("1");
  Load(Packet({{"S", "string"}, {"W", "widestring"}, {"M", "memo"}, {"B", "boolean"}},
              "<ROW S=\"" + s + "\" W=\"" + w + "\" M=\"" + s + "\" B=\"" + b + "\"/>", "ENCODE=\"1\""));
  EXPECT_EQ(Value(1, "S"), u"hello\nworld");
  EXPECT_EQ(Value(1, "W"), u"\u20ac");
  EXPECT_EQ(Value(1, "M"), Utf8ToWide(s));
  EXPECT_FALSE(table_->FieldByName("B")->AsBoolean());
}

TEST_F(QELXMLTest, TimesAreReadInThreeWays) {
  struct Case {
    const char* text;
    const char16_t* read;
  } cases[] = {
      {"10:30 PM", u"10:30:00 PM"},
      {"2020-01-02 10:30", u"10:30:00 AM"},
      {"10.30.", u"10:30:00 AM"},
      {"nonsense", u"12:00:00 AM"},
  };
  std::string rows;
  for (const Case& c : cases) rows += std::string("<ROW T=\"") + c.text + "\"/>";
  Load(Packet({{"T", "time"}}, rows));
  ASSERT_EQ(doc_->RowCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Value(i + 1, "T"), cases[i].read) << cases[i].text;
}

TEST_F(QELXMLTest, AnUnreadableDateGivesTheWarningOncePerLoad) {
  Load(Packet({{"D1", "date"}, {"D2", "date"}}, "<ROW D1=\"2020-01-02\" D2=\"garbage\"/><ROW D1=\"2020-03-04\"/>"));
  EXPECT_TRUE(doc_->HasWarning());
  EXPECT_EQ(doc_->GetWarningText(),
            u"Warning: ambiguous data for date type field \"D2\": ask the report author to specify a layout file, or "
            u"use an unambiguous date format like yyyy-mm-dd.");
  EXPECT_EQ(Value(2, "D1"), u"3/4/2020");
  const int pattern = doc_->DatePattern;
  EXPECT_GE(pattern, 0);
  table_ = std::make_unique<TMemoryDataSet>();
  Load(Packet({{"D", "date"}}, "<ROW D=\"20200102\"/>"));
  EXPECT_FALSE(doc_->HasWarning());
  EXPECT_EQ(doc_->GetWarningText(), u"");
  EXPECT_NE(doc_->DatePattern, pattern);
}

TEST_F(QELXMLTest, RowsAndDeclarationsEdgeCases) {
  // "yes" is True, "on" False; an undeclared attribute is ignored; a column named ENCODE is
  // just a column.
  Load(Packet({{"B", "boolean"}, {"ENCODE", "string"}}, "<ROW B=\"yes\" X=\"1\" ENCODE=\"1\"/><ROW B=\"on\"/>"));
  ASSERT_EQ(doc_->RowCount, 2);
  EXPECT_EQ(Value(1, "B"), u"True");
  EXPECT_EQ(Value(1, "ENCODE"), u"1");
  EXPECT_FALSE(XmlAttrBase64);
  EXPECT_EQ(table_->FindField("X"), nullptr);
  EXPECT_EQ(Value(2, "B"), u"False");
  // "ATTRNAME" after "FIELDTYPE" stays pending: only a later FIELDTYPE makes the field.
  table_ = std::make_unique<TMemoryDataSet>();
  Load("<D><F fieldtype=\"string\" attrname=\"A\"/><F attrname=\"B\" fieldtype=\"i4\"/><ROW A=\"1\" B=\"2\"/></D>");
  EXPECT_EQ(table_->FindField("A"), nullptr);
  ASSERT_NE(table_->FindField("B"), nullptr);  // the pending "A" renamed, then typed
  EXPECT_EQ(Value(1, "B"), u"2");
  // One ROW without ROWDATA loads one record.
  table_ = std::make_unique<TMemoryDataSet>();
  Load("<D><F attrname=\"A\" fieldtype=\"string\"/><ROW A=\"x\"/></D>");
  EXPECT_EQ(doc_->RowCount, 1);
  EXPECT_EQ(Value(1, "A"), u"x");
}

TEST_F(QELXMLTest, LongValuesAreCut) {
  const std::string longText(600, 'x');
  Load(Packet({{"S", "string"}, {"W", "widestring"}}, "<ROW S=\"" + longText + "\" W=\"" + longText + "\"/>"));
  EXPECT_EQ(Value(1, "S").size(), 255u);
  EXPECT_EQ(Value(1, "W").size(), 510u);
}

TEST_F(QELXMLTest, CancelIsASilentAbortAndXmlErrorsNameFileLineAndPosition) {
  doc_->Cancel = true;
  EXPECT_THROW(Load(Packet({{"A", "string"}}, "<ROW A=\"1\"/>")), EAbort);
  EXPECT_TRUE(dialogs_->shown.empty());
  doc_->Cancel = false;
  table_ = std::make_unique<TMemoryDataSet>();
  const std::string file = Write("<D>\n<F attrname=\"A\" fieldtype=\"string\"/>\n<ROW A=\"1\">\n</D>", "bad.obwd");
  EXPECT_THROW(doc_->OpenXMLData(Utf8ToWide(file), nullptr, table_.get()), EXmlParserError);
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  const WideString& text = dialogs_->shown[0].text;
  EXPECT_NE(text.find(u"Load failed. Error was:"), WideString::npos);
  EXPECT_NE(text.find(Utf8ToWide(file)), WideString::npos);
  EXPECT_NE(text.find(u"Line No.: 4"), WideString::npos);
  EXPECT_NE(text.find(u"Line Pos.: 3"), WideString::npos);
}

TEST_F(QELXMLTest, ADateFormatSetByAFailedLoadIsRestored) {
  const WideString before = DefaultFormatSettings().ShortDateFormat;
  EXPECT_THROW(Load("<D><PARAMS DATEFORMAT=\"dd.MM.yyyy\"/><F attrname=\"A\" fieldtype=\"nope\"/></D>"), EDatabaseError);
  EXPECT_EQ(DefaultFormatSettings().ShortDateFormat, before);
  Load("<D><PARAMS DATEFORMAT=\"dd.MM.yyyy\"/><F attrname=\"A\" fieldtype=\"string\"/><ROW A=\"1\"/></D>");
  EXPECT_EQ(DefaultFormatSettings().ShortDateFormat, u"dd.MM.yyyy");
}

TEST_F(QELXMLTest, LinksWithAndWithoutURL) {
  Load(Packet({{"A", "string"}}, "<ROW A=\"1\"/>") + "");
  Load("<D><LINK URL=\"http://x/\" LABEL=\"Home\"/><LINK LABEL=\"Title\"/><LINK URL=\"u\"/></D>");
  const std::vector<WideString> want = {u"<A HREF=\"http://x/\">Home</A>", u"<B>Title</B>"};
  EXPECT_EQ(frame_.links, want);
  // Document keys go to the frame, not on rows.
  EXPECT_TRUE(frame_.keys.empty() || frame_.keys.back().find(u"URL") == WideString::npos);
}

TEST_F(QELXMLTest, PicturesAreConvertedOnceFetchedOnceAndGrowTheRow) {
  QImage img(5, 40, QImage::Format_RGB32);
  img.fill(QColor(1, 2, 3));
  const std::string jpg = folder_ + "/p.jpg";
  ASSERT_TRUE(img.save(QString::fromStdString(jpg), "JPEG", 90));
  const std::string local = "&lt;IMG SRC=&quot;x&quot; src=&quot;FILE://" + jpg + "&quot;&gt;";
  const std::string remote = "&lt;IMG SRC=&quot;x&quot; src=&quot;pics/a.jpg&quot;&gt;";
  const std::string missing = "&lt;IMG src=&quot;FILE://" + folder_ + "/none.jpg&quot;&gt;";
  frame_.pictureToServe = jpg;
  Load(Packet({{"P", "memo"}, {"S", "string"}},
              "<ROW S=\"" + local + "\"/><ROW S=\"" + local + "\"/><ROW S=\"" + remote + "\"/><ROW S=\"" + remote +
                  "\"/><ROW S=\"" + missing + "\"/>"));
  ASSERT_EQ(doc_->RowCount, 5);
  EXPECT_EQ(doc_->ImageSources.size(), 2u);
  ASSERT_EQ(frame_.downloads.size(), 1u);
  EXPECT_NE(frame_.downloads[0].find(u"a.jpg"), WideString::npos);
  struct stat st {};
  EXPECT_EQ(::stat(jpg.c_str(), &st), 0);  // the local source is kept
  const WideString first = Value(1, "S");
  EXPECT_EQ(first, Value(2, "S"));
  EXPECT_NE(first.find(u"FILE://"), WideString::npos);
  EXPECT_EQ(first.find(Utf8ToWide(jpg)), WideString::npos);
  for (const WideString& f : doc_->LinkedFiles) EXPECT_EQ(::stat(WideToUtf8(f.substr(7)).c_str(), &st), 0) << f.size();
  EXPECT_EQ(Value(3, "S"), Value(4, "S"));
  EXPECT_NE(Value(5, "S").find(u"none.jpg"), WideString::npos);
  EXPECT_EQ(doc_->rowHeight, 40);
}

// Every picture, remote or local and of every kind, ends in a bitmap of its own that holds that
// picture: the rows of one document never share or overwrite each other's bitmaps.
TEST_F(QELXMLTest, EachPictureGetsABitmapOfItsOwnWithItsPixels) {
  struct Picture {
    std::string name;
    int w, h;
    const char* format;
    bool remote;
  };
  const std::vector<Picture> pictures = {
      {"j1x3001.jpg", 1, 3001, "JPEG", true}, {"j37x1.jpg", 37, 1, "JPEG", true},
      {"g5x7.gif", 5, 7, "GIF", true},        {"b9x4.bmp", 9, 4, "BMP", true},
      {"l6x3.jpg", 6, 3, "JPEG", false},      {"g3x5.gif", 3, 5, "GIF", false},
      {"b4x9.bmp", 4, 9, "BMP", false},       {"p7x2.png", 7, 2, "PNG", false},
      {"r2x6.png", 2, 6, "PNG", true}};
  std::string rows;
  std::vector<QImage> expected;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    QImage img(p.w, p.h, QImage::Format_RGB32);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) img.setPixelColor(x, y, QColor((40 * int(i)) % 256, (x * 50) % 256, (y * 7) % 256));
    const std::string file = folder_ + "/" + p.name;
    const bool saved = std::string(p.format) == "GIF" ? SaveGif(img, file) : img.save(QString::fromStdString(file), p.format);
    ASSERT_TRUE(saved) << p.name;
    // What the picture reads back as (lossy formats included) is what its bitmap must hold.
    expected.push_back(QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32));
    if (p.remote) frame_.served[Utf8ToWide(p.name)] = file;
    const std::string src = p.remote ? "pics/" + p.name : "FILE://" + file;
    rows += "<ROW S=\"&lt;IMG SRC=&quot;x&quot; src=&quot;" + src + "&quot;&gt;\"/>";
  }
  Load(Packet({{"P", "memo"}, {"S", "string"}}, rows));
  ASSERT_EQ(doc_->RowCount, int(pictures.size()));
  ASSERT_EQ(doc_->LinkedFiles.size(), pictures.size());
  std::set<WideString> names;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const WideString cell = Value(int(i) + 1, "S");
    const size_t at = cell.find(u"src=\"");
    ASSERT_NE(at, WideString::npos) << pictures[i].name;
    const WideString src = cell.substr(at + 5, cell.find(u'"', at + 5) - at - 5);
    ASSERT_EQ(src.rfind(u"FILE://", 0), 0u) << pictures[i].name << " " << WideToUtf8(src);
    EXPECT_EQ(doc_->LinkedFiles[i], src) << pictures[i].name;
    names.insert(src);
    const QImage bitmap(QString::fromStdString(WideToUtf8(src.substr(7))), "BMP");
    ASSERT_FALSE(bitmap.isNull()) << pictures[i].name << " has no bitmap file";
    EXPECT_EQ(bitmap.convertToFormat(QImage::Format_RGB32), expected[i]) << pictures[i].name;
  }
  EXPECT_EQ(names.size(), pictures.size());
  EXPECT_EQ(doc_->rowHeight, 3001);
  // Local sources are kept; downloads are gone once converted.
  struct stat st {};
  for (const Picture& p : pictures)
    if (!p.remote) {
      EXPECT_EQ(::stat((folder_ + "/" + p.name).c_str(), &st), 0) << p.name;
    }
}

TEST_F(QELXMLTest, ARemotePictureThatCannotBeFetchedLeavesTheText) {
  const std::string remote = "&lt;IMG src=&quot;http://h/a.gif&quot;&gt;";
  Load(Packet({{"S", "string"}}, "<ROW S=\"" + remote + "\"/>"));
  EXPECT_EQ(Value(1, "S"), u"<IMG src=\"http://h/a.gif\">");
  EXPECT_EQ(doc_->rowHeight, 17);
}

TEST(QELXMLSettings, TheLogInIsASettingWithItsDefault) {
  const TXmlDataParserSettings saved = XmlDataParserSettings();
  EXPECT_EQ(saved.BufferSize, 32768);
  EXPECT_EQ(saved.UserName, u"anonymous");
  EXPECT_EQ(saved.Password, u"tomblery");
  TXmlDataParserSettings s = saved;
  s.Password = u"other";
  SetXmlDataParserSettings(s);
  EXPECT_EQ(XmlDataParserSettings().Password, u"other");
  SetXmlDataParserSettings(saved);
}

TEST(QELXMLFrame, TheAnalysisFramesAnswers) {
  TCommonFrame frame;
  frame.Settings.DefPrecision = 4;
  TCommonFrameXmlDocuments answers(frame);
  EXPECT_EQ(answers.DefPrecision(), 4);
  EXPECT_FALSE(answers.Terminating());
  frame.Terminating = true;
  EXPECT_TRUE(answers.Terminating());
  // The command line's layout is handed over once.
  frame.ParseCommandLine({u"/LAYOUT=/tmp/l.obwl"});
  EXPECT_EQ(answers.TakeCommandLineLayout(), u"FILE:///tmp/l.obwl");
  EXPECT_EQ(answers.TakeCommandLineLayout(), u"");
  // A document made on these answers reaches the frame's layout keys through its frame.
  auto doc = CreateDocument<TTestXmlDoc>(nullptr, uint8_t(1), &answers);
  EXPECT_TRUE(doc->SetFieldAttribute(u"server", u"http://s/"));
  EXPECT_EQ(frame.ServerName, u"http://s/");
  EXPECT_EQ(answers.ServerName(), u"http://s/");
}
