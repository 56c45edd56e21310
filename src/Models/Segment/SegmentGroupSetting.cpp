/*
 * Builds, checks and cleans the per-letter group settings and converts them to and from JSON.
 * Reading a record does no cleaning, so a list read from JSON has to pass through normalized
 * before code may rely on 26 entries in letter order. normalized uses the letter and colour checks
 * for each entry and letters() for the final order.
 */
#include "Models/Segment/SegmentGroupSetting.h"

#include "Models/JsonFields.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <nlohmann/json.hpp>

SegmentGroupSetting::SegmentGroupSetting(const QString &letter, std::optional<QString> colorHex,
                                         std::optional<QString> folderName)
    : letter(letter.toUpper()), colorHex(std::move(colorHex)), folderName(std::move(folderName))
{
}

const QStringList &SegmentGroupSetting::letters()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList all = [] {
        QStringList out;
        for (char c = 'A'; c <= 'Z'; ++c)
            out.append(QString(QLatin1Char(c)));
        return out;
    }();
    return all;
}

bool SegmentGroupSetting::isValidLetter(const std::optional<QString> &letter)
{
    if (!letter || letter->isEmpty())
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, *letter);
    // The first boundary after the start is the end of the text only when there is a single
    // grapheme: "AB" stops at 1 of 2 and fails, while "A" with a combining accent passes.
    if (graphemes.toNextBoundary() != letter->size())
        return false;
    const QString upper = letter->toUpper();
    const char32_t first = upper.toUcs4().value(0);
    return first >= U'A' && first <= U'Z';
}

std::optional<QString> SegmentGroupSetting::normalizedHex(const QString &text)
{
    QString s = text.trimmed().toUpper();
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    // Three-digit short forms fail here. "##12345" keeps one "#" and has six characters, so it is
    // the digit check below that rejects it.
    if (s.size() != 6)
        return std::nullopt;
    for (const QChar c : s) {
        // Hexadecimal digits in ASCII or in their full-width forms.
        const char16_t u = c.unicode();
        const bool isHexDigit = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F')
            || (u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF26);
        if (!isHexDigit)
            return std::nullopt;
    }
    // Full-width digits are kept as they came, so a result is not guaranteed to be plain ASCII.
    return QLatin1Char('#') + s;
}

QList<SegmentGroupSetting> SegmentGroupSetting::normalized(const QList<SegmentGroupSetting> &settings)
{
    QHash<QString, SegmentGroupSetting> kept;
    for (const SegmentGroupSetting &setting : settings) {
        // Upper-casing comes before the duplicate check, so "a" after "A" counts as the same
        // letter and is skipped.
        const QString letter = setting.letter.toUpper();
        if (!isValidLetter(letter) || kept.contains(letter))
            continue;
        // Starts from a bare setting and copies over only what passes. A bad colour or a blank
        // folder name is therefore dropped by itself, without losing the rest of the entry.
        SegmentGroupSetting clean(letter);
        if (setting.colorHex)
            clean.colorHex = normalizedHex(*setting.colorHex);
        if (setting.folderName) {
            const QString trimmed = setting.folderName->trimmed();
            if (!trimmed.isEmpty())
                clean.folderName = trimmed;
        }
        kept.insert(letter, clean);
    }
    QList<SegmentGroupSetting> out;
    out.reserve(letters().size());
    // Walking the fixed alphabet gives the order and the count whatever the input was; an empty
    // list yields the same result as defaults().
    for (const QString &letter : letters())
        out.append(kept.value(letter, SegmentGroupSetting(letter)));
    return out;
}

QList<SegmentGroupSetting> SegmentGroupSetting::defaults()
{
    QList<SegmentGroupSetting> out;
    for (const QString &letter : letters())
        out.append(SegmentGroupSetting(letter));
    return out;
}

void to_json(nlohmann::json &j, const SegmentGroupSetting &setting)
{
    j = nlohmann::json::object();
    j["letter"] = setting.letter.toStdString();
    JsonFields::putOptional(j, "colorHex", setting.colorHex);
    JsonFields::putOptional(j, "folderName", setting.folderName);
}

void from_json(const nlohmann::json &j, SegmentGroupSetting &setting)
{
    using R = SegmentGroupSetting;
    static const JsonFields::FieldTable<R> fields{
        JsonFields::requiredField("letter", &R::letter),
        JsonFields::optionalField("colorHex", &R::colorHex),
        JsonFields::optionalField("folderName", &R::folderName),
    };
    // The whole setting is replaced, so no value it held before survives the read.
    setting = JsonFields::readRecord(j, fields);
}
