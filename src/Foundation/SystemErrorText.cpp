/*
 * Turns an error number into text, asking an installed function first and the C library second;
 * the function pointer is the shared state, exchanged atomically between threads.
 */
#include "Foundation/SystemErrorText.h"

#include <atomic>
#include <cstring>

namespace SystemErrorText {

namespace {
std::atomic<Translator> installed{nullptr};
} // namespace

QString of(int error)
{
    if (const Translator translator = installed.load(std::memory_order_acquire)) {
        if (QString words = translator(error); !words.isEmpty())
            return words;
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

void setTranslator(Translator translator)
{
    installed.store(translator, std::memory_order_release);
}

} // namespace SystemErrorText
