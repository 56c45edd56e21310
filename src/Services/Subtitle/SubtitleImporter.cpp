#include "Services/Subtitle/SubtitleImporter.h"

#include "Foundation/BoundedFileRead.h"
#include "Foundation/HtmlCharacterReferenceDecoder.h"
#include "Foundation/JsonInput.h"
#include "Foundation/TextEncodingDetection.h"
#include "Localization/L10nKeys/ImportWarning.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nKeys/Source.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Models/Subtitle/SubtitleDecodingError.h"
#include "Services/Subtitle/SubtitleFormatTable.h"
#include "Services/Subtitle/SubtitleTextEscaping.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace SubtitleImporter {

namespace {

namespace Reason = L10nKeys::Reason;

[[noreturn]] void refuse(const L10nKey &key, const QList<FormatArg> &arguments = {})
{
    throw KadrelError::fileIOFailed(L10nRuntime::text(key, arguments));
}

bool isDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A piece of decimal digits; none for anything else or more than 18 digits.
std::optional<qint64> digits(QStringView s)
{
    if (!isDigits(s) || s.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : s)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// Trimmed lines as views into `text`, split at "\r\n", "\r" and "\n" alike.
// No line is copied and no break is rewritten first (rewriting "\r\n" in place
// moves the rest of the text at every break), so a file of any line ending
// costs one pass.
std::vector<QStringView> normalizedLines(const QString &text)
{
    std::vector<QStringView> lines;
    lines.reserve(std::size_t(std::max(text.count(u'\n'), text.count(u'\r'))) + 1);
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    qsizetype begin = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.push_back(QStringView(data + begin, i - begin).trimmed());
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        begin = i + 1;
    }
    lines.push_back(QStringView(data + begin, size - begin).trimmed());
    return lines;
}

template<typename Lines>
QString cueText(const Lines &lines)
{
    if (lines.size() == 1)
        return QStringView(lines.front()).trimmed().toString();
    QString joined;
    bool first = true;
    for (const auto &line : lines) {
        if (!first)
            joined += QLatin1Char('\n');
        joined += line;
        first = false;
    }
    return QStringView(joined).trimmed().toString();
}

// A line as a warning quotes it: a line of a damaged file can be megabytes long.
QString excerpt(QStringView line)
{
    constexpr qsizetype shown = 80;
    return line.size() <= shown ? line.toString() : line.first(shown).toString() + QChar(0x2026);
}

// Whether a WebVTT block word ("NOTE", "STYLE", "REGION") starts the line as a
// word of its own: followed by a space, a tab or the end of the line.
bool startsBlock(QStringView line, QStringView word)
{
    return line.startsWith(word) && (line.size() == word.size() || line[word.size()] == u' ' || line[word.size()] == u'\t');
}

SubtitleDocument makeDocument(std::vector<SubtitleCue> cues, const QString &videoPath, std::optional<qint64> durationMs)
{
    SubtitleDocument doc;
    doc.video = SubtitleVideoRef::ofFile(videoPath, durationMs);
    doc.source = SubtitleDocument::defaultSource();
    doc.cues = std::move(cues);
    return doc;
}

QString describe(const SubtitleDecodingError &error)
{
    using Kind = SubtitleDecodingError::Kind;
    const auto pathText = [](const QStringList &path) {
        return path.isEmpty() ? L10nRuntime::text(Reason::jsonPathTop) : path.join(QLatin1Char('.'));
    };
    switch (error.kind()) {
    case Kind::typeMismatch:
        return L10nRuntime::text(Reason::fieldTypeMismatch, {pathText(error.codingPath()), error.detail()});
    case Kind::valueNotFound: return L10nRuntime::text(Reason::fieldEmpty, {pathText(error.codingPath())});
    case Kind::keyNotFound: {
        QStringList objectPath = error.codingPath();
        const QString name = objectPath.isEmpty() ? QString() : objectPath.takeLast();
        return L10nRuntime::text(Reason::missingField, {name, pathText(objectPath)});
    }
    case Kind::dataCorrupted:
        return L10nRuntime::text(Reason::jsonFormatError, {pathText(error.codingPath()), error.detail()});
    }
    return L10nRuntime::text(Reason::jsonParseFailed, {error.description()});
}

} // namespace

TextDecoding decode(const QByteArray &bytes)
{
    TextEncodingDetection::Reading reading = TextEncodingDetection::read(bytes);
    TextDecoding result;
    for (const auto &guess : std::as_const(reading.guesses)) {
        const QString named = guess.encoding.isEmpty() ? QStringLiteral("\u2014") : guess.encoding;
        result.tried.append(guess.detector.isEmpty() ? named : QStringLiteral("%1 (%2)").arg(guess.detector, named));
    }
    result.text = std::move(reading.text);
    result.encoding = reading.encoding;
    result.mixture = reading.mixture;
    result.damage = reading.damage;
    return result;
}

std::optional<QString> decodeText(const QByteArray &bytes)
{
    return decode(bytes).text;
}

std::optional<qint64> parseTimecode(QStringView text)
{
    const QStringView t = text.trimmed();
    // Pieces between ":" (empty ones dropped); two or three of them.
    QStringView pieces[3];
    int count = 0;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != u':')
            continue;
        if (i > begin) {
            if (count == 3)
                return std::nullopt;
            pieces[count++] = t.sliced(begin, i - begin);
        }
        begin = i + 1;
    }
    if (count != 2 && count != 3)
        return std::nullopt;
    std::optional<qint64> hours = qint64(0);
    if (count == 3)
        hours = digits(pieces[0]);
    const auto minutes = digits(pieces[count - 2]);

    // "ss", "ss.f..." or "ss,f...": "," and "." both separate the fraction;
    // anything after a second separator is ignored.
    const QStringView last = pieces[count - 1];
    const auto isSeparator = [](QChar c) { return c == u'.' || c == u','; };
    qsizetype dot = 0;
    while (dot < last.size() && !isSeparator(last[dot]))
        ++dot;
    const auto seconds = digits(last.left(dot));
    std::optional<qint64> milliseconds = qint64(0);
    if (dot < last.size()) {
        qsizetype end = dot + 1;
        while (end < last.size() && !isSeparator(last[end]))
            ++end;
        const QStringView fraction = last.sliced(dot + 1, end - dot - 1);
        if (!isDigits(fraction))
            return std::nullopt;
        qint64 ms = 0;
        for (qsizetype k = 0; k < 3; ++k)
            ms = ms * 10 + (k < fraction.size() ? fraction[k].unicode() - u'0' : 0);
        milliseconds = ms;
    }
    if (!hours || !minutes || !seconds || !milliseconds || *minutes > 59 || *seconds > 59)
        return std::nullopt;
    // Hours whose milliseconds would not fit 64 bits are no time at all.
    constexpr qint64 maxHours = (std::numeric_limits<qint64>::max() - 3'600'000) / 3'600'000;
    if (*hours > maxHours)
        return std::nullopt;
    return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + *milliseconds;
}

std::optional<std::pair<qint64, qint64>> parseTimecodeLine(QStringView line)
{
    const qsizetype arrow = line.indexOf(u"-->");
    if (arrow < 0)
        return std::nullopt;
    const QStringView startText = line.left(arrow).trimmed();
    QStringView rest = line.mid(arrow + 3);
    const qsizetype nextArrow = rest.indexOf(u"-->");
    if (nextArrow >= 0)
        rest = rest.left(nextArrow);
    rest = rest.trimmed();
    qsizetype space = 0;
    while (space < rest.size() && !rest[space].isSpace())
        ++space;
    const auto start = parseTimecode(startText);
    const auto end = parseTimecode(rest.left(space));
    if (!start || !end)
        return std::nullopt;
    return std::pair{*start, *end};
}

TextParse parseSRT(const QString &text)
{
    TextParse result;
    const std::vector<QStringView> lines = normalizedLines(text);
    // About four lines per cue: number, timing, text, blank.
    result.cues.reserve(lines.size() / 4 + 1);
    std::optional<std::pair<qint64, qint64>> range;
    std::vector<QStringView> cueLines;
    const auto close = [&] {
        if (range) {
            QStringList textLines;
            for (QStringView line : cueLines)
                textLines.append(SubtitleTextEscaping::readSubRipLine(line));
            SubtitleCue cue;
            cue.id = SubtitleCue::positionalId(qint64(result.cues.size()) + 1);
            cue.startMs = range->first;
            cue.endMs = range->second;
            cue.text = cueText(textLines);
            result.cues.push_back(std::move(cue));
            range.reset();
        }
        cueLines.clear();
    };
    // Lines that belong to no cue, from one cue that was read to the next:
    // however many, they cost one warning, so a damaged file costs memory and
    // time in proportion to its cues, not its lines. The warning quotes the
    // line that should have been a timing line rather than a cue number.
    std::size_t skipped = 0, firstSkipped = 0, lastSkipped = 0;
    QStringView shown;
    const auto warnSkipped = [&] {
        namespace Warning = L10nKeys::ImportWarning;
        if (skipped == 1)
            result.warnings.append(L10nRuntime::text(Warning::srtTimeUnparsable, {qint64(firstSkipped) + 1, excerpt(shown)}));
        else if (skipped > 1)
            result.warnings.append(L10nRuntime::text(
                Warning::srtLinesSkipped, {qint64(firstSkipped) + 1, qint64(lastSkipped) + 1, excerpt(shown)}));
        skipped = 0;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (line.isEmpty()) {
            close();
        } else if (const auto timing = parseTimecodeLine(line)) {
            // Only a line that reads as a timing line starts a cue.
            close();
            warnSkipped();
            range = timing;
        } else if (range) {
            cueLines.push_back(line);
        } else if (!(isDigits(line) && i + 1 < lines.size() && parseTimecodeLine(lines[i + 1]))) {
            // Neither a cue's text nor the number before its timing line.
            if (skipped++ == 0) {
                firstSkipped = i;
                shown = line;
            } else if (isDigits(shown) && !isDigits(line)) {
                shown = line;
            }
            lastSkipped = i;
        }
    }
    close();
    warnSkipped();
    return result;
}

TextParse parseVTT(const QString &text)
{
    TextParse result;
    const std::vector<QStringView> lines = normalizedLines(text);
    HtmlCharacterReferenceDecoder references;
    const auto isTiming = [](QStringView line) { return line.contains(u"-->"); };
    // Bad timing lines since the last cue that was read: one warning for each run.
    QStringView firstBadTiming;
    qint64 badTimings = 0;
    const auto warnBadTimings = [&] {
        if (badTimings == 1)
            result.warnings.append(L10nRuntime::text(L10nKeys::ImportWarning::vttTimeUnparsable, {excerpt(firstBadTiming)}));
        else if (badTimings > 1)
            result.warnings.append(L10nRuntime::text(L10nKeys::ImportWarning::vttTimesUnparsable,
                                                     {badTimings, excerpt(firstBadTiming)}));
        badTimings = 0;
    };
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].isEmpty()) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < lines.size() && !lines[end].isEmpty())
            ++end;
        // A comment, style or region runs to the next blank line, whatever it
        // holds, unless a line of it reads as a timing line: as in the W3C
        // parser, that line starts a cue (right after the block word, the word
        // is the cue's identifier).
        const bool aside = startsBlock(lines[i], u"NOTE") || startsBlock(lines[i], u"STYLE")
                           || startsBlock(lines[i], u"REGION");
        // Header lines and a cue identifier stand before the first timing line.
        std::size_t timing = i;
        while (timing < end && !(aside ? parseTimecodeLine(lines[timing]).has_value() : isTiming(lines[timing])))
            ++timing;
        // A timing line also ends the text before it: captions are often saved
        // without blank lines between cues, and each timing line starts the next.
        while (timing < end) {
            std::size_t next = timing + 1;
            while (next < end && !isTiming(lines[next]))
                ++next;
            if (const auto range = parseTimecodeLine(lines[timing])) {
                warnBadTimings();
                QStringList textLines;
                for (std::size_t k = timing + 1; k < next; ++k)
                    textLines.append(SubtitleTextEscaping::readWebVTTLine(lines[k], references));
                SubtitleCue cue;
                cue.id = SubtitleCue::positionalId(qint64(result.cues.size()) + 1);
                cue.startMs = range->first;
                cue.endMs = range->second;
                cue.text = cueText(textLines);
                result.cues.push_back(std::move(cue));
            } else if (badTimings++ == 0) {
                firstBadTiming = lines[timing];
            }
            timing = next;
        }
        i = end;
    }
    warnBadTimings();
    return result;
}

SubtitleImportSource readCanonicalJSON(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf8);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        refuse(Reason::notUTF8);

    nlohmann::json root;
    try {
        root = JsonInput::parse(bytes);
    } catch (const nlohmann::json::exception &e) {
        refuse(Reason::jsonSyntax, {QString::fromUtf8(e.what())});
    }
    if (!root.is_object())
        refuse(Reason::jsonTopNotObject);
    const auto schemaMember = root.find("schema");
    const bool hasSchema = schemaMember != root.end();
    if (hasSchema && schemaMember->is_string()) {
        const QString schema = QString::fromStdString(schemaMember->get<std::string>()).trimmed();
        if (schema.startsWith(QLatin1String("kadrel.recognition.raw/")) || schema != SubtitleDocument::currentSchema)
            refuse(Reason::unsupportedSubtitleSchema, {schema});
    }

    SubtitleDocument doc;
    try {
        doc = SubtitleDocument::fromJson(root);
    } catch (const SubtitleDecodingError &e) {
        throw KadrelError::fileIOFailed(describe(e));
    }
    if (doc.schema != SubtitleDocument::currentSchema)
        refuse(Reason::unsupportedSubtitleSchema, {doc.schema});

    SubtitleImportSource source;
    source.format = SubtitleFileFormat::canonicalJSON;
    if (!hasSchema)
        source.warnings.append(
            L10nRuntime::text(L10nKeys::ImportWarning::missingSchema, {SubtitleDocument::currentSchema}));
    if (root.find("video") == root.end() || doc.video.path.isEmpty())
        source.warnings.append(L10nRuntime::text(L10nKeys::ImportWarning::missingVideo));
    if (doc.source.kind != SubtitleSource::Kind::manual) {
        SubtitleSource imported;
        imported.kind = SubtitleSource::Kind::importFile;
        imported.displayName = L10nRuntime::text(L10nKeys::Source::fileImport);
        imported.createdAt = doc.source.createdAt;
        doc.source = imported;
    }
    source.document = std::move(doc);
    return source;
}

namespace {

// A text format's cues as a document of the video, with the parse's warnings.
SubtitleImportSource fromParse(TextParse parsed, const QString &videoPath, std::optional<qint64> durationMs)
{
    SubtitleImportSource source;
    source.document = makeDocument(std::move(parsed.cues), videoPath, durationMs);
    source.warnings = std::move(parsed.warnings);
    return source;
}

} // namespace

SubtitleImportSource readSubRip(const QString &text, const QString &videoPath, std::optional<qint64> durationMs)
{
    return fromParse(parseSRT(text), videoPath, durationMs);
}

SubtitleImportSource readWebVTT(const QString &text, const QString &videoPath, std::optional<qint64> durationMs)
{
    return fromParse(parseVTT(text), videoPath, durationMs);
}

SubtitleImportSource read(const QString &filePath, const QString &videoPath, std::optional<qint64> durationMs)
{
    // Only a format of the table is read, by its own reader: a file of any
    // other extension is refused, whatever its text looks like.
    const SubtitleFormatTable::Row *format = SubtitleFormatTable::forPath(filePath);
    if (!format)
        refuse(Reason::unsupportedFileType, {QFileInfo(filePath).suffix()});

    const BoundedFileRead file = BoundedFileRead::read(filePath, maxFileBytes);
    if (file.status == BoundedFileRead::Status::tooLarge)
        refuse(Reason::subtitleFileTooLarge, {maxFileBytes / (1024 * 1024)});
    if (!file.ok())
        throw KadrelError::fileIOFailed(QStringLiteral("%1: %2").arg(filePath, file.description()));

    const TextDecoding decoded = decode(file.data);
    const auto &text = decoded.text;
    if (!text) {
        // A file its byte-order mark names is damaged, and is told so.
        if (const auto &damage = decoded.damage) {
            if (damage->offset)
                refuse(Reason::encodingDamaged, {damage->encoding, QString::number(*damage->offset)});
            refuse(Reason::encodingCut, {damage->encoding});
        }
        if (const auto &mixture = decoded.mixture)
            refuse(Reason::encodingMixed, {QString::number(mixture->utf8Line), QString::number(mixture->otherLine),
                                           mixture->otherEncoding});
        refuse(Reason::encodingUnknown, {decoded.tried.join(QStringLiteral(", "))});
    }

    SubtitleImportSource source = format->read(*text, videoPath, durationMs);
    source.format = format->format;
    return source;
}

} // namespace SubtitleImporter
