#pragma once

#include <QCoroTask>

// The permission for on-device recognition, which pocketsphinx runs here: always "authorized".
//
// Recognition on this system runs entirely in the application's own process with
// a model installed from the distribution, so there is nothing for the user to
// grant: the permission is always given. The three operations stay so that the
// readiness gate and the pipeline ask the same questions whatever the back end.
class SpeechAuthorization
{
public:
    enum class Status { notDetermined, denied, restricted, authorized };

    // The permission now; read afresh on every call.
    static Status status();

    // Asks for the permission and answers what was decided; never fails. No prompt
    // is ever shown here, the answer is the current status.
    static QCoro::Task<Status> request();

    // Opens the system page where the permission is granted. There is no such page
    // here and the status is never refused, so nobody is sent there: it does nothing.
    static void openSystemSettings();
};
