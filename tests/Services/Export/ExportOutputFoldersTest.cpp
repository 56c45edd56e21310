#include "Services/Export/ExportOutputFolders.h"

#include "Foundation/SystemErrorText.h"
#include "support/ReadOnlyDisk.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>

// Exporting onto a disk mounted read-only says so: the user's permissions are
// not what stands in the way, and "Permission denied" would send them to change
// them in vain.
TEST(ExportOutputFolders, AReadOnlyFileSystemIsNamedAsSuch)
{
    ReadOnlyDisk disk([](const QString &root) { QDir(root).mkdir(QStringLiteral("outputs")); });
    if (!disk.readOnly())
        GTEST_SKIP() << "no read-only tmpfs can be mounted here";
    const QString existing = disk.filePath(QStringLiteral("outputs"));
    const QString toMake = disk.filePath(QStringLiteral("outputs/Group A"));
    const QString readOnly = SystemErrorText::of(EROFS);
    for (const QString &directory : {existing, toMake}) {
        SCOPED_TRACE(directory.toStdString());
        ExportOutputFolders folders({directory});
        const std::optional<KadrelError> refusal = folders.prepare(directory);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->errorCase(), KadrelError::Case::fileIOFailed);
        EXPECT_TRUE(refusal->detail().contains(readOnly)) << refusal->detail().toStdString();
        EXPECT_FALSE(refusal->detail().contains(SystemErrorText::of(EACCES))) << refusal->detail().toStdString();
    }
    const std::optional<KadrelError> unwritable = ExportOutputFolders::unwritable(existing);
    ASSERT_TRUE(unwritable);
    EXPECT_EQ(unwritable->detail(), existing + QStringLiteral(": ") + readOnly);
}
