#pragma once

#include "Models/AppearanceMode.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class ConfigStore;
class QLabel;
class SettingsFormSection;

// The appearance page: a segmented choice of follow the system, light or dark,
// and one line describing the stored mode. A choice goes straight to the
// configuration store, which saves it and applies it to every window.
class AppearanceConfigSection : public QWidget
{
    Q_OBJECT

public:
    explicit AppearanceConfigSection(ConfigStore *configStore, QWidget *parent = nullptr);

    AppButton *segment(AppearanceMode mode) const;
    QLabel *detailLabel() const { return m_detail; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<ConfigStore> m_store;
    SettingsFormSection *m_section = nullptr;
    QList<AppButton *> m_segments;
    QLabel *m_detail = nullptr;
};
