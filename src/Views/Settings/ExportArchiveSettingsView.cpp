/*
 * Builds a scrolling form of folder name rows: segment groups in a two-column grid, then export
 * specs in a list. Each row is an editor whose hooks read from and write to the config or preset
 * store; the stores' change signals come back to slots here, which tell the editors to read again
 * and the chips to repaint. Group rows and fixed spec rows are made once in the constructor, while
 * user preset rows are created, deleted and reordered as the preset store changes. The hooks hold
 * the stores through QPointer and test them at each call, so a row outliving its store reads as
 * having no name.
 */
#include "Views/Settings/ExportArchiveSettingsView.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Components/SegmentGroupColors.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportArchive.h"
#include "Localization/LocalizationStore.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/LocalizedDomain.h"
#include "Models/RawValueEnum.h"
#include "Models/Segment/SegmentGroupPalette.h"
#include "Models/Segment/SegmentGroupSetting.h"
#include "Planning/ExportFolderNameInput.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Views/Settings/FolderNameEditor.h"
#include "Views/Settings/SegmentGroupColorPanel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroTask>

namespace {

namespace K = L10nKeys::ExportArchive;

// The coloured letter of a group; pressing it opens the colour window.
class GroupChip : public QAbstractButton
{
public:
    GroupChip(ConfigStore *store, const QString &letter, QWidget *parent)
        : QAbstractButton(parent)
        , m_store(store)
        , m_letter(letter)
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        // The letter is painted by hand and never set as the button's text, so assistive tools
        // need it given here.
        setAccessibleName(letter);
        // Qt sends HoverEnter and HoverLeave to widgets with this attribute; event() turns them
        // into repaints.
        setAttribute(Qt::WA_Hover);
        QFont font = Typography::caption();
        font.setWeight(QFont::DemiBold);
        setFont(font);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Scheme and colours are read anew at each paint, so after a colour or theme change a
        // plain update() is enough.
        const ColorAppearance scheme = Palette::currentScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half the 1.5 outline pen. On the 22 pixel chip the frame runs from 0.75 to
        // 21.25, so the outline covers 0 to 22 and is not clipped at the edge.
        const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SegmentGroupColors::fill(m_store, m_letter, scheme));
        painter.drawRoundedRect(frame, 6, 6);
        if (underMouse()) {
            painter.setPen(QPen(Palette::withOpacity(Palette::textPrimary(), 0.45), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame, 6, 6);
        }
        painter.setPen(SegmentGroupColors::text(m_store, m_letter, scheme));
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }
    bool event(QEvent *event) override
    {
        // The repaint draws or drops the hover outline. The event still goes on to the base class,
        // which does the normal button work.
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(event);
    }

private:
    QPointer<ConfigStore> m_store;
    QString m_letter;
};

QFont headline()
{
    QFont font = Typography::title();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

ExportArchiveSettingsView::ExportArchiveSettingsView(ConfigStore *configStore, UserPresetStore *presetStore,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_config(configStore)
    , m_presets(presetStore)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport, which the word-wrapped labels need to
    // break their lines.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    scroll->setWidget(content);

    // Groups.
    auto *groups = new QVBoxLayout();
    groups->setSpacing(8);
    m_groupsTitle = plainLabel(headline(), content);
    m_groupsFooter = plainLabel(Typography::caption(), content);
    m_groupsTitle->setWordWrap(true);
    m_groupsFooter->setWordWrap(true);
    groups->addWidget(m_groupsTitle);
    groups->addWidget(m_groupsFooter);
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const QStringList letters = SegmentGroupSetting::letters();
    for (int index = 0; index < letters.size(); ++index) {
        const QString letter = letters[index];
        auto *chip = new GroupChip(m_config, letter, content);
        chip->setObjectName(QStringLiteral("groupChip.%1").arg(letter));
        // The lambdas below capture this guarded pointer and the letter, not the page. The colour
        // window is shared and can still report a colour when the page is gone.
        QPointer<ConfigStore> config = m_config;
        connect(chip, &QAbstractButton::clicked, this, [config, letter] {
            if (!config)
                return;
            const QColor start = SegmentGroupColors::fill(config, letter, Palette::currentScheme());
            SegmentGroupColorPanel::shared().present(start, [config, letter](const QColor &color) {
                // When no hex string comes back for the picked colour, nothing is stored and the
                // group keeps the colour it had.
                const auto hex = SegmentGroupPalette::hexString({color.redF(), color.greenF(), color.blueF()});
                if (config && hex)
                    config->setSegmentGroupColor(letter, hex);
            });
        });
        FolderNameEditor::Hooks hooks;
        hooks.stored = [config, letter] {
            return config ? config->segmentGroup(letter).folderName : std::nullopt;
        };
        hooks.clashes = [config, letter](const QString &name) {
            return config && ExportFolderNameInput::clashesWithGroup(config->segmentGroups(), letter, name);
        };
        hooks.save = [config, letter](const std::optional<QString> &name) {
            if (config)
                config->setSegmentGroupFolderName(letter, name);
        };
        hooks.reset = [config, letter] {
            if (config)
                config->resetSegmentGroup(letter);
        };
        // Reset covers the colour as well as the name, so a group with only a custom colour and no
        // folder name can be reset too.
        hooks.canReset = [config, letter] {
            if (!config)
                return false;
            const SegmentGroupSetting setting = config->segmentGroup(letter);
            return setting.colorHex.has_value() || setting.folderName.has_value();
        };
        auto *editor = new FolderNameEditor(chip, 30, std::move(hooks), content);
        editor->setObjectName(QStringLiteral("group.%1").arg(letter));
        // Fills the grid row by row: index 0 goes to row 0, column 0, and index 3 to row 1, column
        // 1.
        grid->addWidget(editor, index / 2, index % 2);
        m_groups.insert(letter, editor);
        m_chips.insert(letter, chip);
    }
    groups->addLayout(grid);
    column->addLayout(groups);

    column->addWidget(new DividerLine(content));

    // Specs.
    auto *specs = new QVBoxLayout();
    specs->setSpacing(8);
    m_specsTitle = plainLabel(headline(), content);
    m_specsFooter = plainLabel(Typography::caption(), content);
    m_specsTitle->setWordWrap(true);
    m_specsFooter->setWordWrap(true);
    specs->addWidget(m_specsTitle);
    specs->addWidget(m_specsFooter);
    m_specList = new QVBoxLayout();
    m_specList->setSpacing(4);
    specs->addLayout(m_specList);
    column->addLayout(specs);
    column->addStretch(1);

    // These keys serve as row keys in m_specs and as the keys under which the config store keeps
    // the names. Their order here is the order on screen, and their number is the layout position
    // at which the user preset rows begin.
    QStringList fixedKeys{rawValue(ExportType::master), rawValue(ExportType::audio)};
    for (const ExportPresetSpec &spec : ExportPresetCatalog::specs())
        fixedKeys << spec.presetID;
    m_fixedKeys = fixedKeys;
    for (const QString &key : fixedKeys) {
        SpecRow row = makeSpecRow(key, false);
        m_specs.insert(key, row);
        m_specList->addWidget(row.editor);
    }

    // Either store may be null, and connecting from a null sender would only give a runtime
    // warning.
    if (m_config) {
        connect(m_config, &ConfigStore::segmentGroupsChanged, this, &ExportArchiveSettingsView::groupsChanged);
        connect(m_config, &ConfigStore::exportSpecFolderNamesChanged, this,
                &ExportArchiveSettingsView::specNamesChanged);
    }
    if (m_presets)
        connect(m_presets, &UserPresetStore::presetsChanged, this, &ExportArchiveSettingsView::presetsChanged);
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this,
            &ExportArchiveSettingsView::refreshTexts);
    // Needed even without a preset store, because this call is what first fills m_specOrder, then
    // with the fixed keys alone.
    presetsChanged();
    refreshTexts();
}

ExportArchiveSettingsView::~ExportArchiveSettingsView() = default;

// Makes the editor and title of one spec row but neither registers it in m_specs nor places it in
// the layout; the caller does both. isPreset decides where the name lives: on the user preset
// itself, or in the config store under the key.
ExportArchiveSettingsView::SpecRow ExportArchiveSettingsView::makeSpecRow(const QString &key, bool isPreset)
{
    QPointer<ConfigStore> config = m_config;
    QPointer<UserPresetStore> presets = m_presets;
    auto *title = new QLabel();
    // Preset names are typed by the user. As plain text, a name such as "<b>x</b>" shows as typed
    // instead of being read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::caption());
    title->setFixedWidth(150);
    FolderNameEditor::Hooks hooks;
    if (isPreset) {
        // No store, no preset with this id and a preset without a folder name all give the same
        // answer: no stored name.
        hooks.stored = [presets, key]() -> std::optional<QString> {
            const auto preset = presets ? presets->get(key) : std::nullopt;
            return preset ? preset->exportFolderName : std::nullopt;
        };
        // Saving to a preset is asynchronous. QCoro::connect takes over the returned task with the
        // store as context, so the hook returns without waiting, and the result is not used.
        hooks.save = [presets, key](const std::optional<QString> &name) {
            if (presets)
                QCoro::connect(presets->setExportFolderName(key, name), presets.data(), [](bool) {});
        };
    } else {
        hooks.stored = [config, key]() -> std::optional<QString> {
            return config ? config->exportSpecFolderName(key) : std::nullopt;
        };
        hooks.save = [config, key](const std::optional<QString> &name) {
            if (config)
                config->setExportSpecFolderName(name, key);
        };
    }
    // The check gets the names from both stores whichever kind of row this is, so a built-in spec
    // and a user preset are compared with each other too. A missing store adds an empty
    // collection.
    hooks.clashes = [config, presets, key](const QString &name) {
        return ExportFolderNameInput::clashesWithSpec(config ? config->exportSpecFolderNames() : QMap<QString, QString>(),
                                                      presets ? presets->presets() : QList<UserExportPreset>(), key,
                                                      name);
    };
    // Copied first, because hooks is moved into the editor below; a lambda referring to the local
    // hooks would be left dangling. Resetting is then just saving "no name", which works for both
    // kinds of row.
    const auto save = hooks.save;
    hooks.reset = [save] { save(std::nullopt); };
    const auto stored = hooks.stored;
    hooks.canReset = [stored] { return stored().has_value(); };
    // The parent is provisional: adding the editor to m_specList moves it under the scrolled
    // content widget.
    auto *editor = new FolderNameEditor(title, 158, std::move(hooks), this);
    editor->setObjectName(QStringLiteral("spec.%1").arg(key));
    return {editor, title};
}

FolderNameEditor *ExportArchiveSettingsView::groupEditor(const QString &letter) const
{
    return m_groups.value(letter);
}

QAbstractButton *ExportArchiveSettingsView::groupChip(const QString &letter) const
{
    return m_chips.value(letter);
}

// An unknown key gives null, through the default SpecRow. The editor of a user preset lives only
// until presetsChanged() finds that preset gone, so callers should not keep the pointer.
FolderNameEditor *ExportArchiveSettingsView::specEditor(const QString &key) const
{
    return m_specs.value(key).editor;
}

// A theme change goes through the full refresh because the footer colours were set explicitly from
// the old palette and the chips must be painted in the new scheme.
void ExportArchiveSettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshTexts();
}

// Sets all texts, placeholders, tooltips and footer colours again from current state. It runs
// after language, palette and preset changes, so a renamed preset gets its new title here as well.
// What the user has typed in the fields is not set here.
void ExportArchiveSettingsView::refreshTexts()
{
    m_groupsTitle->setText(L10n::text(K::groupsTitle));
    m_groupsFooter->setText(L10n::text(K::groupsFooter));
    m_specsTitle->setText(L10n::text(K::specsTitle));
    m_specsFooter->setText(L10n::text(K::specsFooter));
    Foreground::set(m_groupsFooter, Palette::textSecondary());
    Foreground::set(m_specsFooter, Palette::textSecondary());
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        it.value()->field()->setPlaceholder(L10n::text(K::folderNamePlaceholder, {it.key()}));
        it.value()->resetButton()->setToolTip(L10n::text(K::resetGroup));
    }
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it) {
        it.value()->setToolTip(L10n::text(K::colorHelp));
        it.value()->update();
    }
    // The order of the tests sorts the keys: master and audio by raw value, then user presets by
    // m_presetKeys, and whatever is left is taken for a built-in preset. m_presetKeys must
    // therefore be current, or a user preset would be looked up in the catalog.
    for (auto it = m_specs.cbegin(); it != m_specs.cend(); ++it) {
        const QString &key = it.key();
        const SpecRow &row = it.value();
        row.editor->resetButton()->setToolTip(L10n::text(K::resetSpec));
        if (key == rawValue(ExportType::master)) {
            row.title->setText(LocalizedDomain::exportType(ExportType::master));
            row.editor->field()->setPlaceholder(L10n::text(K::defaultMaster));
        } else if (key == rawValue(ExportType::audio)) {
            row.title->setText(LocalizedDomain::exportType(ExportType::audio));
            row.editor->field()->setPlaceholder(L10n::text(K::defaultAudio));
        } else if (m_presetKeys.contains(key)) {
            const auto preset = m_presets ? m_presets->get(key) : std::nullopt;
            row.title->setText(preset ? preset->name : QString());
            row.editor->field()->setPlaceholder(L10n::text(K::defaultPreset));
        } else {
            row.title->setText(ExportPresetCatalog::name(key));
            row.editor->field()->setPlaceholder(L10n::text(K::defaultResolution));
        }
    }
}

// The slot is not told which group changed, so each editor reads again and each chip repaints.
void ExportArchiveSettingsView::groupsChanged()
{
    for (FolderNameEditor *editor : std::as_const(m_groups))
        editor->storedChanged();
    for (QAbstractButton *chip : std::as_const(m_chips))
        chip->update();
}

// m_specs holds fixed and user preset rows together, so preset editors are told of a config change
// too.
void ExportArchiveSettingsView::specNamesChanged()
{
    for (const SpecRow &row : std::as_const(m_specs))
        row.editor->storedChanged();
}

// Brings the rows in line with the store by difference, keeping existing editors. If the rows were
// a, b, c and the store now has c, a, d, then b is deleted, d is made, and c, a, d follow the
// fixed rows.
void ExportArchiveSettingsView::presetsChanged()
{
    const QList<UserExportPreset> presets = m_presets ? m_presets->presets() : QList<UserExportPreset>();
    QStringList keys;
    for (const UserExportPreset &preset : presets)
        keys << preset.id;
    // Rows of presets that are gone go; the others keep their drafts.
    for (const QString &key : std::as_const(m_presetKeys)) {
        if (!keys.contains(key)) {
            // take() removes the map entry before the editor dies, so no later loop meets a
            // dangling pointer. Deleting the widget also takes it out of the layout.
            delete m_specs.take(key).editor;
        }
    }
    for (const QString &key : keys) {
        if (!m_specs.contains(key)) {
            SpecRow row = makeSpecRow(key, true);
            m_specs.insert(key, row);
        }
    }
    // Only replaced now, since the removal loop above needs the old list to know which rows were
    // presets.
    m_presetKeys = keys;
    // Put the preset rows after the fixed ones, in store order.
    const int fixed = int(m_fixedKeys.size());
    m_specOrder = m_fixedKeys;
    for (int index = 0; index < keys.size(); ++index) {
        FolderNameEditor *editor = m_specs.value(keys[index]).editor;
        // Taking the row out first keeps the insert position right; for a new row, not yet in the
        // layout, it does nothing. With 5 fixed rows followed by a, c and the store order c, a,
        // first c moves to position 5, then a to 6.
        m_specList->removeWidget(editor);
        m_specList->insertWidget(fixed + index, editor);
        m_specOrder << keys[index];
    }
    for (const QString &key : keys)
        m_specs.value(key).editor->storedChanged();
    // Comes last because titles of new rows are still empty and the refresh recognises them by
    // m_presetKeys.
    refreshTexts();
}
