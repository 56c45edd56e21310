/*
 * Stores edits that could not be saved as entries of one JSON record, and writes them back to
 * their files on request. The record on disk is the only state: keep() and forget() each read it
 * whole, change the list and write it whole again, so nothing is cached between calls. Entries are
 * matched by absolute path. The stamp taken by keep() travels with the entry, and restore()
 * compares it with the file as it is then, to decide whether that file must be set aside first.
 * restore() calls forget() only after its write succeeded, so a failure leaves the entry in the
 * record.
 */
#include "Stores/KeptEdits.h"

#include "Foundation/AppDataFolder.h"
#include "Foundation/AppLog.h"
#include "Foundation/BoundedFileRead.h"
#include "Foundation/FolderCreation.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace KeptEdits {

namespace {

// Far above any real record: a few projects, subtitles and settings files.
constexpr qint64 recordLimit = 256LL * 1024 * 1024;

// These names are part of the record's format: changing one makes kindNamed() refuse entries
// already on disk. A new kind needs a case here and a place in kindNamed()'s list, or it would be
// written as "project".
const char *kindName(UnsavedEdits::Kind kind)
{
    switch (kind) {
    case UnsavedEdits::Kind::project: return "project";
    case UnsavedEdits::Kind::subtitles: return "subtitles";
    case UnsavedEdits::Kind::settings: return "settings";
    case UnsavedEdits::Kind::presets: return "presets";
    }
    return "project";
}

std::optional<UnsavedEdits::Kind> kindNamed(const std::string &name)
{
    for (const UnsavedEdits::Kind kind : {UnsavedEdits::Kind::project, UnsavedEdits::Kind::subtitles,
                                          UnsavedEdits::Kind::settings, UnsavedEdits::Kind::presets}) {
        if (name == kindName(kind))
            return kind;
    }
    return std::nullopt;
}

nlohmann::json stampJson(const FileStamp &stamp)
{
    return {{"exists", stamp.exists},   {"device", stamp.device},         {"inode", stamp.inode},
            {"size", stamp.size},       {"modifiedNs", stamp.modifiedNs}, {"changedNs", stamp.changedNs}};
}

// Throws when a field is missing or has the wrong type; entryFrom() catches that, so a damaged
// stamp costs the whole entry.
FileStamp stampFrom(const nlohmann::json &value)
{
    FileStamp stamp;
    stamp.exists = value.at("exists").get<bool>();
    stamp.device = value.at("device").get<quint64>();
    stamp.inode = value.at("inode").get<quint64>();
    stamp.size = value.at("size").get<qint64>();
    stamp.modifiedNs = value.at("modifiedNs").get<qint64>();
    stamp.changedNs = value.at("changedNs").get<qint64>();
    return stamp;
}

nlohmann::json entryJson(const Entry &entry)
{
    return {{"kind", kindName(entry.kind)},
            {"path", entry.path.toStdString()},
            {"reason", entry.reason.toStdString()},
            {"keptAt", entry.keptAt.toUTC().toString(Qt::ISODateWithMs).toStdString()},
            {"base", stampJson(entry.base)},
            {"contents", entry.bytes.toStdString()}};
}

// None when a field is missing, has the wrong type or names an unknown kind: at(), get() and
// get_ref() throw, and the one handler below turns that into no entry.
std::optional<Entry> entryFrom(const nlohmann::json &value)
{
    try {
        const std::optional<UnsavedEdits::Kind> kind = kindNamed(value.at("kind").get<std::string>());
        if (!kind)
            return std::nullopt;
        Entry entry;
        entry.kind = *kind;
        entry.path = JsonInput::text(value.at("path").get_ref<const std::string &>());
        entry.reason = JsonInput::text(value.at("reason").get_ref<const std::string &>());
        entry.keptAt = QDateTime::fromString(JsonInput::text(value.at("keptAt").get_ref<const std::string &>()),
                                             Qt::ISODateWithMs);
        entry.base = stampFrom(value.at("base"));
        entry.bytes = QByteArray::fromStdString(value.at("contents").get<std::string>());
        // A relative path would resolve against the current directory of whichever process reads
        // the record, so the edits could land in another place.
        if (entry.path.isEmpty() || !QFileInfo(entry.path).isAbsolute())
            return std::nullopt;
        return entry;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

void logUnusable(const QString &what)
{
    qCWarning(AppLog::general).noquote() << QStringLiteral("kept edits: %1").arg(what);
}

QList<Entry> read()
{
    const QString path = recordPath();
    if (!QFileInfo::exists(path))
        return {};
    const BoundedFileRead file = BoundedFileRead::read(path, recordLimit);
    if (!file.ok()) {
        logUnusable(QStringLiteral("the record cannot be read: %1").arg(file.description()));
        return {};
    }
    const nlohmann::json document = JsonInput::parseOrDiscarded(file.data);
    const auto kept = document.is_object() ? document.find("kept") : document.end();
    // A record that does not parse, is not an object or has no "kept" array counts as holding
    // nothing.
    if (document.is_discarded() || !document.is_object() || kept == document.end() || !kept->is_array()) {
        logUnusable(QStringLiteral("the record is not a list of kept edits"));
        return {};
    }
    QList<Entry> entries;
    for (const nlohmann::json &value : *kept) {
        // A bad entry is skipped by itself, so the others are still offered.
        if (std::optional<Entry> entry = entryFrom(value))
            entries.append(std::move(*entry));
        else
            logUnusable(QStringLiteral("an entry that cannot be read is left out"));
    }
    return entries;
}

// The record holding `entries`, or none left when they are none.
bool write(const QList<Entry> &entries)
{
    const QString path = recordPath();
    // Failures are raised as JsonWriteError, so the single handler below logs them and returns
    // false.
    try {
        if (entries.isEmpty()) {
            // With nothing to keep, a record that does not exist is already the wanted result and
            // counts as success.
            if (QFileInfo::exists(path) && !QFile::remove(path))
                throw JsonWriteError(QStringLiteral("%1: cannot be removed").arg(path));
            return true;
        }
        if (const std::optional<QString> failure = FolderCreation::create(QFileInfo(path).absolutePath()))
            throw JsonWriteError(QStringLiteral("%1: cannot create the folder: %2").arg(path, *failure));
        nlohmann::json kept = nlohmann::json::array();
        for (const Entry &entry : entries)
            kept.push_back(entryJson(entry));
        JsonFileWriter::Options options;
        // Settings and edits are the user's own: readable by the user alone.
        options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        options.ownFolder = true;
        JsonFileWriter::write(path, nlohmann::json{{"kept", std::move(kept)}}, options);
        return true;
    } catch (const JsonWriteError &error) {
        qCCritical(AppLog::general).noquote() << QStringLiteral("kept edits: %1").arg(error.message());
        return false;
    }
}

} // namespace

QString recordPath()
{
    return AppDataFolder::path() + QStringLiteral("/kept-edits.json");
}

// Stamps the file anew on each call, so the answer can change while the entry stays the same.
bool Entry::isOvertaken() const
{
    return !(FileStamp::of(path) == base);
}

bool keep(const QList<UnsavedEdits::Content> &contents)
{
    if (contents.isEmpty())
        return true;
    QList<Entry> entries = read();
    for (const UnsavedEdits::Content &content : contents) {
        Entry entry;
        entry.kind = content.item.kind;
        // Made absolute because entryFrom() refuses relative paths and entries are matched by
        // comparing this text.
        entry.path = QFileInfo(content.item.path).absoluteFilePath();
        entry.reason = content.item.reason;
        entry.keptAt = QDateTime::currentDateTimeUtc();
        // Taken at the moment of keeping; isOvertaken() later measures against it.
        entry.base = FileStamp::of(entry.path);
        entry.bytes = content.bytes;
        // Removing before appending moves a file kept again to the end, which keeps the list
        // oldest first: A, B and then A again gives B, A. When `contents` names a file twice, the
        // later one wins.
        entries.removeIf([&](const Entry &old) { return old.path == entry.path; });
        entries.append(std::move(entry));
    }
    const bool kept = write(entries);
    if (kept) {
        for (const UnsavedEdits::Content &content : contents)
            qCWarning(AppLog::general).noquote() << "kept edits that could not be saved:" << content.item.path;
    }
    return kept;
}

QList<Entry> entries()
{
    return read();
}

// The order matters: folder, setting aside, writing, forgetting. A failure at any of the first
// three returns its reason with the entry still in the record, so the restore can be tried again.
std::optional<QString> restore(const Entry &entry)
{
    const QFileInfo target(entry.path);
    try {
        if (const std::optional<QString> failure = FolderCreation::create(target.absolutePath()))
            throw JsonWriteError(QStringLiteral("%1: cannot create the folder: %2").arg(entry.path, *failure));
        // exists() follows links and is false for one whose target is gone, so isSymLink() is
        // needed to set such a link aside too. With nothing at the path there is nothing to move.
        if (entry.isOvertaken() && (target.exists() || target.isSymLink())) {
            // Saved again since: that version is kept beside it, never replaced unseen.
            const QString aside = entry.path + QStringLiteral(".replaced-")
                                  + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // QFile::rename does not overwrite: if the name is already taken it fails, and the
            // restore stops before the file is touched.
            if (!QFile::rename(entry.path, aside))
                throw JsonWriteError(QStringLiteral("%1: the newer file cannot be set aside").arg(entry.path));
            qCWarning(AppLog::general).noquote() << "kept edits restored over a newer file, kept as" << aside;
        }
        JsonFileWriter::Options options;
        if (entry.kind == UnsavedEdits::Kind::settings)
            options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        options.ownFolder = true;
        JsonFileWriter::writeBytes(entry.path, entry.bytes, options);
    } catch (const JsonWriteError &error) {
        qCWarning(AppLog::general).noquote() << QStringLiteral("kept edits not restored: %1").arg(error.message());
        return error.message();
    }
    qCInfo(AppLog::general).noquote() << "kept edits restored:" << entry.path;
    forget(entry);
    return std::nullopt;
}

void forget(const Entry &entry)
{
    QList<Entry> entries = read();
    // Matches by path alone, so an entry read earlier also removes edits kept later for the same
    // file. The record is rewritten only when something was removed.
    if (entries.removeIf([&](const Entry &kept) { return kept.path == entry.path; }) > 0)
        write(entries);
}

} // namespace KeptEdits
