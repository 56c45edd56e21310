#pragma once

#include <QString>

// A system error (an errno value) in words for the user: the system's own
// (strerror), except where the interface has words of its own, such as a full
// disk. The localization layer, which sits above this toolbox, supplies those
// words once it has a language. Any thread.
namespace SystemErrorText {

// Words of the interface for `error`, or an empty text for the system's own.
using Translator = QString (*)(int error);

QString of(int error);
void setTranslator(Translator translator);

} // namespace SystemErrorText
