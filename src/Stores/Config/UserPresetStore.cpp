/*
 * Keeps the user's export presets and the default export target in memory and mirrors them to one
 * JSON file. An operation changes the state first, which emits the signals, then queues a write of
 * the whole state under a new generation number and suspends until that generation is settled. The
 * end of a write comes back through writeEnded, which records what is on disk, updates the pending
 * state and answers the waiting callers. A failed write does not undo the change: it stays in
 * memory until a later write succeeds or discardUnsaved returns to the last state known to be on
 * disk.
 */
#include "Stores/Config/UserPresetStore.h"

#include "Foundation/AppLog.h"
#include "Foundation/BoundedFileRead.h"
#include "Foundation/FolderCreation.h"
#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Foundation/SerialFileWriter.h"
#include "Foundation/UnreadableFileKeeper.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/JsonFields.h"
#include "Planning/ExportDirectoryNameValidator.h"
#include "Planning/UserPresetTransfer.h"
#include "Stores/Config/ConfigStore.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QSet>

#include <nlohmann/json.hpp>

#include <limits>

void to_json(nlohmann::json &j, const UserPresetStoreFile &file)
{
    j = nlohmann::json::object();
    j["defaultExportType"] = file.defaultExportType;
    JsonFields::putOptional(j, "defaultPresetId", file.defaultPresetId);
    j["presets"] = JsonFields::array(file.presets);
}

void from_json(const nlohmann::json &j, UserPresetStoreFile &file)
{
    // Filled as a local and moved out at the end, so an exception thrown halfway leaves the
    // caller's object as it was.
    UserPresetStoreFile out;
    out.defaultExportType = JsonFields::required<ExportType>(j, "defaultExportType");
    out.defaultPresetId = JsonFields::optional<QString>(j, "defaultPresetId");
    out.presets = JsonFields::required<QList<UserExportPreset>>(j, "presets");
    file = std::move(out);
}

namespace {

// A thousand presets take about a megabyte.
constexpr qint64 kMaxPresetFileBytes = qint64(64) * 1024 * 1024;

QString idText(const std::optional<QString> &id)
{
    return id.value_or(QStringLiteral("无"));
}

// A stored folder name is used only when it is a valid name after trimming.
std::optional<QString> cleanedFolderName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const auto trimmed = ExportDirectoryNameValidator::normalizedInput(*name);
    if (!trimmed || ExportDirectoryNameValidator::issue(*trimmed))
        return std::nullopt;
    return trimmed;
}

} // namespace

// A caller waiting for the write of its change.
struct UserPresetStore::Wait {
    // The write that carries the caller's change. The outcome of a later generation answers it
    // too, because each write holds the whole state.
    quint64 generation = 0;
    QPromise<bool> promise;
};

UserPresetStore::UserPresetStore(const QString &filePath, QObject *parent)
    : UserPresetStore(filePath, nullptr, parent)
{
}

UserPresetStore::UserPresetStore(const QString &filePath, std::shared_ptr<SerialFileWriter> writer, QObject *parent)
    : QObject(parent), m_filePath(filePath.isEmpty() ? defaultFilePath() : filePath),
      m_writer(writer ? std::move(writer) : std::make_shared<SerialFileWriter>())
{
    // Connected before load(), which may already queue a write when it drops an invalid default.
    connect(&m_pending, &PendingEditsSignal::changed, this, &UserPresetStore::saveErrorChanged);
    load();
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &UserPresetStore::flush);
}

UserPresetStore::~UserPresetStore()
{
    // Nothing asked is lost: the queued writes end first, and their ends
    // (queued to this object) are taken now so every waiting caller hears how
    // its change ended. The state is not taken back any more.
    m_closing = true;
    m_writer->flush();
    // The event loop may not run again for this object, so the ends of the writes are delivered by
    // hand. Only this object's queued calls are run, not the events of others.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // The highest possible generation matches each wait still left, so a caller whose write
    // reported no outcome gets false instead of staying suspended.
    settleWaits(std::numeric_limits<quint64>::max(), false);
}

void UserPresetStore::flush()
{
    m_writer->flush();
}

QString UserPresetStore::defaultFilePath()
{
    return QDir(ConfigStore::defaultFolder()).filePath(QStringLiteral("presets.json"));
}

// --- Loading and saving ----------------------------------------------------

void UserPresetStore::load()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("创建预设目录失败: %1").arg(folder);
        return;
    }
    // No file is the normal first start: the initial state stays and nothing is written until
    // something changes.
    if (!QFileInfo::exists(m_filePath))
        return;

    UserPresetStoreFile file;
    try {
        // Regular files of a sane size only: a FIFO or a device named like
        // the file would otherwise hold the start of the application.
        const BoundedFileRead read = BoundedFileRead::read(m_filePath, kMaxPresetFileBytes);
        if (!read.ok())
            throw std::runtime_error(read.description().toStdString());
        file = JsonInput::parse(read.data).get<UserPresetStoreFile>();
    } catch (const std::exception &e) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("加载预设失败，使用空列表: %1").arg(QString::fromUtf8(e.what()));
        // Leaves the file where it is for now. The flag makes the next write move it aside first,
        // so starting with an empty list does not destroy what could not be read.
        m_unreadableFileOnDisk = true;
        return;
    }

    // Invalid folder names are dropped in memory only. They do not cause a rewrite by themselves;
    // the file loses them with the next save.
    for (auto &preset : file.presets)
        preset.exportFolderName = cleanedFolderName(preset.exportFolderName);
    // Must come before the default is checked, because indexOf searches m_presets.
    m_presets = file.presets;

    // Starts from master without an id and takes the stored default only if its id resolves. A
    // userPreset default whose preset is no longer in the list becomes master with no id, and so
    // does any type other than the two handled here. A master default that still carries an id
    // loses the id.
    ExportType type = ExportType::master;
    std::optional<QString> id;
    if (file.defaultExportType == ExportType::userPreset && file.defaultPresetId
        && indexOf(*file.defaultPresetId) >= 0) {
        type = ExportType::userPreset;
        id = file.defaultPresetId;
    } else if (file.defaultExportType == ExportType::builtinPreset && file.defaultPresetId
               && ExportPresetCatalog::spec(*file.defaultPresetId)) {
        type = ExportType::builtinPreset;
        id = file.defaultPresetId;
    }
    // Assigned directly instead of through setDefault: this runs inside the constructor, before
    // anyone can be connected to the signals.
    m_defaultExportType = type;
    m_defaultPresetId = id;
    // What the file means once its invalid default is dropped: a failed
    // rewrite below comes back to this, never to an invalid default.
    m_onDisk = contents();

    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("已加载 %1 个预设, 默认导出类型 %2, 默认预设 %3")
                                               .arg(m_presets.size())
                                               .arg(rawValue(type), idText(id));

    if (type != file.defaultExportType || id != file.defaultPresetId) {
        save();
        qCInfo(AppLog::exportLog).noquote() << QStringLiteral("已清理无效默认导出配置，回退母版");
    }
}

UserPresetStore::Contents UserPresetStore::contents() const
{
    return {m_presets, m_defaultExportType, m_defaultPresetId};
}

quint64 UserPresetStore::save()
{
    // The generation orders the writes. It ties together the pending entry, the outcome handed to
    // writeEnded and the callers waiting in written(), so it has to be taken before the write is
    // queued.
    const quint64 generation = m_pending.begin(m_filePath);
    m_requestedGeneration = generation;
    const Contents state = contents();
    // Captures copies of the state and the path, not the store. Edits made after this point
    // therefore do not leak into this generation; they get a write of their own. A throw in here
    // becomes the error of the write.
    SerialFileWriter::Producer produce = [state, path = m_filePath] {
        const QString folder = QFileInfo(path).absolutePath();
        if (const std::optional<QString> failure = FolderCreation::create(folder))
            throw JsonWriteError(QStringLiteral("%1: cannot create the folder: %2").arg(folder, *failure));
        return encoded(state);
    };
    if (m_unreadableFileOnDisk) {
        // A rename, done here so it is certainly done before the first write.
        std::optional<QString> kept;
        if (QFileInfo::exists(m_filePath))
            kept = UnreadableFileKeeper::setAside(m_filePath, QDateTime::currentDateTimeUtc());
        // A file that has disappeared in the meantime needs no keeping, so the flag is cleared in
        // that case as well.
        if (kept || !QFileInfo::exists(m_filePath)) {
            if (kept)
                qCWarning(AppLog::exportLog).noquote() << QStringLiteral("无法读取的预设文件已保留为 %1").arg(*kept);
            m_unreadableFileOnDisk = false;
        } else {
            // Never written over: this write fails, the next one tries again.
            produce = [path = m_filePath]() -> QByteArray {
                throw JsonWriteError(QStringLiteral("%1: the unreadable file could not be kept aside").arg(path));
            };
        }
    }
    JsonFileWriter::Options options;
    options.ownFolder = true;
    // The callback carries the same snapshot the producer encodes, so writeEnded can record
    // exactly what reached the disk even if the presets have changed since.
    m_writer->write(m_filePath, std::move(produce), options, this,
                    [this, generation, state](const std::optional<QString> &error) {
                        writeEnded(generation, state, error);
                    });
    return generation;
}

// Works from its argument alone, which lets the queued producer call it without holding the store.
// The immediate write and unsavedContents use it too, so the three give the same bytes for the
// same state.
QByteArray UserPresetStore::encoded(const Contents &state)
{
    const nlohmann::json document = UserPresetStoreFile{state.defaultExportType, state.defaultPresetId, state.presets};
    return JsonFileWriter::encode(document);
}

// Call this straight after save(), before control returns to the event loop. A QCoro task starts
// running when it is called, so the wait is registered before the end of the write can be
// delivered. Registered later, it could miss its own outcome and stay open until another
// generation is settled.
QCoro::Task<bool> UserPresetStore::written(quint64 generation)
{
    auto wait = std::make_unique<Wait>();
    wait->generation = generation;
    wait->promise.start();
    QFuture<bool> future = wait->promise.future();
    m_waits.push_back(std::move(wait));
    // Nothing of the store is touched after this point: it may be gone.
    const bool result = co_await future;
    co_return result;
}

// Answers the waits up to and including the given generation. With waits for 3, 4 and 5, settling
// 4 answers 3 and 4 and leaves 5 open. Erasing a wait destroys its promise, but the future held by
// the coroutine shares the result and stays readable.
void UserPresetStore::settleWaits(quint64 generation, bool written)
{
    auto it = m_waits.begin();
    while (it != m_waits.end()) {
        if ((*it)->generation <= generation) {
            (*it)->promise.addResult(written);
            (*it)->promise.finish();
            it = m_waits.erase(it);
        } else {
            ++it;
        }
    }
}

// Handles the end of one queued write. Suppose generation 6 fails while 7 is already requested:
// nothing is reported and the waits for 6 stay open. If 7 then succeeds, both are answered true,
// since 7 contains the change of 6; if 7 fails, both are answered false and the failure is
// reported once.
void UserPresetStore::writeEnded(quint64 generation, const Contents &state, const std::optional<QString> &error)
{
    // Written past already, at once (saveAllNow): that write's outcome stands.
    if (generation <= m_settledGeneration) {
        // Only the callers are answered here. Recording this older snapshot in m_onDisk would
        // overwrite what the immediate write has established.
        settleWaits(generation, !error);
        return;
    }
    if (!error) {
        // The snapshot that was written, not the current contents, which may already hold newer
        // edits.
        m_onDisk = state;
        m_pending.finish(m_filePath, generation, std::nullopt);
        settleWaits(generation, true);
        return;
    }
    qCWarning(AppLog::exportLog).noquote() << QStringLiteral("保存预设失败: %1").arg(*error);
    // A newer write of the whole state follows; it decides for this one too.
    if (generation < m_requestedGeneration)
        return;
    // The change stays in the store, pending: the save banner retries it and
    // a quit asks before it is given up.
    if (!m_closing && m_pending.finish(m_filePath, generation, error))
        Q_EMIT saveFailed(*error);
    settleWaits(generation, false);
}

QList<UnsavedEdits::Item> UserPresetStore::unsavedEdits() const
{
    const std::optional<QString> reason = saveError();
    if (!reason)
        return {};
    return {Item{Kind::presets, m_filePath, *reason}};
}

bool UserPresetStore::saveAllNow()
{
    // What is queued ends first; its outcome reaches this store later, so the
    // state is written once more here, where the outcome is known.
    m_writer->flush();
    const Contents state = contents();
    // After the flush the file may already match, but m_onDisk only learns of it through
    // writeEnded. Until then the states differ and the write is repeated, which costs one more
    // write but gives a definite answer.
    if (!m_pending.hasFailed() && state == m_onDisk)
        return true;
    const quint64 generation = m_pending.begin(m_filePath);
    m_requestedGeneration = generation;
    // Outcomes of writes queued earlier are still to be delivered. If 8 was queued and this write
    // takes 9, the late end of 8 is not above 9, so writeEnded answers its callers and leaves
    // m_onDisk and the pending state alone.
    m_settledGeneration = generation;
    std::optional<QString> error;
    if (m_unreadableFileOnDisk && QFileInfo::exists(m_filePath)) {
        const std::optional<QString> kept = UnreadableFileKeeper::setAside(m_filePath, QDateTime::currentDateTimeUtc());
        if (kept)
            m_unreadableFileOnDisk = false;
        else
            error = QStringLiteral("%1: the unreadable file could not be kept aside").arg(m_filePath);
    }
    if (!error) {
        JsonFileWriter::Options options;
        options.ownFolder = true;
        try {
            const QString folder = QFileInfo(m_filePath).absolutePath();
            if (const std::optional<QString> failure = FolderCreation::create(folder))
                throw JsonWriteError(QStringLiteral("%1: cannot create the folder: %2").arg(folder, *failure));
            JsonFileWriter::writeBytes(m_filePath, encoded(state), options);
            m_unreadableFileOnDisk = false;
        } catch (const JsonWriteError &failure) {
            error = failure.message();
        }
    }
    if (!error) {
        m_onDisk = state;
        m_pending.finish(m_filePath, generation, std::nullopt);
        settleWaits(generation, true);
        return true;
    }
    qCWarning(AppLog::exportLog).noquote() << QStringLiteral("保存预设失败: %1").arg(*error);
    // The waits are not answered here. Those of earlier queued writes get their answer when
    // writeEnded receives their outcome.
    m_pending.finish(m_filePath, generation, error);
    return false;
}

QList<UnsavedEdits::Content> UserPresetStore::unsavedContents() const
{
    QList<Content> contents;
    for (const Item &item : unsavedEdits()) {
        try {
            // The local list hides the member function of the same name, hence the explicit this.
            // A state that cannot be encoded is logged and left out of the result.
            contents.append({item, encoded(this->contents())});
        } catch (const JsonWriteError &error) {
            qCWarning(AppLog::exportLog).noquote() << QStringLiteral("预设无法编码: %1").arg(error.message());
        }
    }
    return contents;
}

void UserPresetStore::discardUnsaved()
{
    if (!m_pending.hasFailed())
        return;
    qCWarning(AppLog::exportLog) << "unsaved presets given up";
    // Goes through the setters so that views are told about what really changes back. No write is
    // queued, because the restored state is the one recorded as being on disk.
    setPresets(m_onDisk.presets);
    setDefault(m_onDisk.defaultExportType, m_onDisk.defaultPresetId);
    m_pending.discardFailed();
}

QMetaObject::Connection UserPresetStore::observeUnsaved(QObject *context, std::function<void()> onChange)
{
    return m_pending.observe(context, std::move(onChange));
}

// --- State changes ---------------------------------------------------------

void UserPresetStore::setDefault(ExportType type, std::optional<QString> id)
{
    // Both comparisons come before the assignments, and both assignments before the signals, so a
    // slot connected to either signal sees a matching type and id. Going from one user preset to
    // another emits only the id signal.
    const bool typeChanged = type != m_defaultExportType;
    const bool idChanged = id != m_defaultPresetId;
    m_defaultExportType = type;
    m_defaultPresetId = std::move(id);
    if (typeChanged)
        Q_EMIT defaultExportTypeChanged();
    if (idChanged)
        Q_EMIT defaultPresetIdChanged();
}

void UserPresetStore::setPresets(QList<UserExportPreset> presets)
{
    if (presets == m_presets)
        return;
    m_presets = std::move(presets);
    Q_EMIT presetsChanged();
}

int UserPresetStore::indexOf(const QString &id) const
{
    // An exact comparison in which the first match wins. If the file holds the same id twice, the
    // later preset is not reachable by id.
    for (int i = 0; i < m_presets.size(); ++i) {
        if (m_presets.at(i).id == id)
            return i;
    }
    return -1;
}

// --- Reads -------------------------------------------------------------------

std::optional<UserExportPreset> UserPresetStore::get(const QString &id) const
{
    const int index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_presets.at(index);
}

std::optional<UserExportPreset> UserPresetStore::defaultPreset() const
{
    // One id field serves both user and built-in defaults, so the type has to be checked before
    // the id is looked up in the user's list.
    if (m_defaultExportType != ExportType::userPreset || !m_defaultPresetId)
        return std::nullopt;
    return get(*m_defaultPresetId);
}

std::optional<ExportPresetSpec> UserPresetStore::defaultBuiltInPreset() const
{
    if (m_defaultExportType != ExportType::builtinPreset || !m_defaultPresetId)
        return std::nullopt;
    return ExportPresetCatalog::spec(*m_defaultPresetId);
}

// --- Operations --------------------------------------------------------------

QCoro::Task<bool> UserPresetStore::setDefaultExportType(ExportType type)
{
    // Only master can be chosen here. The two preset defaults need an id and have their own
    // methods, and the remaining types are refused.
    if (type != ExportType::master)
        co_return false;
    if (m_defaultExportType == ExportType::master && !m_defaultPresetId)
        co_return true;
    setDefault(ExportType::master, std::nullopt);
    const quint64 generation = save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("设置默认导出类型: %1").arg(QStringLiteral("master"));
    // The task has registered its wait by the time this returns. After the co_await the store may
    // already be destroyed, so no member may be used from there on; the same holds for the other
    // operations.
    auto waiting = written(generation);
    co_return co_await std::move(waiting);
}

QCoro::Task<bool> UserPresetStore::setDefaultBuiltInPreset(QString presetId)
{
    if (!ExportPresetCatalog::spec(presetId)) {
        qCWarning(AppLog::exportLog).noquote() << QStringLiteral("设置默认内置预设失败: 不存在 id=%1").arg(presetId);
        co_return false;
    }
    if (m_defaultExportType == ExportType::builtinPreset && m_defaultPresetId == presetId)
        co_return true;
    setDefault(ExportType::builtinPreset, presetId);
    const quint64 generation = save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("设置默认内置预设: id=%1").arg(presetId);
    auto waiting = written(generation);
    co_return co_await std::move(waiting);
}

QCoro::Task<bool> UserPresetStore::setDefaultPreset(QString presetId)
{
    if (!get(presetId)) {
        qCWarning(AppLog::exportLog).noquote()
            << QStringLiteral("设置默认预设失败: 预设不存在 id=%1").arg(presetId);
        co_return false;
    }
    if (m_defaultExportType == ExportType::userPreset && m_defaultPresetId == presetId)
        co_return true;
    setDefault(ExportType::userPreset, presetId);
    const quint64 generation = save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("设置默认预设: id=%1").arg(presetId);
    auto waiting = written(generation);
    co_return co_await std::move(waiting);
}

// Builds a complete preset from settings whose fields may be absent. Missing values become mp4,
// medium, CRF mode, CRF 23 and bitrate 8.0; the other fields are copied as they are. The folder
// name is not part of the settings and comes out empty, so a caller that rebuilds an existing
// preset has to put it back.
UserExportPreset UserPresetStore::makePreset(const QString &id, const QString &name,
                                             const SegmentExportSettings &settings)
{
    UserExportPreset p;
    p.id = id;
    p.name = name;
    p.format = settings.format.value_or(ExportFormat::mp4);
    p.size = settings.size;
    p.fps = settings.fps;
    p.codec = settings.codec;
    p.audioMode = settings.audioMode;
    p.keyframeSeconds = settings.keyframeSeconds;
    p.profile = settings.profile;
    p.preset = settings.preset.value_or(EncoderPreset::medium);
    p.av1Speed = settings.av1Speed;
    p.proresProfile = settings.proresProfile;
    p.rateControlMode = settings.rateControlMode.value_or(RateControlMode::crf);
    p.crf = settings.crf.value_or(23);
    p.bitrate = settings.bitrate.value_or(8.0);
    p.engine = settings.engine;
    p.hardwareEngines = settings.hardwareEngines;
    p.useHardwareEncoder = settings.useHardwareEncoder;
    p.downgradeEnabled = settings.downgradeEnabled;
    p.faststart = settings.faststart;
    p.extraParams = settings.extraParams;
    p.preserveMetadata = settings.preserveMetadata;
    p.exportFolderName = std::nullopt;
    return p;
}

QCoro::Task<std::optional<UserExportPreset>> UserPresetStore::add(QString name, SegmentExportSettings settings)
{
    const UserExportPreset preset = makePreset(UserPresetTransfer::makeUserPresetId(), name, settings);
    // Edits a copy, because setPresets compares the new list with the current one to decide
    // whether to signal. Changing m_presets in place would make the two equal and suppress the
    // signal.
    QList<UserExportPreset> presets = m_presets;
    presets.append(preset);
    setPresets(std::move(presets));
    const quint64 generation = save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("新增预设: %1 id=%2").arg(preset.name, preset.id);
    auto waiting = written(generation);
    const bool stored = co_await std::move(waiting);
    // An empty result means the preset is not on disk. It is still in the list and goes out again
    // with the next write.
    if (!stored)
        co_return std::nullopt;
    co_return preset;
}

QCoro::Task<bool> UserPresetStore::update(QString id, std::optional<QString> name,
                                          std::optional<SegmentExportSettings> settings)
{
    const int index = indexOf(id);
    if (index < 0)
        co_return false;
    QList<UserExportPreset> presets = m_presets;
    // Refers into the local copy and must not be used once that list is moved into setPresets.
    UserExportPreset &stored = presets[index];
    if (name) {
        const QString trimmed = name->trimmed();
        // A blank name keeps the old one instead of failing the update.
        if (!trimmed.isEmpty())
            stored.name = trimmed;
    }
    if (settings) {
        UserExportPreset rebuilt = makePreset(id, stored.name, *settings);
        // makePreset clears the folder name, so it is carried over before the old preset is
        // replaced.
        rebuilt.exportFolderName = stored.exportFolderName;
        stored = std::move(rebuilt);
    }
    setPresets(std::move(presets));
    const quint64 generation = save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("更新预设: id=%1").arg(id);
    auto waiting = written(generation);
    co_return co_await std::move(waiting);
}

QList<UserExportPreset> UserPresetStore::conflictingPresets(const QList<UserExportPreset> &incoming) const
{
    QList<UserExportPreset> out;
    for (const auto &preset : incoming) {
        // An empty id cannot conflict, since the import gives such a preset a new one.
        if (!preset.id.isEmpty() && indexOf(preset.id) >= 0)
            out.append(preset);
    }
    return out;
}

QCoro::Task<std::optional<UserPresetStore::ImportSummary>>
UserPresetStore::importPresets(QList<UserExportPreset> incoming, ImportMode mode)
{
    // Merges into a copy of the list and saves once at the end. Take incoming ids A, A and an
    // empty one, with A already stored. In overwrite mode the first A replaces the stored preset
    // and the other two are appended under new ids: updated 1, added 2. In the other mode all
    // three are appended under new ids: added 3.
    ImportSummary summary;
    if (incoming.isEmpty())
        co_return summary;

    QList<UserExportPreset> presets = m_presets;
    QSet<QString> names;
    for (const auto &preset : presets)
        names.insert(preset.name);
    QSet<QString> seen;

    for (const UserExportPreset &incomingPreset : incoming) {
        UserExportPreset result = incomingPreset;
        bool freshId = incomingPreset.id.trimmed().isEmpty();
        if (!freshId) {
            // A repeated id within the import is checked before the search. The list may already
            // contain the first one, which the second would otherwise overwrite or duplicate.
            if (seen.contains(incomingPreset.id)) {
                freshId = true;
            } else {
                seen.insert(incomingPreset.id);
                const auto stored = std::find_if(presets.begin(), presets.end(), [&](const UserExportPreset &p) {
                    return p.id == incomingPreset.id;
                });
                if (stored != presets.end()) {
                    if (mode == ImportMode::overwrite) {
                        // The name of the preset being replaced is released first. Otherwise
                        // importing "Web" over a stored "Web" would count as a clash with itself
                        // and be renamed.
                        names.remove(stored->name);
                        result.name = UserPresetTransfer::uniqueName(incomingPreset.name, names);
                        // An import without a folder name does not erase the one the user has set.
                        if (!result.exportFolderName)
                            result.exportFolderName = stored->exportFolderName;
                        *stored = result;
                        names.insert(result.name);
                        ++summary.updated;
                        continue;
                    }
                    freshId = true;
                }
            }
        }
        if (freshId)
            result.id = UserPresetTransfer::makeUserPresetId();
        result.name = UserPresetTransfer::uniqueName(incomingPreset.name, names);
        presets.append(result);
        names.insert(result.name);
        ++summary.added;
    }

    setPresets(std::move(presets));
    const quint64 generation = save();
    qCInfo(AppLog::exportLog).noquote()
        << QStringLiteral("导入预设: 新增 %1 个, 覆盖 %2 个").arg(summary.added).arg(summary.updated);
    auto waiting = written(generation);
    const bool stored = co_await std::move(waiting);
    if (!stored)
        co_return std::nullopt;
    co_return summary;
}

QCoro::Task<bool> UserPresetStore::remove(QString id)
{
    const int index = indexOf(id);
    if (index < 0)
        co_return false;
    QList<UserExportPreset> presets = m_presets;
    presets.removeAt(index);
    setPresets(std::move(presets));
    // The default is reset before the single save below, so the file is not written with a default
    // that points to the removed preset.
    if (m_defaultPresetId == id) {
        setDefault(ExportType::master, std::nullopt);
        qCInfo(AppLog::exportLog).noquote() << QStringLiteral("默认预设已删除，回退默认导出类型为母版");
    }
    const quint64 generation = save();
    qCInfo(AppLog::exportLog).noquote() << QStringLiteral("删除预设: id=%1").arg(id);
    auto waiting = written(generation);
    co_return co_await std::move(waiting);
}

QCoro::Task<bool> UserPresetStore::setExportFolderName(QString id, std::optional<QString> name)
{
    const int index = indexOf(id);
    if (index < 0)
        co_return false;
    // No name, or one that normalises to nothing, clears the folder name.
    const std::optional<QString> value = name ? ExportDirectoryNameValidator::normalizedInput(*name) : std::nullopt;
    if (value == m_presets.at(index).exportFolderName)
        co_return true;
    QList<UserExportPreset> presets = m_presets;
    presets[index].exportFolderName = value;
    setPresets(std::move(presets));
    const quint64 generation = save();
    auto waiting = written(generation);
    co_return co_await std::move(waiting);
}
