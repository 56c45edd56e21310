#pragma once

#include <exception>

// Thrown when an operation stops because its caller cancelled it. Cancellation
// by the user is never shown as an error: catch this before showing a failure.
class CancellationError : public std::exception
{
public:
    const char *what() const noexcept override { return "operation cancelled"; }
};
