/*
 * Shows the saved export presets as a scrolling list, with a menu for the default export type
 * above it and import, export and add buttons below. A click leads to a sheet, a dialog or a file
 * panel, and the outcome goes to the preset store as a coroutine. The widgets are not edited after
 * such a call: the store's change signals lead back to refresh or one of its parts, which read the
 * state anew. Import and export go through UserPresetTransfer and report in an alert. Without a
 * store the page still opens, with an empty list.
 */
#include "Views/Settings/MyPresetsSettingsView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/FileDialogService.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/TemplateManager.h"
#include "Localization/L10nPlatformKeys.h"
#include "Localization/LocalizationStore.h"
#include "Models/Config/UserPresetSummary.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/LocalizedDomain.h"
#include "Planning/ExportParamsBuilder.h"
#include "Planning/UserPresetTransfer.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Export/ExportParamsSheet.h"
#include "Views/Shared/SettingsConfirmation.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>
#include <algorithm>

namespace {

namespace K = L10nKeys::TemplateManager;

// One preset of the list, on a rounded outline.
class PresetRow : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The one pixel pen is centred on the path, so the rectangle is inset by half a pixel to keep
    // the stroke inside the widget and on whole pixels. A row of 200 by 40 is outlined from (0.5,
    // 0.5) to (199.5, 39.5).
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::separator(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};


// Shared by the text buttons and the icon button of a row, so that they differ in shape alone and
// keep one size and tone.
AppButtonStyle rowButtonStyle(ButtonShape shape)
{
    AppButtonStyle style = AppButtonStyle::quiet().withSize(ButtonSize::sm).withShape(shape);
    style.tone = DangerTone::quiet;
    return style;
}

} // namespace

// Creates the widgets without texts, connects the signals, and ends with refresh, which supplies
// the texts and the list. The order matters: refresh touches the labels, buttons, menu and list
// layout without checking that they exist.
MyPresetsSettingsView::MyPresetsSettingsView(UserPresetStore *presetStore, VideoStore *videoStore,
                                             FileDialogService *fileDialogs, QWidget *parent)
    : QWidget(parent)
    , m_store(presetStore)
    , m_videoStore(videoStore)
    , m_fileDialogs(fileDialogs)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The default export type row.
    auto *defaultRow = new QHBoxLayout();
    defaultRow->setContentsMargins(16, 10, 16, 10);
    defaultRow->setSpacing(12);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(4);
    m_defaultTitle = new QLabel(this);
    QFont titleFont = Typography::body();
    titleFont.setWeight(QFont::DemiBold);
    m_defaultTitle->setFont(titleFont);
    m_defaultHelp = new QLabel(this);
    m_defaultHelp->setFont(Typography::caption());
    m_defaultHelp->setWordWrap(true);
    // Plain text keeps Qt from reading a string that looks like markup as rich text.
    for (QLabel *label : {m_defaultTitle, m_defaultHelp})
        label->setTextFormat(Qt::PlainText);
    texts->addWidget(m_defaultTitle);
    texts->addWidget(m_defaultHelp);
    defaultRow->addLayout(texts, 1);
    m_defaultType = new QToolButton(this);
    m_defaultType->setObjectName(QStringLiteral("defaultExportType"));
    m_defaultType->setPopupMode(QToolButton::InstantPopup);
    m_defaultType->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_defaultType->setMinimumWidth(100);
    // One menu, owned by the button, serves for the page's lifetime. rebuildDefaultMenu fetches it
    // through menu() and refills it, so it has to be set before the first refresh.
    m_defaultType->setMenu(new QMenu(m_defaultType));
    defaultRow->addWidget(m_defaultType, 0, Qt::AlignVCenter);
    layout->addLayout(defaultRow);

    m_saveError = new QLabel(this);
    m_saveError->setObjectName(QStringLiteral("presetSaveError"));
    m_saveError->setTextFormat(Qt::PlainText);
    m_saveError->setWordWrap(true);
    m_saveError->setFont(Typography::caption());
    m_saveError->setContentsMargins(16, 0, 16, 8);
    m_saveError->hide();
    layout->addWidget(m_saveError);

    layout->addWidget(new DividerLine(this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport and there is no horizontal bar, so a long
    // summary has to be elided by its label instead of being scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows and the empty state are made as direct children of this widget. rowCount, rowName,
    // rowSummary and showsEmptyState search just that level, so wrapping the rows in another
    // widget would hide them from those methods.
    m_listContent = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listContent);
    m_list->setContentsMargins(16, 16, 16, 16);
    m_list->setSpacing(8);
    scroll->setWidget(m_listContent);
    layout->addWidget(scroll, 1);

    layout->addWidget(new DividerLine(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    footer->addStretch(1);
    m_import = new AppButton(QString(), AppButtonStyle::quiet(), this);
    m_import->setObjectName(QStringLiteral("importPresets"));
    m_import->setSystemImage(QStringLiteral("square.and.arrow.down"));
    m_exportAll = new AppButton(QString(), AppButtonStyle::quiet(), this);
    m_exportAll->setObjectName(QStringLiteral("exportPresets"));
    m_exportAll->setSystemImage(QStringLiteral("square.and.arrow.up"));
    m_add = new AppButton(QString(), AppButtonStyle::secondary(), this);
    m_add->setObjectName(QStringLiteral("addPreset"));
    m_add->setSystemImage(QStringLiteral("plus"));
    // The transfers need the file panels; without them the buttons would do nothing.
    m_import->setVisible(m_fileDialogs);
    m_exportAll->setVisible(m_fileDialogs);
    connect(m_import, &QAbstractButton::clicked, this, &MyPresetsSettingsView::importPresets);
    connect(m_exportAll, &QAbstractButton::clicked, this, &MyPresetsSettingsView::exportAll);
    connect(m_add, &QAbstractButton::clicked, this, &MyPresetsSettingsView::createNew);
    footer->addWidget(m_import);
    footer->addWidget(m_exportAll);
    footer->addWidget(m_add);
    layout->addLayout(footer);

    // A change of the presets rebuilds the whole page, while a change of the default or of the
    // save error touches its own part and leaves the rows in place.
    if (m_store) {
        connect(m_store, &UserPresetStore::presetsChanged, this, &MyPresetsSettingsView::refresh);
        connect(m_store, &UserPresetStore::defaultExportTypeChanged, this, &MyPresetsSettingsView::rebuildDefaultMenu);
        connect(m_store, &UserPresetStore::defaultPresetIdChanged, this, &MyPresetsSettingsView::rebuildDefaultMenu);
        connect(m_store, &UserPresetStore::saveErrorChanged, this, &MyPresetsSettingsView::refreshSaveError);
    }
    // A new localization revision needs the full refresh as well, because the rows and the menu
    // copy their texts when they are built.
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &MyPresetsSettingsView::refresh);
    refresh();
}

MyPresetsSettingsView::~MyPresetsSettingsView() = default;

void MyPresetsSettingsView::changeEvent(QEvent *event)
{
    // The base class handles the event first. The error's colour is then set again, since
    // refreshSaveError takes it from Palette at the time of the call.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshSaveError();
}

// Brings the whole page in line with the store and the current language. It can run at any time
// after construction, and it replaces the row widgets, so no pointer to a row may be kept across
// it.
void MyPresetsSettingsView::refresh()
{
    m_defaultTitle->setText(L10n::text(K::defaultTypeTitle));
    m_defaultHelp->setText(L10n::text(K::defaultTypeHelp));
    Foreground::set(m_defaultHelp, Palette::textSecondary());
    m_import->setText(L10n::text(K::importPresets));
    m_exportAll->setText(L10n::text(K::exportPresets));
    m_add->setText(L10n::text(K::add));
    // With no store or no presets there is nothing to write, so the button is disabled;
    // exportPresets also returns early on an empty list.
    m_exportAll->setEnabled(m_store && !m_store->presets().isEmpty());
    rebuildDefaultMenu();
    rebuildList();
    refreshSaveError();
}

// The label takes up space only while the store holds an error. A missing store counts as no
// error.
void MyPresetsSettingsView::refreshSaveError()
{
    const auto error = m_store ? m_store->saveError() : std::nullopt;
    m_saveError->setText(error.value_or(QString()));
    Foreground::set(m_saveError, Palette::danger());
    m_saveError->setVisible(error.has_value());
}

// Refills the menu from the store and puts the name of the current default on the button. The
// sources are ranked: a user preset first, then a built-in preset, then the plain master type.
// Without a store the menu stays empty and the button keeps its text.
void MyPresetsSettingsView::rebuildDefaultMenu()
{
    QMenu *menu = m_defaultType->menu();
    menu->clear();
    if (!m_store)
        return;
    const auto userDefault = m_store->defaultPreset();
    // The built-in default is looked up only when no user preset is the default, so at most one of
    // the two optionals holds a value and two entries can't be ticked for them.
    const auto builtInDefault = userDefault ? std::nullopt : m_store->defaultBuiltInPreset();
    const QString masterName = LocalizedDomain::exportType(ExportType::master);

    // Adds one entry with its tick and its action. The references captured here are used only
    // while the menu is being filled; the connection keeps nothing but its own moved copy of
    // choose, which outlives this function.
    auto addEntry = [&](const QString &text, bool selected, std::function<void()> choose) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(selected);
        if (selected)
            action->setIcon(AppIcons::icon(QStringLiteral("checkmark")));
        connect(action, &QAction::triggered, this, [choose = std::move(choose)] { choose(); });
    };
    // The entries can be chosen long after this call, so they hold a guarded pointer and test it,
    // rather than relying on the store still being there.
    QPointer<UserPresetStore> store = m_store;
    menu->addSection(L10n::text(K::presets));
    // Master is ticked only when neither kind of preset is the default; the stored type alone
    // would not rule out a preset chosen over it.
    const bool masterSelected = !userDefault && !builtInDefault && m_store->defaultExportType() == ExportType::master;
    addEntry(masterName, masterSelected, [store] {
        if (store)
            QCoro::connect(store->setDefaultExportType(ExportType::master), store.data(), [](bool) {});
    });
    // The built-in entries are matched by preset id and not by their shown name, which is fetched
    // separately for display.
    for (const ExportPresetSpec &spec : ExportPresetCatalog::specs()) {
        const QString id = spec.presetID;
        const bool selected = builtInDefault && builtInDefault->presetID == id;
        addEntry(ExportPresetCatalog::name(id), selected, [store, id] {
            if (store)
                QCoro::connect(store->setDefaultBuiltInPreset(id), store.data(), [](bool) {});
        });
    }
    // The section heading is added only when presets follow it, so an empty list leaves no bare
    // heading.
    if (!m_store->presets().isEmpty()) {
        menu->addSection(L10n::text(K::myTemplates));
        for (const UserExportPreset &preset : m_store->presets()) {
            const QString id = preset.id;
            addEntry(preset.name, userDefault && userDefault->id == id, [store, id] {
                if (store)
                    QCoro::connect(store->setDefaultPreset(id), store.data(), [](bool) {});
            });
        }
    }
    if (userDefault)
        m_defaultType->setText(userDefault->name);
    else if (builtInDefault)
        m_defaultType->setText(ExportPresetCatalog::name(builtInDefault->presetID));
    else
        m_defaultType->setText(masterName);
    // The style draws the menu arrow in the button's bottom-right corner over
    // a centred title and leaves no room for it: widen the button so the
    // title's end stays clear of the arrow.
    const int arrow = m_defaultType->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, m_defaultType);
    m_defaultType->setMinimumWidth(0);
    // The title is centred, so extra width is split between both sides and the arrow's width has
    // to be added twice to free it once on the right. With an arrow of 12, a hint of 120 gives
    // 144, and a hint of 70 gives 94, which is raised to the floor of 100. The value is worked out
    // anew each time, so a shorter name narrows the button's minimum again.
    m_defaultType->setMinimumWidth(std::max(100, m_defaultType->sizeHint().width() + 2 * arrow));
}

// Empties the layout and fills it from the store's current presets, in their order, or with the
// empty state. Nothing is reused, so each row matches the preset it was built from.
void MyPresetsSettingsView::rebuildList()
{
    // Later, not now: the change may come from a control of a row.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Detaching takes the old row out of the content's children at once. Otherwise
            // rowCount and the other lookups would still find it until the deferred deletion runs.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller, so it is deleted here; this also disposes of
        // the closing stretch, which has no widget.
        delete item;
    }
    const QList<UserExportPreset> presets = m_store ? m_store->presets() : QList<UserExportPreset>();
    if (presets.isEmpty()) {
        m_list->addWidget(makeEmptyState());
    } else {
        for (const UserExportPreset &preset : presets)
            m_list->addWidget(makeRow(preset));
    }
    // The stretch takes the spare height, so that a few rows stay together at the top. It is
    // removed with the rows on the next rebuild.
    m_list->addStretch(1);
}

// Stands in for the list when there are no presets and repeats the add and import actions there.
// Its object name is what showsEmptyState looks for.
QWidget *MyPresetsSettingsView::makeEmptyState()
{
    auto *empty = new QWidget(m_listContent);
    empty->setObjectName(QStringLiteral("presetsEmpty"));
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 48, 0, 48);
    column->setSpacing(12);
    auto *icon = new QLabel(empty);
    icon->setPixmap(AppIcons::icon(QStringLiteral("rectangle.stack.badge.plus")).pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(L10n::text(K::empty), empty);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    // Wrapped to the page, never wider than a narrow window.
    text->setWordWrap(true);
    Foreground::set(text, Palette::textSecondary());
    column->addWidget(icon);
    column->addWidget(text);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *add = new AppButton(L10n::text(K::add), AppButtonStyle::secondary(), empty);
    add->setSystemImage(QStringLiteral("plus"));
    connect(add, &QAbstractButton::clicked, this, &MyPresetsSettingsView::createNew);
    buttons->addWidget(add);
    // The same condition as for the footer's import button: importing needs the file panels.
    if (m_fileDialogs) {
        auto *import = new AppButton(L10n::text(K::importPresets), AppButtonStyle::quiet(), empty);
        import->setSystemImage(QStringLiteral("square.and.arrow.down"));
        connect(import, &QAbstractButton::clicked, this, &MyPresetsSettingsView::importPresets);
        buttons->addWidget(import);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return empty;
}

// Builds the widget for one preset. Its buttons capture a copy of the preset, because the
// reference points into a list that is gone once rebuildList returns. The copy stays current
// because a change of the presets replaces the row.
QWidget *MyPresetsSettingsView::makeRow(const UserExportPreset &preset)
{
    auto *row = new PresetRow(m_listContent);
    row->setObjectName(QStringLiteral("presetRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto *name = new QLabel(preset.name, row);
    name->setObjectName(QStringLiteral("presetName"));
    // The name is the user's own text or comes from an imported file, so it is shown literally
    // even if it contains tags.
    name->setTextFormat(Qt::PlainText);
    QFont nameFont = Typography::body();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    auto *summary = new ElidedLabel(Qt::ElideMiddle, row);
    summary->setObjectName(QStringLiteral("presetSummary"));
    summary->setFont(Typography::caption());
    // The label keeps the full summary and shortens only what it shows; rowSummary reads the full
    // text back.
    summary->setFullText(UserPresetSummary::text(preset));
    Foreground::set(summary, Palette::textSecondary());
    texts->addWidget(name);
    texts->addWidget(summary);
    line->addLayout(texts, 1);

    auto *actions = new QHBoxLayout();
    actions->setSpacing(2);
    // Adds a text button to the row's actions, in the order of the calls. An empty symbol leaves
    // the button without an icon.
    auto addButton = [&](const QString &text, const QString &symbol, std::function<void()> action) {
        auto *button = new AppButton(text, rowButtonStyle(ButtonShape::text), row);
        if (!symbol.isEmpty())
            button->setSystemImage(symbol);
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        actions->addWidget(button);
        return button;
    };
    if (m_fileDialogs) {
        // A single preset goes through the same path as the export of the whole list, as a list of
        // one, with a file name derived from the preset's name.
        addButton(L10n::text(K::exportAction), QStringLiteral("square.and.arrow.up"), [this, preset] {
            exportPresets({preset}, UserPresetSummary::safeFileName(preset.name));
        });
    }
    addButton(L10n::text(K::saveAs), QString(), [this, preset] { saveAs(preset); });
    addButton(L10n::text(K::editParams), QString(), [this, preset] { editParams(preset); });
    auto *divider = new QFrame(row);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(15);
    actions->addSpacing(2);
    actions->addWidget(divider);
    actions->addSpacing(2);
    auto *more = new AppButton(QString(), rowButtonStyle(ButtonShape::icon), row);
    more->setObjectName(QStringLiteral("presetMore"));
    more->setSystemImage(QStringLiteral("ellipsis"));
    more->setToolTip(L10n::text(L10nKeys::Common::more));
    more->setAccessibleName(L10n::text(L10nKeys::Common::more));
    connect(more, &QAbstractButton::clicked, this, [this, more, preset] {
        // The menu belongs to the page and not to the row, so a rebuild that deletes the row
        // doesn't take an open menu with it. It deletes itself on closing; otherwise each click
        // would leave one more menu behind.
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(L10n::text(K::rename), this, [this, preset] { rename(preset); });
        menu->addSeparator();
        menu->addAction(L10n::text(K::delete_), this, [this, preset] { remove(preset); });
        // popup returns at once, so the entries carry their own copy of the preset. The point (0,
        // height) puts the menu's corner at the lower left of the button.
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
    });
    actions->addWidget(more);
    line->addLayout(actions);
    return row;
}

// Counts the live widgets rather than the store's presets, so it tells what the page shows. The
// empty state has another object name and is not counted.
int MyPresetsSettingsView::rowCount() const
{
    return int(m_listContent->findChildren<QWidget *>(QStringLiteral("presetRow"), Qt::FindDirectChildrenOnly).size());
}

// The index follows the order in which the rows were created, which is the store's order. An index
// below 0 or past the last row gives an empty string.
QString MyPresetsSettingsView::rowName(int index) const
{
    const auto rows = m_listContent->findChildren<QWidget *>(QStringLiteral("presetRow"), Qt::FindDirectChildrenOnly);
    if (index < 0 || index >= rows.size())
        return QString();
    return rows[index]->findChild<QLabel *>(QStringLiteral("presetName"))->text();
}

QString MyPresetsSettingsView::rowSummary(int index) const
{
    const auto rows = m_listContent->findChildren<QWidget *>(QStringLiteral("presetRow"), Qt::FindDirectChildrenOnly);
    if (index < 0 || index >= rows.size())
        return QString();
    // The lookup goes through the base class QLabel. The cast down holds because makeRow gives
    // this object name to an ElidedLabel; it must change along with the type used there.
    return static_cast<ElidedLabel *>(rows[index]->findChild<QLabel *>(QStringLiteral("presetSummary")))
        ->fullText();
}

// The pointer found turns into the answer: null, when rows are shown, means false.
bool MyPresetsSettingsView::showsEmptyState() const
{
    return m_listContent->findChild<QWidget *>(QStringLiteral("presetsEmpty"), Qt::FindDirectChildrenOnly);
}

// Keeps at most one sheet open: an earlier one is closed before the new one is shown. As a sheet
// deletes itself on closing, m_sheet has to become null with it, or the test here would reach a
// dead object.
void MyPresetsSettingsView::openSheet(ExportParamsSheet *sheet)
{
    if (m_sheet)
        m_sheet->close();
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

// Opens the sheet for a new preset. The preset is added when the sheet reports a name and
// settings, and the list follows through the store's change signal.
void MyPresetsSettingsView::createNew()
{
    if (!m_store)
        return;
    QPointer<UserPresetStore> store = m_store;
    ExportParamsSheet::Input input;
    // The current video's information is passed along when there is a video store; otherwise the
    // input keeps its initial value.
    if (m_videoStore)
        input.videoInfo = m_videoStore->videoInfo();
    input.mode = ExportParamsSheet::Mode::createPreset;
    ExportParamsSheet::Callbacks callbacks;
    // In this mode the result arrives through onSaveAsPreset, so confirming has nothing to do but
    // still gets a callable function.
    callbacks.onConfirm = [](const SegmentExportSettings &) {};
    callbacks.onSaveAsPreset = [store](const QString &name, const SegmentExportSettings &settings) {
        if (store)
            QCoro::connect(store->add(name, settings), store.data(), [](const std::optional<UserExportPreset> &) {});
    };
    openSheet(new ExportParamsSheet(input, std::move(callbacks), this));
}

// Opens the sheet filled with the preset's settings. Confirming updates this preset, while saving
// as a preset adds a new one and leaves this one alone.
void MyPresetsSettingsView::editParams(const UserExportPreset &preset)
{
    if (!m_store)
        return;
    QPointer<UserPresetStore> store = m_store;
    ExportParamsSheet::Input input;
    input.defaultValues = ExportParamsBuilder::userPresetToSegmentExportSettings(preset, nullptr, false);
    input.mode = ExportParamsSheet::Mode::editPreset;
    ExportParamsSheet::Callbacks callbacks;
    const QString id = preset.id;
    // Only the id is kept for the update, so it addresses the preset in the store at the time of
    // confirming and not the row's copy. The name is passed as nullopt because the sheet edits the
    // settings alone.
    callbacks.onConfirm = [store, id](const SegmentExportSettings &settings) {
        if (store)
            QCoro::connect(store->update(id, std::nullopt, settings), store.data(), [](bool) {});
    };
    callbacks.onSaveAsPreset = [store](const QString &name, const SegmentExportSettings &settings) {
        if (store)
            QCoro::connect(store->add(name, settings), store.data(), [](const std::optional<UserExportPreset> &) {});
    };
    openSheet(new ExportParamsSheet(input, std::move(callbacks), this));
}

// Starts from the preset's settings but never updates the preset itself: confirming does nothing,
// and the only call to the store is add.
void MyPresetsSettingsView::saveAs(const UserExportPreset &preset)
{
    if (!m_store)
        return;
    QPointer<UserPresetStore> store = m_store;
    ExportParamsSheet::Input input;
    input.defaultValues = ExportParamsBuilder::userPresetToSegmentExportSettings(preset, nullptr, false);
    input.mode = ExportParamsSheet::Mode::saveAsPreset;
    ExportParamsSheet::Callbacks callbacks;
    callbacks.onConfirm = [](const SegmentExportSettings &) {};
    callbacks.onSaveAsPreset = [store](const QString &name, const SegmentExportSettings &settings) {
        if (store)
            QCoro::connect(store->add(name, settings), store.data(), [](const std::optional<UserExportPreset> &) {});
    };
    openSheet(new ExportParamsSheet(input, std::move(callbacks), this));
}

// Asks for a new name in a dialog that doesn't block, and replaces a rename dialog that is still
// open. The update passes the name alone, with nullopt for the settings, the reverse of
// editParams.
void MyPresetsSettingsView::rename(const UserExportPreset &preset)
{
    if (!m_store)
        return;
    if (m_renameDialog)
        m_renameDialog->close();
    auto *dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("renamePreset"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(L10n::text(K::renameTitle));
    dialog->setLabelText(L10n::text(K::renameMessage));
    dialog->setOkButtonText(L10n::text(L10nKeys::Common::ok));
    dialog->setCancelButtonText(L10n::text(L10nKeys::Common::cancel));
    dialog->setTextValue(preset.name);
    // QInputDialog has no setter for a placeholder, so its line edit is looked up among its
    // children; if there is none, only the hint is lost.
    if (auto *field = dialog->findChild<QLineEdit *>())
        field->setPlaceholderText(L10n::text(K::templateName));
    QPointer<UserPresetStore> store = m_store;
    const QString id = preset.id;
    // This signal comes when the dialog is accepted, so cancelling changes nothing.
    connect(dialog, &QInputDialog::textValueSelected, this, [store, id](const QString &text) {
        // Only spaces and tabs are trimmed here; the store trims the rest and
        // keeps the old name when nothing is left.
        qsizetype begin = 0;
        // The two ends move towards each other over the blanks. Two spaces, "Web 1080" and a tab
        // make 11 characters: begin stops at 2 and end at 10, so 8 characters are kept, the inner
        // space included. For a text of blanks alone begin reaches end, the result is empty, and
        // the store isn't called.
        qsizetype end = text.size();
        auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (begin < end && blank(text[begin]))
            ++begin;
        while (end > begin && blank(text[end - 1]))
            --end;
        const QString trimmed = text.mid(begin, end - begin);
        if (!trimmed.isEmpty() && store)
            QCoro::connect(store->update(id, trimmed, std::nullopt), store.data(), [](bool) {});
    });
    m_renameDialog = dialog;
    dialog->open();
}

// Deletes only after a confirmation that names the preset. The callback holds the id and a guarded
// store pointer, since the answer may come after the row or the store is gone.
void MyPresetsSettingsView::remove(const UserExportPreset &preset)
{
    if (!m_store)
        return;
    if (m_deleteDialog)
        m_deleteDialog->close();
    QPointer<UserPresetStore> store = m_store;
    const QString id = preset.id;
    m_deleteDialog = SettingsConfirmation::open(this, L10n::text(K::deleteTitle),
                                                L10n::text(K::deleteMessage, {preset.name}), L10n::text(K::delete_),
                                                [store, id] {
                                                    if (store)
                                                        QCoro::connect(store->remove(id), store.data(), [](bool) {});
                                                });
}

// Used for the results of both import and export. A new message closes the one before it, so
// alerts don't pile up.
void MyPresetsSettingsView::showTransferAlert(const QString &title, const QString &message)
{
    if (m_transferAlert)
        m_transferAlert->close();
    m_transferAlert = SettingsConfirmation::alert(this, title, message);
    m_transferAlert->setObjectName(QStringLiteral("transferAlert"));
}

// Runs in three stages: choose a file, read and decode it, then settle name or id clashes. The
// store isn't changed before the last stage, so a cancelled panel or a bad file leaves the presets
// as they were.
void MyPresetsSettingsView::importPresets()
{
    if (!m_store || !m_fileDialogs)
        return;
    const auto path = m_fileDialogs->chooseOpenURL({QStringLiteral("json")},
                                                   L10n::text(L10nPlatformKeys::FileDialog::presets),
                                                   L10n::text(K::openPanelMessage));
    if (!path)
        return;
    QList<UserExportPreset> presets;
    try {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw UserPresetTransferError::readFailed();
        const QByteArray bytes = file.readAll();
        // readAll can't report a failure and returns the bytes it got, so the error state is
        // checked afterwards; otherwise a partly read file would go on to the decoder.
        if (file.error() != QFileDevice::NoError)
            throw UserPresetTransferError::readFailed();
        presets = UserPresetTransfer::decode(bytes);
    } catch (const UserPresetTransferError &error) {
        // The transfer's own errors carry a message in the user's language, so they are caught
        // before the general handler, which can show no more than what().
        showTransferAlert(L10n::text(K::importErrorTitle), error.localizedMessage());
        return;
    } catch (const std::exception &error) {
        showTransferAlert(L10n::text(K::importErrorTitle), QString::fromUtf8(error.what()));
        return;
    }
    const qsizetype conflicts = m_store->conflictingPresets(presets).size();
    // Without conflicts there is nothing to ask, and keepBoth is passed as the mode that
    // overwrites nothing.
    if (conflicts == 0) {
        applyImport(presets, UserPresetStore::ImportMode::keepBoth);
        return;
    }
    if (m_conflictDialog)
        m_conflictDialog->close();
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("importConflict"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(L10n::text(K::importConflictTitle));
    box->setText(L10n::text(K::importConflictTitle));
    box->setInformativeText(L10n::text(K::importConflictMessage, {qint64(conflicts)}));
    // Both import buttons have the accept role, so the role can't tell them apart; the handler
    // below compares the clicked button itself.
    QPushButton *overwrite = box->addButton(L10n::text(K::importOverwrite), QMessageBox::AcceptRole);
    overwrite->setObjectName(QStringLiteral("overwriteButton"));
    QPushButton *keepBoth = box->addButton(L10n::text(K::importKeepBoth), QMessageBox::AcceptRole);
    keepBoth->setObjectName(QStringLiteral("keepBothButton"));
    QPushButton *cancel = box->addButton(L10n::text(L10nKeys::Common::cancel), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Escape and the window's close button count as cancel, while Enter takes the default,
    // keepBoth, so overwriting needs a deliberate choice.
    box->setEscapeButton(cancel);
    box->setDefaultButton(keepBoth);
    // The decoded presets are copied into the handler because open returns at once and the local
    // list is gone by then. Cancel matches neither branch, so nothing is imported.
    connect(box, &QMessageBox::finished, this, [this, box, overwrite, keepBoth, presets] {
        if (box->clickedButton() == overwrite)
            applyImport(presets, UserPresetStore::ImportMode::overwrite);
        else if (box->clickedButton() == keepBoth)
            applyImport(presets, UserPresetStore::ImportMode::keepBoth);
    });
    m_conflictDialog = box;
    box->open();
}

// Hands the presets to the store and reports the outcome once the coroutine finishes. The store is
// tested again because the conflict dialog may have been open for a while since importPresets
// tested it.
void MyPresetsSettingsView::applyImport(const QList<UserExportPreset> &presets, UserPresetStore::ImportMode mode)
{
    if (!m_store)
        return;
    QPointer<UserPresetStore> store = m_store;
    auto importing = m_store->importPresets(presets, mode);
    // The context is the page here, not the store as in the other calls: the callback opens an
    // alert on the page, so it must not run after the page is destroyed.
    QCoro::connect(std::move(importing), this,
                   [this, store](const std::optional<UserPresetStore::ImportSummary> &summary) {
                       if (summary) {
                           // The plural form is chosen by the total that the store reports, not by
                           // the number of presets in the file.
                           showTransferAlert(L10n::text(K::importSuccessTitle),
                                             L10n::plural(K::importSuccessMessage, summary->total()));
                       } else {
                           // Nothing was imported: the list is back to what is on disk.
                           const QString why = store && store->saveError() ? *store->saveError()
                                                                           : L10n::text(K::writeError);
                           showTransferAlert(L10n::text(K::importErrorTitle), why);
                       }
                   });
}

void MyPresetsSettingsView::exportAll()
{
    if (m_store)
        exportPresets(m_store->presets(), L10n::text(K::exportAllFileName));
}

// Serves both a single row and exportAll. An empty list or a cancelled panel ends it quietly, a
// failure opens the alert, and a successful export shows no message.
void MyPresetsSettingsView::exportPresets(const QList<UserExportPreset> &presets, const QString &defaultName)
{
    if (presets.isEmpty() || !m_fileDialogs)
        return;
    // The suffix is added here, so callers pass a bare name: "Web" is offered as "Web.json".
    const auto path = m_fileDialogs->chooseSaveURL(defaultName + QStringLiteral(".json"), {QStringLiteral("json")},
                                                   L10n::text(L10nPlatformKeys::FileDialog::presets),
                                                   L10n::text(K::savePanelMessage));
    if (!path)
        return;
    try {
        UserPresetTransfer::write(presets, *path);
    } catch (const UserPresetTransferError &error) {
        showTransferAlert(L10n::text(K::exportErrorTitle), error.localizedMessage());
    } catch (const std::exception &error) {
        showTransferAlert(L10n::text(K::exportErrorTitle), QString::fromUtf8(error.what()));
    }
}
