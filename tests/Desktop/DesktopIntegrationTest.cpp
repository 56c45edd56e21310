#include "Desktop/ApplicationIcon.h"
#include "Stores/Video/VideoStore.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

// `cmake --install` of this build folder into a temporary prefix, once per program run.
class InstalledTree : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        prefix = std::make_unique<QTemporaryDir>();
        QProcess cmake;
        cmake.setProgram(QStringLiteral(KADREL_CMAKE_COMMAND));
        cmake.setArguments({QStringLiteral("--install"), QStringLiteral(KADREL_BINARY_DIR), QStringLiteral("--prefix"),
                            prefix->path()});
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start();
        // Copying a binary with debug information takes a while on a busy disk.
        if (!cmake.waitForFinished(5 * 60 * 1000))
            cmake.kill();
        exitCode = cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1;
        log = QString::fromLocal8Bit(cmake.readAll());
    }
    static void TearDownTestSuite() { prefix.reset(); }

    static QString installed(const QString &relative) { return QDir(prefix->path()).filePath(relative); }
    static QString desktopFile() { return installed(QStringLiteral("share/applications/kadrel.desktop")); }

    // The [Desktop Entry] group as key -> value.
    static QMap<QString, QString> desktopEntry()
    {
        QMap<QString, QString> entry;
        QFile file(desktopFile());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return entry;
        bool inGroup = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('[')))
                inGroup = line == QLatin1String("[Desktop Entry]");
            else if (inGroup && !line.startsWith(QLatin1Char('#')) && line.contains(QLatin1Char('=')))
                entry.insert(line.section(QLatin1Char('='), 0, 0).trimmed(), line.section(QLatin1Char('='), 1).trimmed());
        }
        return entry;
    }

    static inline std::unique_ptr<QTemporaryDir> prefix;
    static inline int exitCode = -1;
    static inline QString log;
};

} // namespace

TEST_F(InstalledTree, HoldsTheBinaryTheLauncherEntryAndTheIconItNames)
{
    ASSERT_EQ(exitCode, 0) << log.toStdString();
    const QFileInfo binary(installed(QStringLiteral("bin/kadrel")));
    EXPECT_TRUE(binary.isFile() && binary.isExecutable()) << log.toStdString();

    ASSERT_TRUE(QFileInfo(desktopFile()).isFile()) << log.toStdString();
    const QMap<QString, QString> entry = desktopEntry();
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0), QStringLiteral("kadrel"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), ApplicationIcon::themeName());

    // The launcher offers Kadrel for the types its open panel lists, and for
    // the other containers it opens when handed them (Matroska, WebM,
    // MPEG-TS): every listed extension is one of the types (an alias such
    // as video/x-m4v counts as the type it names in this system's database).
    const QStringList mimeTypes = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    EXPECT_EQ(mimeTypes.join(u' ').toStdString(),
              "video/mp4 video/quicktime video/x-m4v video/x-matroska video/webm video/mp2t");
    const QMimeDatabase mimes;
    QStringList listed;
    for (const QString &name : mimeTypes)
        listed.append(mimes.mimeTypeForName(name).name());
    for (const QString &extension : VideoStore::videoExtensions()) {
        const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("clip.") + extension, QMimeDatabase::MatchExtension);
        EXPECT_TRUE(listed.contains(type.name())) << extension.toStdString() << " is " << type.name().toStdString();
    }

    // The icon the entry names, in the theme every desktop searches; the very file the windows use.
    QFile icon(installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + ApplicationIcon::themeName()
                         + QStringLiteral(".svg")));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly)) << log.toStdString();
    QFile compiledIn(ApplicationIcon::resourcePath());
    ASSERT_TRUE(compiledIn.open(QIODevice::ReadOnly));
    EXPECT_EQ(icon.readAll(), compiledIn.readAll());
}

TEST_F(InstalledTree, LauncherEntryPassesDesktopFileValidate)
{
    ASSERT_EQ(exitCode, 0) << log.toStdString();
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {desktopFile()});
    ASSERT_TRUE(process.waitForFinished(60 * 1000));
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("error:"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("warning:"))) << output.toStdString();
}

TEST(ApplicationIcon, EveryWindowShowsTheDrawnIcon)
{
    const QIcon before = QApplication::windowIcon();
    ApplicationIcon::install();
    ASSERT_FALSE(QApplication::windowIcon().isNull());
    QWidget window;
    ASSERT_FALSE(window.windowIcon().isNull());

    // Drawn by Qt's own SVG renderer: the tile, the film with its holes cut out, the blade.
    const QImage image = window.windowIcon().pixmap(QSize(128, 128), 1.0).toImage();
    ASSERT_EQ(image.size(), QSize(128, 128));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);                 // outside the rounded corner
    EXPECT_LT(qGray(image.pixel(64, 118)), 80);              // the dark tile
    EXPECT_GT(qGray(image.pixel(30, 46)), 200);              // film
    EXPECT_LT(qGray(image.pixel(22, 51)), 100);              // a sprocket hole shows the tile
    EXPECT_GT(qBlue(image.pixel(28, 64)), qRed(image.pixel(28, 64)) + 100); // a blue frame
    QApplication::setWindowIcon(before);
}
