/*
 * Checks what the subtitle exporter writes, first as exact text and then by reading its files
 * back. Two of the tests write a document into a temporary directory, hand the file to
 * SubtitleImporter and pass the result to SubtitleImportValidator, so a disagreement between
 * writer, reader and checks shows up as a changed time, text or warning. The others pin the
 * timecode and block layout, and that a failed write leaves nothing behind.
 */
#include "Services/Subtitle/SubtitleExporter.h"

#include "Services/Subtitle/SubtitleFormatTable.h"
#include "Services/Subtitle/SubtitleImporter.h"
#include "Services/Subtitle/SubtitleImportValidator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The id is built from the text before the text is moved away; swapping those steps would build it
// from a moved-from string. The "id-" prefix keeps it apart from the c0001 style ids that a text
// import gives out.
SubtitleCue cue(qint64 start, qint64 end, QString text)
{
    SubtitleCue c;
    c.id = QStringLiteral("id-") + text;
    c.startMs = start;
    c.endMs = end;
    c.text = std::move(text);
    return c;
}

} // namespace

TEST(SubtitleExporterTest, TimecodesAndByteExactTexts)
{
    using SubtitleExporter::timecode;
    // Negative times clamp to zero. Hours take at least two digits and then grow: 359999999 ms is
    // the last value with two, and one millisecond more gives 100:00:00 with no wrap.
    EXPECT_EQ(timecode(-500, u','), "00:00:00,000");
    EXPECT_EQ(timecode(359999999, u','), "99:59:59,999");
    EXPECT_EQ(timecode(360000000, u','), "100:00:00,000");
    EXPECT_EQ(timecode(3723004, u'.'), "01:02:03.004");

    // Blocks are joined by one blank line and the file ends with a single newline. The second cue
    // has no text, so its timing line is followed by an empty line, and its start of -5 is written
    // as zero.
    const std::vector<SubtitleCue> cues{cue(3723004, 3725500, "line one\nline two"), cue(-5, 10, "")};
    EXPECT_EQ(SubtitleExporter::makeSRT(cues),
              "1\n01:02:03,004 --> 01:02:05,500\nline one\nline two\n\n2\n00:00:00,000 --> 00:00:00,010\n\n");
    EXPECT_EQ(SubtitleExporter::makeVTT(cues),
              "WEBVTT\n\n01:02:03.004 --> 01:02:05.500\nline one\nline two\n\n00:00:00.000 --> 00:00:00.010\n\n");
    EXPECT_EQ(SubtitleExporter::makeSRT({}), "\n");
    EXPECT_EQ(SubtitleExporter::makeVTT({}), "WEBVTT\n\n\n");
}

TEST(SubtitleExporterTest, ExportThenImportKeepsTimesAndTexts)
{
    QTemporaryDir dir;
    SubtitleDocument doc;
    doc.cues = {cue(1000, 2000, "Tom & Jerry"), cue(2500, 4000, "two\nlines")};
    doc.cues[0].speaker = SubtitleSpeaker{QStringLiteral("s"), std::nullopt};
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    // Every format of the table, each written by its row's writer and read back by its reader.
    ASSERT_FALSE(SubtitleFormatTable::rows().empty());
    for (const SubtitleFormatTable::Row &row : SubtitleFormatTable::rows()) {
        const SubtitleExportFormat format = row.format;
        // Each format writes to a name with its own extension, since the reader picks the format
        // by extension and the count at the end expects one file per row.
        const QString path = dir.filePath(QStringLiteral("out.") + SubtitleExportFormats::fileExtension(format));
        SubtitleExporter::exportDocument(doc, format, path);
        const SubtitleImportSource source = SubtitleImporter::read(path, video, 5000);
        EXPECT_EQ(source.format, format) << row.extension;
        const auto prepared = SubtitleImportValidator::validate(source, video, 5000);
        ASSERT_EQ(prepared.document.cues.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(prepared.document.cues[i].startMs, doc.cues[i].startMs);
            EXPECT_EQ(prepared.document.cues[i].endMs, doc.cues[i].endMs);
            EXPECT_EQ(prepared.document.cues[i].text, doc.cues[i].text);
        }
        // Only JSON stores ids and speakers; for the other formats the reader numbers the cues
        // itself, from c0001.
        const bool json = format == SubtitleExportFormat::canonicalJSON;
        EXPECT_EQ(prepared.document.cues[0].id, json ? "id-Tom & Jerry" : "c0001");
        EXPECT_EQ(prepared.document.cues[0].speaker.has_value(), json);
    }
    // Hidden files are listed too, so a leftover dot file would also raise the count above one per
    // row.
    EXPECT_EQ(std::size_t(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size()),
              SubtitleFormatTable::rows().size())
        << "no temporary file is left";
}

TEST(SubtitleExporterTest, FailedWriteLeavesNoFile)
{
    QTemporaryDir dir;
    EXPECT_ANY_THROW(SubtitleExporter::exportDocument({}, SubtitleExportFormat::srt,
                                                      dir.filePath(QStringLiteral("missing/out.srt"))));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(SubtitleExporterTest, EveryTextReadsBackFromSubRipAndWebVTT)
{
    // U+2060 is an invisible word joiner. Some texts already hold it inside a tag or an arrow, so
    // the reader must not drop a joiner that belongs to the text.
    const QString joiner(QChar(0x2060));
    const QStringList texts{
        "1 < 2 and 3 > 2",
        "Tom & Jerry",
        "&lt;b&gt;",
        "&amp; &#60; &nbsp; &lrm;",
        "a --> b",
        "--> leading",
        "trailing -->",
        "-->",
        "--->>",
        "00:00:01,000 --> 00:00:02,000",
        "12\n00:00:03.000 --> 00:00:04.000",
        "<i>italic</i> <b>bold</b> <u>under</u> <font color=\"#ff0000\">red</font> <I>upper</I>",
        "<c.yellow>cue class</c> <v Bob>voice</v>",
        "<" + joiner + "i>already joined</i> --" + joiner + ">",
        "<font>plain</font> <" + joiner + joiner + "b> -" + joiner + "-> <" + joiner + ">",
        joiner,
        "first\n\nafter a blank line",
        "NOTE not a comment\nWEBVTT",
    };
    QTemporaryDir dir;
    SubtitleDocument doc;
    // Cue i runs from i * 1000 + 1 to i * 1000 + 900, so cue 2 is 2001 to 2900. The cues are
    // sorted and end well before the 60000 ms of the video, so their times give the validator
    // nothing to report.
    for (qsizetype i = 0; i < texts.size(); ++i)
        doc.cues.push_back(cue(i * 1000 + 1, i * 1000 + 900, texts[i]));
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    for (auto format : {SubtitleExportFormat::srt, SubtitleExportFormat::vtt}) {
        const QString extension = SubtitleExportFormats::fileExtension(format);
        const QString path = dir.filePath(QStringLiteral("out.") + extension);
        SubtitleExporter::exportDocument(doc, format, path);

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        // An arrow inside a text could be taken for a timing line, so the raw file may hold
        // exactly one per cue, whatever the texts contain.
        EXPECT_EQ(written.count(QStringLiteral("-->")), doc.cues.size()) << "only timing lines hold \"-->\" in " << extension.toStdString();

        const SubtitleImportSource source = SubtitleImporter::read(path, video, 60000);
        EXPECT_TRUE(source.warnings.isEmpty()) << extension.toStdString() << ": " << source.warnings.join(u'|').toStdString();
        ASSERT_EQ(source.document.cues.size(), doc.cues.size()) << extension.toStdString();
        for (std::size_t i = 0; i < doc.cues.size(); ++i) {
            EXPECT_EQ(source.document.cues[i].text, doc.cues[i].text) << extension.toStdString();
            EXPECT_EQ(source.document.cues[i].startMs, doc.cues[i].startMs) << extension.toStdString();
            EXPECT_EQ(source.document.cues[i].endMs, doc.cues[i].endMs) << extension.toStdString();
        }
        EXPECT_TRUE(SubtitleImportValidator::validate(source, video, 60000).report.issues.empty()) << extension.toStdString();
    }
}
