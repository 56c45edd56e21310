/*
 * Checks how the version of ffmpeg on offer is read from the output of several package managers.
 * Sample outputs go to parse, where nullopt stands for no version on offer. The second part walks
 * the table of managers and inspects the arguments that query builds for each.
 */
#include "Platform/PackageCandidate.h"

#include <gtest/gtest.h>

// What each manager says it would install, read from its own words.
TEST(PackageCandidateTest, ReadsTheVersionEachManagerWouldInstall)
{
    using K = PackageManager::Kind;
    struct Case {
        const char *name;
        K kind;
        const char *output;
        std::optional<QString> version;
    };
    // The epoch before the colon is dropped and the release part kept: "2:7.0.2-3" becomes
    // "7.0.2-3". The dnf sample lists the installed 6.1.1 first, and the available 7.0.2 must win.
    const Case cases[] = {
        {"apt on Debian 12", K::apt,
         "ffmpeg:\n  Installed: 7:5.1.6-0+deb12u1\n  Candidate: 7:5.1.6-0+deb12u1\n  Version table:\n"
         " *** 7:5.1.6-0+deb12u1 500\n",
         QStringLiteral("5.1.6-0+deb12u1")},
        {"apt with nothing to offer", K::apt, "ffmpeg:\n  Installed: (none)\n  Candidate: (none)\n", std::nullopt},
        {"dnf, installed and newer", K::dnf,
         "Installed Packages\nName         : ffmpeg\nVersion      : 6.1.1\n\nAvailable Packages\nName         : "
         "ffmpeg\nVersion      : 7.0.2\n",
         QStringLiteral("7.0.2")},
        {"pacman", K::pacman, "Repository      : extra\nName            : ffmpeg\nVersion         : 2:7.0.2-3\n",
         QStringLiteral("7.0.2-3")},
        {"zypper", K::zypper, "Name           : ffmpeg\nVersion        : 4.4.4-150600.13.4.1\n",
         QStringLiteral("4.4.4-150600.13.4.1")},
        {"brew", K::brew, "==> ffmpeg: stable 7.1 (bottled), HEAD\nPlay, record, convert\n", QStringLiteral("7.1")},
        {"nothing known", K::apt, "N: Unable to locate package ffmpeg\n", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PackageCandidate::parse(c.kind, QString::fromLatin1(c.output)), c.version);
    }
    // Each query asks about ffmpeg and changes nothing.
    for (const PackageManager &manager : PackageManager::table()) {
        const QStringList query = PackageCandidate::query(manager);
        // Also guards the call to last below, which needs a non-empty list.
        ASSERT_GE(query.size(), 2);
        EXPECT_EQ(query.last(), QStringLiteral("ffmpeg"));
        // Compares whole arguments, so an option that merely includes this word would pass.
        EXPECT_FALSE(query.contains(QStringLiteral("install")));
        EXPECT_FALSE(query.contains(QStringLiteral("upgrade")));
    }
}
