/*
 * Reads an update manifest from JSON, checks it and picks out the addresses and notes to use.
 * fromJson looks only at JSON types and required members and returns none at the first mismatch;
 * validated() then checks the values and throws. The address methods filter by scheme and by the
 * caller's host list, and notesFor chooses and shortens the release notes. Since fromJson accepts
 * any schema number and any address text, validated() belongs between reading and use.
 */
#include "Models/Update/UpdateManifest.h"

#include "Foundation/DateTimeText.h"
#include "Foundation/Iso8601WholeSeconds.h"

#include <QTextBoundaryFinder>

#include <nlohmann/json.hpp>

#include <limits>

namespace {

using json = nlohmann::json;

// A member read with its JSON type checked. `present` is false for an absent
// member and for null; `ok` is false when the member has another type.
struct Read {
    bool ok = true;
    bool present = false;
};

// `out` is set only when the member is present with the right type. It then points into `object`,
// which must outlive it.
Read member(const json &object, const char *name, json::value_t type, const json *&out)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {true, false};
    // The parser stores non-negative integers as unsigned, so comparing types alone would refuse a
    // plain 1; is_number_integer accepts both forms. Unsigned values above 9223372036854775807 are
    // refused because they would not fit a qint64. A fraction form such as 1.0 is refused as well.
    const bool matches = type == json::value_t::number_integer
                             ? (it->is_number_integer()
                                && (!it->is_number_unsigned()
                                    || it->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max())))
                             : it->type() == type;
    if (!matches)
        return {false, true};
    out = &*it;
    return {true, true};
}

QString text(const json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// Reads one member into `target`. False stops the reading (wrong type, or a
// required member missing).
template <typename T, typename Convert>
bool readInto(const json &object, const char *name, json::value_t type, bool required, T &target, Convert convert)
{
    const json *value = nullptr;
    const Read read = member(object, name, type, value);
    if (!read.ok)
        return false;
    // An optional member that is absent or null leaves the target at its default; a required one
    // that is null fails like a missing one.
    if (!read.present)
        return !required;
    // The type has been checked by now, so the conversion's get cannot fail on it.
    target = convert(*value);
    return true;
}

constexpr auto kString = json::value_t::string;
constexpr auto kInteger = json::value_t::number_integer;
constexpr auto kBoolean = json::value_t::boolean;
constexpr auto kObject = json::value_t::object;
constexpr auto kArray = json::value_t::array;

const auto asText = [](const json &v) { return text(v); };
const auto asInteger = [](const json &v) { return v.get<qint64>(); };
const auto asBoolean = [](const json &v) { return v.get<bool>(); };

std::optional<UpdateManifest::Download> readDownload(const json &value)
{
    if (!value.is_object())
        return std::nullopt;
    UpdateManifest::Download download;
    QString kind;
    if (!readInto(value, "kind", kString, true, kind, asText))
        return std::nullopt;
    // A kind outside the known texts refuses the entry, and through fromJson the whole manifest.
    const auto parsedKind = UpdateManifest::Download::kindFromRaw(kind);
    if (!parsedKind)
        return std::nullopt;
    download.kind = *parsedKind;
    if (!readInto(value, "url", kString, true, download.url, asText)
        || !readInto(value, "size", kInteger, false, download.size, asInteger)
        || !readInto(value, "sha256", kString, false, download.sha256, asText))
        return std::nullopt;
    return download;
}

// `value` must be an object, as key() throws on the iterator of anything else; the caller has
// checked that. One language with a wrong shape refuses all the notes, while an empty list of
// lines is accepted.
std::optional<std::map<QString, QStringList>> readNotes(const json &value)
{
    std::map<QString, QStringList> notes;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!it->is_array())
            return std::nullopt;
        QStringList lines;
        for (const json &line : *it) {
            if (!line.is_string())
                return std::nullopt;
            lines.append(text(line));
        }
        notes.emplace(QString::fromStdString(it.key()), lines);
    }
    return notes;
}

// White space other than line breaks, at both ends.
QString trimmedOfSpaces(const QString &text)
{
    // The space category covers no-break and ideographic spaces but not the tab, which is
    // therefore tested separately.
    const auto isSpace = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Text made only of spaces ends with `begin` equal to `end` and gives an empty result.
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The first `count` user-perceived characters of a text.
QString leadingGraphemes(const QString &text, int count)
{
    // Counting graphemes keeps a letter with its combining mark, or a composed emoji, as one
    // character that is not cut in half.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    for (int i = 0; i < count; ++i) {
        // Gives -1 past the end: with a count of 5, "abc" yields 1, 2, 3 and then -1, so the text
        // is returned whole.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        position = next;
    }
    return text.left(position);
}

// Drops only lines of length zero; a line of spaces stays.
QStringList withoutEmptyLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines)
        if (!line.isEmpty())
            kept.append(line);
    return kept;
}

} // namespace

std::optional<UpdateManifest::Download::Kind> UpdateManifest::Download::kindFromRaw(const QString &raw)
{
    // The comparison is exact, so "GitHub" is not `github`.
    for (Kind kind : {Kind::oss, Kind::github, Kind::cdn, Kind::other})
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

QString UpdateManifest::Download::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::oss: return QStringLiteral("oss");
    case Kind::github: return QStringLiteral("github");
    case Kind::cdn: return QStringLiteral("cdn");
    case Kind::other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

// Built once and kept until the program ends, so the returned reference stays valid. Entries
// starting with "*." cover a domain and its subdomains.
const QStringList &UpdateManifest::defaultAllowedHosts()
{
    // Deployment settings: the product site, Aliyun OSS, Volcengine TOS,
    // GitHub, GitHub's raw content and release assets, the public CDN.
    static const QStringList hosts = {
        QStringLiteral("kadrel.app"),      QStringLiteral("*.aliyuncs.com"),
        QStringLiteral("*.volces.com"),    QStringLiteral("github.com"),
        QStringLiteral("*.githubusercontent.com"), QStringLiteral("cdn.jsdelivr.net"),
    };
    return hosts;
}

std::optional<UpdateManifest> UpdateManifest::fromJson(const nlohmann::json &document)
{
    // This name hides the file's `json` alias, so the type is written in full in this function.
    const nlohmann::json &json = document;
    if (!json.is_object())
        return std::nullopt;
    UpdateManifest manifest;
    const nlohmann::json *value = nullptr;
    // The chain stops at the first member that fails; the manifest filled so far is then
    // discarded.
    if (!readInto(json, "schema", kInteger, true, manifest.schema, asInteger)
        || !readInto(json, "platform", kString, false, manifest.platform, asText)
        || !readInto(json, "channel", kString, false, manifest.channel, asText)
        || !readInto(json, "version", kString, true, manifest.version, asText)
        || !readInto(json, "build", kInteger, true, manifest.build, asInteger)
        || !readInto(json, "minBuild", kInteger, false, manifest.minBuild, asInteger)
        || !readInto(json, "minimumSystemVersion", kString, false, manifest.minimumSystemVersion, asText)
        || !readInto(json, "publishedAt", kString, true, manifest.publishedAt, asText)
        || !readInto(json, "critical", kBoolean, false, manifest.critical, asBoolean)
        || !readInto(json, "releaseNotesURL", kString, false, manifest.releaseNotesURL, asText))
        return std::nullopt;

    const Read notes = member(json, "notes", kObject, value);
    if (!notes.ok)
        return std::nullopt;
    if (notes.present) {
        // None from readNotes means a wrong shape and must not pass for a manifest without notes,
        // hence the test after it.
        manifest.notes = readNotes(*value);
        if (!manifest.notes)
            return std::nullopt;
    }

    // The list is required but may be empty here; validated() refuses an empty one.
    const Read downloads = member(json, "downloads", kArray, value);
    if (!downloads.ok || !downloads.present)
        return std::nullopt;
    for (const nlohmann::json &entry : *value) {
        const auto download = readDownload(entry);
        if (!download)
            return std::nullopt;
        manifest.downloads.append(*download);
    }
    return manifest;
}

// Throws for the first failing check, starting with the schema, on which the meaning of the other
// fields depends. The returned copy is unchanged: downloads that fail the address test are still
// in it, so take them from trustedDownloads().
UpdateManifest UpdateManifest::validated(const QStringList &allowedHosts) const
{
    if (schema != supportedSchema)
        throw UpdateManifestError::unsupportedSchema(schema);
    // A manifest that names no platform, or an empty one, passes.
    if (platform && !platform->isEmpty() && platform->toLower() != platformName)
        throw UpdateManifestError::platformMismatch(*platform);
    // Trimmed for the test only; the version keeps its spaces.
    if (trimmedOfSpaces(version).isEmpty())
        throw UpdateManifestError::invalidField(QStringLiteral("version"));
    if (build < 1)
        throw UpdateManifestError::invalidField(QStringLiteral("build"));
    // One download with an accepted address is enough.
    if (downloads.isEmpty() || trustedDownloads(allowedHosts).isEmpty())
        throw UpdateManifestError::noDownloads();
    return *this;
}

// Keeps the manifest's order.
QList<UpdateManifest::Download> UpdateManifest::trustedDownloads(const QStringList &allowedHosts) const
{
    QList<Download> trusted;
    for (const Download &download : downloads)
        if (trustedAddress(download.url, allowedHosts))
            trusted.append(download);
    return trusted;
}

std::optional<QUrl> UpdateManifest::trustedReleaseNotesURL(const QStringList &allowedHosts) const
{
    if (!releaseNotesURL)
        return std::nullopt;
    return trustedAddress(*releaseNotesURL, allowedHosts);
}

std::optional<QUrl> UpdateManifest::trustedAddress(const QString &text, const QStringList &allowedHosts)
{
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    // QUrl folds the scheme to lower case: the test is on the text as written.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // "HTTPS:" is therefore refused, though url.scheme() would give "https".
    if (colon < 0 || text.left(colon) != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty() || !isTrustedHost(url.host(), allowedHosts))
        return std::nullopt;
    return url;
}

bool UpdateManifest::isTrustedHost(const QString &host, const QStringList &allowedHosts)
{
    const QString lowered = host.toLower();
    for (const QString &patternText : allowedHosts) {
        const QString pattern = patternText.toLower();
        if (pattern.startsWith(QLatin1String("*."))) {
            const QString domain = pattern.mid(2);
            // The leading dot makes the match end at a label: "*.volces.com" accepts "volces.com"
            // and "a.volces.com" but not "avolces.com". The size test below refuses a host that is
            // the suffix alone.
            const QString suffix = QLatin1Char('.') + domain;
            if (lowered == domain || (lowered.endsWith(suffix) && lowered.size() > suffix.size()))
                return true;
        } else if (lowered == pattern) {
            return true;
        }
    }
    return false;
}

// Falls back from the asked language to "en", then to the first language in key order that has
// lines. Without notes the result is empty.
QStringList UpdateManifest::notesFor(const QString &languageID) const
{
    QStringList chosen;
    if (notes) {
        // The lookup is exact: "en-US" does not find "en" here and reaches it only through the
        // fallback.
        const auto own = notes->find(languageID);
        if (own != notes->end())
            chosen = withoutEmptyLines(own->second);
        // A language whose lines are all empty counts as missing.
        if (chosen.isEmpty()) {
            const auto english = notes->find(QStringLiteral("en"));
            if (english != notes->end())
                chosen = withoutEmptyLines(english->second);
        }
        if (chosen.isEmpty()) {
            for (const auto &[id, lines] : *notes) {
                if (!lines.isEmpty()) {
                    chosen = lines;
                    break;
                }
            }
        }
    }
    // For the asked language and English, empty lines are already gone and do not use up the
    // limit.
    if (chosen.size() > maxNoteLines)
        chosen = chosen.mid(0, maxNoteLines);
    for (QString &line : chosen)
        line = leadingGraphemes(line, maxNoteLineLength);
    return chosen;
}

// A time that cannot be parsed is shown as the manifest wrote it.
QString UpdateManifest::publishedDisplayText(const QLocale &locale) const
{
    const auto moment = Iso8601WholeSeconds::parse(publishedAt);
    if (!moment)
        return publishedAt;
    return DateTimeText::mediumDate(*moment, locale);
}
