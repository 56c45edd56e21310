#include "Foundation/FileDialogService.h"

namespace {

bool isUsableExtension(const QString &extension)
{
    // An inner dot is fine ("tar.gz"); a leading or trailing one is not an extension.
    if (extension.isEmpty() || extension.startsWith(QLatin1Char('.')) || extension.endsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : extension) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
        switch (c.unicode()) {
        case '/':
        case '\\':
        case '*':
        case '?':
        case '[':
        case ']':
        case '(':
        case ')':
        case ';':
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

std::optional<QString> FileDialogService::allowedTypesFilter(const QStringList &extensions, const QString &typesName)
{
    if (extensions.isEmpty())
        return std::nullopt;
    QStringList patterns;
    for (const QString &extension : extensions) {
        if (!isUsableExtension(extension))
            return std::nullopt;
        // File systems here are case-sensitive, so both spellings are listed.
        for (const QString &spelling : {extension.toLower(), extension.toUpper()}) {
            const QString pattern = QStringLiteral("*.") + spelling;
            if (!patterns.contains(pattern))
                patterns << pattern;
        }
    }
    const QString joined = patterns.join(QLatin1Char(' '));
    // The name comes from a language pack, which the user may have written.
    QString name;
    for (const QChar c : typesName) {
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(';') || c.category() == QChar::Other_Control)
            continue;
        name.append(c.isSpace() ? QChar(QLatin1Char(' ')) : c);
    }
    name = name.simplified();
    if (name.isEmpty())
        return joined;
    return name + QStringLiteral(" (") + joined + QLatin1Char(')');
}
