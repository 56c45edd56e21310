#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The settings of one segment group ("A" to "Z"): an optional custom colour
// and an optional export folder name. Stored in the configuration file; every
// stored list is cleaned with `normalized` when read.
struct SegmentGroupSetting {
    QString letter;
    std::optional<QString> colorHex;   // "#RRGGBB" once normalised; none = default colour
    std::optional<QString> folderName; // trimmed, non-empty once normalised

    SegmentGroupSetting() = default;
    // Upper-cases the letter; nothing else is checked here.
    explicit SegmentGroupSetting(const QString &letter, std::optional<QString> colorHex = std::nullopt,
                                 std::optional<QString> folderName = std::nullopt);

    const QString &id() const { return letter; }

    friend bool operator==(const SegmentGroupSetting &, const SegmentGroupSetting &) = default;

    // "A" to "Z".
    static const QStringList &letters();

    // One character (grapheme) whose upper-case form starts with "A" to "Z".
    static bool isValidLetter(const std::optional<QString> &letter);

    // "#RRGGBB" in upper case, or none. Trims, upper-cases and drops one
    // leading "#"; exactly six hexadecimal digits must remain.
    static std::optional<QString> normalizedHex(const QString &text);

    // Exactly 26 settings, "A" to "Z": valid letters upper-cased, the first
    // setting of a letter wins, colours normalised, folder names trimmed.
    static QList<SegmentGroupSetting> normalized(const QList<SegmentGroupSetting> &settings);

    static QList<SegmentGroupSetting> defaults();
};

// "letter" always, "colorHex" and "folderName" when present; read as stored.
void to_json(nlohmann::json &j, const SegmentGroupSetting &setting);
void from_json(const nlohmann::json &j, SegmentGroupSetting &setting);
