/*
 * Shows an editable row for each shortcut slot, with conflict warnings and a reset button. Data
 * runs in a circle: a row commits its text to write(), which updates the store, and the store's
 * change signal calls refresh(), which recomputes the conflicts and refills the rows. Nothing else
 * writes to the rows, so edits, resets and changes made elsewhere are shown in the same way. The
 * widgets are built once in the constructor; refresh() only changes their contents and visibility.
 */
#include "Views/Settings/ShortcutsSettingsView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Shortcuts.h"
#include "Localization/LocalizationStore.h"
#include "Models/Config/ShortcutConflictAnalyzer.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Settings/ShortcutInput.h"
#include "Views/Shared/SettingsConfirmation.h"
#include "Views/Shared/SettingsForm.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

QLabel *warningIcon(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setFixedSize(12, 12);
    return icon;
}

QLabel *warningText(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::caption());
    return label;
}

// Called on every refresh, not just at creation, so the icon is rendered again with the current
// warning colour and the screen's pixel ratio.
void paintWarning(QLabel *icon, QLabel *text)
{
    icon->setPixmap(AppIcons::tinted(QStringLiteral("exclamationmark.triangle.fill"), 11, Palette::warning(),
                                     icon->devicePixelRatioF()));
    Foreground::set(text, Palette::warning());
}

} // namespace

ShortcutsSettingsView::ShortcutsSettingsView(ConfigStore *configStore, QWidget *parent)
    : QWidget(parent)
    , m_store(configStore)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    m_summarySection = form->addSection();
    auto *summaryRow = new QHBoxLayout();
    summaryRow->setSpacing(4);
    m_summaryIcon = warningIcon(m_summarySection);
    m_summary = warningText(m_summarySection);
    m_summary->setObjectName(QStringLiteral("conflictSummary"));
    summaryRow->addWidget(m_summaryIcon, 0, Qt::AlignVCenter);
    summaryRow->addWidget(m_summary, 1, Qt::AlignVCenter);
    m_summarySection->addLayout(summaryRow);

    m_slotsSection = form->addSection();
    // Each slot gets a cell holding the input and, below it, a warning row that takes no space
    // while hidden.
    for (ShortcutSlot slot : ShortcutSlots::all()) {
        auto *cell = new QWidget(m_slotsSection);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // The slot is captured by value because the callback outlives this loop iteration.
        auto *input = new ShortcutInput([this, slot](const QString &text) { write(slot, text); }, cell);
        input->setObjectName(QStringLiteral("shortcut.") + rawValue(slot));
        column->addWidget(input);
        auto *conflictRow = new QWidget(cell);
        auto *conflictLayout = new QHBoxLayout(conflictRow);
        conflictLayout->setContentsMargins(0, 0, 0, 0);
        conflictLayout->setSpacing(6);
        QLabel *icon = warningIcon(conflictRow);
        QLabel *text = warningText(conflictRow);
        conflictLayout->addWidget(icon, 0, Qt::AlignVCenter);
        conflictLayout->addWidget(text, 1, Qt::AlignVCenter);
        conflictRow->hide();
        column->addWidget(conflictRow);
        m_slotsSection->addRow(cell);
        // The row keeps plain pointers; the widgets belong to the cell through their parents.
        m_rows.append({slot, input, conflictRow, icon, text});
    }

    m_resetSection = form->addSection();
    AppButtonStyle danger;
    danger.variant = ButtonVariant::danger;
    m_reset = new AppButton(QString(), danger, m_resetSection);
    m_reset->setObjectName(QStringLiteral("shortcutsReset"));
    m_reset->setSystemImage(QStringLiteral("arrow.counterclockwise"));
    connect(m_reset, &QAbstractButton::clicked, this, &ShortcutsSettingsView::confirmReset);
    auto *resetRow = new QHBoxLayout();
    resetRow->addWidget(m_reset);
    resetRow->addStretch(1);
    m_resetSection->addLayout(resetRow);

    if (m_store)
        connect(m_store, &ConfigStore::shortcutsChanged, this, &ShortcutsSettingsView::refresh);
    // A language change runs the same refresh, which is why the constructor leaves the labels and
    // the reset button without text.
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &ShortcutsSettingsView::refresh);
    refresh();
}

// Words one conflict for the row of the slot that has it. A duplicate names the other slots by
// their translated labels, joined into a list in the current language.
QString ShortcutsSettingsView::conflictText(const ShortcutConflict &conflict)
{
    namespace K = L10nKeys::Shortcuts;
    switch (conflict.kind) {
    case ShortcutConflict::Kind::duplicate: {
        QStringList labels;
        for (ShortcutSlot other : conflict.others)
            labels.append(L10n::text(ShortcutSlots::labelKey(other)));
        return L10n::text(K::conflictWithOthers, {FormatArg(L10n::list(labels))});
    }
    case ShortcutConflict::Kind::fixed:
        // A fixed shortcut without a label leaves the argument empty instead of reading a missing
        // value.
        return L10n::text(K::conflictWithFixed,
                          {FormatArg(conflict.fixedLabel ? L10n::text(*conflict.fixedLabel) : QString())});
    case ShortcutConflict::Kind::speedPreset:
        return L10n::text(K::conflictWithSpeedPreset);
    }
    return {};
}

ShortcutInput *ShortcutsSettingsView::input(ShortcutSlot slot) const
{
    for (const Row &row : m_rows) {
        if (row.slot == slot)
            return row.input;
    }
    return nullptr;
}

QString ShortcutsSettingsView::shownConflict(ShortcutSlot slot) const
{
    // isHidden() tells whether the row itself was hidden, so the answer also holds while the page
    // is not on screen; isVisible() would be false then.
    for (const Row &row : m_rows) {
        if (row.slot == slot)
            return row.conflictRow->isHidden() ? QString() : row.conflictLabel->text();
    }
    return {};
}

QString ShortcutsSettingsView::shownSummary() const
{
    return m_summarySection->isHidden() ? QString() : m_summary->text();
}

// Brings all texts, values and warnings in line with the store and the language. It can run at any
// time after the constructor has filled m_rows.
void ShortcutsSettingsView::refresh()
{
    namespace K = L10nKeys::Shortcuts;
    // Without a store the page shows default shortcuts, and write() drops edits.
    const Shortcuts shortcuts = m_store ? m_store->shortcuts() : Shortcuts();
    const auto conflicts = ShortcutConflictAnalyzer::conflicts(shortcuts);

    m_summarySection->setVisible(!conflicts.empty());
    // The number is that of the entries in conflicts, which are looked up by slot below: two slots
    // with an entry each give 2.
    m_summary->setText(L10n::plural(K::conflictSummary, qint64(conflicts.size())));
    paintWarning(m_summaryIcon, m_summary);

    m_slotsSection->setHeader(L10n::text(K::sectionTitle));
    m_slotsSection->setFooter(L10n::text(K::sectionFooter));
    for (const Row &row : std::as_const(m_rows)) {
        row.input->setLabel(L10n::text(ShortcutSlots::labelKey(row.slot)));
        row.input->setPlaceholder(L10n::text(ShortcutSlots::placeholderKey(row.slot)));
        // This also renews the text that the input compares its draft with, so a value just
        // committed is not committed again.
        row.input->setValue(ShortcutSlots::value(row.slot, shortcuts));
        const auto found = conflicts.find(row.slot);
        // Both cases are set each time, so a warning disappears as soon as its conflict is
        // resolved.
        row.conflictRow->setVisible(found != conflicts.end());
        row.conflictLabel->setText(found != conflicts.end() ? conflictText(found->second) : QString());
        paintWarning(row.conflictIcon, row.conflictLabel);
    }

    m_resetSection->setFooter(L10n::text(K::resetFooter));
    m_reset->setText(L10n::text(K::resetButton));
}

// Changes one slot in a copy of the current shortcuts and hands back the whole set, so the other
// slots keep their values. The page itself is updated by the store's signal, not here.
void ShortcutsSettingsView::write(ShortcutSlot slot, const QString &text)
{
    if (!m_store)
        return;
    Shortcuts shortcuts = m_store->shortcuts();
    ShortcutSlots::setValue(slot, text, shortcuts);
    m_store->updateShortcuts(shortcuts);
}

// Opens the confirmation and returns; the reset happens in the callback, which replaces every slot
// with its default in one update.
void ShortcutsSettingsView::confirmReset()
{
    namespace K = L10nKeys::Shortcuts;
    m_confirmation = SettingsConfirmation::open(this, L10n::text(K::resetConfirmTitle), L10n::text(K::resetConfirmMessage),
                                                L10n::text(L10nKeys::Common::resetDefault), [this] {
                                                    // The store is tested when the callback runs, since
                                                    // a page without one can still open the
                                                    // confirmation.
                                                    if (m_store)
                                                        m_store->updateShortcuts(Shortcuts());
                                                });
}
