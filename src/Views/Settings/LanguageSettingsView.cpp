/*
 * Shows the language picker, the installed packs, the import and folder actions and a list of pack
 * problems, all read from the localization store. The constructor lays out containers that stay
 * for the life of the page and connects three store signals to refresh(), which rewrites the texts
 * and rebuilds the pack and issue rows from scratch. User actions go the other way: they call the
 * store and leave the redraw to its signals. Errors from importing or deleting a pack end in
 * present(). Pack rows carry object names and a property by which the lookup methods find them
 * again.
 */
#include "Views/Settings/LanguageSettingsView.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Desktop/FileRevealer.h"
#include "Foundation/FileDialogService.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Language.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LanguagePackError.h"
#include "Localization/LocalizationStore.h"
#include "Views/Shared/SettingsConfirmation.h"
#include "Views/Shared/SettingsForm.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Plain text format matters here: names, authors and messages can come from pack files, and markup
// in them is shown as typed instead of being rendered.
QLabel *textLabel(QWidget *parent, const QFont &font, const QColor &color, const QString &text = {})
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setText(text);
    Foreground::set(label, color);
    return label;
}

// Empties a layout but keeps the layout itself for refilling. takeAt() hands over the item, and a
// widget item does not own its widget, so both are deleted. For a nested layout the item is the
// layout, which is emptied first and then deleted as the item.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace

LanguageSettingsView::LanguageSettingsView(const SettingsEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    m_languageSection = form->addSection();
    auto *pickerRow = new QHBoxLayout();
    m_pickerLabel = new QLabel(m_languageSection);
    m_pickerLabel->setTextFormat(Qt::PlainText);
    m_pickerLabel->setFont(Typography::body());
    pickerRow->addWidget(m_pickerLabel, 1);
    m_picker = new QComboBox(m_languageSection);
    m_picker->setObjectName(QStringLiteral("languagePicker"));
    m_picker->setMinimumWidth(200);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickerRow->addWidget(m_picker);
    m_languageSection->addLayout(pickerRow);
    m_systemDetail = new QLabel(m_languageSection);
    m_systemDetail->setTextFormat(Qt::PlainText);
    m_systemDetail->setWordWrap(true);
    m_systemDetail->setFont(Typography::caption());
    m_languageSection->addRow(m_systemDetail);
    m_activeDetail = new QLabel(m_languageSection);
    m_activeDetail->setTextFormat(Qt::PlainText);
    m_activeDetail->setWordWrap(true);
    m_activeDetail->setFont(Typography::caption());
    m_languageSection->addRow(m_activeDetail);
    // `activated` reports choices made by the user, not index changes made in code, so refresh()
    // can set the index without writing a selection back.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_picker->itemData(index);
        // The system entry carries an empty string as its data, which tells it apart from the pack
        // entries.
        store().setSelection(id.toString().isEmpty() ? LocalizationStore::Selection::system()
                                                     : LocalizationStore::Selection::language(id.toString()));
    });

    m_packsSection = form->addSection();
    m_packRows = new QWidget(m_packsSection);
    auto *packRows = new QVBoxLayout(m_packRows);
    packRows->setContentsMargins(0, 0, 0, 0);
    packRows->setSpacing(10);
    m_packsSection->addRow(m_packRows);

    auto *actions = form->addSection();
    auto *actionRow = new QHBoxLayout();
    actionRow->setSpacing(12);
    actionRow->addStretch(1);
    m_import = new AppButton(QString(), AppButtonStyle::secondary(), actions);
    m_import->setObjectName(QStringLiteral("importPack"));
    m_import->setSystemImage(QStringLiteral("square.and.arrow.down"));
    // Without an open panel there is nothing to import from.
    m_import->setVisible(m_environment.fileDialogs != nullptr);
    // A successful import needs no redraw here; the store's signals bring it about.
    connect(m_import, &QAbstractButton::clicked, this, &LanguageSettingsView::importPack);
    actionRow->addWidget(m_import);
    m_reveal = new AppButton(QString(), AppButtonStyle::quiet(), actions);
    m_reveal->setObjectName(QStringLiteral("revealPacks"));
    m_reveal->setSystemImage(QStringLiteral("folder"));
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { FileRevealer::reveal(store().packsDirectory()); });
    actionRow->addWidget(m_reveal);
    actionRow->addStretch(1);
    actions->addLayout(actionRow);

    m_issuesSection = form->addSection();
    m_issueRows = new QWidget(m_issuesSection);
    auto *issueRows = new QVBoxLayout(m_issueRows);
    issueRows->setContentsMargins(0, 0, 0, 0);
    issueRows->setSpacing(8);
    m_issuesSection->addRow(m_issueRows);

    LocalizationStore *localization = &store();
    // Any of the three signals leads to a full refresh(), so it has to give the same page however
    // often it runs.
    connect(localization, &LocalizationStore::revisionChanged, this, &LanguageSettingsView::refresh);
    connect(localization, &LocalizationStore::catalogChanged, this, &LanguageSettingsView::refresh);
    connect(localization, &LocalizationStore::selectionChanged, this, &LanguageSettingsView::refresh);
    refresh();
}

// Can run while the picker is still delivering the user's choice, since setting the selection
// makes the store signal. The picker is therefore changed as little as possible, while the pack
// and issue rows are simply rebuilt.
void LanguageSettingsView::refresh()
{
    namespace K = L10nKeys::Language;
    LocalizationStore &localization = store();
    m_languageSection->setHeader(L10n::text(K::sectionTitle));
    m_pickerLabel->setText(L10n::text(K::pickerLabel));
    m_picker->setAccessibleName(m_pickerLabel->text());
    {
        // Keeps clearing, refilling and reselecting from being announced as changes; the block
        // ends with this scope, before the other texts are set.
        const QSignalBlocker blocker(m_picker);
        // Items are replaced only when they change: the picker may be in the
        // middle of reporting the choice that led here.
        QList<QPair<QString, QString>> items{{L10n::text(K::system), QString()}};
        for (const LanguagePack &pack : localization.allPacks())
            items.append({pack.identityDescription(), pack.id});
        // The counts are compared first, so the loop can use one index for both lists. A different
        // title is enough to refill, which covers a language change that renames the system entry.
        bool same = m_picker->count() == items.size();
        for (int i = 0; same && i < items.size(); ++i)
            same = m_picker->itemText(i) == items[i].first && m_picker->itemData(i).toString() == items[i].second;
        if (!same) {
            m_picker->clear();
            for (const auto &[title, id] : std::as_const(items))
                m_picker->addItem(title, id);
        }
        const LocalizationStore::Selection &selection = localization.selection();
        // Index 0 is the system entry and packs follow from 1, so the second pack is at index 2.
        // findData() gives -1 for a selected language that has no entry, and the picker then shows
        // index 0.
        const int index = selection.isSystem() ? 0 : m_picker->findData(selection.languageID());
        m_picker->setCurrentIndex(index < 0 ? 0 : index);
    }
    m_systemDetail->setText(L10n::text(K::systemDetail));
    Foreground::set(m_systemDetail, Palette::textSecondary());
    // There may be no active pack; the line then names the bare language ID.
    const LanguagePack *active = localization.activePack();
    m_activeDetail->setText(
        L10n::text(K::activeDetail, {active ? active->identityDescription() : localization.activeLanguageID()}));
    Foreground::set(m_activeDetail, Palette::textTertiary());

    m_packsSection->setHeader(L10n::text(K::packsTitle));
    m_packsSection->setFooter(L10n::text(K::packsFooter));
    m_import->setText(L10n::text(K::packsImport));
    m_reveal->setText(L10n::text(K::packsReveal));
    rebuildPacks();
    rebuildIssues();
}

// Deletes the old rows and makes one per pack in the store's order. Pointers to earlier rows or
// their buttons are invalid after this call.
void LanguageSettingsView::rebuildPacks()
{
    namespace K = L10nKeys::Language;
    LocalizationStore &localization = store();
    clearLayout(m_packRows->layout());
    for (const LanguagePack &pack : localization.allPacks()) {
        auto *row = new QWidget(m_packRows);
        // completenessLine() and deleteButton() find the row by this name, and shownPackIds()
        // reads the property below, so these must change together.
        row->setObjectName(QStringLiteral("pack.") + pack.id);
        row->setProperty("packId", pack.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(10);
        auto *column = new QVBoxLayout();
        column->setSpacing(3);
        auto *title = new QHBoxLayout();
        title->setSpacing(6);
        title->addWidget(textLabel(row, Typography::body(), Palette::textPrimary(), pack.name));
        title->addWidget(new Badge(L10n::text(pack.isBuiltIn() ? K::packsBuiltin : K::packsImported), QString(),
                                   Badge::Tone::neutral, row));
        title->addStretch(1);
        column->addLayout(title);
        column->addWidget(textLabel(row, Typography::caption(), Palette::textSecondary(), pack.identityDescription()));
        auto *meta = new QHBoxLayout();
        meta->setSpacing(8);
        meta->addWidget(
            textLabel(row, Typography::micro(), Palette::textTertiary(), L10n::text(K::packsVersion, {pack.version})));
        if (pack.author && !pack.author->isEmpty())
            meta->addWidget(
                textLabel(row, Typography::micro(), Palette::textTertiary(), L10n::text(K::packsAuthor, {*pack.author})));
        meta->addStretch(1);
        column->addLayout(meta);
        const LanguagePackCompleteness completeness = localization.completeness(pack);
        if (!completeness.isComplete()) {
            // Rounded to the nearest whole percent: a ratio of 0.876 shows as 88. The count of
            // missing entries is passed along, so a ratio of 0.997, shown as 100, still tells that
            // something is missing.
            const qint64 percent = std::llround(completeness.ratio() * 100.0);
            QLabel *label = textLabel(row, Typography::micro(), Palette::warning(),
                                      L10n::text(K::packsCompleteness, {percent, qint64(completeness.missing)}));
            label->setObjectName(QStringLiteral("completeness"));
            column->addWidget(label);
        }
        line->addLayout(column, 1);
        // Built-in packs get no delete button, which is why deleteButton() returns null for them.
        if (!pack.isBuiltIn()) {
            AppButtonStyle style;
            style.variant = ButtonVariant::danger;
            style.size = ButtonSize::sm;
            style.shape = ButtonShape::icon;
            auto *remove = new AppButton(QString(), style, row);
            remove->setObjectName(QStringLiteral("deletePack"));
            remove->setSystemImage(QStringLiteral("trash"));
            remove->setToolTip(L10n::text(K::packsDelete));
            remove->setAccessibleName(L10n::text(K::packsDelete));
            // A copy of the ID, so the click handler does not depend on the pack object from this
            // loop.
            const QString id = pack.id;
            connect(remove, &QAbstractButton::clicked, this, [this, id] { requestDeletion(id); });
            line->addWidget(remove, 0, Qt::AlignTop);
        }
        m_packRows->layout()->addWidget(row);
    }
}

// The section is hidden when the store has no issues, and showsIssues() relies on that flag. The
// header carries the number of issues, so it is set again on each rebuild.
void LanguageSettingsView::rebuildIssues()
{
    const QList<LanguagePackIssue> &issues = store().issues();
    m_issuesSection->setVisible(!issues.isEmpty());
    m_issuesSection->setHeader(L10n::text(L10nKeys::Language::issuesTitle, {qint64(issues.size())}));
    clearLayout(m_issueRows->layout());
    for (const LanguagePackIssue &issue : issues) {
        auto *entry = new QWidget(m_issueRows);
        auto *column = new QVBoxLayout(entry);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        QFont name = Typography::caption();
        name.setWeight(QFont::Medium);
        column->addWidget(textLabel(entry, name, Palette::textPrimary(), issue.fileName()));
        QLabel *message = textLabel(entry, Typography::micro(), Palette::warning(), issue.message());
        message->setWordWrap(true);
        column->addWidget(message);
        m_issueRows->layout()->addWidget(entry);
    }
}

// Does nothing without a dialog service or when no file is chosen. An exception from the store is
// caught here and shown as an alert, so it does not escape into Qt's signal delivery.
void LanguageSettingsView::importPack()
{
    if (!m_environment.fileDialogs)
        return;
    const std::optional<QString> path = m_environment.fileDialogs->chooseOpenURL(
        {QStringLiteral("json")}, L10n::text(L10nPlatformKeys::FileDialog::languagePacks),
        L10n::text(L10nKeys::Language::packsImport));
    if (!path)
        return;
    try {
        store().importPack(*path);
    } catch (const std::exception &error) {
        present(error, L10nKeys::Language::importErrorTitle);
    }
}

void LanguageSettingsView::requestDeletion(const QString &packId)
{
    namespace K = L10nKeys::Language;
    // The ID stands in for the name if the pack is no longer in the store.
    QString name = packId;
    for (const LanguagePack &pack : store().allPacks()) {
        if (pack.id == packId)
            name = pack.name;
    }
    // The pack is deleted in the callback, not here. `packId` is captured by value because the
    // caller's string may be gone when the user confirms.
    m_confirmation = SettingsConfirmation::open(this, L10n::text(K::packsDeleteConfirmTitle),
                                                L10n::text(K::packsDeleteConfirmMessage, {name}),
                                                L10n::text(K::packsDelete), [this, packId] {
                                                    // The try block belongs inside the callback: one
                                                    // around open() would not cover a callback that runs
                                                    // later.
                                                    try {
                                                        store().deletePack(packId);
                                                    } catch (const std::exception &error) {
                                                        present(error, K::deleteErrorTitle);
                                                    }
                                                });
}

void LanguageSettingsView::present(const std::exception &error, const L10nKey &titleKey)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing;
    // those show their what() text, read as UTF-8.
    const auto *packError = dynamic_cast<const LanguagePackError *>(&error);
    const QString message = packError ? packError->localizedMessage() : QString::fromUtf8(error.what());
    // An alert still open from an earlier failure is closed first, so messages do not pile up.
    if (m_alert)
        m_alert->close();
    m_alert = SettingsConfirmation::alert(this, L10n::text(titleKey), message);
}

// Reads the IDs from the row widgets rather than the store, so it tells what the page shows.
// Children without the property are skipped.
QStringList LanguageSettingsView::shownPackIds() const
{
    QStringList ids;
    for (QWidget *row : m_packRows->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant id = row->property("packId");
        if (id.isValid())
            ids.append(id.toString());
    }
    return ids;
}

// Empty both for an unknown pack and for a complete one, as a complete pack's row has no such
// label.
QString LanguageSettingsView::completenessLine(const QString &packId) const
{
    auto *row = m_packRows->findChild<QWidget *>(QStringLiteral("pack.") + packId, Qt::FindDirectChildrenOnly);
    auto *label = row ? row->findChild<QLabel *>(QStringLiteral("completeness")) : nullptr;
    return label ? label->text() : QString();
}

AppButton *LanguageSettingsView::deleteButton(const QString &packId) const
{
    auto *row = m_packRows->findChild<QWidget *>(QStringLiteral("pack.") + packId, Qt::FindDirectChildrenOnly);
    return row ? row->findChild<AppButton *>(QStringLiteral("deletePack")) : nullptr;
}

// Tests the section's own flag, so the answer does not depend on the page being on screen.
bool LanguageSettingsView::showsIssues() const
{
    return !m_issuesSection->isHidden();
}
