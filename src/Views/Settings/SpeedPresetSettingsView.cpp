/*
 * Builds a fixed set of preset sections once and from then on only refills them. Edits travel one
 * way round: a field's callback or signal reaches updatePreset, which hands a changed copy of the
 * preset to the store, and the store's signals bring the result back through refresh. The widgets
 * are therefore a view of the store's list and are not themselves read when a preset is written.
 * The step rows are driven by one table, whose order ties each input to its preset field in both
 * directions.
 */
#include "Views/Settings/SpeedPresetSettingsView.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Speed.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Config/ConfigStore.h"
#include "Views/Settings/AdjustmentInput.h"
#include "Views/Settings/PresetNameField.h"
#include "Views/Shared/SettingsConfirmation.h"
#include "Views/Shared/SettingsForm.h"
#include "Views/Shared/SettingsFormSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Sections are created for this many presets whatever the store holds. A shorter list leaves the
// surplus sections hidden, and entries past the fifth would get no section.
constexpr int kPresetCount = 5;

// The preset's number on a small filled circle.
class NumberDisc : public QLabel
{
public:
    // The size must stay square, since the ellipse is fitted to the widget's rectangle and would
    // otherwise turn into an oval.
    explicit NumberDisc(QWidget *parent) : QLabel(parent)
    {
        setFixedSize(22, 22);
        setAlignment(Qt::AlignCenter);
        QFont font = Typography::monospaced(Typography::caption());
        font.setWeight(QFont::DemiBold);
        setFont(font);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner scope ends this painter before QLabel::paintEvent opens its own, because
            // two painters may not be active on one widget. The disc is drawn first so that the
            // number lands on top of it.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::withOpacity(Palette::textPrimary(), 0.1));
            painter.drawEllipse(QRectF(rect()));
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

// The constructor creates one input per entry and refresh looks up the label and field by the same
// position, so the order may change only for both at once. The list is built on the first call and
// lives until the program ends, which keeps the returned reference valid.
const QList<SpeedPresetSettingsView::StepRow> &SpeedPresetSettingsView::stepRows()
{
    namespace K = L10nKeys::Speed;
    // Each entry names its step by pointer to member, so one piece of code serves all three. The
    // wheel works in whole steps from 1, while the other two start at 0.1 and move by 0.1.
    static const QList<StepRow> rows{
        {&K::adjustFastForward, &SpeedPreset::fastForward, 0.1, 10000, 0.1},
        {&K::adjustRewind, &SpeedPreset::rewind, 0.1, 10000, 0.1},
        {&K::adjustWheel, &SpeedPreset::wheel, 1, 10000, 1},
    };
    return rows;
}

// Widgets are created without their translated texts; refresh, called last, supplies those along
// with the values. A null store is allowed: the page then shows the defaults and edits go nowhere.
SpeedPresetSettingsView::SpeedPresetSettingsView(ConfigStore *configStore, QWidget *parent)
    : QWidget(parent)
    , m_store(configStore)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    m_intro = form->addSection();
    m_introText = new QLabel(m_intro);
    // Plain text keeps a translation that contains markup characters from being rendered as rich
    // text.
    m_introText->setTextFormat(Qt::PlainText);
    m_introText->setWordWrap(true);
    m_introText->setFont(Typography::caption());
    m_intro->addRow(m_introText);

    for (int index = 0; index < kPresetCount; ++index) {
        Section s;
        s.section = form->addSection();
        auto *head = new QHBoxLayout();
        head->setSpacing(10);
        s.number = new NumberDisc(s.section);
        s.number->setText(QString::number(index + 1));
        head->addWidget(s.number, 0, Qt::AlignVCenter);
        // The index is captured by value because the callback outlives the loop. The inner lambda
        // may hold the name by reference, as updatePreset runs it before returning.
        s.name = new PresetNameField(
            [this, index](const QString &name) { updatePreset(index, [&](SpeedPreset &p) { p.name = name; }); },
            s.section);
        // Object names count from 0 while the disc counts from 1: the section numbered 3 holds
        // "presetName.2".
        s.name->setObjectName(QStringLiteral("presetName.%1").arg(index));
        head->addWidget(s.name, 1, Qt::AlignVCenter);
        head->addStretch(0);
        s.badge = new Badge(QString(), QString(), Badge::Tone::active, s.section);
        head->addWidget(s.badge, 0, Qt::AlignVCenter);
        s.section->addLayout(head);
        for (const StepRow &row : stepRows()) {
            auto *input = new AdjustmentInput(row.lower, row.upper, row.increment, s.section);
            // The member pointer is copied into both handlers, so each input stays bound to its
            // own step. For the second row, (p.*field).amount is the rewind amount.
            const auto field = row.step;
            connect(input, &AdjustmentInput::amountChanged, this, [this, index, field](double amount) {
                updatePreset(index, [&](SpeedPreset &p) { (p.*field).amount = amount; });
            });
            // Amount and unit are written separately. Each write starts from the stored preset, so
            // a new unit leaves the stored amount as it is.
            connect(input, &AdjustmentInput::unitChanged, this, [this, index, field](TimeAdjustmentUnit unit) {
                updatePreset(index, [&](SpeedPreset &p) { (p.*field).unit = unit; });
            });
            // Appending in table order is what lets refresh and adjustment() find an input by its
            // row number.
            s.steps.append(input);
            s.section->addRow(input);
        }
        m_sections.append(s);
    }

    m_resetSection = form->addSection();
    AppButtonStyle danger;
    danger.variant = ButtonVariant::danger;
    m_reset = new AppButton(QString(), danger, m_resetSection);
    m_reset->setObjectName(QStringLiteral("speedPresetsReset"));
    m_reset->setSystemImage(QStringLiteral("arrow.counterclockwise"));
    connect(m_reset, &QAbstractButton::clicked, this, &SpeedPresetSettingsView::confirmReset);
    auto *resetRow = new QHBoxLayout();
    resetRow->addWidget(m_reset);
    resetRow->addStretch(1);
    m_resetSection->addLayout(resetRow);

    if (m_store) {
        connect(m_store, &ConfigStore::speedPresetsChanged, this, &SpeedPresetSettingsView::refresh);
        connect(m_store, &ConfigStore::activeSpeedPresetIndexChanged, this, &SpeedPresetSettingsView::refresh);
    }
    // A language change goes through the same full refresh, since every translated text on the
    // page is set there.
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &SpeedPresetSettingsView::refresh);
    refresh();
}

QString SpeedPresetSettingsView::sectionHeader(int index) const
{
    return index >= 0 && index < m_sections.size() ? m_sections[index].section->header() : QString();
}

PresetNameField *SpeedPresetSettingsView::nameField(int index) const
{
    return index >= 0 && index < m_sections.size() ? m_sections[index].name : nullptr;
}

AdjustmentInput *SpeedPresetSettingsView::adjustment(int index, int row) const
{
    // QList::value gives a null pointer for a row out of range, so both arguments may be invalid
    // without harm.
    return index >= 0 && index < m_sections.size() ? m_sections[index].steps.value(row) : nullptr;
}

bool SpeedPresetSettingsView::showsActiveBadge(int index) const
{
    // isHidden reports the badge's own flag. isVisible would also be false whenever the page or
    // one of its parents is not on screen.
    return index >= 0 && index < m_sections.size() && !m_sections[index].badge->isHidden();
}

// Can run at any time after construction and any number of times, as it sets properties and
// creates nothing.
void SpeedPresetSettingsView::refresh()
{
    namespace K = L10nKeys::Speed;
    // Without a store, the default presets are shown with the first one marked as active.
    const QList<SpeedPreset> presets = m_store ? m_store->speedPresets() : SpeedPreset::defaultPresets();
    const int active = m_store ? m_store->activeSpeedPresetIndex() : 0;

    m_introText->setText(L10n::text(K::intro));
    Foreground::set(m_introText, Palette::textSecondary());
    const QString seconds = L10n::text(L10nKeys::Common::seconds);
    const QString frames = L10n::text(L10nKeys::Common::frames);
    // Walks the sections, not the presets. With three presets, sections 0 to 2 are filled and 3
    // and 4 are hidden; the early continue keeps presets[index] within range.
    for (int index = 0; index < m_sections.size(); ++index) {
        const Section &s = m_sections[index];
        const bool present = index < presets.size();
        s.section->setVisible(present);
        if (!present)
            continue;
        const SpeedPreset &preset = presets[index];
        s.section->setHeader(L10n::text(K::presetHeader, {index + 1}));
        s.name->setPlaceholder(L10n::text(K::presetNamePlaceholder));
        s.name->setValue(preset.name);
        s.badge->setText(L10n::text(K::current));
        s.badge->setVisible(index == active);
        for (int row = 0; row < s.steps.size(); ++row) {
            AdjustmentInput *input = s.steps[row];
            input->setLabel(L10n::text(*stepRows()[row].labelKey));
            input->setUnitTitles(seconds, frames);
            input->setValue(preset.*(stepRows()[row].step));
        }
    }
    m_resetSection->setFooter(L10n::text(K::resetFooter));
    m_reset->setText(L10n::text(K::resetButton));
}

// Applies one change to a fresh copy of the stored preset. Setting the wheel amount of the third
// preset to 5 copies presets[2], changes wheel.amount alone and passes index 2 with the whole copy
// to the store. A missing store or an index outside the current list drops the change silently.
// The mutator must be called before this returns, because callers capture locals by reference.
void SpeedPresetSettingsView::updatePreset(int index, const std::function<void(SpeedPreset &)> &mutate)
{
    if (!m_store)
        return;
    const QList<SpeedPreset> presets = m_store->speedPresets();
    if (index < 0 || index >= presets.size())
        return;
    SpeedPreset copy = presets[index];
    mutate(copy);
    m_store->updateSpeedPreset(index, copy);
}

// Nothing is reset here; the store call sits in the callback handed to the confirmation. The box
// is held by a guarded pointer, so resetConfirmation() returns null once it has been deleted.
void SpeedPresetSettingsView::confirmReset()
{
    namespace K = L10nKeys::Speed;
    m_confirmation = SettingsConfirmation::open(this, L10n::text(K::resetConfirmTitle), L10n::text(K::resetConfirmMessage),
                                                L10n::text(L10nKeys::Common::resetDefault), [this] {
                                                    // The store is tested when the callback runs, since
                                                    // it may have been destroyed while the box was open.
                                                    if (m_store)
                                                        m_store->resetSpeedPresets();
                                                });
}
