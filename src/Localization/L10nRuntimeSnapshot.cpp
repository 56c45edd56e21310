/*
 * Serves interface texts from a process-wide instance whose table is replaced as a whole by
 * publish(). Until the first publish() the table is empty, so text() answers with the raw key.
 * publish() also hooks these texts into the system error wording, which looks up its words through
 * the same instance.
 */
#include "Localization/L10nRuntimeSnapshot.h"

#include "Foundation/SystemErrorText.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/TextFormatter.h"

#include <cerrno>

namespace {

// The interface's words for the system errors it names: a full disk is told in
// the words the export uses for it.
QString systemErrorWords(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return L10nRuntimeSnapshot::shared().text(L10nKeys::Reason::diskFull.rawValue());
    return {};
}

} // namespace

L10nRuntimeSnapshot &L10nRuntimeSnapshot::shared()
{
    static L10nRuntimeSnapshot instance;
    return instance;
}

void L10nRuntimeSnapshot::publish(QHash<QString, L10nEntry> strings, const QLocale &locale)
{
    // Built before the lock is taken, so readers wait only for the pointer swap.
    auto next = std::make_shared<const State>(State{std::move(strings), locale});
    SystemErrorText::setTranslator(&systemErrorWords);
    QWriteLocker lock(&m_lock);
    m_state = std::move(next);
}

QString L10nRuntimeSnapshot::text(const QString &rawKey, const QList<FormatArg> &arguments) const
{
    std::shared_ptr<const State> state;
    {
        QReadLocker lock(&m_lock);
        // This reference keeps the old table alive if publish() replaces it during the lookup.
        state = m_state;
    }
    const auto it = state->strings.constFind(rawKey);
    if (it == state->strings.constEnd())
        return rawKey;
    const QString &templateText = it->templateText();
    if (arguments.isEmpty())
        return templateText;
    return TextFormatter::format(templateText, arguments, state->locale);
}

QLocale L10nRuntimeSnapshot::locale() const
{
    QReadLocker lock(&m_lock);
    return m_state->locale;
}

L10nRuntimeSnapshot::State L10nRuntimeSnapshot::state() const
{
    QReadLocker lock(&m_lock);
    return *m_state;
}
