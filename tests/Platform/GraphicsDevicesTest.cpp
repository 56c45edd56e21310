/*
 * Checks that graphics devices are recognised by name in a device folder, using plain files under
 * a temporary root.
 */
#include "Platform/GraphicsDevices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A DRM node or an NVIDIA device counts; other devices and an empty or
// missing folder do not.
TEST(GraphicsDevices, ADrmNodeOrAnNvidiaDeviceIsAGraphicsDevice)
{
    struct Case {
        const char *name;
        QStringList files;
        bool present;
    };
    // A similar name is not enough: "nvidiactl" and "dri/by-path" do not count, while "nvidia0"
    // and "dri/card0" do.
    const Case cases[] = {
        {"nothing", {}, false},
        {"other devices", {"null", "nvidiactl", "dri/by-path"}, false},
        {"render node", {"dri/renderD128"}, true},
        {"card", {"dri/card0"}, true},
        {"NVIDIA", {"nvidia0"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case keeps earlier device files from counting.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        for (const QString &name : c.files) {
            const QString path = QDir(root.path()).filePath(name);
            // Creates "dri" where needed, since opening a file does not create its folder.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(GraphicsDevices::present(root.path()), c.present);
    }
    EXPECT_FALSE(GraphicsDevices::present(QStringLiteral("/nonexistent/dev")));
}
