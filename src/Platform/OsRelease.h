#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What os-release(5) says about the distribution: its ID and the IDs of the
// distributions it derives from (ID_LIKE, closest first). Everything else in the
// file is ignored.
struct OsRelease {
    QString id;
    QStringList idLike;

    // Files bigger than this are not os-release files and are not read.
    static constexpr qint64 maxBytes = 64 * 1024;

    // The places os-release(5) names, in the order they are tried.
    static QStringList standardPaths();

    // Parses the file's text: KEY=value lines, values plain or in single or
    // double quotes (with backslash escapes in double quotes), comments and
    // lines it does not understand skipped.
    static OsRelease parse(const QByteArray &text);

    // The first of `paths` that is a regular file no bigger than maxBytes;
    // empty when none is.
    static OsRelease read(const QStringList &paths = standardPaths());

    // ID followed by ID_LIKE, without repeats: the IDs to match, best first.
    QStringList candidateIDs() const;

    friend bool operator==(const OsRelease &, const OsRelease &) = default;
};
