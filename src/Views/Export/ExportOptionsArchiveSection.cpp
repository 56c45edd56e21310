/*
 * Shows two checkboxes, each with a row of chips, and turns user clicks into signals. State comes
 * in through setInputs(), which stores it and calls refresh(); that rewrites texts, checks and
 * colours and has fillChips() rebuild both chip rows. A click goes the other way: it is written to
 * m_inputs first and then emitted, so an owner that answers with the same values causes no second
 * rebuild. Language and palette changes end in refresh() too.
 */
#include "Views/Export/ExportOptionsArchiveSection.h"

#include "DesignSystem/Components/SegmentGroupBadge.h"
#include "DesignSystem/Components/WrappingRowLayout.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportOptions.h"
#include "Views/Export/CapsuleChip.h"
#include "Views/Export/ExportSheetText.h"

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace K = L10nKeys::ExportOptions;

namespace {

// The box with its chips after it; the chips go to the next line where the
// box's label leaves them no room (a long label, a narrow sheet).
QWidget *checkRow(QCheckBox *box, QWidget *chips, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setMinimumHeight(26);
    auto *layout = new WrappingRowLayout(row, 16, 4);
    layout->addWidget(box);
    layout->addWidget(chips);
    return row;
}

QLabel *hint(QWidget *parent)
{
    auto *label = ExportSheetText::label(Typography::micro(), parent, true);
    // Under the box's label, past the indicator.
    label->setContentsMargins(22, 0, 0, 0);
    return label;
}

} // namespace

ExportOptionsArchiveSection::ExportOptionsArchiveSection(const ConfigStore *configStore, QWidget *parent)
    : QWidget(parent), m_config(configStore)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QFont titleFont = Typography::caption();
    titleFont.setWeight(QFont::Medium);
    m_title = ExportSheetText::label(titleFont, this);
    column->addWidget(m_title);

    m_groupBox = new QCheckBox(this);
    m_groupBox->setFont(Typography::label());
    m_groupChips = new QWidget(this);
    m_groupChips->setObjectName(QStringLiteral("groupChips"));
    (new QHBoxLayout(m_groupChips))->setContentsMargins(0, 0, 0, 0);
    m_groupChips->layout()->setSpacing(4);
    // fillChips() casts this effect without a null check, so each chip row needs one before the
    // first refresh(). The row widget owns it.
    m_groupChips->setGraphicsEffect(new QGraphicsOpacityEffect(m_groupChips));
    column->addWidget(checkRow(m_groupBox, m_groupChips, this));
    m_groupHint = hint(this);
    column->addWidget(m_groupHint);

    m_specBox = new QCheckBox(this);
    m_specBox->setFont(Typography::label());
    m_specChips = new QWidget(this);
    m_specChips->setObjectName(QStringLiteral("specChips"));
    (new QHBoxLayout(m_specChips))->setContentsMargins(0, 0, 0, 0);
    m_specChips->layout()->setSpacing(4);
    m_specChips->setGraphicsEffect(new QGraphicsOpacityEffect(m_specChips));
    column->addWidget(checkRow(m_specBox, m_specChips, this));
    m_specHint = hint(this);
    column->addWidget(m_specHint);

    // clicked, unlike toggled, is not emitted by setChecked(), so refresh() can set the box
    // without sending a change back to the owner. m_inputs is updated before the signal because a
    // slot may call setInputs() while the signal is still being emitted.
    connect(m_groupBox, &QCheckBox::clicked, this, [this](bool checked) {
        m_inputs.organizeByGroup = checked;
        Q_EMIT organizeByGroupChanged(checked);
    });
    connect(m_specBox, &QCheckBox::clicked, this, [this](bool checked) {
        m_inputs.organizeBySpec = checked;
        Q_EMIT organizeBySpecChanged(checked);
    });
    // Fills texts and chips from the default inputs, so every child that refresh() touches must
    // exist by now.
    refresh();
    m_built = true;
}

void ExportOptionsArchiveSection::setInputs(const Inputs &inputs)
{
    // Equal inputs leave the chips alone; without this test each call would delete and recreate
    // them.
    if (m_built && inputs == m_inputs)
        return;
    m_inputs = inputs;
    refresh();
}

QStringList ExportOptionsArchiveSection::chipTexts(const QWidget *chips)
{
    QStringList texts;
    // Direct children only, so widgets nested inside a chip are not taken for chips. They come in
    // creation order, which matches the entries because fillChips() creates them in that order,
    // with "+n" last.
    for (QWidget *chip : chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto *badge = qobject_cast<SegmentGroupBadge *>(chip))
            texts.append(badge->letter());
        else if (auto *capsule = qobject_cast<CapsuleChip *>(chip))
            texts.append(capsule->text());
    }
    return texts;
}

void ExportOptionsArchiveSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // These events change what refresh() reads, not m_inputs, so it is called directly, past the
    // equality test in setInputs().
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

void ExportOptionsArchiveSection::fillChips(QWidget *chips, const QStringList &entries, bool groups, bool available)
{
    auto *layout = chips->layout();
    // takeAt() hands over the layout item but not its widget, so both are deleted. Deleting the
    // chip at once, not later, keeps old chips out of a chipTexts() call made right after.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // With 5 entries and maxChips 3, three chips are shown and "+2" follows; with 3 entries there
    // is no "+n". A negative maxChips counts as 0, which leaves just "+5" for those 5 entries.
    const int shown = qMin(int(entries.size()), qMax(m_inputs.maxChips, 0));
    for (int i = 0; i < shown; ++i) {
        QWidget *chip = groups ? static_cast<QWidget *>(new SegmentGroupBadge(entries[i], m_config, chips))
                               : new CapsuleChip(entries[i], true, 8, chips);
        layout->addWidget(chip);
    }
    if (entries.size() > shown)
        layout->addWidget(new CapsuleChip(QStringLiteral("+%1").arg(entries.size() - shown), false, 4, chips));
    // Only the look changes here; the box itself is disabled in refresh().
    static_cast<QGraphicsOpacityEffect *>(chips->graphicsEffect())->setOpacity(available ? 1.0 : 0.4);
}

void ExportOptionsArchiveSection::refresh()
{
    ExportSheetText::setText(m_title, L10n::text(K::archiveTitle));
    ExportSheetText::setColor(m_title, Palette::textSecondary());

    m_groupBox->setText(L10n::text(K::organizeByGroup));
    // The check is kept even when the choice is unavailable, so a disabled box can still be
    // checked.
    m_groupBox->setChecked(m_inputs.organizeByGroup);
    m_groupBox->setEnabled(m_inputs.hasGroupedSegments);
    fillChips(m_groupChips, m_inputs.groupLetters, true, m_inputs.hasGroupedSegments);
    m_groupHint->setVisible(!m_inputs.hasGroupedSegments);
    ExportSheetText::setText(m_groupHint, L10n::text(K::organizeByGroupUnavailable));
    ExportSheetText::setColor(m_groupHint, Palette::textSecondary());

    m_specBox->setText(L10n::text(K::organizeBySpec));
    m_specBox->setChecked(m_inputs.organizeBySpec);
    m_specBox->setEnabled(m_inputs.isSpecAvailable);
    fillChips(m_specChips, m_inputs.specFolderNames, false, m_inputs.isSpecAvailable);
    m_specHint->setVisible(!m_inputs.isSpecAvailable);
    ExportSheetText::setText(m_specHint, L10n::text(K::organizeBySpecUnavailable));
    ExportSheetText::setColor(m_specHint, Palette::textSecondary());
}
