/*
 * Turns a folder name as it is typed into a verdict, and supplies the two clash tests that verdict
 * can be given. judge runs its checks in a fixed order and stops at the first that settles the
 * matter, calling the clash test last. Both tests compare names by their comparison key, so
 * spellings that differ only in case count as equal.
 */
#include "Planning/ExportFolderNameInput.h"

#include "Localization/L10n.h"
#include "Planning/ExportDirectoryNameValidator.h"

namespace ExportFolderNameInput {

namespace V = ExportDirectoryNameValidator;

Verdict judge(const QString &typed, const std::function<bool(const QString &)> &clashes)
{
    const auto trimmed = V::normalizedInput(typed);
    if (!trimmed)
        return {};
    // The typed text is checked, not the trimmed one, so " Cuts" is refused for its leading space
    // instead of being silently stored as "Cuts".
    if (const auto issue = V::issue(typed))
        return {L10n::text(V::messageKey(*issue)), std::nullopt};
    if (clashes && clashes(*trimmed))
        return {L10n::text(V::duplicateMessageKey()), std::nullopt};
    return {std::nullopt, trimmed};
}

bool clashesWithGroup(const QList<SegmentGroupSetting> &groups, const QString &letter, const QString &name)
{
    const QString key = V::comparisonKey(name);
    const QString own = letter.toUpper();
    for (const QString &other : SegmentGroupSetting::letters()) {
        if (other == own)
            continue;
        // The letter stands in until a non-blank name replaces it; a stored blank name leaves it
        // in force.
        QString folder = other;
        for (const SegmentGroupSetting &group : groups) {
            if (group.letter == other && group.folderName) {
                if (const auto trimmed = V::normalizedInput(*group.folderName))
                    folder = *trimmed;
            }
        }
        if (V::comparisonKey(folder) == key)
            return true;
    }
    return false;
}

bool clashesWithSpec(const QMap<QString, QString> &specFolderNames, const QList<UserExportPreset> &presets,
                     const QString &ownKey, const QString &name)
{
    const QString key = V::comparisonKey(name);
    for (auto it = specFolderNames.cbegin(); it != specFolderNames.cend(); ++it) {
        // Skipping the own key lets a row keep its present name without clashing with itself.
        if (it.key() != ownKey && V::comparisonKey(it.value()) == key)
            return true;
    }
    for (const UserExportPreset &preset : presets) {
        if (preset.id != ownKey && preset.exportFolderName && V::comparisonKey(*preset.exportFolderName) == key)
            return true;
    }
    return false;
}

} // namespace ExportFolderNameInput
