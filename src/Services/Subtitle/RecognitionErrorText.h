#pragma once

#include <QString>

#include <exception>

namespace RecognitionErrorText {

// The text a recognition run shows and logs for a failure: the error's own
// description for the project's error types, the system's text for a system
// error (a file that cannot be read), "cancelled" for a cancellation, and
// what() for anything else.
QString describe(const std::exception_ptr &error);

// Whether the failure is an E (or derives from it).
template <typename E>
bool holds(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace RecognitionErrorText
