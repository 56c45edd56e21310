#pragma once

#include "Views/Shared/SettingsFormSection.h"

#include <QPointer>

class AppTextField;
class ConfigStore;
class QLabel;

// The Doubao API key: one masked field written through to the configuration
// store on every edit, exactly as typed, and (when asked) a hint while the key
// is blank. The key itself is kept by the store in the credential store.
class ApiConfigSection : public SettingsFormSection
{
    Q_OBJECT

public:
    ApiConfigSection(ConfigStore *configStore, bool showsStatusHints, QWidget *parent = nullptr);

    AppTextField *keyField() const { return m_field; }
    QLabel *missingHint() const { return m_hint; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<ConfigStore> m_store;
    bool m_showsStatusHints;
    QLabel *m_label = nullptr;
    AppTextField *m_field = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_footerText = nullptr;
};
