/*
 * Checks a typed folder name and prepares names for storing and comparing. issue reports the first
 * problem it meets, going from outer white space over characters and dots to device names and
 * length, and messageKey turns that into a text key. issue, normalizedInput and comparisonKey
 * share one way of trimming, so they agree on what counts as blank.
 */
#include "Planning/ExportDirectoryNameValidator.h"

#include "Localization/L10nKeys/ExportArchive.h"
#include "Planning/ExportFileNaming.h"

#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace ExportDirectoryNameValidator {

namespace {

// White space and line breaks, as trimmed from both ends of a typed name.
bool isWhitespaceOrNewline(char32_t c)
{
    return QChar::isSpace(c);
}

QString trimmedWhitespaceAndNewlines(const QString &s)
{
    // Works on whole code points, so a character that takes two UTF-16 units is classified as one.
    const QList<uint> ucs4 = s.toUcs4();
    qsizetype begin = 0;
    qsizetype end = ucs4.size();
    while (begin < end && isWhitespaceOrNewline(ucs4[begin]))
        ++begin;
    while (end > begin && isWhitespaceOrNewline(ucs4[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData()) + begin, end - begin);
}

// Plain white space only (spaces and tabs, not line breaks).
QString trimmedWhitespace(const QString &s)
{
    auto plain = [](char32_t c) {
        // Unicode lists the tab as a control character, not as a space separator, so it is named
        // separately.
        return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
    };
    const QList<uint> ucs4 = s.toUcs4();
    qsizetype begin = 0;
    qsizetype end = ucs4.size();
    while (begin < end && plain(ucs4[begin]))
        ++begin;
    while (end > begin && plain(ucs4[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData()) + begin, end - begin);
}

// Built once, on first use, and holds upper-case names only, so a lookup must convert to upper
// case first. The loop adds COM1 to COM9 and LPT1 to LPT9.
const QSet<QString> &reservedNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> n = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            n.insert(QStringLiteral("COM") + QString::number(i));
            n.insert(QStringLiteral("LPT") + QString::number(i));
        }
        return n;
    }();
    return names;
}

// Counts characters as a reader sees them: a letter followed by a combining accent is one.
qsizetype graphemeCount(const QString &s)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

const L10nKey &messageKey(Issue issue)
{
    switch (issue) {
    case Issue::whitespace: return L10nKeys::ExportArchive::errorWhitespace;
    case Issue::illegal: return L10nKeys::ExportArchive::errorIllegal;
    case Issue::reserved: return L10nKeys::ExportArchive::errorReserved;
    case Issue::dotName: return L10nKeys::ExportArchive::errorDotName;
    case Issue::leadingDot: return L10nKeys::ExportArchive::errorLeadingDot;
    case Issue::trailingDot: return L10nKeys::ExportArchive::errorTrailingDot;
    case Issue::tooLong: return L10nKeys::ExportArchive::errorTooLong;
    }
    // Reached only for a value that no case names.
    return L10nKeys::ExportArchive::errorIllegal;
}

const L10nKey &duplicateMessageKey()
{
    return L10nKeys::ExportArchive::errorDuplicate;
}

std::optional<Issue> issue(const QString &name)
{
    const QString trimmed = trimmedWhitespaceAndNewlines(name);
    // A blank name is no issue here, so no result does not mean the name is usable;
    // normalizedInput tells a blank one apart.
    if (trimmed.isEmpty())
        return std::nullopt;
    // Comes before the character check, which would call a line break at the end illegal instead
    // of surplus white space.
    if (trimmed != name)
        return Issue::whitespace;
    // Checked per code point, not per user-perceived character: a separator
    // followed by a combining mark is still a separator to the file system.
    for (char32_t c : name.toUcs4()) {
        if (c < 32 || c == 127 || QChar::category(c) == QChar::Other_Control)
            return Issue::illegal;
        if (ExportFileNaming::refusedInFileNames(c))
            return Issue::illegal;
    }
    // Must precede the next two tests, since both names also begin and end with a dot.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return Issue::dotName;
    if (name.startsWith(QLatin1Char('.')))
        return Issue::leadingDot;
    if (name.endsWith(QLatin1Char('.')))
        return Issue::trailingDot;
    if (isReservedDeviceName(name))
        return Issue::reserved;
    // Two separate limits, characters and UTF-8 bytes: 90 characters of 3 bytes each pass the
    // first but make 270 bytes and fail the second.
    if (graphemeCount(name) > 100 || name.toUtf8().size() > 255)
        return Issue::tooLong;
    return std::nullopt;
}

std::optional<QString> normalizedInput(const QString &name)
{
    const QString trimmed = trimmedWhitespaceAndNewlines(name);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Names that differ only in case, outer white space or the composition of accents get the same
// key, so "Été" typed with combining accents matches "été". Blank names share the empty key.
QString comparisonKey(const QString &name)
{
    return normalizedInput(name).value_or(QString()).normalized(QString::NormalizationForm_C).toCaseFolded();
}

bool isReservedDeviceName(const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // Only the part before the first dot counts: "nul.tar.gz" is reserved and "console" is not.
    // The stem is trimmed below, so "con .txt" is caught too.
    const QString stem = dot < 0 ? name : name.left(dot);
    return reservedNames().contains(trimmedWhitespace(stem).toUpper());
}

} // namespace ExportDirectoryNameValidator
