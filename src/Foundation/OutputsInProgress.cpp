#include "Foundation/OutputsInProgress.h"

#include "Foundation/AppDataFolder.h"
#include "Foundation/AppLog.h"
#include "Foundation/BoundedFileRead.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Foundation/StaleSaveTemporaries.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <exception>

namespace {

// Far above any real record: a few hundred bytes per output being written.
constexpr qint64 recordLimit = 4 * 1024 * 1024;
const char *const outputsKey = "outputs";

// Every change of the record in this process is read, changed and written
// under this lock. Never destroyed: an output may end on a worker while the
// program exits.
QMutex &recordMutex()
{
    static auto *const mutex = new QMutex;
    return *mutex;
}

// The recorded paths, one entry per output being written (an output written
// twice at once is there twice). A record that is missing holds none; one that
// cannot be read is logged and holds none, and the next change replaces it.
QStringList readRecord(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const BoundedFileRead read = BoundedFileRead::read(path, recordLimit);
    if (!read.ok()) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("outputs in progress: the record cannot be read: %1").arg(read.description());
        return {};
    }
    const nlohmann::json document = JsonInput::parseOrDiscarded(read.data);
    const auto outputs = document.is_object() ? document.find(outputsKey) : document.end();
    if (document.is_discarded() || !document.is_object() || outputs == document.end() || !outputs->is_array()) {
        qCWarning(AppLog::exportLog) << "outputs in progress: the record is not a list of outputs";
        return {};
    }
    QStringList paths;
    for (const nlohmann::json &entry : *outputs) {
        if (entry.is_string())
            paths.append(JsonInput::text(entry.get_ref<const std::string &>()));
    }
    return paths;
}

void writeRecord(const QString &path, const QStringList &paths)
{
    nlohmann::json outputs = nlohmann::json::array();
    for (const QString &output : paths)
        outputs.push_back(output.toStdString());
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        JsonFileWriter::Options options;
        options.ownFolder = true;
        JsonFileWriter::write(path, nlohmann::json{{outputsKey, std::move(outputs)}}, options);
    } catch (const JsonWriteError &error) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("outputs in progress: the record cannot be written: %1").arg(error.message());
    }
}

// Changes the record by `change`, which says whether it changed anything.
template <typename Change>
void update(Change change)
{
    const QMutexLocker lock(&recordMutex());
    const QString path = OutputsInProgress::recordPath();
    QStringList paths = readRecord(path);
    if (change(paths))
        writeRecord(path, paths);
}

} // namespace

namespace OutputsInProgress {

QString recordPath()
{
    return AppDataFolder::path() + QStringLiteral("/outputs-in-progress.json");
}

void add(const QString &target)
{
    update([&](QStringList &paths) {
        paths.append(target);
        return true;
    });
}

void remove(const QString &target)
{
    update([&](QStringList &paths) { return paths.removeOne(target); });
}

void removeLeftovers()
{
    QStringList recorded;
    {
        const QMutexLocker lock(&recordMutex());
        recorded = readRecord(recordPath());
    }
    if (recorded.isEmpty())
        return;
    // The looking runs without the lock: a folder on a slow disk or a share
    // must not hold up the outputs that begin meanwhile. An output begun since
    // is a further entry of its own, and its temporary is held, so it stays.
    QHash<QString, bool> settled; // recorded path -> no writer holds a temporary of it
    for (const QString &target : std::as_const(recorded)) {
        if (settled.contains(target))
            continue;
        const QFileInfo output(target);
        // Only absolute paths are ever recorded; anything else is not ours to follow.
        if (!output.isAbsolute() || !output.absoluteDir().exists()) {
            settled.insert(target, true);
            continue;
        }
        settled.insert(target, StaleSaveTemporaries::remove(target) == 0);
    }
    update([&](QStringList &paths) {
        bool changed = false;
        for (const QString &target : std::as_const(recorded)) {
            if (settled.value(target))
                changed = paths.removeOne(target) || changed;
        }
        return changed;
    });
}

} // namespace OutputsInProgress
