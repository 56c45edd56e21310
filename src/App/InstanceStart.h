#pragma once

#include <QStringList>
#include <QtGlobal>

#include <chrono>

class ProfileLock;
class SingleInstanceChannel;

// What a start of Kadrel does about a Kadrel already running: hands its files
// to it, or runs itself — and never beside a live one on the same profile.
// A running one that does not take the files (stopped, hung, quitting too
// slowly) is named instead, and this start ends.
namespace InstanceStart {

enum class Outcome {
    run,              // this start holds the profile and becomes the running instance
    handedOver,       // a running instance took the files
    otherNotAnswering // one holds the profile but did not take them
};

struct Decision {
    Outcome outcome = Outcome::run;
    qint64 otherProcess = 0;   // the holder's id when another holds the profile
    bool otherStopped = false; // it is stopped (SIGSTOP), not only slow
};

struct Timing {
    // How long a running instance may take to answer: it answers from its
    // event loop at once unless it is busy.
    std::chrono::milliseconds handshake{1500};
    // How long a holder that took nothing is waited for, after that, to let
    // the profile go or to answer: one that is quitting closes its socket
    // first, then writes what is left and stops its work (at most
    // LocalJobRegistry::quitWaitLimit); one still starting answers once its
    // event loop runs.
    std::chrono::milliseconds quitting{3000};
};

// Hands `files` over through `channel` or takes `lock`. The lock's holder
// is asked first whether it is stopped: a stopped one cannot answer, and is
// named at once. A profile whose lock file cannot be made (a read-only home)
// does not keep Kadrel from running: the socket alone decides then.
Decision decide(SingleInstanceChannel &channel, ProfileLock &lock, const QStringList &files, Timing timing = {});

// "<the application's folder>/instance.lock", its folder made if need be.
QString lockFilePath();

} // namespace InstanceStart
