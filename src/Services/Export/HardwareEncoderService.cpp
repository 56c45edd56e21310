/*
 * Decides whether ffmpeg can use an encoder by running ffmpeg itself. An ask becomes a job on a
 * one-thread pool, and the caller gets a task to await. The job looks in the cache and, on a miss,
 * goes from the encoder listing through the VA-API device check to a test encode, stopping at the
 * first that fails. Child processes block the pool thread, not the caller. A failed start, a
 * time-out or unreadable output ends as a plain false.
 */
#include "Services/Export/HardwareEncoderService.h"

#include "Foundation/AppLog.h"
#include "Models/Export/ResolvedVideoCodec.h"
#include "Planning/EncoderProbeCommand.h"
#include "Planning/ExportParamsBuilder.h"
#include "Platform/ChildProcessLifetime.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent>

#include <optional>

// Held by shared pointer so that a queued job can own it without touching the service object. The
// mutex guards only cachedResults; toolLocator and options are read without it, so they must not
// be changed once jobs can run.
struct HardwareEncoderService::State {
    State(ToolLocator locator, Options opts) : toolLocator(std::move(locator)), options(std::move(opts)) {}

    ToolLocator toolLocator;
    Options options;
    QMutex mutex;
    QHash<QString, bool> cachedResults;

    bool availability(const QString &encoderName);
    bool probe(const QString &encoderName);
    std::optional<bool> encoderListContains(const QString &encoderName);
    bool runTestEncode(const QString &encoderName);
    bool runProcess(const QStringList &arguments);
    std::optional<QString> runProcessCollectStdout(const QStringList &arguments);
    bool startAndWait(QProcess &process, const QStringList &arguments);
};

namespace {

// Takes the future by value, so it lives in the coroutine frame for as long as the wait lasts.
QCoro::Task<bool> awaitAnswer(QFuture<bool> answer)
{
    co_return co_await answer;
}

} // namespace

bool HardwareEncoderService::State::availability(const QString &encoderName)
{
    // The ffmpeg path is part of the key, as in "/usr/bin/ffmpeg|hevc_nvenc", so a different
    // ffmpeg is probed afresh instead of inheriting the old answer.
    const QString key = toolLocator.ffmpegURL() + QLatin1Char('|') + encoderName;
    {
        QMutexLocker lock(&mutex);
        const auto found = cachedResults.constFind(key);
        if (found != cachedResults.cend())
            return found.value();
    }
    // Runs without the lock, since a probe can take seconds. Two threads could both miss and probe
    // the same key here; the single pool thread prevents that.
    const bool available = probe(encoderName);
    QMutexLocker lock(&mutex);
    cachedResults.insert(key, available);
    return available;
}

bool HardwareEncoderService::State::probe(const QString &encoderName)
{
    const std::optional<bool> listed = encoderListContains(encoderName);
    // A listing that could not be obtained (nullopt) is treated like one without the name, so both
    // log the same message.
    if (!listed.value_or(false)) {
        qCInfo(AppLog::ffmpeg).noquote() << QStringLiteral("硬件编码探测: ffmpeg 构建不含 %1，回退软编").arg(encoderName);
        return false;
    }
    // Spares a test encode when the device node is missing; encoders of other kinds skip this
    // check.
    if (EncoderProbeCommand::isVaapiEncoder(encoderName) && !QFileInfo::exists(options.vaapiDevice)) {
        qCInfo(AppLog::ffmpeg).noquote()
            << QStringLiteral("硬件编码探测: %1 需要 VA-API 设备 %2，未找到，回退软编").arg(encoderName, options.vaapiDevice);
        return false;
    }
    if (runTestEncode(encoderName)) {
        qCInfo(AppLog::ffmpeg).noquote() << QStringLiteral("硬件编码探测: %1 可用").arg(encoderName);
        return true;
    }
    qCInfo(AppLog::ffmpeg).noquote() << QStringLiteral("硬件编码探测: %1 试编码失败，回退软编").arg(encoderName);
    return false;
}

std::optional<bool> HardwareEncoderService::State::encoderListContains(const QString &encoderName)
{
    const std::optional<QString> listing =
        runProcessCollectStdout(EncoderProbeCommand::listArguments());
    if (!listing)
        return std::nullopt;
    // A plain substring test: a name inside a longer listed name is then decided by
    // the test encode.
    return listing->contains(encoderName);
}

bool HardwareEncoderService::State::runTestEncode(const QString &encoderName)
{
    return runProcess(EncoderProbeCommand::testEncodeArguments(encoderName, options.vaapiDevice));
}

bool HardwareEncoderService::State::startAndWait(QProcess &process, const QStringList &arguments)
{
    process.setProgram(toolLocator.ffmpegURL());
    process.setArguments(arguments);
    process.setProcessEnvironment(toolLocator.environment());
    // Never the terminal: a probe must not wait for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    ChildProcessLifetime::endWithThisProcess(process);
    process.start(QIODevice::ReadOnly);
    // The limit applies to the start and to the run separately: with 10000 ms, one process can
    // take about 20 s, plus up to 1 s after a kill.
    if (!process.waitForStarted(options.processTimeoutMs)) {
        qCWarning(AppLog::ffmpeg).noquote() << QStringLiteral("硬件编码探测进程启动失败: %1").arg(process.errorString());
        return false;
    }
    if (!process.waitForFinished(options.processTimeoutMs)) {
        qCWarning(AppLog::ffmpeg).noquote() << QStringLiteral("硬件编码探测进程 %1ms 内未结束，已终止: %2")
                                                   .arg(options.processTimeoutMs)
                                                   .arg(arguments.join(QLatin1Char(' ')));
        process.kill();
        // Gives the killed process a moment to be reaped before the caller destroys the QProcess.
        process.waitForFinished(1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool HardwareEncoderService::State::runProcess(const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    return startAndWait(process, arguments);
}

std::optional<QString> HardwareEncoderService::State::runProcessCollectStdout(const QStringList &arguments)
{
    QProcess process;
    if (!startAndWait(process, arguments))
        return std::nullopt;
    const QByteArray bytes = process.readAllStandardOutput();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so hasError() has to be asked after this line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

HardwareEncoderService::HardwareEncoderService(ToolLocator toolLocator)
    : HardwareEncoderService(std::move(toolLocator), Options{})
{
}

HardwareEncoderService::HardwareEncoderService(ToolLocator toolLocator, Options options)
    : m_state(std::make_shared<State>(std::move(toolLocator), std::move(options))),
      m_pool(std::make_unique<QThreadPool>())
{
    // One probe at a time: later asks queue behind it and then find the cache filled.
    m_pool->setMaxThreadCount(1);
}

HardwareEncoderService::~HardwareEncoderService()
{
    // Jobs still queued are run as well, not dropped, so this can last for several probes.
    m_pool->waitForDone();
}

QCoro::Task<bool> HardwareEncoderService::isEncoderAvailable(QString encoderName)
{
    // The probe is queued here, outside any coroutine frame; the coroutine only awaits it.
    std::shared_ptr<State> state = m_state;
    return awaitAnswer(QtConcurrent::run(m_pool.get(), [state, encoderName] { return state->availability(encoderName); }));
}

QCoro::Task<bool> HardwareEncoderService::isH264HardwareEncodingAvailable()
{
    return isEncoderAvailable(h264EncoderName());
}

QString HardwareEncoderService::h264EncoderName()
{
    return ExportParamsBuilder::hardwareEncoderName(ResolvedVideoCodec::h264);
}
