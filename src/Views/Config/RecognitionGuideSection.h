#pragma once

#include "Views/Shared/SettingsFormSection.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class AppButton;
class ConfigStore;
class QLabel;

// Points to the setup guide and says in one line whether the Doubao path is
// completely configured (API key and the chosen storage's required fields).
// It reads the configuration only.
class RecognitionGuideSection : public SettingsFormSection
{
    Q_OBJECT

public:
    RecognitionGuideSection(ConfigStore *configStore, std::function<void(const QString &windowId)> openWindow,
                            QWidget *parent = nullptr);

    // The display texts of what is missing, API key first.
    QStringList missingItems() const;
    AppButton *openButton() const { return m_open; }
    QLabel *statusLabel() const { return m_status; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<ConfigStore> m_store;
    std::function<void(const QString &)> m_openWindow;
    QLabel *m_titleIcon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    AppButton *m_open = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_status = nullptr;
};
