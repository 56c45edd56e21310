// Thousands of damaged project files, the same on every run: reading one never
// crashes or hangs, what is accepted writes back without growing, and through
// the cut-point store a file that does not load is never written over while
// one that loads keeps every cut point it had.
#include "Foundation/JsonFileWriter.h"
#include "Models/KadrelError.h"
#include "Models/Segment/ProjectData.h"
#include "support/CutPointStoreFixture.h"
#include "support/JsonMutator.h"
#include "support/QuietAppLog.h"

#include <nlohmann/json.hpp>

namespace {

constexpr int kInputs = 2000;
constexpr int kStoreEvery = 30;

QByteArray encodeProject(const ProjectData &project)
{
    return JsonFileWriter::encode(project.toJson(), JsonFileWriter::Layout::spacedColonsEscapedSlashes);
}

} // namespace

class ProjectFileFuzz : public CutPointStoreTestBase
{
protected:
    // A new file each time: atomic replaces, and on ext4 even truncating an
    // existing file, would spend the time on flushes to disk.
    void writeRaw(const QByteArray &bytes)
    {
        QDir().mkpath(ProjectRepository::dataDirectory(player.path));
        QFile::remove(projectFile());
        QFile file(projectFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readProjectBytes() const
    {
        QFile file(projectFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray seed()
    {
        SegmentExportSettings builtIn;
        builtIn.type = ExportType::builtinPreset;
        builtIn.presetId = QStringLiteral("kadrel.builtin.p01");
        builtIn.paramVersion = 2;
        ProjectData project(player.path, QDateTime(QDate(2025, 2, 1), QTime(9, 0, 0), Qt::UTC), QStringLiteral("Clip"),
                            {10, 20.25, 42.5},
                            {SegmentProperties(0), SegmentProperties(1, QStringLiteral("Intro"), QStringLiteral("B"),
                                                                     false, false, false, builtIn),
                             SegmentProperties(2), SegmentProperties(3)},
                            {1, 2}, QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC));
        nlohmann::json json = project.toJson();
        // Settings kept as read (one value does not decode) travel through unchanged.
        json["segments"][2]["exportSettings"] = {
            {"type", "custom"}, {"crf", "high"}, {"future", {{"a", {1, 2.5, {{"b", "/x"}}}}}}};
        return JsonFileWriter::encode(json, JsonFileWriter::Layout::spacedColonsEscapedSlashes);
    }
};

TEST_F(ProjectFileFuzz, DamagedProjectFilesNeitherCrashNorHangNorGetLost)
{
    QuietAppLog quiet;
    const QByteArray original = seed();
    JsonMutator mutator(0x6B6164726C03);
    int accepted = 0;
    int refused = 0;

    for (int i = 0; i < kInputs; ++i) {
        const QByteArray bytes = mutator.mutate(original);
        writeRaw(bytes);
        std::optional<ProjectData> read;
        try {
            read = ProjectRepository::readProjectFile(player.path);
        } catch (const KadrelError &) {
        } catch (const nlohmann::json::exception &) {
        }
        if (!read) {
            ++refused;
        } else {
            ++accepted;
            // Written back it is a fixed point: the same bytes again, no growth per save.
            const QByteArray once = encodeProject(*read);
            ASSERT_EQ(encodeProject(ProjectData::fromJson(nlohmann::json::parse(once.toStdString()))), once) << i;
        }

        if (i % kStoreEvery != 0)
            continue;
        // Through the store: a fresh video state, the load, an edit and a save.
        store->resetState();
        settle();
        writeRaw(bytes);
        const ProjectLoadResult result = load();
        if (!read) {
            ASSERT_EQ(result.kind, ProjectLoadResult::Kind::failed) << i;
            addAt(77.5);
            store->flushPendingSave();
            settle();
            ASSERT_EQ(readProjectBytes(), bytes) << i << ": a file that did not load is never written over";
        } else {
            ASSERT_EQ(result.kind, ProjectLoadResult::Kind::loaded) << i;
            const QList<double> loadedCuts = store->cutPoints();
            addAt(77.5);
            store->flushPendingSave();
            settle();
            const std::optional<ProjectData> saved = ProjectRepository::readProjectFile(player.path);
            ASSERT_TRUE(saved) << i;
            for (double cut : loadedCuts)
                ASSERT_TRUE(saved->cutPoints.contains(cut)) << i << ": cut " << cut << " lost";
        }
    }
    EXPECT_GT(accepted, kInputs / 50);
    EXPECT_GT(refused, kInputs / 2);
}
