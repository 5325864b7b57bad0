// The window's settings: "Spara", the auto-start box, the database location,
// the date stamp and the texts of the two error handlers, on either toolkit.
#include "WindowTestSupport.h"

#include "app/DateStamp.h"
#include "app/FtpServerField.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"
#ifndef _WIN32
#include "tests/platform/LocalesTestSupport.h"
#endif

#include <stdexcept>

// "Spara" trims what it stores but leaves the fields' own texts as typed. Reopening the window
// proves the trimmed values reached the store.
TEST_F(WindowTest, SparaStoresTrimmedTextsAndLeavesTheFieldsAsTheyAre) {
  TfmUppgradering& w = open();
  // Page 2 is the page that holds the FTP and backup fields.
  w.pcUppgradering->setCurrentIndex(2);
  // After this double-click the server field is expected to be editable, as checked below. The
  // path field stays read-only.
  DoubleClick(w.edServerFTP, {10, 5});
  w.edServerFTP->setText("  ftp.example.se\t");
  w.edSokvagFTP->setText(" /foretag/kvalda ");  // still locked: saved all the same
  w.edSokvagBackup->setText("/srv/säkerhet ");
  Click(w.btSpara);

  // "Spara" writes the server, the paths and the FTPS box but never the auto-start value, which
  // its own box stores.
  EXPECT_TRUE(boxes.empty()) << "nothing is shown on success";
  EXPECT_EQ(stored(kServerFtpKey), "ftp.example.se");
  EXPECT_EQ(stored(kSokvagFtpKey), "/foretag/kvalda");
  EXPECT_EQ(stored(kSokvagBackupKey), "/srv/säkerhet");
  EXPECT_EQ(stored(kStartKey), "(no value)") << "Spara does not write the auto-start flag";
  EXPECT_EQ(w.edServerFTP->text(), "  ftp.example.se\t");
  EXPECT_EQ(w.edSokvagFTP->text(), " /foretag/kvalda ");
  EXPECT_FALSE(w.edServerFTP->isReadOnly());
  EXPECT_TRUE(w.edSokvagFTP->isReadOnly());
  EXPECT_EQ(w.edSokvagFTP->color(), 15527920u);

  // The next start shows the stored texts.
  window.reset();
  TfmUppgradering& again = open();
  EXPECT_EQ(again.edServerFTP->text(), "ftp.example.se");
  EXPECT_EQ(again.edSokvagBackup->text(), "/srv/säkerhet");
}

// The FTPS box is a setting of its page: off on a first start, stored by
// "Spara" with the fields, not by a click.
TEST_F(WindowTest, TheFtpsBoxIsOffAtFirstAndStoredBySpara) {
  TfmUppgradering& w = open();
  w.pcUppgradering->setCurrentIndex(2);
  EXPECT_FALSE(w.cbFTPS->isChecked());
  // The click lands 6 pixels in from the left, halfway down, as a user's would. Only the later
  // "Spara" stores the box, as the text "True" or "False".
  ClickMouse(w.cbFTPS, TMouseButton::Left, {6, w.cbFTPS->height() / 2});
  ASSERT_TRUE(w.cbFTPS->isChecked());
  EXPECT_EQ(stored(kFtpsKey), "(no value)") << "a click alone stores nothing";
  Click(w.btSpara);
  EXPECT_EQ(stored(kFtpsKey), "True");

  window.reset();
  TfmUppgradering& again = open();
  EXPECT_TRUE(again.cbFTPS->isChecked());
  again.cbFTPS->setChecked(false);
  Click(again.btSpara);
  EXPECT_EQ(stored(kFtpsKey), "False");
}

// With nothing stored the box starts ticked. Each click writes the new state at once, so three
// clicks leave it unticked and stored as "False".
TEST_F(WindowTest, TheAutoStartFlagIsStoredOnEveryClick) {
  TfmUppgradering& w = open();
  ASSERT_TRUE(w.cbStarta->isChecked());
  ClickMouse(w.cbStarta, TMouseButton::Left, {6, w.cbStarta->height() / 2});
  EXPECT_FALSE(w.cbStarta->isChecked());
  EXPECT_EQ(stored(kStartKey), "False");
  ClickMouse(w.cbStarta, TMouseButton::Left, {6, w.cbStarta->height() / 2});
  EXPECT_EQ(stored(kStartKey), "True");
  ClickMouse(w.cbStarta, TMouseButton::Left, {6, w.cbStarta->height() / 2});

  // Closed without Spara: the next start finds the box unticked.
  window.reset();
  EXPECT_FALSE(open().cbStarta->isChecked());
  // Opening the window only reads the flag, so the stored text is still the one the last click
  // wrote.
  EXPECT_EQ(stored(kStartKey), "False") << "loading does not write the flag back";
}

struct LocationCase {
  const char* location;
  const char* server;
  const char* path;
};

class DatabaseLocation : public ::testing::TestWithParam<LocationCase> {};

// Only the first colon splits. A drive letter therefore becomes the server: "C:\…" gives server
// "C". Without a colon the whole text is the path, and empty input gives two empty parts.
TEST_P(DatabaseLocation, SplitsAtTheFirstColon) {
  TDatabaseLocation split = SplitDatabaseLocation(GetParam().location);
  EXPECT_EQ(split.Server, GetParam().server);
  EXPECT_EQ(split.Path, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, DatabaseLocation,
    ::testing::Values(LocationCase{"dbserver:C:\\Orvella\\Data\\orvella.fdb", "dbserver", "C:\\Orvella\\Data\\orvella.fdb"},
                      LocationCase{"C:\\Orvella\\Data\\orvella.fdb", "C", "\\Orvella\\Data\\orvella.fdb"},
                      LocationCase{"localhost:/var/lib/orvella/orvella.fdb", "localhost", "/var/lib/orvella/orvella.fdb"},
                      LocationCase{"/var/lib/orvella/orvella.fdb", "", "/var/lib/orvella/orvella.fdb"},
                      LocationCase{"dbserver:", "dbserver", ""},
                      LocationCase{":path", "", "path"},
                      LocationCase{"", "", ""}));

// The FTP server field: a bare host keeps port 21; "host:port" sets the port;
// a port that is no number in 1..65535 is a conversion error.
struct FtpServerCase {
  const char* field;
  const char* host;  // nullptr: EConvertError expected
  int port;
};

class FtpServerField : public ::testing::TestWithParam<FtpServerCase> {};

// A null host marks a field that must throw EConvertError instead of giving an address.
TEST_P(FtpServerField, SplitsHostAndPort) {
  const FtpServerCase& c = GetParam();
  if (!c.host) {
    EXPECT_THROW(ParseFtpServer(c.field), EConvertError);
    return;
  }
  const TFtpServerAddress address = ParseFtpServer(c.field);
  EXPECT_EQ(address.Host, c.host);
  EXPECT_EQ(address.Port, c.port);
}

// Blanks at the field's ends, and around the host, are trimmed, and " 21" after the colon is
// accepted. The last colon splits, so "::1:2121" keeps "::1" as host, while "h:21:" and "h::"
// leave an empty port and throw. Ports 0 and 65536, signs, trailing letters, inner blanks and
// overlong digit runs all throw.
INSTANTIATE_TEST_SUITE_P(
    Fields, FtpServerField,
    ::testing::Values(FtpServerCase{"ftp.kvalda.se ", "ftp.kvalda.se", 21}, FtpServerCase{"", "", 21},
                      FtpServerCase{" 127.0.0.1:2121\t", "127.0.0.1", 2121}, FtpServerCase{"h:1", "h", 1},
                      FtpServerCase{"h:65535", "h", 65535}, FtpServerCase{"h:0", nullptr, 0},
                      FtpServerCase{"h:65536", nullptr, 0}, FtpServerCase{"h:-21", nullptr, 0},
                      FtpServerCase{"h:", nullptr, 0}, FtpServerCase{"h:21x", nullptr, 0},
                      FtpServerCase{"h:99999999999", nullptr, 0},
                      FtpServerCase{"ftp.kvalda.se :2121", "ftp.kvalda.se", 2121},
                      FtpServerCase{"h: 21", "h", 21}, FtpServerCase{"::1:2121", "::1", 2121},
                      FtpServerCase{":21", "", 21}, FtpServerCase{"\tftp.kvalda.se\r\n", "ftp.kvalda.se", 21},
                      FtpServerCase{"h:21:", nullptr, 0}, FtpServerCase{"h::", nullptr, 0},
                      FtpServerCase{"h:2 1", nullptr, 0}));

// With nothing stored, the read yields empty parts. It creates the company key but writes no
// value.
TEST_F(WindowTest, TheDatabaseLocationIsReadAfreshEachTime) {
  EXPECT_EQ(ReadDatabaseLocation().Server, "");
  EXPECT_EQ(ReadDatabaseLocation().Path, "");
  EXPECT_EQ(stored(kCompanyKey, kDatabaseLocationValue), "(no value)") << "the key is created, no value written";

  // The 28 bytes are the 27 characters of the location plus its terminating NUL. The read must
  // drop that NUL, or the path would end in it.
  store(kCompanyKey, kDatabaseLocationValue, {TRegistryValueKind::String, std::string("localhost:/data/orvella.fdb\0", 28)});
  TDatabaseLocation location = ReadDatabaseLocation();
  EXPECT_EQ(location.Server, "localhost");
  EXPECT_EQ(location.Path, "/data/orvella.fdb");

  // A DWORD where a string belongs raises an ERegistryException naming the value.
  store(kCompanyKey, kDatabaseLocationValue, {TRegistryValueKind::DWord, std::string(4, '\0')});
  try {
    ReadDatabaseLocation();
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'SokvagDatabas'");
  }
}

// Characters at or below a blank, such as \x01 or \t, go only at the two ends. Inner runs of
// blanks stay, and bytes of UTF-8 letters are never trimmed.
TEST(Settings, TrimmingRemovesBlanksAndControlCharactersAtTheEndsOnly) {
  EXPECT_EQ(TrimText(" \t\r\n ftp.example.se \x01"), "ftp.example.se");
  EXPECT_EQ(TrimText("C:\\Program Files\\Orvella"), "C:\\Program Files\\Orvella");
  EXPECT_EQ(TrimText("  inne  i  "), "inne  i");
  EXPECT_EQ(TrimText("åäö"), "åäö") << "bytes of UTF-8 letters are no control characters";
  EXPECT_EQ(TrimText(" \t "), "");
}

struct StampCase {
  const char* format;
  const char* stamp;  // for 17 May 2024
};

class DateStampFormats : public ::testing::TestWithParam<StampCase> {};

// DateStampOf keeps the characters at the 1-based places 3-4, 6-7 and 9-10 of the formatted date,
// whatever they are. "2024-05-17" gives "24"+"05"+"17". "24-05-17" gives "-0-1", since places 9
// and 10 do not exist.
TEST_P(DateStampFormats, KeepThePlacesThreeFourSixSevenNineAndTen) {
  const std::string text = FormatDate({2024, 5, 17}, GetParam().format);
  EXPECT_EQ(DateStampOf(text), GetParam().stamp) << text;
}

INSTANTIATE_TEST_SUITE_P(Formats, DateStampFormats,
                         ::testing::Values(StampCase{"yyyy-MM-dd", "240517"}, StampCase{"yy-MM-dd", "-0-1"},
                                           StampCase{"dd.MM.yyyy", ".0.224"}, StampCase{"M/d/yy", "1724"},
                                           StampCase{"d/M/yyyy", "/5204"}, StampCase{"dd/MM/yy", "/0/2"},
                                           StampCase{"yyyy.MM.dd.", "240517"}, StampCase{"yyyy/M/d", "245/7"}));

// The stamp of 17 May 2024 and of 3 January 2031 under the short formats of
// the usual locales: six digits from the places 3-4, 6-7 and 9-10 where they
// are digits, else the date's own YYMMDD.
struct LocaleStampCase {
  const char* name;  // the locale's
  const char* may17;
  const char* jan3;
};

void PrintTo(const LocaleStampCase& c, std::ostream* out) { *out << c.name; }

class DateStampOfLocale : public ::testing::TestWithParam<LocaleStampCase> {};

// DateStampFor gives the same stamp of both dates for every locale listed. Where the six places
// are not all digits, the date's own YYMMDD is used instead.
TEST_P(DateStampOfLocale, IsSixDigitsOfTheDate) {
#ifndef _WIN32
  ASSERT_EQ(localestest::UseTestLocales(), "");
#endif
  const std::string format = ShortDateFormatOf(GetParam().name);
  EXPECT_EQ(DateStampFor({2024, 5, 17}, format), GetParam().may17) << format;
  EXPECT_EQ(DateStampFor({2031, 1, 3}, format), GetParam().jan3) << format;
}

// Each test takes the locale's name as its own name.
INSTANTIATE_TEST_SUITE_P(
    Locales, DateStampOfLocale,
    ::testing::Values(LocaleStampCase{"sv_SE", "240517", "310103"},
                      LocaleStampCase{"C", "240517", "310103"},
                      LocaleStampCase{"en_GB", "240517", "310103"},
                      LocaleStampCase{"en_US", "240517", "310103"},
                      LocaleStampCase{"de_DE", "240517", "310103"},
                      LocaleStampCase{"ja_JP", "240517", "310103"},
                      LocaleStampCase{"fr_FR", "240517", "310103"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the places hold six digits the character rule stands, whatever they
// mean; elsewhere the date's own YYMMDD.
struct FormatStampCase {
  const char* format;
  const char* stamp;  // for 17 May 2024
};

class DateStampOfFormat : public ::testing::TestWithParam<FormatStampCase> {};

TEST_P(DateStampOfFormat, KeepsSixDigitPlacesOnly) {
  EXPECT_EQ(DateStampFor({2024, 5, 17}, GetParam().format), GetParam().stamp);
}

// "17/05/2024" has a slash at place 3 and "20240517" is too short, so both fall back to 240517.
// "170520240517" has digits in all six places and gives "050205".
INSTANTIATE_TEST_SUITE_P(Formats, DateStampOfFormat,
                         ::testing::Values(FormatStampCase{"yyyy-MM-dd", "240517"},
                                           FormatStampCase{"yyyy.MM.dd.", "240517"},
                                           FormatStampCase{"yyyy/MM/dd", "240517"},
                                           FormatStampCase{"dd/MM/yyyy", "240517"}, FormatStampCase{"M/d/yy", "240517"},
                                           FormatStampCase{"dd.MM.yy", "240517"}, FormatStampCase{"yyyyMMdd", "240517"},
                                           FormatStampCase{"yyyy/M/d", "240517"}, FormatStampCase{"", "240517"},
                                           FormatStampCase{"ddMMyyyyMMdd", "050205"}));

struct ErrorTextCase {
  const char* message;
  const char* shown;
};

class GeneralErrorBox : public ::testing::TestWithParam<ErrorTextCase> {};

// The full stop is added only when the last character sorts after '.'. Letters, digits and the
// bytes of "ö" are followed by one. A '.', '!', blank, quote or ')' is not, and empty text stays
// empty.
TEST_P(GeneralErrorBox, AddsAFullStopOnlyAfterCharactersSortingAfterIt) {
  EXPECT_EQ(GeneralErrorText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, GeneralErrorBox,
                         ::testing::Values(ErrorTextCase{"Connection refused", "Connection refused."},
                                           ErrorTextCase{"Done.", "Done."}, ErrorTextCase{"Stop!", "Stop!"},
                                           ErrorTextCase{"Trailing blank ", "Trailing blank "},
                                           ErrorTextCase{"Invalid data type for '1'", "Invalid data type for '1'"},
                                           ErrorTextCase{"Code 10061", "Code 10061."},
                                           ErrorTextCase{"(closed)", "(closed)"},
                                           ErrorTextCase{"Filen är låst: ö", "Filen är låst: ö."},
                                           ErrorTextCase{"", ""}));

// A handler may throw an OS error or a plain std::runtime_error. Each one becomes its own Stop box
// titled "Orvella Uppgradering", with the general full-stop rule.
TEST_F(WindowTest, ErrorsOfHandlersReachTheGeneralBoxAndTheProgramGoesOn) {
  RunHandler([] { throw EOSError("A call to an OS function failed", 5); });
  RunHandler([] { throw std::runtime_error("plain error"); });
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[0].Title, "Orvella Uppgradering");
  EXPECT_EQ(boxes[0].Text, "A call to an OS function failed.");
  EXPECT_EQ(boxes[1].Text, "plain error.");
}

// Unlike the general box, this text adds a full stop after "!" too. Only a text already ending in
// '.' is left as it is. The shown box is titled "Application Error".
TEST_F(WindowTest, TheLastResortBoxNamesTheErrorAndTheModule) {
  EXPECT_EQ(LastResortText(EFOpenError("Cannot open file \"x\""), "Orvella2Upp"),
            "Exception EFOpenError in module Orvella2Upp at 00000000.\nCannot open file \"x\".");
  EXPECT_EQ(LastResortText(Exception("Ends in a stop."), "Orvella2Upp"),
            "Exception Exception in module Orvella2Upp at 00000000.\nEnds in a stop.");
  ShowLastResortError(Exception("Library missing!"), "Orvella2Upp");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Title, "Application Error");
  EXPECT_EQ(boxes[0].Icon, TMessageIcon::Stop);
  EXPECT_EQ(boxes[0].Text, "Exception Exception in module Orvella2Upp at 00000000.\nLibrary missing!.");
}

// The texts of the program break their lines with a carriage return alone;
// a box shows each such line on a line of its own.
struct BoxLinesCase {
  const char* text;
  const char* shown;
};

class BoxLinesOf : public ::testing::TestWithParam<BoxLinesCase> {};

// A lone CR becomes a newline, and CR LF becomes a single newline. A lone LF stays, so "\r\n\r"
// gives two newlines.
TEST_P(BoxLinesOf, ACarriageReturnStartsALine) { EXPECT_EQ(BoxLines(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Texts, BoxLinesOf,
                         ::testing::Values(BoxLinesCase{"one\rtwo", "one\ntwo"}, BoxLinesCase{"one\r\ntwo", "one\ntwo"},
                                           BoxLinesCase{"one\ntwo", "one\ntwo"}, BoxLinesCase{"a\r\rb", "a\n\nb"},
                                           BoxLinesCase{"end\r", "end\n"}, BoxLinesCase{"\r\n\r", "\n\n"},
                                           BoxLinesCase{"plain", "plain"}, BoxLinesCase{"", ""}));

