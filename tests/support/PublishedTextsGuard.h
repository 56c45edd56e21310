#pragma once

#include "Localization/L10nRuntimeSnapshot.h"

// Puts the interface texts published for every thread back as they were when
// it was made. Every LocalizationStore publishes its language's texts for the
// whole process when it is made and at each change (the application's shared
// store from its first use on), so a test that makes one or changes the shared
// one's language holds a guard from before that.
class PublishedTextsGuard
{
public:
    PublishedTextsGuard() = default;
    PublishedTextsGuard(const PublishedTextsGuard &) = delete;
    PublishedTextsGuard &operator=(const PublishedTextsGuard &) = delete;
    ~PublishedTextsGuard() { L10nRuntimeSnapshot::shared().publish(m_saved.strings, m_saved.locale); }

private:
    const L10nRuntimeSnapshot::State m_saved = L10nRuntimeSnapshot::shared().state();
};
