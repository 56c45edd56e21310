/*
 * Exercises a ProjectStore that lists the videos beside the open one, opens a video from that
 * list, from an outside path or from the history, and holds a switch back while recognition runs.
 * The store is attached to fakes for video opening, history and recognition, and the tests read
 * the outcome from what those fakes recorded. The files are real entries in a temporary folder,
 * because the store tells regular files from folders, pipes and missing paths. Their content stays
 * empty, since a flag on the fake decides whether an opening succeeds.
 */
#include "Stores/Video/ProjectStore.h"

#include "Foundation/SystemErrorText.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "support/CutPointStoreFakes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>

class ProjectStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { store.attach(&video, &history, &recognition); }

    // Creates an empty file in the temporary folder and returns its full path. A failed open is
    // reported with EXPECT because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    QString touch(const QString &name)
    {
        const QString path = folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    QStringList siblingNames() const
    {
        QStringList out;
        for (const SiblingVideoItem &item : store.siblingVideos())
            out.append(item.fileName);
        return out;
    }

    QTemporaryDir folder;
    FakeVideoOpening video;
    FakeFileHistory history;
    FakeRecognition recognition;
    // Declared last, so it is destroyed first, while the fakes it was attached to in SetUp still
    // exist.
    ProjectStore store;
};

TEST_F(ProjectStoreTest, SiblingsAreRegularVideoFilesSortedByName)
{
    // Three of these belong in the list: the extension match ignores case, so a.MP4 counts, while
    // d.avi, the hidden file and the name without an extension are left out.
    for (const char *name : {"c.m4v", "a.MP4", "d.avi", ".hidden.mp4", "b.mov", "noext"})
        touch(QString::fromLatin1(name));
    // A folder with a video extension, to show that the name alone does not make an entry a
    // sibling.
    QDir(folder.path()).mkdir(QStringLiteral("x.mp4"));
    store.loadSiblingVideos(folder.filePath("b.mov"));
    EXPECT_EQ(siblingNames(), (QStringList{"a.MP4", "b.mov", "c.m4v"}));
    EXPECT_EQ(store.currentVideoPath(), folder.filePath("b.mov"));
    EXPECT_EQ(store.siblingVideos()[0].filePath, folder.filePath("a.MP4"));
}

TEST_F(ProjectStoreTest, SortIgnoresCaseButNotDigitValue)
{
    for (const char *name : {"b10.mp4", "B2.mp4", "a.mp4"})
        touch(QString::fromLatin1(name));
    store.loadSiblingVideos(folder.filePath("a.mp4"));
    // A case-sensitive sort would put B2 before a.mp4, and a sort by number would put B2 before
    // b10. Comparing character by character without case gives b10 before B2, because '1' comes
    // before '2'.
    EXPECT_EQ(siblingNames(), (QStringList{"a.mp4", "b10.mp4", "B2.mp4"}));
}

TEST_F(ProjectStoreTest, ClosingAndUnreadableFolders)
{
    touch("a.mp4");
    store.loadSiblingVideos(folder.filePath("a.mp4"));
    // The spy starts after the first load, so it counts only what the repeated load emits.
    QSignalSpy siblings(&store, &ProjectStore::siblingVideosChanged);
    store.loadSiblingVideos(folder.filePath("a.mp4"));
    EXPECT_EQ(siblings.count(), 0) << "the same list notifies nobody";
    store.loadSiblingVideos(QString());
    EXPECT_TRUE(store.siblingVideos().isEmpty());
    EXPECT_TRUE(store.currentVideoPath().isEmpty());
    store.loadSiblingVideos(QStringLiteral("/no/such/folder/v.mp4"));
    EXPECT_TRUE(store.siblingVideos().isEmpty());
    // The path is kept as the current one even though its folder yields no siblings.
    EXPECT_EQ(store.currentVideoPath(), QStringLiteral("/no/such/folder/v.mp4"));
}

TEST_F(ProjectStoreTest, OpeningASibling)
{
    const QString a = touch("a.mp4");
    const QString b = touch("b.mp4");
    store.loadSiblingVideos(a);
    // The load above made a the current path, and that is what this request is compared with; the
    // fake itself has loaded nothing yet.
    store.openSibling({a, "a.mp4"});
    EXPECT_TRUE(video.loaded.isEmpty()) << "the open video is not opened again";
    store.openSibling({b, "b.mp4"});
    EXPECT_EQ(video.loaded, QStringList{b});
    ASSERT_EQ(history.entries.size(), 1);
    EXPECT_EQ(history.entries[0].filePath, b);
}

TEST_F(ProjectStoreTest, ExternalFilesMustBeRegularFiles)
{
    QDir(folder.path()).mkdir(QStringLiteral("x.mp4"));
    const QString fifo = folder.filePath("pipe.mp4");
    // A named pipe exists and has a video extension, but is no regular file; opening one for
    // reading would normally block until a writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    store.openVideoExternal(folder.filePath("x.mp4"), "x.mp4");
    store.openVideoExternal(fifo, "pipe.mp4");
    store.openVideoExternal(folder.filePath("missing.mp4"), "missing.mp4");
    store.openVideoExternal(QString(), QString());
    EXPECT_TRUE(video.loaded.isEmpty());
    EXPECT_TRUE(history.entries.isEmpty());
    // Each is named to the user, with what it is.
    const QList<QPair<QString, QString>> told{
        {folder.filePath("x.mp4"), L10nRuntime::text(L10nKeys::Reason::videoPathIsFolder)},
        {fifo, L10nRuntime::text(L10nKeys::Reason::videoPathNotRegularFile)},
        {folder.filePath("missing.mp4"), SystemErrorText::of(ENOENT)},
        {QString(), SystemErrorText::of(ENOENT)},
    };
    // Refusals are compared in call order, and an empty path gives the same reason as a missing
    // file.
    EXPECT_EQ(video.refused, told);
    const QString real = touch("my clip.final.mov");
    store.openVideoExternal(real, "my clip.final.mov");
    EXPECT_EQ(video.loaded, QStringList{real});
}

// A file that could not be opened as a video is not remembered, whichever way it came in.
TEST_F(ProjectStoreTest, AFileThatFailsToOpenDoesNotJoinTheHistory)
{
    const QString a = touch("a.mp4");
    const QString b = touch("b.mp4");
    history.addFileHistory(a, "a.mp4");
    // The three ways in: an outside path, a sibling and the history. Index 0 is a, the sole entry
    // at this point.
    const QList<std::function<void()>> opens = {
        [&] { store.openVideoExternal(b, "b.mp4"); },
        [&] { store.openSibling({b, "b.mp4"}); },
        [&] { store.openFromHistory(0); },
    };
    video.opens = false;
    for (const auto &open : opens)
        open();
    // The fake records each attempt, including failed ones, so this proves that all three requests
    // got as far as the video opener.
    EXPECT_EQ(video.loaded, (QStringList{b, b, a}));
    ASSERT_EQ(history.entries.size(), 1);
    EXPECT_EQ(history.entries[0].filePath, a) << "not even re-stamped";

    video.opens = true;
    store.openVideoExternal(b, "b.mp4");
    ASSERT_EQ(history.entries.size(), 2);
    EXPECT_EQ(history.entries[0].filePath, b);
}

TEST_F(ProjectStoreTest, History)
{
    const QString a = touch("a.mp4");
    const QString b = touch("b.mp4");
    history.addFileHistory(a, "a.mp4");
    history.addFileHistory(b, "b.mp4");
    store.loadSiblingVideos(b);
    // Unlike openSibling, this loads the current video again. The history still holds two entries
    // afterwards, so reopening b adds no duplicate.
    store.openFromHistory(0); // the open video is opened again from the history
    EXPECT_EQ(video.loaded, QStringList{b});
    // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end.
    store.openFromHistory(2);
    store.openFromHistory(-1);
    EXPECT_EQ(video.loaded.size(), 1);
    EXPECT_EQ(store.historyItems().size(), 2);

    // A history entry whose file is gone (or became a folder) opens nothing.
    QFile::remove(a);
    // Something exists at the path again, so a plain existence check would pass; the entry must
    // still be refused because it is a folder.
    QDir(folder.path()).mkdir(QStringLiteral("a.mp4"));
    store.openFromHistory(1);
    EXPECT_EQ(video.loaded.size(), 1);
    store.dismissMissingHistoryFile();

    store.removeFromHistory(5);
    EXPECT_EQ(store.historyItems().size(), 2);
    store.removeFromHistory(0);
    EXPECT_EQ(store.historyItems().size(), 1);
    store.clearFileHistory();
    EXPECT_TRUE(store.historyItems().isEmpty());

    // Never attached, so it has no history to read: opening does nothing and the list is empty.
    ProjectStore unlinked;
    unlinked.openFromHistory(0);
    EXPECT_TRUE(unlinked.historyItems().isEmpty());
}

// A recent entry whose file is gone says which file is missing and offers to
// remove the entry; kept, it may be picked again once the file is back.
TEST_F(ProjectStoreTest, ARecentEntryWhoseFileIsGoneIsNamedAndCanBeRemoved)
{
    const QString a = touch("a.mp4");
    const QString b = touch("b.mp4");
    history.addFileHistory(a, "a.mp4");
    history.addFileHistory(b, "b.mp4");
    ASSERT_TRUE(QFile::remove(a));
    QSignalSpy asked(&store, &ProjectStore::missingHistoryFileChanged);

    // The newest entry comes first, so b is at index 0 and the missing a at index 1.
    store.openFromHistory(1);
    EXPECT_TRUE(video.loaded.isEmpty());
    EXPECT_EQ(store.missingHistoryFile(), std::optional<QString>(a));
    store.dismissMissingHistoryFile();
    EXPECT_FALSE(store.missingHistoryFile());
    EXPECT_EQ(store.historyItems().size(), 2);

    store.openFromHistory(1);
    EXPECT_EQ(store.missingHistoryFile(), std::optional<QString>(a));
    // Adding c moves a from index 1 to 2 and puts b at 1. The removal must therefore go by the
    // remembered path; going by the old index would drop b.
    history.addFileHistory(touch("c.mp4"), "c.mp4"); // the list changes meanwhile
    store.removeMissingHistoryFile();
    EXPECT_FALSE(store.missingHistoryFile());
    QStringList left;
    for (const FileHistoryAccess::Entry &entry : store.historyItems())
        left.append(entry.fileName);
    EXPECT_EQ(left, (QStringList{"c.mp4", "b.mp4"}));
    // One signal for each change: named, dismissed, named again, removed.
    EXPECT_EQ(asked.count(), 4);
    EXPECT_TRUE(video.loaded.isEmpty());
}

TEST_F(ProjectStoreTest, SwitchWaitsForACancelThatNeedsConfirmation)
{
    const QString a = touch("a.mp4");
    const QString b = touch("b.mp4");
    recognition.recognizing = true;
    store.openVideoExternal(a, "a.mp4");
    ASSERT_TRUE(store.pendingVideoSwitch());
    EXPECT_EQ(store.pendingVideoSwitch()->filePath, a);
    EXPECT_TRUE(video.loaded.isEmpty());
    EXPECT_TRUE(history.entries.isEmpty());

    // A second pick replaces the first.
    store.openVideoExternal(b, "b.mp4");
    EXPECT_EQ(store.pendingVideoSwitch()->filePath, b);
    // Runs the follow-up that recognition kept. Just b is loaded, so the follow-up for a was
    // replaced and not queued beside it.
    recognition.confirm();
    EXPECT_FALSE(store.pendingVideoSwitch());
    EXPECT_EQ(video.loaded, QStringList{b});
    EXPECT_EQ(history.entries[0].filePath, b);
}

TEST_F(ProjectStoreTest, DismissedSwitchOpensNothing)
{
    const QString a = touch("a.mp4");
    recognition.recognizing = true;
    store.openVideoExternal(a, "a.mp4");
    store.cancelPendingVideoSwitch();
    EXPECT_FALSE(store.pendingVideoSwitch());
    EXPECT_EQ(recognition.dismissCalls, 1);
    // A confirmation that comes after the dismissal must find no follow-up left to run.
    recognition.confirm();
    EXPECT_TRUE(video.loaded.isEmpty());
    EXPECT_TRUE(history.entries.isEmpty());
}

TEST_F(ProjectStoreTest, RecognitionThatStopsAtOnceSwitchesAtOnce)
{
    const QString a = touch("a.mp4");
    recognition.recognizing = true;
    recognition.stopsAtOnce = true;
    store.openVideoExternal(a, "a.mp4");
    EXPECT_FALSE(store.pendingVideoSwitch());
    EXPECT_EQ(video.loaded, QStringList{a});
}

TEST_F(ProjectStoreTest, MissingFileDuringRecognitionLeavesItAlone)
{
    recognition.recognizing = true;
    // Appended directly with no file on disk. The file check has to come before recognition is
    // asked to stop, or a dead entry would cost the user a running recognition.
    history.entries.append({folder.filePath("gone.mp4"), "gone.mp4", QDateTime::currentDateTimeUtc()});
    store.openFromHistory(0);
    EXPECT_TRUE(recognition.recognizing);
    EXPECT_FALSE(recognition.keptFollowUp);
    EXPECT_FALSE(store.pendingVideoSwitch());
}

TEST_F(ProjectStoreTest, FollowUpAfterTheStoreIsGoneDoesNothing)
{
    const QString a = touch("a.mp4");
    recognition.recognizing = true;
    {
        // Destroyed at the end of this block while recognition may still hold its follow-up, which
        // must then not touch the dead store.
        ProjectStore shortLived;
        shortLived.attach(&video, &history, &recognition);
        shortLived.openVideoExternal(a, "a.mp4");
    }
    recognition.confirm();
    EXPECT_TRUE(video.loaded.isEmpty());
}

TEST_F(ProjectStoreTest, LinksToDestroyedStoresReadAsAbsent)
{
    const QString a = touch("a.mp4");
    auto transient = std::make_unique<FakeVideoOpening>();
    ProjectStore other;
    other.attach(transient.get(), &history, nullptr);
    // The opener dies while the store is still linked to it. The history is alive, so an empty
    // history shows that remembering depends on an opening that succeeded.
    transient.reset();
    other.openVideoExternal(a, "a.mp4");
    EXPECT_TRUE(history.entries.isEmpty()) << "nothing opened, so nothing is remembered";
}
