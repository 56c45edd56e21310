#include "App/InstanceStart.h"

#include "App/SingleInstanceChannel.h"
#include "Foundation/AppDataFolder.h"
#include "Foundation/AppLog.h"
#include "Platform/ProfileLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <algorithm>

namespace InstanceStart {

namespace {

Decision notAnswering(const ProfileLock &lock)
{
    Decision decision;
    decision.outcome = Outcome::otherNotAnswering;
    decision.otherProcess = lock.otherProcess();
    decision.otherStopped = ProfileLock::isStopped(lock.otherProcess());
    qCWarning(AppLog::general).noquote()
        << QStringLiteral("Kadrel is running on this profile (process %1%2) and did not take the files")
               .arg(decision.otherProcess)
               .arg(decision.otherStopped ? QStringLiteral(", stopped") : QString());
    return decision;
}

} // namespace

Decision decide(SingleInstanceChannel &channel, ProfileLock &lock, const QStringList &files, Timing timing)
{
    const ProfileLock::State first = lock.tryLock();
    if (first == ProfileLock::State::heldByOther && ProfileLock::isStopped(lock.otherProcess()))
        return notAnswering(lock);
    // Held here (nobody has the profile) or not: a Kadrel of another profile
    // may still be listening for this user, and it takes the files as always.
    if (channel.sendToRunningInstance(files, int(timing.handshake.count()))) {
        lock.unlock();
        return {Outcome::handedOver};
    }
    if (first == ProfileLock::State::held)
        return {Outcome::run};
    if (first == ProfileLock::State::unavailable) {
        qCWarning(AppLog::general).noquote()
            << QStringLiteral("the profile cannot be locked (%1): %2").arg(lock.path(), lock.error());
        return {Outcome::run};
    }
    // A holder that is quitting lets go within moments, and one still starting
    // answers once its event loop runs; a hung or stopped one does neither.
    const QDeadlineTimer deadline(timing.quitting);
    while (true) {
        const ProfileLock::State state = lock.tryLock();
        if (state == ProfileLock::State::held || state == ProfileLock::State::unavailable)
            return {Outcome::run};
        if (deadline.hasExpired() || ProfileLock::isStopped(lock.otherProcess()))
            return notAnswering(lock);
        const qint64 wait = std::min<qint64>(deadline.remainingTime(), timing.handshake.count());
        QDeadlineTimer attempt(wait);
        if (channel.sendToRunningInstance(files, int(wait))) {
            lock.unlock();
            return {Outcome::handedOver};
        }
        // Nobody listens (it has closed its socket): the lock is looked at again shortly.
        if (!attempt.hasExpired())
            QThread::msleep(20);
    }
}

QString lockFilePath()
{
    const QString folder = AppDataFolder::path();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/instance.lock");
}

} // namespace InstanceStart
