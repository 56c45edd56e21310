#include "Infrastructure/FileDialogService.h"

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

std::optional<QString> FileDialogService::allowedTypesFilter(const QStringList &extensions)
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
    return patterns.join(QLatin1Char(' '));
}
