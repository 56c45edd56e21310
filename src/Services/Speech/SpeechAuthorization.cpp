/*
 * Grants recognition unconditionally: the request hands back the fixed status without awaiting
 * anything.
 */
#include "Services/Speech/SpeechAuthorization.h"

SpeechAuthorization::Status SpeechAuthorization::status()
{
    return Status::authorized;
}

QCoro::Task<SpeechAuthorization::Status> SpeechAuthorization::request()
{
    co_return status();
}

void SpeechAuthorization::openSystemSettings()
{
}
