#include "Planning/ExportFileNaming.h"

#include <QDir>
#include <QTextBoundaryFinder>

namespace ExportFileNaming {

namespace {

qsizetype bytes(const QString &text)
{
    return text.toUtf8().size();
}

// `text` without its last user-perceived character (a letter with its accents,
// an emoji with its modifiers), and without the spaces that end up last.
QString withoutLastCharacter(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.toEnd();
    const qsizetype last = graphemes.toPreviousBoundary();
    QString kept = text.left(last < 0 ? 0 : last);
    while (kept.endsWith(QLatin1Char(' ')))
        kept.chop(1);
    return kept;
}

// head + fixed + ("-" + name) + tail, within maxFileNameBytes: the name's end
// goes first, then the head's; `fixed` and `tail` are kept whole.
FileName fitted(QString head, const QString &fixed, QString name, const QString &tail)
{
    // Each character takes a byte at least: what lies beyond that many can
    // never fit (and a pasted page of text is not shortened one letter at a time).
    const auto capped = [](QString &text) {
        if (text.size() <= maxFileNameBytes)
            return false;
        const qsizetype keep = text.at(maxFileNameBytes).isLowSurrogate() ? maxFileNameBytes - 1 : maxFileNameBytes;
        text.truncate(keep);
        return true;
    };
    const bool nameCut = capped(name);
    const bool headCut = capped(head);
    const auto joined = [&] {
        return head + fixed + (name.isEmpty() ? QString() : QLatin1Char('-') + name) + tail;
    };
    FileName out;
    out.name = joined();
    out.shortened = nameCut || headCut;
    while (bytes(out.name) > maxFileNameBytes && !(name.isEmpty() && head.isEmpty())) {
        if (!name.isEmpty())
            name = withoutLastCharacter(name);
        else
            head = withoutLastCharacter(head);
        out.name = joined();
        out.shortened = true;
    }
    out.name = safePathComponent(out.name);
    return out;
}

} // namespace

bool refusedInFileNames(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    // Refused in names by FAT and exFAT (a USB stick, an SD card) and by SMB shares.
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|': return true;
    default: return false;
    }
}

QString safeFileNamePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (c < 32 || c == 127 || QChar::category(c) == QChar::Other_Control || refusedInFileNames(c))
            out += QLatin1Char('_');
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString safePathComponent(const QString &text)
{
    const QString part = safeFileNamePart(text);
    if (part == QLatin1String(".") || part == QLatin1String(".."))
        return QString(part.size(), QLatin1Char('_'));
    return part;
}

FileName plannedVideoFileName(const QString &namePrefix, const QString &timeOfDay, std::optional<qint64> outputNumber,
                              const std::optional<QString> &customName, const QString &extension)
{
    QString fixed = QLatin1Char('_') + safeFileNamePart(timeOfDay);
    if (outputNumber)
        fixed += QLatin1Char('-') + QString::number(*outputNumber);
    const QString name = customName ? safeFileNamePart(*customName) : QString();
    return fitted(safeFileNamePart(namePrefix), fixed, name, safeFileNamePart(extension));
}

FileName plannedAudioFileName(const QString &namePrefix, const QString &timeOfDay, const QString &fileIndexSuffix,
                              const std::optional<QString> &audioName, const QString &extension)
{
    const QString fixed = QLatin1Char('_') + safeFileNamePart(timeOfDay) + safeFileNamePart(fileIndexSuffix);
    const QString name = audioName ? safeFileNamePart(*audioName) : QString();
    return fitted(safeFileNamePart(namePrefix), fixed, name, safeFileNamePart(extension));
}

QString containerExtension(ExportFormat container)
{
    return container == ExportFormat::mov ? QStringLiteral(".mov") : QStringLiteral(".mp4");
}

QString outputPath(const QString &directory, const QString &fileName)
{
    QString dir = directory;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QString component = safePathComponent(fileName);
    return dir == QLatin1String("/") ? dir + component : dir + QLatin1Char('/') + component;
}

} // namespace ExportFileNaming
