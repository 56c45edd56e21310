/*
 * Checks how ffprobe's output for a video becomes two JSON sidecar files: a structured snapshot
 * and a raw listing of the streams. The service tests run real tools on a generated clip, then on
 * a text file, a missing binary and a fake probe, and compare what lands on disk or which error
 * comes out. The snapshot tests skip the tools and feed handwritten probe JSON to the builder, so
 * each mapping and each warning can be traced to its input. Asynchronous calls are run to
 * completion one at a time, so a file is on disk before it is read back.
 */
#include "Services/Video/MetadataService.h"
#include "Services/Video/MetadataSnapshotBuilder.h"

#include "Models/KadrelError.h"
#include "Services/ProjectRepository.h"
#include "Services/Video/VideoService.h"
#include "support/AsyncTest.h"
#include "support/MediaToolTestSupport.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace {

// A file that cannot be opened reads as empty, just like one with no content. A test that cares
// about the difference has to check that the file exists as well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expected bytes for the stream sidecar: the same ffprobe binary the service is given, run
// directly and waited on for up to 30 seconds.
QByteArray ffprobeStreams(const QString &path)
{
    QProcess probe;
    probe.start(MediaToolTestSupport::systemTools().ffprobeURL(),
                {"-v", "quiet", "-print_format", "json", "-show_streams", path});
    probe.waitForFinished(30000);
    return probe.readAllStandardOutput();
}

// Runs the task to its end and hands back the case of the KadrelError it threw, so a failure can
// be compared in one line. The task is taken by value and moved on, since a QCoro task cannot be
// copied. An exception of another type is not caught here and fails the test by itself.
KadrelError::Case failureOf(QCoro::Task<QString> task)
{
    try {
        AsyncTest::run(std::move(task));
    } catch (const KadrelError &error) {
        return error.errorCase();
    }
    // Finishing without an error is the failure here; the case returned after it only gives the
    // function a value.
    ADD_FAILURE() << "no KadrelError";
    return KadrelError::Case::toolNotFound;
}

TEST(MetadataService, WritesBothSidecarsIntoTheDataFolder)
{
    QTemporaryDir dir;
    // Two dots in the name: only the last suffix is dropped, so folder and files are called
    // "trip.final", not "trip".
    const QString video = dir.filePath(QStringLiteral("trip.final.mp4"));
    ASSERT_TRUE(TestMedia::makeClip(video, 1.0));
    const QString data = ProjectRepository::dataDirectory(video);
    MetadataService service(MediaToolTestSupport::systemTools());

    const QString exif = AsyncTest::run(service.saveOriginalMetadata(video, data));
    const QString format = AsyncTest::run(service.saveStreamMetadata(video, data));
    EXPECT_EQ(exif, dir.filePath(QStringLiteral("kadrel-data/trip.final/trip.final-exif.json")));
    EXPECT_EQ(format, dir.filePath(QStringLiteral("kadrel-data/trip.final/trip.final-format.json")));

    // "-format.json" is ffprobe's output byte for byte.
    EXPECT_EQ(readAll(format), ffprobeStreams(video));

    const nlohmann::json snapshot = nlohmann::json::parse(readAll(exif).toStdString());
    for (const char *key : {"schemaVersion", "generator", "generatedAt", "source", "asset", "commonMetadata",
                            "metadataByFormat", "tracks", "diagnostics"})
        EXPECT_TRUE(snapshot.contains(key)) << key;
    EXPECT_EQ(snapshot["source"]["file"], "trip.final.mp4");
    EXPECT_EQ(snapshot["source"]["fileSize"], double(QFileInfo(video).size()));
    // The clip has one picture and one sound track, and the snapshot keeps them in ffprobe's
    // order.
    ASSERT_EQ(snapshot["tracks"].size(), 2);
    EXPECT_EQ(snapshot["tracks"][0]["mediaType"], "vide");
    EXPECT_EQ(snapshot["tracks"][0]["formatDescriptions"][0]["mediaSubType"], "avc1");
    EXPECT_EQ(snapshot["tracks"][0]["naturalSize"]["width"], 320);
    EXPECT_EQ(snapshot["tracks"][1]["mediaType"], "soun");
    EXPECT_EQ(snapshot["tracks"][1]["formatDescriptions"][0]["sampleRate"], 48000);
    EXPECT_EQ(snapshot["tracks"][1]["formatDescriptions"][0]["formatID"], "mp4a");
    EXPECT_TRUE(snapshot["asset"]["isPlayable"].get<bool>());
    EXPECT_TRUE(snapshot["diagnostics"]["warnings"].empty());

    // Running again replaces them.
    EXPECT_EQ(AsyncTest::run(service.saveStreamMetadata(video, data)), format);

    // Written from output the caller already holds (an export's one probe of its
    // source, its stream list read beside the outputs), the files are the same.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const VideoService::SourceFacts facts = AsyncTest::run(VideoService(MediaToolTestSupport::systemTools()).sourceFacts(video));
    // The test never creates this folder, so the write has to do it.
    const QString exifAgain = MetadataService::writeOriginalMetadata(video, elsewhere, facts.fullReport);
    const QString formatAgain =
        MetadataService::writeStreamMetadata(video, elsewhere, AsyncTest::run(service.streamReport(video)));
    EXPECT_EQ(readAll(formatAgain), readAll(format));
    nlohmann::json again = nlohmann::json::parse(readAll(exifAgain).toStdString());
    nlohmann::json first = snapshot;
    // The time of writing differs between the two snapshots, so it is taken out of both before
    // they are compared whole.
    again.erase("generatedAt");
    first.erase("generatedAt");
    EXPECT_EQ(again, first);
}

TEST(MetadataService, FailuresOfTheToolAndTheSource)
{
    QTemporaryDir dir;
    const QString notVideo = dir.filePath(QStringLiteral("notes.mp4"));
    {
        // The inner scope closes the file, which flushes the text to disk before ffprobe is
        // started on it.
        QFile file(notVideo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain text, not a video");
    }
    const QString data = dir.filePath(QStringLiteral("kadrel-data/notes"));
    MetadataService real(MediaToolTestSupport::systemTools());
    // One unreadable source gives two different cases, depending on which sidecar was asked for.
    EXPECT_EQ(failureOf(real.saveOriginalMetadata(notVideo, data)), KadrelError::Case::metadataSnapshotFailed);
    EXPECT_EQ(failureOf(real.saveStreamMetadata(notVideo, data)), KadrelError::Case::ffprobeFailed);
    // A failed run must leave no file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/notes-exif.json")));
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/notes-format.json")));

    MetadataService missing(ToolLocator(QStringLiteral("/nonexistent/ffmpeg"), QStringLiteral("/nonexistent/ffprobe"),
                                        std::nullopt, ToolSource::systemPath));
    EXPECT_EQ(failureOf(missing.saveStreamMetadata(notVideo, data)), KadrelError::Case::ffprobeFailed);

    // An empty output gives an empty file.
    MetadataService silent(MediaToolTestSupport::fakeProbe(dir.path(), QStringLiteral("exit 0\n")));
    // The fake probe prints nothing and exits with 0, so success follows the exit code and not the
    // amount of output.
    const QString format = AsyncTest::run(silent.saveStreamMetadata(notVideo, data));
    EXPECT_TRUE(QFile::exists(format));
    EXPECT_TRUE(readAll(format).isEmpty());
}

// Each odd value in this probe has a check below: numbers given as strings, "N/A", a rotation, a
// tag of zero bytes and a stream that is a bare number.
TEST(MetadataSnapshotBuilder, MapsFfprobeOntoTheLayout)
{
    const QByteArray probe = R"({
      "format": {"format_name": "mov,mp4", "duration": "2.5",
                 "tags": {"title": "Trip", "encoder": "Lavf", "major_brand": "isom"}},
      "streams": [
        {"index": 0, "id": "0x1", "codec_type": "video", "codec_name": "hevc", "codec_tag_string": "hvc1",
         "width": 1920, "height": 1080, "avg_frame_rate": "30000/1001", "duration": "N/A", "bit_rate": "900000",
         "pix_fmt": "yuv420p10le", "side_data_list": [{"rotation": -90}]},
        {"index": 1, "codec_type": "audio", "codec_name": "aac", "codec_tag_string": "mp4a",
         "sample_rate": "44100", "channels": 2, "bits_per_sample": 0},
        {"index": 2, "codec_type": "data", "codec_tag_string": "[0][0][0][0]"},
        7
      ]})";
    // The 250 ms are there to show that the written time stops at whole seconds.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 0, 250), Qt::UTC);
    const nlohmann::json s = MetadataSnapshotBuilder::makeSnapshot(probe, QStringLiteral("/nowhere/trip.mov"), now);

    EXPECT_EQ(s["schemaVersion"], 1);
    EXPECT_EQ(s["generatedAt"], "2026-03-01T12:00:00Z");
    EXPECT_EQ(s["source"], nlohmann::json({{"file", "trip.mov"}})); // no file: name only
    EXPECT_EQ(s["asset"]["duration"]["seconds"], 2.5);
    // 2.5 s as a count of microseconds: 2.5 * 1000000 = 2500000.
    EXPECT_EQ(s["asset"]["duration"]["value"], 2500000);
    EXPECT_EQ(s["commonMetadata"]["common/title"]["value"], "Trip");
    EXPECT_EQ(s["commonMetadata"]["common/software"]["value"], "Lavf");
    // A format's own tags are keyed with the format name in front, here "mov,mp4/major_brand".
    EXPECT_EQ(s["metadataByFormat"]["mov,mp4"]["mov,mp4/major_brand"]["value"], "isom");

    const nlohmann::json &video = s["tracks"][0];
    EXPECT_EQ(video["trackID"], 1);
    EXPECT_TRUE(video["durationSeconds"].is_null()); // "N/A"
    EXPECT_NEAR(video["nominalFrameRate"].get<double>(), 29.97, 0.01);
    // The matrix as a, b, c, d, tx, ty sends (x, y) to (1080 - y, x). The corner (0, 0) lands on
    // (1080, 0) and (1920, 1080) on (0, 1920), so the turned picture fills 1080x1920 with no
    // negative coordinates. The 1080 is the height before turning.
    EXPECT_EQ(video["preferredTransform"], nlohmann::json({0.0, 1.0, -1.0, 0.0, 1080.0, 0.0}));
    EXPECT_EQ(video["estimatedDataRate"], 900000);
    EXPECT_EQ(video["formatDescriptions"][0]["mediaSubType"], "hvc1");
    EXPECT_EQ(video["formatDescriptions"][0]["dimensions"]["height"], 1080);
    EXPECT_EQ(video["formatDescriptions"][0]["extensions"]["pix_fmt"], "yuv420p10le");

    const nlohmann::json &audio = s["tracks"][1]["formatDescriptions"][0];
    EXPECT_EQ(audio["channels"], 2);
    EXPECT_EQ(audio["sampleRate"], 44100);
    // Sound has no width or height, and the key is then left out rather than set to null.
    EXPECT_FALSE(audio.contains("dimensions"));
    // The stream has neither a codec name nor a printable tag to take the subtype from.
    EXPECT_EQ(s["tracks"][2]["formatDescriptions"][0]["mediaSubType"], "unknown");
    // Four entries went in; the bare 7 makes no track.
    EXPECT_EQ(s["tracks"].size(), 3);
    EXPECT_EQ(s["diagnostics"]["warnings"].size(), 1); // the stream that is not an object
}

TEST(MetadataSnapshotBuilder, RepeatedKeysAndBadInput)
{
    const nlohmann::json s = MetadataSnapshotBuilder::makeSnapshot(
        R"({"format": {"format_name": "f", "tags": {"comment": "a", "description": "b"}}, "streams": "x"})",
        QStringLiteral("/x/y.mp4"));
    // "comment" and "description" share one common key, and both values are kept instead of the
    // later replacing the earlier.
    EXPECT_EQ(s["commonMetadata"]["common/description"].size(), 2);
    EXPECT_TRUE(s["tracks"].empty());
    // The one warning comes from "streams" being a string; the snapshot is still made, with no
    // tracks.
    EXPECT_EQ(s["diagnostics"]["warnings"].size(), 1);

    EXPECT_THROW(MetadataSnapshotBuilder::makeSnapshot("not json", QStringLiteral("/x/y.mp4")),
                 MetadataSnapshotBuilder::ParseError);
    // Valid JSON, but the top level must be an object.
    EXPECT_THROW(MetadataSnapshotBuilder::makeSnapshot("[1]", QStringLiteral("/x/y.mp4")),
                 MetadataSnapshotBuilder::ParseError);
    // A number no double holds and nesting past the reader's limit are parse
    // failures too, never a raw JSON exception.
    EXPECT_THROW(MetadataSnapshotBuilder::makeSnapshot(R"({"format": {"duration": 1e400}})", QStringLiteral("/x/y.mp4")),
                 MetadataSnapshotBuilder::ParseError);
    // The brackets balance, so the text is well-formed and only its depth of 5000 can be the
    // reason to refuse it.
    const QByteArray deep = QByteArray(R"({"format": {"tags": )") + QByteArray(5000, '[') + QByteArray(5000, ']') + "}}";
    EXPECT_THROW(MetadataSnapshotBuilder::makeSnapshot(deep, QStringLiteral("/x/y.mp4")),
                 MetadataSnapshotBuilder::ParseError);
    // Wrong types inside become warnings, not failures.
    const nlohmann::json odd = MetadataSnapshotBuilder::makeSnapshot(
        R"({"format": {"format_name": 5}, "streams": [{"codec_type": 3}]})", QStringLiteral("/x/y.mp4"));
    EXPECT_EQ(odd["diagnostics"]["warnings"].size(), 3); // asset, metadata formats, track
}

TEST(MetadataService, SidecarNames)
{
    // The sidecar takes the video's name without its last suffix and goes into the given folder,
    // not the video's own.
    EXPECT_EQ(MetadataService::sidecarPath(QStringLiteral("/v/trip.final.mov"), QStringLiteral("/d"),
                                           QStringLiteral("-exif.json")),
              QStringLiteral("/d/trip.final-exif.json"));
    // With no dot in the name there is nothing to drop, and the whole name is used.
    EXPECT_EQ(MetadataService::sidecarPath(QStringLiteral("/v/clip"), QStringLiteral("/d"), QStringLiteral("-format.json")),
              QStringLiteral("/d/clip-format.json"));
}

} // namespace
