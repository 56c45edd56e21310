/*
 * Tests the way from the bytes of a subtitle file to cues: choosing the format by extension,
 * finding the encoding, parsing, and collecting warnings or refusing the file. Timecodes and the
 * SubRip and WebVTT parsers are called directly with strings, while the fixture's tests write real
 * files and run the reader over them. The refusal helper takes the same path and turns the thrown
 * KadrelError into its message, which is compared with the localized text. The times helper
 * reduces cues to start, end and text, so one expected list can serve several encodings and
 * formats.
 */
#include "Services/Subtitle/SubtitleImporter.h"

#include "Services/Subtitle/SubtitleExporter.h"
#include "Services/Subtitle/SubtitleImportValidator.h"

#include "Localization/L10nKeys/ImportWarning.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Localization/LocalizationStore.h"
#include "Models/KadrelError.h"
#include "support/PublishedTextsGuard.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

using namespace SubtitleImporter;

// Each test gets its own temporary directory, which is removed with the fixture. File names can
// therefore repeat between tests, and loops reuse them too.
class SubtitleImporterTest : public ::testing::Test
{
protected:
    // Truncate drops what an earlier call wrote under the same name. The bytes are flushed when
    // file is destroyed at the return, so a caller can read the path straight away.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // The suffix of name decides the format. The clip.mp4 path is passed only as the video
    // reference and is not created; 60000 is that video's duration in milliseconds.
    SubtitleImportSource importBytes(const QString &name, const QByteArray &bytes)
    {
        return read(write(name, bytes), dir.filePath(QStringLiteral("clip.mp4")), 60000);
    }

    // The refusal's message, or "" when the file was read.
    QString refusal(const QString &name, const QByteArray &bytes)
    {
        // Exceptions of other types are not caught and fail the test. The error case is checked
        // here so that callers need to compare only the message.
        try {
            importBytes(name, bytes);
        } catch (const KadrelError &e) {
            EXPECT_EQ(e.errorCase(), KadrelError::Case::fileIOFailed);
            return e.detail();
        }
        return {};
    }

    QTemporaryDir dir;
};

// Leaves out the cue id, so lists can be compared where only times and text matter; the defaulted
// operator lets gtest compare whole vectors.
struct Times {
    qint64 start;
    qint64 end;
    QString text;
    bool operator==(const Times &) const = default;
};

std::vector<Times> times(const std::vector<SubtitleCue> &cues)
{
    std::vector<Times> out;
    for (const SubtitleCue &c : cues)
        out.push_back({c.startMs, c.endMs, c.text});
    return out;
}

} // namespace

TEST(SubtitleTimecodeTest, Table)
{
    struct Case {
        const char *text;
        std::optional<qint64> ms;
    };
    // The fraction is read as decimal digits after the separator, not as a count of milliseconds:
    // ",5" is 500, ".05" is 50, and ".1234" is cut to 123. Minutes and seconds stop at 59 when
    // hours are given, while hours may have more than two digits or be left out.
    const Case cases[] = {
        {"00:00:01,500", 1500},
        {"00:00:01.500", 1500},
        {"01:02,5", 62500},
        {"01:03", 63000},
        {"00:00:00.05", 50},
        {"00:00:00.1234", 123},
        {" 100:00:00,000 ", 360000000},
        {"00:61:00,000", std::nullopt},
        {"00:00:60,000", std::nullopt},
        {"aa:bb", std::nullopt},
        {"00:0x:01", std::nullopt},
        {"-1:00:00", std::nullopt},
        {"00:01,", std::nullopt},
        {"00:01,5a", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"12", std::nullopt},
        {"", std::nullopt},
        {"9999999999999:00:00,000", std::nullopt},
        {"2562047788015:00:00,000", std::nullopt},
        {"2562047788014:00:00,000", qint64(2562047788014) * 3600000},
        {"99999999999999999999999:00:00", std::nullopt},
    };
    // The largest hour count accepted is 2562047788014: with 59:59,999 added it still fits a
    // qint64. One hour more would fit only while its minutes and seconds stay small, and it is
    // refused even when they are zero.
    for (const Case &c : cases)
        EXPECT_EQ(parseTimecode(QString::fromUtf8(c.text)), c.ms) << c.text;

    // Cue settings after the end time are ignored, but both times must parse or the line yields
    // nothing.
    EXPECT_EQ(parseTimecodeLine(u"00:00:05.000 --> 00:00:07.000 align:start"), (std::pair<qint64, qint64>(5000, 7000)));
    EXPECT_FALSE(parseTimecodeLine(u"aa:bb --> cc:dd"));
    EXPECT_FALSE(parseTimecodeLine(u"00:00:05.000 -->"));
}

TEST(SubtitleTextParseTest, SRT)
{
    const TextParse p = parseSRT(QStringLiteral(
        "stray text\n\n1\n00:00:01,500 --> 00:00:03,000\n  two  \n\tlines\t\n\n2\n00:61:00,000 --> 00:62:00,000\n"
        "dropped\n\n3\r\n00:00:04.000 --> 00:00:05.000\r\n\r\n4\r00:00:06,000 --> 00:00:07,000\rlast"));
    EXPECT_EQ(times(p.cues), (std::vector<Times>{{1500, 3000, "two\nlines"}, {4000, 5000, ""}, {6000, 7000, "last"}}));
    // Ids count the accepted cues and ignore the numbers in the file: the block numbered 4 is the
    // third one kept and becomes c0003.
    EXPECT_EQ(p.cues[0].id, "c0001");
    EXPECT_EQ(p.cues[2].id, "c0003");
    EXPECT_EQ(p.warnings, (QStringList{L10nRuntime::text(L10nKeys::ImportWarning::srtTimeUnparsable, {1, "stray text"}),
                                       L10nRuntime::text(L10nKeys::ImportWarning::srtLinesSkipped,
                                                         {8, 10, "00:61:00,000 --> 00:62:00,000"})}));
    EXPECT_TRUE(parseSRT(QString()).cues.empty());
    EXPECT_TRUE(parseSRT(QString()).warnings.isEmpty());
}

TEST(SubtitleTextParseTest, WebVTT)
{
    // The NOTE block contains an arrow, and the STYLE and REGION blocks hold no cue; they are
    // passed over without a warning, as is the block with no arrow at all. Only the block whose
    // timing line fails to parse is reported.
    const TextParse p = parseVTT(QStringLiteral(
        "WEBVTT - header\nKind: captions\n\nNOTE has --> inside\n\nSTYLE\n::cue {}\n\nREGION\nid:x\n\n"
        "intro\n00:00:05.000 --> 00:00:07.000 align:start\n<v Bob>Tom &amp; Jerry</v>\n&lt;b&gt; kept\n\n"
        "no timing here\n\nbad\n00:xx --> 00:01\ntext\n\n00:08.000 --> 00:09.000\n<>odd < text"));
    // An escaped tag is shown as text: decoding its references must not create a tag that is then
    // stripped. Brackets that form no tag stay as they are.
    EXPECT_EQ(times(p.cues), (std::vector<Times>{{5000, 7000, "Tom & Jerry\n<b> kept"}, {8000, 9000, "<>odd < text"}}));
    EXPECT_EQ(p.warnings, QStringList{L10nRuntime::text(L10nKeys::ImportWarning::vttTimeUnparsable,
                                                        {QStringLiteral("00:xx --> 00:01")})});
}

TEST_F(SubtitleImporterTest, EncodingsAndKinds)
{
    const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n你好 world\n");
    const auto expected = times(parseSRT(srt).cues);

    // These encoders write no byte-order mark by default, so the inputs below add it by hand.
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    QStringEncoder le32(QStringEncoder::Utf32LE), be32(QStringEncoder::Utf32BE);
    // The UTF-32LE mark starts with the UTF-16LE one, so a reader that settled for the shorter
    // mark would misread the file. Both UTF-32 marks contain NUL bytes and need the explicit
    // length 4; without it QByteArray would stop at the first NUL. The upper-case suffix shows
    // that the format lookup ignores case.
    const std::pair<const char *, QByteArray> inputs[] = {
        {"plain.srt", srt.toUtf8()},
        {"bom.SRT", QByteArray("\xEF\xBB\xBF") + srt.toUtf8()},
        {"le.srt", QByteArray("\xFF\xFE") + QByteArray(le.encode(srt))},
        {"be.srt", QByteArray("\xFE\xFF") + QByteArray(be.encode(srt))},
        {"le32.srt", QByteArray("\xFF\xFE\x00\x00", 4) + QByteArray(le32.encode(srt))},
        {"be32.srt", QByteArray("\x00\x00\xFE\xFF", 4) + QByteArray(be32.encode(srt))},
    };
    for (const auto &[name, bytes] : inputs) {
        const SubtitleImportSource source = importBytes(QString::fromLatin1(name), bytes);
        EXPECT_EQ(source.format, SubtitleFileFormat::srt) << name;
        EXPECT_EQ(times(source.document.cues), expected) << name;
    }
    const SubtitleImportSource source = importBytes(QStringLiteral("plain.srt"), srt.toUtf8());
    EXPECT_EQ(source.document.video.path, dir.filePath(QStringLiteral("clip.mp4")));
    EXPECT_EQ(source.document.video.durationMs, 60000);
    EXPECT_EQ(source.document.source.kind, SubtitleSource::Kind::importFile);
    EXPECT_FALSE(source.document.language);

    EXPECT_EQ(refusal(QStringLiteral("a.txt"), "x"), L10nRuntime::text(L10nKeys::Reason::unsupportedFileType, {"txt"}));
    EXPECT_EQ(refusal(QStringLiteral("noext"), "x"), L10nRuntime::text(L10nKeys::Reason::unsupportedFileType, {""}));
    // A file of an extension no format has is refused whatever it holds, never read as WebVTT.
    const QByteArray webVTT("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nhello\n");
    // The name cues.vtt.bak counts as bak, since QFileInfo::suffix takes only the part after the
    // last dot.
    for (const char *name : {"cues.ass", "cues.vtt.bak", "cues"})
        EXPECT_EQ(refusal(QString::fromLatin1(name), webVTT),
                  L10nRuntime::text(L10nKeys::Reason::unsupportedFileType, {QFileInfo(QString::fromLatin1(name)).suffix()}))
            << name;
    // What was tried is named whichever language's texts are published.
    const QByteArray binary("\x80\xff\x80\xff", 4);
    // The entries keep their order: UTF-8, then uchardet, then ICU, each detector with the
    // encoding it named, or a dash where there is no name.
    EXPECT_EQ(decode(binary).tried, (QStringList{QStringLiteral("UTF-8"), QStringLiteral("uchardet (WINDOWS-1252)"),
                                                 QStringLiteral("ICU (\u2014)")}));
    EXPECT_EQ(refusal(QStringLiteral("bin.srt"), binary),
              L10nRuntime::text(L10nKeys::Reason::encodingUnknown, {decode(binary).tried.join(QStringLiteral(", "))}));
    EXPECT_THROW(read(dir.filePath(QStringLiteral("none.srt")), {}, {}), KadrelError);

    // Invalid or cut-off UTF-8 is not read as UTF-8.
    EXPECT_NE(decodeText(QByteArray("ab\xE4\xBD")), QStringLiteral("ab"));
    // Three bytes with the mark leave one byte over, half a UTF-16 unit. The literal is split
    // because an a directly after the FE escape would be read as another hex digit.
    EXPECT_FALSE(decodeText(QByteArray("\xFF\xFE" "a", 3)) == QStringLiteral("a")) << "an odd UTF-16 tail is no UTF-16";
}

TEST_F(SubtitleImporterTest, LegacyEncodingsReadAsTheFileMeantThem)
{
    // Subtitle files as editors in each language save them, without a mark of
    // their encoding. Each must come back with exactly the characters written.
    struct Row {
        const char *encoding;
        QStringList lines;
    };
    // The same Japanese lines appear in Shift_JIS and EUC-JP, and the same Russian ones in
    // windows-1251 and KOI8-R, so the bytes alone must tell the encodings apart.
    const std::vector<Row> rows{
        {"windows-1252",
         {QStringLiteral("La côte évoluait selon la légende."), QStringLiteral("Où êtes-vous, garçon ? Très bien."),
          QStringLiteral("Noël à la fenêtre, déjà l'été.")}},
        {"windows-1252",
         {QStringLiteral("L’été – “déjà” fini… pour 5 €"), QStringLiteral("Œuvre d’art, cœur brisé."),
          QStringLiteral("C’est ça, à bientôt !")}},
        {"windows-1252",
         {QStringLiteral("Grüße aus München, schöne Straße."), QStringLiteral("Die Bücher gehören dem Mädchen.")}},
        {"windows-1252",
         {QStringLiteral("¿Dónde está el niño? Mañana será otro día."),
          QStringLiteral("La canción es muy bonita, ¡señor!")}},
        {"Shift_JIS",
         {QStringLiteral("こんにちは、世界。"), QStringLiteral("今日はいい天気ですね。"),
          QStringLiteral("字幕のテストです。")}},
        {"EUC-JP",
         {QStringLiteral("こんにちは、世界。"), QStringLiteral("今日はいい天気ですね。"),
          QStringLiteral("字幕のテストです。")}},
        {"GB18030",
         {QStringLiteral("你好，世界。"), QStringLiteral("今天天气很好。"), QStringLiteral("这是字幕测试。")}},
        {"Big5",
         {QStringLiteral("你好，世界。"), QStringLiteral("今天天氣很好。"), QStringLiteral("這是字幕測試。")}},
        {"EUC-KR",
         {QStringLiteral("안녕하세요, 세계."), QStringLiteral("오늘 날씨가 좋네요."),
          QStringLiteral("자막 테스트입니다.")}},
        {"windows-1251",
         {QStringLiteral("Привет, мир."), QStringLiteral("Сегодня хорошая погода."),
          QStringLiteral("Это проверка субтитров.")}},
        {"KOI8-R",
         {QStringLiteral("Привет, мир."), QStringLiteral("Сегодня хорошая погода."),
          QStringLiteral("Это проверка субтитров.")}},
        {"windows-1250",
         {QStringLiteral("Zażółć gęślą jaźń."), QStringLiteral("Dzień dobry, miłego dnia."),
          QStringLiteral("To jest próba napisów.")}},
        {"ISO-8859-7",
         {QStringLiteral("Γειά σου κόσμε."), QStringLiteral("Σήμερα ο καιρός είναι καλός."),
          QStringLiteral("Αυτή είναι μια δοκιμή υποτίτλων.")}},
        {"windows-1254",
         {QStringLiteral("Günaydın, nasılsınız?"), QStringLiteral("Bugün hava çok güzel."),
          QStringLiteral("Bu bir altyazı denemesidir.")}},
        {"windows-1256",
         {QStringLiteral("مرحبا بالعالم."), QStringLiteral("الطقس جميل اليوم."),
          QStringLiteral("هذا اختبار للترجمة.")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.encoding) + " " + row.lines.constFirst().toStdString());
        QString srt;
        std::vector<Times> expected;
        for (qsizetype i = 0; i < row.lines.size(); ++i) {
            // Every %1 takes the cue number and %2 the line. Cue 2 runs from 00:00:02,000 to
            // 00:00:02,900, matching 2000 and 2900 in expected. The pattern has room for one
            // digit, so a row can hold at most nine lines.
            srt += QStringLiteral("%1\r\n00:00:0%1,000 --> 00:00:0%1,900\r\n%2\r\n\r\n").arg(i + 1).arg(row.lines[i]);
            expected.push_back({(i + 1) * 1000, (i + 1) * 1000 + 900, row.lines[i]});
        }
        QStringEncoder encoder(row.encoding);
        // Which encodings QStringEncoder knows depends on how Qt was built, and an unknown name
        // gives an invalid encoder.
        ASSERT_TRUE(encoder.isValid());
        // The encoder returns a proxy that converts only when it is turned into a QByteArray, so
        // the type must be spelled out here for hasError to see the result.
        const QByteArray bytes = encoder.encode(srt);
        ASSERT_FALSE(encoder.hasError());
        // Bytes equal to the UTF-8 form would pass without any detection being tested.
        ASSERT_NE(bytes, srt.toUtf8());
        EXPECT_EQ(times(importBytes(QStringLiteral("legacy.srt"), bytes).document.cues), expected);
        // The same cues in WebVTT.
        QString vtt = QStringLiteral("WEBVTT\n\n") + srt;
        // WebVTT uses a point before the milliseconds. Both patterns include what surrounds the
        // number in a timing line, so commas in the spoken text stay as they are.
        vtt.replace(QStringLiteral(",000 -->"), QStringLiteral(".000 -->")).replace(QStringLiteral(",900\r"), QStringLiteral(".900\r"));
        EXPECT_EQ(times(importBytes(QStringLiteral("legacy.vtt"), encoder.encode(vtt)).document.cues), expected);
    }

    // The French words that once became Chinese, in the bytes an editor writes.
    const QByteArray french("1\r\n00:00:01,000 --> 00:00:02,000\r\nLa c\xf4te \xe9voluait selon la l\xe9gende.\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:04,000\r\nC\x92\x65st d\xe9j\xe0 l'\xe9t\xe9 \x96 \x93vraiment\x94.\r\n");
    // In windows-1252 the bytes 92, 93, 94 and 96 are curly quotes and a dash, where ISO-8859-1
    // has control codes, so the two must not be mixed up. The e after 92 is written as an escape
    // because a plain e would be taken as one more hex digit.
    EXPECT_EQ(times(importBytes(QStringLiteral("fr.srt"), french).document.cues),
              (std::vector<Times>{{1000, 2000, QStringLiteral("La côte évoluait selon la légende.")},
                                  {3000, 4000, QStringLiteral("C’est déjà l'été – “vraiment”.")}}));
}

TEST_F(SubtitleImporterTest, FilesWithoutAMarkAreReadInTheirEncodingOrRefused)
{
    // SubRip files as editors save them, without a byte-order mark. Each reads
    // back with exactly the characters written, or is refused naming what was
    // tried: never as other text (Ukrainian as Russian's box drawing or as
    // Hebrew, Mac Roman as windows-1250, UTF-16 as UTF-8 with NULs, ISO-2022-JP
    // with its escapes), and never with one part of a file in another encoding.
    const auto srt = [](const QStringList &lines, int first = 1) {
        // The first argument shifts the numbers and times, so a part in another encoding can carry
        // on where the one before it stopped. Each cue takes four lines: number, timing, text and
        // a blank one.
        QString text;
        for (int i = 0; i < lines.size(); ++i)
            text += QStringLiteral("%1\n00:00:0%1,000 --> 00:00:0%1,900\n%2\n\n").arg(first + i).arg(lines[i]);
        return text;
    };
    // A fatal ASSERT needs a function returning void, so this lambda can only record failures and
    // still returns the bytes.
    const auto encoded = [](const char *encoding, const QString &text) {
        QStringEncoder encoder(encoding);
        EXPECT_TRUE(encoder.isValid()) << encoding;
        const QByteArray bytes = encoder.encode(text);
        EXPECT_FALSE(encoder.hasError()) << encoding;
        return bytes;
    };
    // The letters є, ї and Ґ sit at codes where KOI8-R has box-drawing characters, which is what
    // tells KOI8-U from it.
    const QStringList ukrainian{QStringLiteral("Чуєш їх, Ґанко?"), QStringLiteral("Все буде добре, без жодних проблем!"),
                                QStringLiteral("Її сім'я живе у Києві.")};
    const QStringList japanese{QStringLiteral("こんにちは、世界。"), QStringLiteral("今日はいい天気ですね。"),
                               QStringLiteral("字幕のテストです。")};
    const QStringList unicode{QStringLiteral("Привет, мир."), QStringLiteral("Où êtes-vous ? Très bien."),
                              QStringLiteral("你好，世界。")};
    const QStringList russian{QStringLiteral("Как дела?"), QStringLiteral("Пойдём домой."),
                              QStringLiteral("Что случилось?"), QStringLiteral("Привет, мир.")};
    // A row is read when its text and encoding are found, uncertain when no encoding is sure
    // enough, and mixed when the file holds UTF-8 and another encoding together.
    enum class Outcome { read, uncertain, mixed };
    // The text field changes its meaning with the outcome, so rows are built through the three
    // lambdas below, which fill only the fields their outcome uses.
    struct Row {
        const char *label;
        QByteArray bytes;
        Outcome outcome;
        QString text;     // read: the text; mixed: the other encoding
        QString encoding; // read: what it was read in
        qsizetype utf8Line = 0, otherLine = 0;
    };
    // Inside this test the name hides SubtitleImporter::read, which importBytes still calls.
    const auto read = [](const char *label, QByteArray bytes, QString text, const char *encoding) {
        return Row{label, std::move(bytes), Outcome::read, std::move(text), QString::fromLatin1(encoding)};
    };
    const auto uncertain = [](const char *label, QByteArray bytes) {
        return Row{label, std::move(bytes), Outcome::uncertain, {}, {}};
    };
    const auto mixed = [](const char *label, QByteArray bytes, qsizetype utf8Line, qsizetype otherLine,
                          const char *other) {
        return Row{label, std::move(bytes), Outcome::mixed, QString::fromLatin1(other), {}, utf8Line, otherLine};
    };
    const std::vector<Row> rows{
        read("KOI8-U Ukrainian", encoded("KOI8-U", srt(ukrainian)), srt(ukrainian), "KOI8-U"),
        read("KOI8-U, one line", encoded("KOI8-U", srt({QStringLiteral("Чуєш їх? Все без ґольфів!")})),
             srt({QStringLiteral("Чуєш їх? Все без ґольфів!")}), "KOI8-U"),
        read("ISO-2022-JP", encoded("ISO-2022-JP", srt(japanese)), srt(japanese), "ISO-2022-JP"),
        read("UTF-16LE without a mark", encoded("UTF-16LE", srt(unicode)), srt(unicode), "UTF-16LE"),
        read("UTF-16BE without a mark", encoded("UTF-16BE", srt(unicode)), srt(unicode), "UTF-16BE"),
        read("UTF-32LE without a mark", encoded("UTF-32LE", srt(unicode)), srt(unicode), "UTF-32LE"),
        read("UTF-32BE without a mark", encoded("UTF-32BE", srt(unicode)), srt(unicode), "UTF-32BE"),
        read("52 bytes of windows-1251 Ukrainian", encoded("windows-1251", srt({QStringLiteral("Привіт, світе!")})),
             srt({QStringLiteral("Привіт, світе!")}), "WINDOWS-1251"),
        uncertain("86 bytes of windows-1251 Ukrainian, Hebrew to both detectors",
                  encoded("windows-1251", srt({QStringLiteral("Їжте."), QStringLiteral("добре")}))),
        uncertain("Mac Roman French",
                  encoded("macintosh", srt({QStringLiteral("L'hôtel est fermé."), QStringLiteral("À bientôt !")}))),
        uncertain("Mac Roman German", encoded("macintosh", srt({QStringLiteral("Ich weiß es nicht."),
                                                                QStringLiteral("Schön, dich zu sehen!")}))),
        uncertain("Mac Roman German, two words",
                  encoded("macintosh", srt({QStringLiteral("Es tut mir leid."), QStringLiteral("Ärger")}))),
        mixed("windows-1251, then a UTF-8 cue",
              encoded("windows-1251", srt(russian)) + srt({QStringLiteral("Привет, мир.")}, 5).toUtf8(), 19, 3,
              "WINDOWS-1251"),
        mixed("a UTF-8 cue, then windows-1251",
              srt({QStringLiteral("Я тебя люблю.")}).toUtf8() + encoded("windows-1251", srt(russian.mid(0, 2), 2)), 3,
              7, "WINDOWS-1251"),
        mixed("windows-1252, then UTF-8",
              encoded("windows-1252", srt({QStringLiteral("Déjà vu")}))
                  + srt({QStringLiteral("L'hôtel est fermé."), QStringLiteral("Très bien, merci.")}, 2).toUtf8(),
              7, 3, "windows-1252"),
        mixed("UTF-8 with a windows-1252 line",
              srt({QStringLiteral("café au lait")}).toUtf8() + encoded("windows-1252", QStringLiteral("crème brûlée\n")),
              3, 5, "windows-1252"),
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        const TextDecoding decoded = decode(row.bytes);
        switch (row.outcome) {
        case Outcome::read:
            EXPECT_EQ(decoded.text, row.text);
            EXPECT_EQ(decoded.encoding, row.encoding);
            EXPECT_EQ(times(importBytes(QStringLiteral("unmarked.srt"), row.bytes).document.cues),
                      times(parseSRT(row.text).cues));
            break;
        case Outcome::uncertain:
            // The message is only built when the check fails, and then text holds a value to
            // dereference.
            EXPECT_FALSE(decoded.text) << decoded.text->toStdString();
            EXPECT_FALSE(decoded.mixture);
            EXPECT_EQ(refusal(QStringLiteral("unmarked.srt"), row.bytes),
                      L10nRuntime::text(L10nKeys::Reason::encodingUnknown, {decoded.tried.join(QStringLiteral(", "))}));
            break;
        case Outcome::mixed:
            EXPECT_FALSE(decoded.text) << decoded.text->toStdString();
            // Fatal, since the checks after it dereference the mixture.
            ASSERT_TRUE(decoded.mixture);
            EXPECT_EQ(decoded.mixture->utf8Line, row.utf8Line);
            EXPECT_EQ(decoded.mixture->otherLine, row.otherLine);
            EXPECT_EQ(decoded.mixture->otherEncoding, row.text);
            EXPECT_EQ(refusal(QStringLiteral("unmarked.srt"), row.bytes),
                      L10nRuntime::text(L10nKeys::Reason::encodingMixed,
                                        {QString::number(row.utf8Line), QString::number(row.otherLine), row.text}));
            break;
        }
    }
}

TEST_F(SubtitleImporterTest, AnEncodingNotKnownForSureIsRefusedNamingWhatWasTried)
{
    // Too little text to tell its encoding apart from others (these bytes read
    // as Latin text too), or bytes no single encoding holds: refused, never
    // read as something the file did not mean.
    const auto srt = [](const QByteArray &text) {
        // The argument is already encoded and goes between plain ASCII lines, so only the cue's
        // text gives a hint of the encoding.
        return QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") + text + "\n";
    };
    QStringEncoder shiftJis("Shift_JIS"), gb("GB18030");
    ASSERT_TRUE(shiftJis.isValid() && gb.isValid());
    struct Row {
        const char *label;
        QByteArray bytes;
    };
    const std::vector<Row> rows{
        {"two Japanese characters", srt(shiftJis.encode(QStringLiteral("はい")))},
        {"two Chinese characters", srt(gb.encode(QStringLiteral("你好 world")))},
        {"control bytes", srt(QByteArray("\x01\x02\x03\x81\x8d"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // What was tried, in order: UTF-8, then each detector with what it named.
        const QStringList tried = decode(row.bytes).tried;
        ASSERT_EQ(tried.size(), 3);
        EXPECT_EQ(tried[0], QStringLiteral("UTF-8"));
        EXPECT_TRUE(tried[1].startsWith(QStringLiteral("uchardet ("))) << tried[1].toStdString();
        EXPECT_TRUE(tried[2].startsWith(QStringLiteral("ICU ("))) << tried[2].toStdString();
        EXPECT_EQ(refusal(QStringLiteral("short.srt"), row.bytes),
                  L10nRuntime::text(L10nKeys::Reason::encodingUnknown, {tried.join(QStringLiteral(", "))}));
        EXPECT_FALSE(decodeText(row.bytes));
    }
    // The message, in the user's language, names the guess that was not taken.
    EXPECT_EQ(decode(rows[0].bytes).tried[1], QStringLiteral("uchardet (WINDOWS-1252)"));
    const PublishedTextsGuard texts;
    // The store is shared by the whole process, so the old selection is kept and put back when the
    // test ends, even after an early return. Locals are destroyed in reverse order, so restore
    // runs before texts is destroyed.
    const auto language = LocalizationStore::shared().selection();
    LocalizationStore::shared().setSelection(LocalizationStore::Selection::language(QStringLiteral("en")));
    const auto restore = qScopeGuard([&] { LocalizationStore::shared().setSelection(language); });
    const QString message = refusal(QStringLiteral("short.srt"), rows[0].bytes);
    EXPECT_TRUE(message.contains(QStringLiteral("UTF-8, uchardet (WINDOWS-1252), ICU ("))) << message.toStdString();
}

TEST_F(SubtitleImporterTest, WebVTTCuesBackToBackStaySeparateInEveryLineEnding)
{
    // As caption sites save them: each timing line follows the text before it
    // directly, the first one right after the header.
    const QString vtt = QStringLiteral("WEBVTT\nKind: captions\nLanguage: en\n"
                                       "00:00:01.000 --> 00:00:03.000 align:start position:0%\nHello\n"
                                       "00:00:03.000 --> 00:00:05.000\n<c>brave</c> new\nworld\n"
                                       "00:00:xx --> 00:00:06.000\ndropped\n"
                                       "00:00:06.000 --> 00:00:07.000\nlast\n\n"
                                       "NOTE\n00:00:08.000 --> 00:00:09.000\na cue named NOTE\n");
    // A timing line ends the text before it even without a blank line. The unreadable one with xx
    // does so as well: it closes the second cue and takes its own text, "dropped", away with it.
    // NOTE right before a timing line is a cue identifier.
    const std::vector<Times> expected{{1000, 3000, "Hello"},
                                      {3000, 5000, "brave new\nworld"},
                                      {6000, 7000, "last"},
                                      {8000, 9000, "a cue named NOTE"}};
    const QStringList warnings{
        L10nRuntime::text(L10nKeys::ImportWarning::vttTimeUnparsable, {QStringLiteral("00:00:xx --> 00:00:06.000")})};
    // Cues and warnings must not depend on the line ending; a lone CR counts as one too.
    for (const char *lineEnd : {"\n", "\r\n", "\r"}) {
        QString text = vtt;
        text.replace(QLatin1Char('\n'), QString::fromLatin1(lineEnd));
        const SubtitleImportSource source = importBytes(QStringLiteral("captions.vtt"), text.toUtf8());
        EXPECT_EQ(times(source.document.cues), expected) << lineEnd;
        EXPECT_EQ(source.warnings, warnings) << lineEnd;

        // What is exported as SRT reads back as the same cues.
        const QByteArray srt = SubtitleExporter::render(source.document, SubtitleExportFormat::srt);
        EXPECT_EQ(times(importBytes(QStringLiteral("captions.srt"), srt).document.cues), expected) << lineEnd;
    }
}

TEST_F(SubtitleImporterTest, OversizedFilesAreRefusedBeforeReading)
{
    const QString path = dir.filePath(QStringLiteral("huge.vtt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Setting the length with resize needs no buffer of that size. One byte over the limit is
    // enough to be refused.
    ASSERT_TRUE(file.resize(maxFileBytes + 1));
    file.close();
    try {
        read(path, {}, {});
        FAIL() << "read an oversized file";
    } catch (const KadrelError &e) {
        // The 64 is written out and does not follow maxFileBytes, so a new limit has to be matched
        // here.
        EXPECT_EQ(e.detail(), L10nRuntime::text(L10nKeys::Reason::subtitleFileTooLarge, {64}));
    }
}

TEST_F(SubtitleImporterTest, CanonicalJSON)
{
    namespace Reason = L10nKeys::Reason;
    struct Case {
        const char *json;
        QString refusal;
    };
    // Fields are named by a dotted path with zero-based indexes, such as cues.0.startMs for the
    // first cue. Values are not converted: the string "5" is no integer, and a schema with spaces
    // around it is not trimmed. A video object without a path is refused, while a document with no
    // video at all only gets a warning, as the next one shows.
    const Case refused[] = {
        {"", L10nRuntime::text(Reason::jsonSyntax, {QString()})},
        {"[]", L10nRuntime::text(Reason::jsonTopNotObject)},
        {R"({"schema": "kadrel.recognition.raw/1"})",
         L10nRuntime::text(Reason::unsupportedSubtitleSchema, {"kadrel.recognition.raw/1"})},
        {R"({"schema": " kadrel.subtitle/1 "})", L10nRuntime::text(Reason::unsupportedSubtitleSchema, {" kadrel.subtitle/1 "})},
        {R"({"cues": [{"startMs": "5"}]})",
         L10nRuntime::text(Reason::fieldTypeMismatch, {"cues.0.startMs", "expected an integer, found a string"})},
        {R"({"video": {}})", L10nRuntime::text(Reason::missingField, {"path", "video"})},
        {R"({"cues": [{"speaker": {"id": null}}]})", L10nRuntime::text(Reason::fieldEmpty, {"cues.0.speaker.id"})},
        {R"({"schema": 5})", L10nRuntime::text(Reason::fieldTypeMismatch, {"schema", "expected a string, found a number"})},
    };
    for (const Case &c : refused) {
        const QString message = refusal(QStringLiteral("doc.json"), QByteArray(c.json));
        if (QByteArray(c.json).isEmpty())
            EXPECT_FALSE(message.isEmpty());
        else
            EXPECT_EQ(message, c.refusal) << c.json;
    }

    const SubtitleImportSource bare = importBytes(QStringLiteral("doc.json"), R"({"cues": [{"id": "x", "startMs": 1, "endMs": 2, "text": "t"}],
        "source": {"kind": "recognizer", "recognizerId": "r", "createdAt": "2025-03-01T08:30:00Z"}})");
    EXPECT_EQ(bare.format, SubtitleFileFormat::canonicalJSON);
    EXPECT_EQ(bare.warnings,
              (QStringList{L10nRuntime::text(L10nKeys::ImportWarning::missingSchema, {"kadrel.subtitle/1"}),
                           L10nRuntime::text(L10nKeys::ImportWarning::missingVideo)}));
    // The kind recognizer from the file becomes importFile and its recognizerId is dropped, while
    // the creation time stays.
    EXPECT_EQ(bare.document.source.kind, SubtitleSource::Kind::importFile);
    EXPECT_FALSE(bare.document.source.recognizerId);
    EXPECT_EQ(bare.document.source.createdAt, QDateTime(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC));
    // Unlike SubRip, JSON does not take over the video path given to the reader, so the validator
    // can still compare a stored name with the chosen video.
    EXPECT_EQ(bare.document.video.path, "") << "the file's own video reference is kept";
    EXPECT_EQ(bare.document.cues.at(0).id, "x");

    const SubtitleImportSource manual = importBytes(QStringLiteral("m.json"),
        R"({"schema": "kadrel.subtitle/1", "video": {"path": "/a.mp4"}, "source": {"kind": "manual", "displayName": "M"}})");
    EXPECT_TRUE(manual.warnings.isEmpty());
    EXPECT_EQ(manual.document.source.displayName, "M");

    QStringEncoder le(QStringEncoder::Utf16LE);
    const SubtitleImportSource utf16 =
        importBytes(QStringLiteral("u.json"), QByteArray("\xFF\xFE") + QByteArray(le.encode(QStringLiteral(R"({"language": "中文"})"))));
    EXPECT_EQ(utf16.document.language, "中文");
}

TEST(SubtitleTextParseTest, WebVTTBlockWordsNameABlockOnlyAsAWholeWord)
{
    // Each table entry follows "WEBVTT\n\n"; none of them costs a warning.
    struct Case {
        const char *blocks;
        std::vector<QString> texts;
    };
    // The first four words only begin like a block word, so they are taken as cue identifiers and
    // the cue after them must not be lost.
    const Case cases[] = {
        {"NOTES\n00:01.000 --> 00:02.000\nx", {"x"}},
        {"NOTE1\n00:01.000 --> 00:02.000\nx", {"x"}},
        {"STYLE-2\n00:01.000 --> 00:02.000\nx", {"x"}},
        {"REGIONAL\n00:01.000 --> 00:02.000\nx", {"x"}},
        // A block word directly followed by a timing line is that cue's identifier.
        {"NOTE\n00:01.000 --> 00:02.000\nx\n00:03.000 --> 00:04.000\ny", {"x", "y"}},
        {"NOTE about\n00:01.000 --> 00:02.000\nx", {"x"}},
        {"STYLE\n00:01.000 --> 00:02.000\nx", {"x"}},
        {"REGION\n00:01.000 --> 00:02.000\nx", {"x"}},
        // A timing line later in a comment ends it and starts a cue.
        {"NOTE a comment\nmore of it\n00:01.000 --> 00:02.000\nx", {"x"}},
        // Real comments, styles and regions hold no cue.
        {"NOTE\ta comment\n\n00:01.000 --> 00:02.000\nx", {"x"}},
        {"NOTE has --> inside\nand not -> a time\n\n00:01.000 --> 00:02.000\nx", {"x"}},
        {"STYLE\n::cue { color: red }\n\nREGION\nid:r1\nwidth:40%\n\nNOTE\n\n00:01.000 --> 00:02.000\nx", {"x"}},
    };
    for (const Case &c : cases) {
        const TextParse p = parseVTT(QStringLiteral("WEBVTT\n\n") + QString::fromUtf8(c.blocks));
        std::vector<QString> texts;
        for (const SubtitleCue &cue : p.cues)
            texts.push_back(cue.text);
        EXPECT_EQ(texts, c.texts) << c.blocks;
        EXPECT_TRUE(p.warnings.isEmpty()) << c.blocks << ": " << p.warnings.join(u'|').toStdString();
    }
}

TEST(SubtitleTextParseTest, SubRipTextIsShownWithoutItsFormattingTags)
{
    const QString joiner(QChar(0x2060));
    // The i, b, u and font tags are removed, in upper or lower case. Another tag, or a bracket
    // followed by something that is no tag, stays as text, and character references are not
    // decoded in SubRip. A joiner after the opening bracket marks a literal tag: it is taken out
    // on reading and the tag is shown.
    const std::pair<QString, QString> cases[] = {
        {"<i>italic</i>", "italic"},
        {"<B>bold</B> and <U>under</U>", "bold and under"},
        {"<font color=\"#ff0000\" face=\"Serif\">red</font>", "red"},
        {"<i>one</i>\n<b>two</b>", "one\ntwo"},
        {"1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},
        {"<i don't know>", "<i don't know>"},
        {"<c.yellow>not SubRip</c>", "<c.yellow>not SubRip</c>"},
        {"&lt;i&gt; stays", "&lt;i&gt; stays"},
        // What an export wrote so that a literal tag is no tag.
        {"<" + joiner + "i>literal<" + joiner + "/i>", "<i>literal</i>"},
    };
    for (const auto &[written, shown] : cases) {
        const TextParse p = parseSRT(QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n") + written + u'\n');
        ASSERT_EQ(p.cues.size(), 1u) << written.toStdString();
        EXPECT_EQ(p.cues[0].text, shown) << written.toStdString();
    }
}

TEST_F(SubtitleImporterTest, SubRipLinesThatStartNoCueAreOneWarningPerStretch)
{
    namespace Warning = L10nKeys::ImportWarning;
    const QString cueLines = QStringLiteral("00:00:10,000 --> 00:00:20,000\nKept\n");
    const QString arrows = QStringLiteral("a --> b\n").repeated(1000);
    struct Case {
        QString srt;
        std::vector<QString> texts;
        QStringList warnings;
    };
    const Case cases[] = {
        {"1\n00:00:00.000 ->00:01:00.000\nLost\n\n2\n" + cueLines, {"Kept"},
         {L10nRuntime::text(Warning::srtLinesSkipped, {1, 3, "00:00:00.000 ->00:01:00.000"})}},
        {"stray\n\n1\n" + cueLines, {"Kept"}, {L10nRuntime::text(Warning::srtTimeUnparsable, {1, "stray"})}},
        {arrows, {}, {L10nRuntime::text(Warning::srtLinesSkipped, {1, 1000, "a --> b"})}},
        {QStringLiteral("a --> b\n\n").repeated(1000) + cueLines + "\n" + arrows, {"Kept"},
         {L10nRuntime::text(Warning::srtLinesSkipped, {1, 1999, "a --> b"}),
          L10nRuntime::text(Warning::srtLinesSkipped, {2004, 3003, "a --> b"})}},
        // Inside a cue, a line holding "-->" that is no timing is text.
        {"1\n00:00:01,000 --> 00:00:02,000\na --> b\nc\n", {"a --> b\nc"}, {}},
    };
    for (const Case &c : cases) {
        const SubtitleImportSource source = importBytes(QStringLiteral("broken.srt"), c.srt.toUtf8());
        std::vector<QString> texts;
        for (const SubtitleCue &cue : source.document.cues)
            texts.push_back(cue.text);
        EXPECT_EQ(texts, c.texts) << c.srt.left(60).toStdString();
        EXPECT_EQ(source.warnings, c.warnings) << c.srt.left(60).toStdString();
    }

    // The review lists it: the file is not shown as valid.
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    // The kept cue is valid and lies inside the 60000 ms, so the single issue is the importer's
    // warning, passed on with warning severity.
    const auto prepared = SubtitleImportValidator::validate(
        importBytes(QStringLiteral("broken.srt"), ("1\n00:00:00.000 ->00:01:00.000\nLost\n\n2\n" + cueLines).toUtf8()),
        video, 60000);
    ASSERT_EQ(prepared.report.issues.size(), 1u);
    EXPECT_EQ(prepared.report.issues[0].severity, SubtitleImportIssue::Severity::warning);
}

TEST_F(SubtitleImporterTest, WebVTTRunsOfBadTimingLinesAreOneWarning)
{
    // Consecutive bad lines share one warning with their count and the first line's text. The
    // valid cue in between ends the run, so the later bad line gets its own warning, in the
    // singular form.
    const QString text = QStringLiteral("WEBVTT\n\n") + QStringLiteral("a --> b\n").repeated(1000)
                         + QStringLiteral("\n00:01.000 --> 00:02.000\nx\n\n00:xx --> 00:03.000\nlost\n");
    const SubtitleImportSource source = importBytes(QStringLiteral("broken.vtt"), text.toUtf8());
    ASSERT_EQ(source.document.cues.size(), 1u);
    EXPECT_EQ(source.warnings,
              (QStringList{L10nRuntime::text(L10nKeys::ImportWarning::vttTimesUnparsable, {1000, "a --> b"}),
                           L10nRuntime::text(L10nKeys::ImportWarning::vttTimeUnparsable, {"00:xx --> 00:03.000"})}));
}

// A text its byte-order mark names but that is damaged is refused naming the
// encoding and where the damage is, not as a file of unknown encoding.
TEST_F(SubtitleImporterTest, DamagedUTF16AndUTF32AreRefusedNamingTheFault)
{
    const QByteArray le16("\xFF\xFE", 2), be16("\xFE\xFF", 2);
    const QByteArray le32("\xFF\xFE\x00\x00", 4), be32("\x00\x00\xFE\xFF", 4);
    // "1\n00:00:01,000 --> 00:00:02,000\n" in each form, then the damage.
    const QString head = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n");
    QStringEncoder e16le(QStringEncoder::Utf16LE), e16be(QStringEncoder::Utf16BE);
    QStringEncoder e32le(QStringEncoder::Utf32LE), e32be(QStringEncoder::Utf32BE);
    const QByteArray h16le = e16le.encode(head), h16be = e16be.encode(head);
    const QByteArray h32le = e32le.encode(head), h32be = e32be.encode(head);
    // The offset counts bytes from the start of the file, mark included. The head is 32
    // characters, 64 bytes in UTF-16, so the high surrogate after the 2-byte mark, the head and
    // the letter a is at 2 + 64 + 2 = 68. In UTF-32 the head takes 128 bytes, and the damage is at
    // 4 + 128 = 132.
    const auto damaged = [](const char *encoding, qsizetype offset) {
        return L10nRuntime::text(L10nKeys::Reason::encodingDamaged, {encoding, QString::number(offset)});
    };
    // A file that ends inside a character is cut, not damaged, and is reported without an offset.
    // That holds for an odd byte count and for a high surrogate as the last unit.
    const auto cut = [](const char *encoding) { return L10nRuntime::text(L10nKeys::Reason::encodingCut, {encoding}); };
    // The names give the byte order, but the messages say only UTF-16 or UTF-32. Some literals are
    // split so that a following a or b is not read as part of the hex escape.
    const struct {
        const char *name;
        QByteArray bytes;
        QString refusal;
    } cases[] = {
        {"UTF-16LE odd length", le16 + h16le + QByteArray("a\x00" "b", 3), cut("UTF-16")},
        {"UTF-16LE lone high surrogate", le16 + h16le + QByteArray("a\x00\x3D\xD8" "b\x00", 6),
         damaged("UTF-16", 2 + h16le.size() + 2)},
        {"UTF-16LE lone low surrogate", le16 + h16le + QByteArray("\x00\xDE" "b\x00", 4), damaged("UTF-16", 2 + h16le.size())},
        {"UTF-16BE lone high surrogate", be16 + h16be + QByteArray("\xD8\x3D\x00" "b", 4), damaged("UTF-16", 2 + h16be.size())},
        {"UTF-16BE surrogate at the end", be16 + h16be + QByteArray("\x00" "a\xD8\x3D", 4), cut("UTF-16")},
        {"UTF-32LE above U+10FFFF", le32 + h32le + QByteArray("\x00\x00\x11\x00", 4), damaged("UTF-32", 4 + h32le.size())},
        {"UTF-32BE above U+10FFFF", be32 + h32be + QByteArray("\x7F\xFF\xFF\xFF", 4), damaged("UTF-32", 4 + h32be.size())},
        {"UTF-32LE surrogate code point", le32 + h32le + QByteArray("\x00\xD8\x00\x00", 4),
         damaged("UTF-32", 4 + h32le.size())},
        {"UTF-32BE cut short", be32 + h32be + QByteArray("\x00\x00\x00", 3), cut("UTF-32")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal(QStringLiteral("damaged.srt"), c.bytes), c.refusal) << c.name;
}

TEST(SubtitleTextParseTest, WebVTTReferencesReadAsTheW3CParserReadsThem)
{
    // Every HTML character reference, decoded in the text between tags only.
    const std::pair<const char *, QString> cases[] = {
        {"&amp;lt; &lt;b&gt;", "&lt; <b>"},
        {"&lrm;&rlm;&nbsp;&apos;&quot;", QString(QChar(0x200E)) + QChar(0x200F) + QChar(0x00A0) + "'\""},
        {"&#65;&#x42;&#X43; &#128;", "ABC " + QString(QChar(0x20AC))},
        {"&amp &notit; &bogus; & alone", "& \u00ACit; &bogus; & alone"},
        {"&l<b>t;</b>", "&lt;"},
        {"&#x110000; &#0;", QString(QChar(0xFFFD)) + " " + QChar(0xFFFD)},
    };
    // References are decoded once, so an escaped ampersand followed by "lt;" goes no further. Some
    // names work without a semicolon, which is why "&notit;" gives the not sign followed by "it;",
    // while unknown names stay as written. Number 128 gives the euro sign, as HTML maps it; zero
    // and numbers above 10FFFF give the replacement character U+FFFD.
    for (const auto &[written, shown] : cases) {
        // Text on either side of a tag is decoded separately, so "&l" and "t;" with a b tag
        // between them do not join into a reference.
        const TextParse p = parseVTT(QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\n") + QString::fromUtf8(written));
        ASSERT_EQ(p.cues.size(), 1u) << written;
        EXPECT_EQ(p.cues[0].text, shown) << written;
    }
}
