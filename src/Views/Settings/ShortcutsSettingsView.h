#pragma once

#include "Models/Config/ShortcutConflict.h"
#include "Models/Config/ShortcutSlot.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class AppButton;
class ConfigStore;
class QLabel;

class SettingsFormSection;
class ShortcutInput;

// The shortcut page: one key field per configurable action, the clash of each
// slot under its field (another slot on the same key, a key the application
// keeps, a speed preset digit), a count of the clashing slots on top, and a
// reset to the default keys after a confirmation. Clashes are computed from
// the stored keys every time the page refreshes; nothing typed is refused.
class ShortcutsSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutsSettingsView(ConfigStore *configStore, QWidget *parent = nullptr);

    // The note shown under a slot for its clash.
    static QString conflictText(const ShortcutConflict &conflict);

    ShortcutInput *input(ShortcutSlot slot) const;
    // The clash note of a slot; empty when it has none.
    QString shownConflict(ShortcutSlot slot) const;
    // The summary line; empty while no slot clashes.
    QString shownSummary() const;
    AppButton *resetButton() const { return m_reset; }
    // The open reset confirmation, or null.
    QMessageBox *resetConfirmation() const { return m_confirmation; }

private:
    struct Row {
        ShortcutSlot slot;
        ShortcutInput *input;
        QWidget *conflictRow;
        QLabel *conflictIcon;
        QLabel *conflictLabel;
    };

    void refresh();
    void write(ShortcutSlot slot, const QString &text);
    void confirmReset();

    QPointer<ConfigStore> m_store;
    SettingsFormSection *m_summarySection = nullptr;
    QLabel *m_summaryIcon = nullptr;
    QLabel *m_summary = nullptr;
    SettingsFormSection *m_slotsSection = nullptr;
    SettingsFormSection *m_resetSection = nullptr;
    QList<Row> m_rows;
    AppButton *m_reset = nullptr;
    QPointer<QMessageBox> m_confirmation;
};
