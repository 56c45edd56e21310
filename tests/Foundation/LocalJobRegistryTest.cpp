#include "Foundation/LocalJobRegistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write("partial");
    return path;
}

} // namespace

TEST(LocalJobRegistryTest, JobsCountWhileTheyRunAndEndOnce)
{
    LocalJobRegistry registry;
    EXPECT_EQ(registry.runningCount(), 0);
    {
        LocalJobRegistry::Job first = registry.begin();
        LocalJobRegistry::Job second = registry.begin({QStringLiteral("/nowhere/a.part")});
        EXPECT_EQ(registry.runningCount(), 2);
        EXPECT_FALSE(first.quitToken().isCancelled());

        LocalJobRegistry::Job moved = std::move(second);
        EXPECT_EQ(registry.runningCount(), 2); // a moved job is still one job
        second.end();                          // the moved-from handle ends nothing
        EXPECT_EQ(registry.runningCount(), 2);
        moved.end();
        moved.end();
        EXPECT_EQ(registry.runningCount(), 1);

        first = registry.begin(); // assigning over a job ends it
        EXPECT_EQ(registry.runningCount(), 1);
    }
    EXPECT_EQ(registry.runningCount(), 0);
    EXPECT_FALSE(LocalJobRegistry::Job().quitToken().isCancelled()); // a job of no registry is never stopped
}

// Quitting stops what runs, waits for it, then removes the partial files of
// every job it stopped; finished files and jobs of before stay untouched.
TEST(LocalJobRegistryTest, ShutDownStopsWaitsAndRemovesOnlyWhatItInterrupted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LocalJobRegistry registry;

    // Ended before quitting, its partial file left as a failure leaves it.
    const QString failedEarlier = writeFile(dir, QStringLiteral("failed.part"));
    registry.begin({failedEarlier}).end();

    // Stops a moment after being asked, as a child process does.
    const QString slowPartial = writeFile(dir, QStringLiteral("slow.part"));
    auto slow = std::make_shared<std::optional<LocalJobRegistry::Job>>(registry.begin({slowPartial}));
    bool slowAsked = false;
    (*slow)->quitToken().onCancel([slow, &slowAsked] {
        slowAsked = true;
        QTimer::singleShot(50, [slow] { slow->reset(); });
    });

    // Finishes its file while quitting: moved into place, kept.
    const QString published = dir.filePath(QStringLiteral("cache.wav"));
    const QString publishing = writeFile(dir, QStringLiteral("cache.tmp.wav"));
    auto finisher = std::make_shared<std::optional<LocalJobRegistry::Job>>(registry.begin({publishing}));
    (*finisher)->quitToken().onCancel([finisher, publishing, published] {
        QFile::rename(publishing, published);
        (*finisher)->keepFiles();
        finisher->reset();
    });

    // Begun while the others are being waited for: stopped at once.
    std::optional<LocalJobRegistry::Job> late;
    bool lateStoppedAtOnce = false;
    QTimer::singleShot(10, [&] {
        late.emplace(registry.begin({writeFile(dir, QStringLiteral("late.part"))}));
        lateStoppedAtOnce = late->quitToken().isCancelled();
        late.reset();
    });

    const LocalJobRegistry::ShutdownReport report = registry.shutDown(std::chrono::seconds(30));
    EXPECT_TRUE(slowAsked);
    EXPECT_TRUE(report.allEnded);
    EXPECT_EQ(registry.runningCount(), 0);
    EXPECT_TRUE(lateStoppedAtOnce);
    EXPECT_FALSE(QFileInfo::exists(slowPartial));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("late.part"))));
    EXPECT_TRUE(QFileInfo::exists(published));
    EXPECT_TRUE(QFileInfo::exists(failedEarlier));
    EXPECT_TRUE(report.removedFiles.contains(slowPartial));
    EXPECT_FALSE(report.removedFiles.contains(published));

    // Afterwards work runs as before.
    LocalJobRegistry::Job after = registry.begin();
    EXPECT_FALSE(after.quitToken().isCancelled());
}

TEST(LocalJobRegistryTest, WorkThatNeverEndsIsGivenUpAfterTheLimitAndItsFilesStillGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LocalJobRegistry registry;
    const QString partial = writeFile(dir, QStringLiteral("stuck.part"));
    LocalJobRegistry::Job stuck = registry.begin({partial});

    const LocalJobRegistry::ShutdownReport report = registry.shutDown(std::chrono::milliseconds(50));
    EXPECT_FALSE(report.allEnded);
    EXPECT_EQ(report.stopped, 1);
    EXPECT_TRUE(stuck.quitToken().isCancelled());
    EXPECT_FALSE(QFileInfo::exists(partial));
}

TEST(LocalJobRegistryTest, ShutDownWithNothingRunningReturnsAtOnce)
{
    LocalJobRegistry registry;
    const LocalJobRegistry::ShutdownReport report = registry.shutDown(std::chrono::hours(1));
    EXPECT_TRUE(report.allEnded);
    EXPECT_EQ(report.stopped, 0);
    EXPECT_TRUE(report.removedFiles.isEmpty());
}
