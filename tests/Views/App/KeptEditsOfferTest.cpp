#include "Views/App/KeptEditsOffer.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Quit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// The question a start asks about kept edits names the file, what it holds
// and why it could not be saved, and warns before a file saved again since
// is replaced.
TEST(KeptEditsOffer, TheQuestionNamesTheFileAndWarnsOfANewerOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("project.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}\n");
    }
    KeptEdits::Entry entry;
    entry.kind = UnsavedEdits::Kind::project;
    entry.path = path;
    entry.reason = QStringLiteral("No space left on device");
    entry.keptAt = QDateTime::currentDateTimeUtc();
    entry.base = FileStamp::of(path);
    entry.bytes = "{\"cutPoints\": [10]}\n";

    const QString newer = L10n::text(L10nKeys::Quit::keptNewer);
    for (const bool savedSince : {false, true}) {
        SCOPED_TRACE(savedSince ? "saved again since" : "as it was");
        if (savedSince) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
            file.write("\n\n");
        }
        const QString message = KeptEditsOffer::messageFor(entry);
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(entry.reason));
        EXPECT_TRUE(message.contains(L10n::text(L10nKeys::Quit::unsavedProject)));
        EXPECT_EQ(message.contains(newer), savedSince);
    }
}
