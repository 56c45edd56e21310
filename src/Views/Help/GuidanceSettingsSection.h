#pragma once

#include "Stores/GuidanceStore.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class QLabel;

// The first-run guides on the settings window's help page: what they are, a
// button per guide that shows it again, one that starts them all over, the
// tutorial window, and a note that a new major version shows them again.
// Reads nothing from the guidance store; its buttons act on it at once.
class GuidanceSettingsSection : public QWidget
{
    Q_OBJECT

public:
    using WindowOpener = std::function<void(const QString &windowId)>;

    GuidanceSettingsSection(GuidanceStore *store, WindowOpener openWindow, QWidget *parent = nullptr);

    // The review buttons in guide order (timeline, waveform, quick cut).
    const QList<AppButton *> &reviewButtons() const { return m_review; }
    AppButton *resetButton() const { return m_reset; }
    AppButton *tutorialButton() const { return m_tutorial; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<GuidanceStore> m_store;
    WindowOpener m_openWindow;
    QLabel *m_title = nullptr;
    QLabel *m_intro = nullptr;
    QList<AppButton *> m_review;
    AppButton *m_reset = nullptr;
    AppButton *m_tutorial = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_versionReset = nullptr;
};
