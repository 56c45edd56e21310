/*
 * Assigns a distinct folder name to each export spec slot. resolvedNames drives the work:
 * orderedSlots fixes which slots exist and in what order, baseName and explicitName give each one
 * its derived and configured name, and uniqueName settles clashes through a shared set of used
 * keys. Slot order decides both the numbering and who keeps a contested name, so changing it
 * renames folders. Nothing is stored between calls.
 */
#include "Planning/ExportSpecFolderResolver.h"

#include "Models/Export/ExportPresetCatalog.h"
#include "Planning/ExportDirectoryNameValidator.h"

#include <algorithm>

namespace ExportSpecFolderResolver {

namespace {

QString baseName(const ExportSpecKey &key, std::optional<qint64> size, bool hasDescriptor,
                 const ExportSpecNamingContext &context)
{
    const qint64 edge = safeSourceEdge(context.sourceShortEdge);
    switch (key.kind) {
    case ExportSpecKey::Case::type:
        if (key.exportType == ExportType::master)
            return normalizedExtension(context.masterExtension, QStringLiteral("video"));
        return normalizedExtension(context.audioExtension, QStringLiteral("audio"));
    case ExportSpecKey::Case::builtinPreset:
        // Once a descriptor exists, its recorded size wins, and a descriptor without a size means
        // the source's edge, not the preset's own target. With a 1080 source, the 720 preset is
        // named "720" when no descriptor uses it, but "1080" when one does without a size.
        if (hasDescriptor)
            return QString::number(size.value_or(edge));
        if (key.id) {
            if (auto spec = ExportPresetCatalog::spec(*key.id); spec && spec->targetShortEdge)
                return QString::number(*spec->targetShortEdge);
        }
        return QString::number(edge);
    case ExportSpecKey::Case::template_:
        if (hasDescriptor)
            return QString::number(size.value_or(edge));
        // Without a descriptor the template's known size is used, and the source's edge when there
        // is none.
        if (key.id && context.templateSizes.contains(*key.id))
            return QString::number(context.templateSizes.value(*key.id));
        return QString::number(edge);
    case ExportSpecKey::Case::unknownPreset:
        return QString::number(size.value_or(edge));
    case ExportSpecKey::Case::oneOffCustom:
        // A one-off's size is part of its key, so the recorded size passed in is not consulted.
        return QString::number(key.size.value_or(edge));
    }
    return QString::number(edge);
}

// Types and built-in presets share one table of configured names, keyed by the type's raw value or
// the preset id; templates have their own. Unknown presets and one-off sizes cannot be given a
// name.
std::optional<QString> explicitName(const ExportSpecKey &key, const ExportSpecNamingContext &context)
{
    std::optional<QString> found;
    switch (key.kind) {
    case ExportSpecKey::Case::type:
        if (auto it = context.configuredTypeNames.constFind(rawValue(key.exportType));
            it != context.configuredTypeNames.constEnd())
            found = *it;
        break;
    case ExportSpecKey::Case::builtinPreset:
        if (key.id) {
            if (auto it = context.configuredTypeNames.constFind(*key.id); it != context.configuredTypeNames.constEnd())
                found = *it;
        }
        break;
    case ExportSpecKey::Case::template_:
        if (key.id) {
            if (auto it = context.templateFolderNames.constFind(*key.id); it != context.templateFolderNames.constEnd())
                found = *it;
        }
        break;
    case ExportSpecKey::Case::unknownPreset:
    case ExportSpecKey::Case::oneOffCustom:
        break;
    }
    if (!found)
        return std::nullopt;
    const auto normalized = ExportDirectoryNameValidator::normalizedInput(*found);
    // A configured name that fails validation is treated as absent, so the slot falls back to its
    // derived name instead of failing.
    if (!normalized || ExportDirectoryNameValidator::issue(*normalized))
        return std::nullopt;
    return normalized;
}

} // namespace

qint64 safeSourceEdge(qint64 sourceShortEdge)
{
    return sourceShortEdge >= 1 ? sourceShortEdge : 1080;
}

QString normalizedExtension(const QString &text, const QString &fallback)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Dots go first, then white space: ".MP4 " becomes "mp4". Text made only of dots ends with
    // begin equal to end and so yields the fallback.
    while (begin < end && text.at(begin) == QLatin1Char('.'))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char('.'))
        --end;
    const QString out = text.mid(begin, end - begin).trimmed().toLower();
    return out.isEmpty() ? fallback : out;
}

QList<ExportSpecKey> orderedSlots(const QList<ExportSpecDescriptor> &descriptors,
                                  const ExportSpecNamingContext &context)
{
    QList<ExportSpecKey> slots;
    auto add = [&](const ExportSpecKey &key) {
        // The first occurrence keeps its place; later duplicates are dropped.
        if (!slots.contains(key))
            slots.append(key);
    };
    add(ExportSpecKey::type(ExportType::master));
    add(ExportSpecKey::type(ExportType::audio));
    for (const QString &id : ExportPresetCatalog::presetIDs())
        add(ExportSpecKey::builtinPreset(id));
    for (const QString &id : context.templateOrder)
        add(ExportSpecKey::template_(id));
    // Templates that descriptors still refer to but that are absent from templateOrder follow the
    // ordered ones, in descriptor order. Those already added are skipped by add.
    for (const auto &d : descriptors) {
        if (d.key.kind == ExportSpecKey::Case::template_ && d.key.id)
            add(d.key);
    }
    for (const auto &d : descriptors) {
        if (d.key.kind == ExportSpecKey::Case::unknownPreset)
            add(d.key);
    }
    // One-off sizes are collected and sorted so that their order does not depend on the
    // descriptors. Sizes 900, none and 480 give the slots 480, 900, none.
    QList<qint64> sizes;
    bool absentSize = false;
    for (const auto &d : descriptors) {
        if (d.key.kind != ExportSpecKey::Case::oneOffCustom)
            continue;
        if (d.key.size) {
            if (!sizes.contains(*d.key.size))
                sizes.append(*d.key.size);
        } else {
            absentSize = true;
        }
    }
    std::sort(sizes.begin(), sizes.end());
    for (qint64 s : sizes)
        add(ExportSpecKey::oneOffCustom(s));
    if (absentSize)
        add(ExportSpecKey::oneOffCustom(std::nullopt));
    return slots;
}

QString uniqueName(const QString &name, QSet<QString> &usedKeys)
{
    QString candidate = name;
    // The number is always added to the original name, so clashes run "720", "720-2", "720-3" and
    // suffixes do not pile up. The test uses the comparison key, so names that differ as text can
    // still clash.
    for (qint64 n = 2;; ++n) {
        const QString key = ExportDirectoryNameValidator::comparisonKey(candidate);
        if (!usedKeys.contains(key)) {
            usedKeys.insert(key);
            return candidate;
        }
        candidate = name + QLatin1Char('-') + QString::number(n);
    }
}

// Works in passes: record sizes, derive a base for each slot, number the slots per base, then hand
// out names. Each pass needs the one before it complete.
QHash<ExportSpecKey, QString> resolvedNames(const QList<ExportSpecDescriptor> &descriptors,
                                            const ExportSpecNamingContext &context)
{
    QSet<ExportSpecKey> descriptorKeys;
    QHash<ExportSpecKey, qint64> recordedSize;
    for (const auto &d : descriptors) {
        descriptorKeys.insert(d.key);
        // When several descriptors share a key, the first one that has a size sets it.
        if (d.size && !recordedSize.contains(d.key))
            recordedSize.insert(d.key, *d.size);
    }

    const QList<ExportSpecKey> slots = orderedSlots(descriptors, context);
    auto sizeOf = [&](const ExportSpecKey &key) -> std::optional<qint64> {
        if (auto it = recordedSize.constFind(key); it != recordedSize.constEnd())
            return *it;
        return std::nullopt;
    };

    // Counted in full before numbering starts, because even the first slot must know whether
    // others share its base. bases runs parallel to the slots by index.
    QHash<QString, int> countPerBase;
    QList<QString> bases;
    for (const auto &key : slots) {
        const QString base = baseName(key, sizeOf(key), descriptorKeys.contains(key), context);
        bases.append(base);
        ++countPerBase[base];
    }

    QList<SlotInfo> infos;
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < slots.size(); ++i) {
        SlotInfo info;
        info.key = slots[i];
        info.base = bases[i];
        info.ordinal = ++seen[info.base];
        info.totalForBase = countPerBase.value(info.base);
        info.explicitName = explicitName(info.key, context);
        infos.append(info);
    }

    QHash<ExportSpecKey, QString> names;
    QSet<QString> used;
    // Configured names claim their keys first. A slot configured as "720" thus keeps that name
    // even if an earlier slot derives "720", which then becomes "720-2".
    for (const auto &info : infos) {
        if (info.explicitName)
            names.insert(info.key, uniqueName(*info.explicitName, used));
    }
    for (const auto &info : infos) {
        if (info.explicitName)
            continue;
        // Slots with a configured name still count towards the base. If two slots share "1080"
        // they become "1080-1" and "1080-2"; if the first has its own name, the second is still
        // "1080-2". A base used once gets no number.
        const QString candidate = info.totalForBase >= 2
            ? info.base + QLatin1Char('-') + QString::number(info.ordinal)
            : info.base;
        names.insert(info.key, uniqueName(candidate, used));
    }
    return names;
}

} // namespace ExportSpecFolderResolver
