#pragma once

#include "Models/Config/HelpReference.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class ConfigStore;
class QLabel;
class QVBoxLayout;

// The shortcut reference as one view, in the help window and embedded at the
// foot of the settings window's help page. It redraws from the configuration
// whenever a shortcut, the speed presets or the interface language change,
// so it always describes the current set-up. Configurable keys are drawn in
// the accent colour. Embedded, it has no title and no tutorial button.
class HelpContentView : public QWidget
{
    Q_OBJECT

public:
    using WindowOpener = std::function<void(const QString &windowId)>;

    HelpContentView(ConfigStore *configStore, WindowOpener openWindow, bool embedded, QWidget *parent = nullptr);

    bool isEmbedded() const { return m_embedded; }
    // The sections as last drawn.
    const QList<HelpReference::Section> &shownSections() const { return m_sections; }
    QString shownSubtitle() const;
    // Null when embedded.
    QLabel *titleLabel() const { return m_title; }
    AppButton *tutorialButton() const { return m_tutorial; }
    // The caps rows as drawn, in order: their accessible names.
    QStringList capsAccessibleNames() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<ConfigStore> m_config;
    WindowOpener m_openWindow;
    bool m_embedded = false;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    AppButton *m_tutorial = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyHost = nullptr;
    QList<HelpReference::Section> m_sections;
    QList<QWidget *> m_capsRows;
};
