/*
 * Checks how os-release text becomes an ID with its relatives, how those lead to a package
 * manager, and which commands each manager offers. The detection tests build a throwaway folder
 * tree of fake programs and hand its paths to the detector through an Environment, so the packages
 * of the machine running them do not decide the answer. Parsing is tested on byte strings, reading
 * on a list of paths, and detection on top of such files. The last test compares the manager table
 * row by row and ties its Homebrew folder to the one the tool search looks in.
 */
#include "Platform/OsRelease.h"
#include "Platform/PackageManager.h"
#include "Platform/PackageManagerDetector.h"
#include "Platform/ToolLocator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>

namespace {

using Kind = PackageManager::Kind;

// os-release files as the distributions ship them (trimmed to the lines that matter and a few that do not).
const char kDebian12[] = R"OS(PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"
NAME="Debian GNU/Linux"
VERSION_ID="12"
VERSION="12 (bookworm)"
VERSION_CODENAME=bookworm
ID=debian
HOME_URL="https://www.debian.org/"
)OS";
const char kUbuntu[] = "NAME=\"Ubuntu\"\nID=ubuntu\nID_LIKE=debian\nVERSION_ID=\"24.04\"\n";
// Two relatives share one quoted value, so the parser has to split it at the space and keep the
// order.
const char kMint[] = "NAME=\"Linux Mint\"\nID=linuxmint\nID_LIKE=\"ubuntu debian\"\n";
const char kFedora[] = "NAME=\"Fedora Linux\"\nID=fedora\nVERSION_ID=40\n";
const char kRocky[] = "NAME=\"Rocky Linux\"\nID=\"rocky\"\nID_LIKE=\"rhel centos fedora\"\n";
const char kArch[] = "NAME=\"Arch Linux\"\nID=arch\nBUILD_ID=rolling\n";
// Single quotes are the shell's other quoting style and have to be stripped as well.
const char kEndeavour[] = "NAME='EndeavourOS'\nID='endeavouros'\nID_LIKE='arch'\n";
const char kTumbleweed[] = "NAME=\"openSUSE Tumbleweed\"\nID=\"opensuse-tumbleweed\"\nID_LIKE=\"opensuse suse\"\n";
// With no ID_LIKE line, this one leads to no manager of its own; the detection cases use it to
// reach the Homebrew and PATH steps.
const char kNixos[] = "NAME=NixOS\nID=nixos\n";

// A folder of fake programs (empty shell scripts) standing in for PATH.
struct FakeSystem {
    // Removed with its contents when the FakeSystem goes out of scope, so a case never sees the
    // programs of the one before.
    QTemporaryDir root;

    // Creates missing parents too, so nested names such as "linuxbrew/bin" work. An existing
    // folder is no error, which lets tests call this again just to get the path.
    QString folder(const QString &name)
    {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // Returns the full path, which tests compare with what findOnPath reports. With executable
    // false the same script is written without its execute bit.
    QString program(const QString &folderName, const QString &name, bool executable = true)
    {
        const QString path = QDir(folder(folderName)).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\n");
        file.close();
        // Permissions are set outright rather than left to the umask, so whether the file can be
        // run depends on the flag alone.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        QFile::setPermissions(path, permissions);
        return path;
    }
    // The file name is fixed, so a second call on the same FakeSystem replaces the earlier text.
    // The QFile closes on return, which puts the text on disk before the caller uses the path.
    QString osRelease(const char *text)
    {
        const QString path = root.filePath(QStringLiteral("os-release"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
        return path;
    }
};

} // namespace

// Works from memory, without files. Keys must match whole, so XID and ID_LIKE_EXTRA set nothing,
// and values are lowercased, so Fedora becomes fedora.
TEST(OsRelease, ParsesQuotingCommentsAndIgnoresOtherKeys)
{
    struct Case {
        const char *text;
        QString id;
        QStringList idLike;
    };
    const Case cases[] = {
        {kDebian12, QStringLiteral("debian"), {}},
        {kMint, QStringLiteral("linuxmint"), {QStringLiteral("ubuntu"), QStringLiteral("debian")}},
        {kEndeavour, QStringLiteral("endeavouros"), {QStringLiteral("arch")}},
        // Escapes inside double quotes, white space around the value, CRLF line ends.
        {"ID=\"my\\\"distro\"  \r\nID_LIKE=\"  suse   opensuse \"\r\n", QStringLiteral("my\"distro"),
         {QStringLiteral("suse"), QStringLiteral("opensuse")}},
        // Comments, blank lines, lines without '=', keys that only look alike, letter case of values.
        {"# ID=commented\n\nnot a line\nXID=x\nID_LIKE_EXTRA=y\nID=Fedora\n", QStringLiteral("fedora"), {}},
        // The last assignment wins, as when the file is sourced by a shell.
        {"ID=first\nID=second\n", QStringLiteral("second"), {}},
        {"", QString(), {}},
        {"ID=\nID_LIKE=\n", QString(), {}},
    };
    for (const Case &c : cases) {
        const OsRelease release = OsRelease::parse(QByteArray(c.text));
        EXPECT_EQ(release.id, c.id) << c.text;
        EXPECT_EQ(release.idLike, c.idLike) << c.text;
    }
    // The system's own ID comes first, then its relatives, each once: ubuntu followed by debian
    // and ubuntu gives ubuntu, debian.
    EXPECT_EQ((OsRelease{QStringLiteral("ubuntu"), {QStringLiteral("debian"), QStringLiteral("ubuntu")}}).candidateIDs(),
              (QStringList{QStringLiteral("ubuntu"), QStringLiteral("debian")}));
}

TEST(OsRelease, ReadsTheFirstRegularFileAndNeverBlocksOnAFifo)
{
    FakeSystem system;
    const QString debian = system.osRelease(kDebian12);
    const QString fifo = system.root.filePath(QStringLiteral("fifo"));
    // A plain open of a FIFO for reading waits for a writer, and none ever comes here, so a reader
    // that did not guard against it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = system.folder(QStringLiteral("a-folder"));
    const QString huge = system.root.filePath(QStringLiteral("huge"));
    {
        // The inner block closes the file before the reads below, so its full size is on disk by
        // then.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ID=huge\n");
        // The file is now 8 bytes over the limit but starts with a valid ID. Reading it whole or
        // cut off at the limit would give "huge", so the expected "debian" shows it was passed
        // over.
        file.write(QByteArray(OsRelease::maxBytes, '#'));
    }

    // Paths are tried in order. The usable file stands last, so it is reached only if the FIFO,
    // the folder, the oversized file and the missing path are each skipped.
    EXPECT_EQ(OsRelease::read({fifo, folder, huge, system.root.filePath(QStringLiteral("none")), debian}).id,
              QStringLiteral("debian"));
    // With no usable file the result is a default OsRelease, not a failure.
    EXPECT_EQ(OsRelease::read({fifo}), OsRelease{});
    EXPECT_EQ(OsRelease::standardPaths(),
              (QStringList{QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")}));
}

// The order under test is the distribution's manager, then Homebrew in its own place, then a known
// manager on PATH. With NixOS, brew in place and apt-get on PATH, the first step finds nothing and
// brew wins; take brew away and the same apt-get is chosen.
TEST(PackageManagerDetector, PicksTheDistributionsManagerThenHomebrewThenAnyOnPath)
{
    struct Case {
        const char *name;
        const char *osRelease;        // nullptr: no os-release file
        QStringList programs;         // executables in the PATH folder
        bool brewInItsOwnPlace = false; // an executable brew outside PATH, where Homebrew installs itself
        std::optional<Kind> expected;
    };
    // A manager counts as present by its program's name: the last Debian case has "apt" but no
    // "apt-get", and so finds nothing, although the apt commands shown to the user start with
    // "sudo apt".
    const Case cases[] = {
        {"Debian", kDebian12, {QStringLiteral("apt-get")}, false, Kind::apt},
        {"Ubuntu by ID", kUbuntu, {QStringLiteral("apt-get")}, false, Kind::apt},
        {"Mint through ID_LIKE", kMint, {QStringLiteral("apt-get")}, false, Kind::apt},
        {"Fedora", kFedora, {QStringLiteral("dnf")}, false, Kind::dnf},
        {"Rocky through ID_LIKE", kRocky, {QStringLiteral("dnf")}, false, Kind::dnf},
        {"Arch", kArch, {QStringLiteral("pacman")}, false, Kind::pacman},
        {"EndeavourOS through ID_LIKE", kEndeavour, {QStringLiteral("pacman")}, false, Kind::pacman},
        {"Tumbleweed through ID_LIKE", kTumbleweed, {QStringLiteral("zypper")}, false, Kind::zypper},
        // The distribution's own manager wins over others on PATH and over Homebrew.
        {"Fedora with pacman too", kFedora, {QStringLiteral("pacman"), QStringLiteral("dnf")}, false, Kind::dnf},
        {"Debian with Homebrew", kDebian12, {QStringLiteral("apt-get"), QStringLiteral("brew")}, true, Kind::apt},
        // Homebrew only where it is installed.
        {"Debian without apt-get, brew on PATH", kDebian12, {QStringLiteral("brew")}, false, Kind::brew},
        {"NixOS with Homebrew in its place", kNixos, {}, true, Kind::brew},
        {"NixOS with Homebrew and apt-get", kNixos, {QStringLiteral("apt-get")}, true, Kind::brew},
        // A derivative naming no known relative: any known manager on PATH.
        {"unknown ID, apt-get on PATH", kNixos, {QStringLiteral("apt-get")}, false, Kind::apt},
        {"no os-release, zypper on PATH", nullptr, {QStringLiteral("zypper")}, false, Kind::zypper},
        // Nothing known: the download page.
        {"NixOS alone", kNixos, {}, false, std::nullopt},
        {"nothing at all", nullptr, {}, false, std::nullopt},
        {"Debian without apt-get", kDebian12, {QStringLiteral("apt")}, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        PackageManagerDetector::Environment environment;
        // The case without os-release still passes a path, one where no file exists, so it also
        // covers a failed read.
        environment.osReleasePaths = {c.osRelease ? system.osRelease(c.osRelease)
                                                  : system.root.filePath(QStringLiteral("missing"))};
        for (const QString &program : c.programs)
            system.program(QStringLiteral("bin"), program);
        // An empty folder leads PATH, so the search has to go on past an entry without a match.
        environment.path = system.folder(QStringLiteral("empty")) + QLatin1Char(':') + system.folder(QStringLiteral("bin"));
        // The path is given in each case, but a file exists there only when brewInItsOwnPlace is
        // set; a path on the list must not count as an installation by itself.
        environment.brewPaths = {system.root.filePath(QStringLiteral("linuxbrew/bin/brew"))};
        if (c.brewInItsOwnPlace)
            system.program(QStringLiteral("linuxbrew/bin"), QStringLiteral("brew"));

        const std::optional<PackageManager> found = PackageManagerDetector::detect(environment);
        // Stops here on a mismatch, so the expected value below is dereferenced only when it
        // exists.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(found->kind, *c.expected);
        }
    }
}

TEST(PackageManagerDetector, OnlyExecutableFilesInAbsoluteFoldersCount)
{
    FakeSystem system;
    system.program(QStringLiteral("plain"), QStringLiteral("apt-get"), false);
    // A folder named like the program. Folders normally carry execute permission, so testing that
    // bit alone would accept it.
    system.folder(QStringLiteral("folders/apt-get"));
    const QString runnable = system.program(QStringLiteral("runnable"), QStringLiteral("apt-get"));
    const QString plain = system.folder(QStringLiteral("plain"));
    const QString folders = system.folder(QStringLiteral("folders"));

    EXPECT_TRUE(PackageManagerDetector::findOnPath(QStringLiteral("apt-get"), plain + QLatin1Char(':') + folders).isEmpty());
    // The leading "::" adds empty entries, which a shell would read as the working folder. They
    // are skipped, as are the two unusable matches, and the search ends at the third folder.
    EXPECT_EQ(PackageManagerDetector::findOnPath(QStringLiteral("apt-get"),
                                                 QStringLiteral("::") + plain + QLatin1Char(':') + folders + QLatin1Char(':')
                                                     + system.folder(QStringLiteral("runnable"))),
              runnable);
    // A relative entry names whatever folder the application was started in: skipped.
    const QString previous = QDir::currentPath();
    // From here "runnable" names a real folder holding an executable apt-get, so the empty result
    // below comes from skipping relative entries and not from a missing file.
    ASSERT_TRUE(QDir::setCurrent(system.root.path()));
    EXPECT_TRUE(PackageManagerDetector::findOnPath(QStringLiteral("apt-get"), QStringLiteral("runnable:.:runnable/")).isEmpty());
    // The working folder belongs to the whole process, so later tests would otherwise start in a
    // folder that is about to be deleted.
    QDir::setCurrent(previous);

    PackageManagerDetector::Environment environment;
    environment.osReleasePaths = {system.osRelease(kDebian12)};
    environment.path = plain;
    // The brew file exists but cannot be run, and neither can the apt-get on PATH, so each step of
    // the detection comes up empty.
    environment.brewPaths = {system.program(QStringLiteral("brew"), QStringLiteral("brew"), false)};
    EXPECT_FALSE(PackageManagerDetector::detect(environment));
}

TEST(PackageManager, CommandsOfTheTable)
{
    struct Case {
        Kind kind;
        const char *program;
        const char *install;
        const char *upgrade;
    };
    // Rows are matched to the table by position, so a manager added or moved there needs the same
    // change here.
    const Case cases[] = {
        {Kind::apt, "apt-get", "sudo apt install ffmpeg", "sudo apt install --only-upgrade ffmpeg"},
        {Kind::dnf, "dnf", "sudo dnf install ffmpeg", "sudo dnf upgrade ffmpeg"},
        {Kind::pacman, "pacman", "sudo pacman -S ffmpeg", "sudo pacman -Syu ffmpeg"},
        {Kind::zypper, "zypper", "sudo zypper install ffmpeg", "sudo zypper update ffmpeg"},
        {Kind::brew, "brew", "brew install ffmpeg", "brew upgrade ffmpeg"},
    };
    // Must hold before the loop, which uses the table's index on this array.
    ASSERT_EQ(PackageManager::table().size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < PackageManager::table().size(); ++i) {
        const PackageManager &manager = PackageManager::table().at(i);
        const Case &c = cases[i];
        EXPECT_EQ(manager.kind, c.kind);
        EXPECT_EQ(PackageManager::of(c.kind), manager);
        EXPECT_EQ(manager.program, QLatin1String(c.program));
        EXPECT_EQ(manager.installCommand, QLatin1String(c.install));
        EXPECT_EQ(manager.upgradeCommand, QLatin1String(c.upgrade));
        // Brew must name no distribution and the others at least one, since that list is what
        // links an os-release ID to its manager.
        EXPECT_EQ(manager.distributionIDs.isEmpty(), c.kind == Kind::brew) << c.program;
    }
    EXPECT_EQ(PackageManager::ffmpegDownloadPage(), QUrl(QStringLiteral("https://ffmpeg.org/download.html")));
    // Whatever "brew install ffmpeg" installs is found by the tool search even
    // when the desktop session's PATH lacks Homebrew.
    EXPECT_TRUE(ToolLocator::SearchContext{}.fixedSystemDirectories.contains(PackageManager::linuxbrewBinDirectory()));
    // value(0) gives a default value on an empty list where at(0) would assert, so an empty list
    // shows up as a failed comparison.
    EXPECT_EQ(PackageManager::homebrewBinDirectories().value(0), PackageManager::linuxbrewBinDirectory());
}
