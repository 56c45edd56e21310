/*
 * Sets the output size and frame rate, each either kept from the source or given as a custom
 * value. Both halves work alike: a mode switch, a row with a number field and chips, and a warning
 * line. Field and chips write the same value to the shared draft and emit edited(); the owner then
 * calls refresh(), which sets both from the draft so that they agree. The card does not own the
 * draft.
 */
#include "Views/Export/ExportPictureCard.h"

#include "DesignSystem/Components/NumberInputField.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Planning/ExportParamsDraft.h"
#include "Planning/ExportParamsTexts.h"
#include "Views/Export/ExportChip.h"
#include "Views/Export/ExportHintLine.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Export/ExportSettingRow.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace K = L10nKeys::ExportParams;
using PictureMode = ExportParamsDraft::PictureMode;

namespace {

// refresh() compares chip i with entry i of these lists, so the chips must be created in the same
// order.
const QList<qint64> kSizeChips{720, 1080, 1440, 2160};
const QList<double> kFpsChips{24, 25, 30, 60};

// The custom value row: an empty label column, the field, the chips.
QWidget *valueRow(NumberInputField *field, const QList<ExportChip *> &chips, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Leaves the width of the label column free, so the field starts where the controls of the
    // labelled rows do.
    layout->addSpacing(ExportSheetText::labelColumn());
    layout->addWidget(field);
    auto *chipRow = new QHBoxLayout();
    chipRow->setSpacing(5);
    for (ExportChip *chip : chips)
        chipRow->addWidget(chip);
    layout->addLayout(chipRow);
    layout->addStretch(1);
    return row;
}

} // namespace

ExportPictureCard::ExportPictureCard(ExportParamsDraft *draft, QWidget *parent)
    : ExportCard(K::sectionPicture, K::sectionPictureNote, parent), m_draft(draft)
{
    m_sizeMode = new ExportSegmented(this);
    // Index 0 is the source and 1 is custom, in the order of the options that refresh() sets.
    // edited() is emitted after each choice, whether or not the draft changed.
    connect(m_sizeMode, &ExportSegmented::chosen, this, [this](int index) {
        m_draft->setSizeMode(index == 0 ? PictureMode::source : PictureMode::custom);
        Q_EMIT edited();
    });
    m_sizeRow = new ExportSettingRow(K::size, std::nullopt, m_sizeMode, this);
    contentLayout()->addWidget(m_sizeRow);

    m_sizeField = new NumberInputField(this);
    m_sizeField->setIntegerMode(true);
    m_sizeField->setRange(ExportParamsDraft::sizeRange.lower, ExportParamsDraft::sizeRange.upper);
    // Steps of 2 keep an even size even: 1080 goes to 1082, not 1081.
    m_sizeField->setStep(2);
    m_sizeField->setSuffix(QStringLiteral("p"));
    m_sizeField->setControlWidth(120);
    connect(m_sizeField, &NumberInputField::valueApplied, this, [this](double value) {
        // The field reports a double even in integer mode; llround takes the nearest whole number,
        // so 1079.6 would become 1080 and not be cut to 1079.
        m_draft->setTargetSize(std::llround(value));
        Q_EMIT edited();
    });
    for (qint64 value : kSizeChips) {
        auto *chip = new ExportChip(QString::number(value), this);
        connect(chip, &QAbstractButton::clicked, this, [this, value] {
            m_draft->setTargetSize(value);
            Q_EMIT edited();
        });
        m_sizeChips.append(chip);
    }
    // Has to come after the loop: valueRow() places the chips that are in the list at the time of
    // the call.
    m_customSize = valueRow(m_sizeField, m_sizeChips, this);
    contentLayout()->addWidget(m_customSize);
    m_sizeWarning = new ExportHintLine(this);
    contentLayout()->addWidget(m_sizeWarning);

    m_fpsMode = new ExportSegmented(this);
    connect(m_fpsMode, &ExportSegmented::chosen, this, [this](int index) {
        m_draft->setFpsMode(index == 0 ? PictureMode::source : PictureMode::custom);
        Q_EMIT edited();
    });
    m_fpsRow = new ExportSettingRow(K::fps, std::nullopt, m_fpsMode, this);
    contentLayout()->addWidget(m_fpsRow);

    m_fpsField = new NumberInputField(this);
    // Frame rates may have decimals, such as 23.976, so this value is passed on without rounding.
    m_fpsField->setIntegerMode(false);
    m_fpsField->setRange(ExportParamsDraft::fpsRange.lower, ExportParamsDraft::fpsRange.upper);
    m_fpsField->setStep(1);
    m_fpsField->setSuffix(QStringLiteral("fps"));
    m_fpsField->setControlWidth(120);
    connect(m_fpsField, &NumberInputField::valueApplied, this, [this](double value) {
        m_draft->setTargetFPS(value);
        Q_EMIT edited();
    });
    for (double value : kFpsChips) {
        auto *chip = new ExportChip(ExportParamsDraft::formatFPS(value), this);
        connect(chip, &QAbstractButton::clicked, this, [this, value] {
            m_draft->setTargetFPS(value);
            Q_EMIT edited();
        });
        m_fpsChips.append(chip);
    }
    m_customFps = valueRow(m_fpsField, m_fpsChips, this);
    contentLayout()->addWidget(m_customFps);
    m_fpsWarning = new ExportHintLine(this);
    contentLayout()->addWidget(m_fpsWarning);
    refresh();
}

void ExportPictureCard::refresh()
{
    refreshTexts();
    const SegmentExportSettings &s = m_draft->draft();
    const auto help = m_draft->help();

    // The labels are translated, so the options are set on each refresh to follow the language,
    // and the selection is set after them.
    m_sizeMode->setOptions({L10n::text(K::sizeSource), L10n::text(K::sizeCustom)});
    m_sizeMode->setSelectedIndex(m_draft->sizeMode() == PictureMode::source ? 0 : 1);
    m_sizeRow->setNote(ExportParamsTexts(*m_draft).outputSizeText());
    m_sizeRow->refresh(help);
    m_customSize->setVisible(m_draft->sizeMode() == PictureMode::custom);
    m_sizeField->setValue(double(m_draft->targetSize()));
    // An unset size counts as 0, which equals none of the chips, so no chip is selected.
    for (qsizetype i = 0; i < m_sizeChips.size(); ++i)
        m_sizeChips.at(i)->setSelected(s.size.value_or(0) == kSizeChips.at(i));
    if (auto warning = ExportParamsTexts(*m_draft).sizeWarning())
        m_sizeWarning->setHint(ExportParamsDraft::Hint{*warning, ExportParamsDraft::HintLevel::warning});
    else
        m_sizeWarning->setHint(std::nullopt);

    m_fpsMode->setOptions({L10n::text(K::fpsSource), L10n::text(K::fpsCustom)});
    m_fpsMode->setSelectedIndex(m_draft->fpsMode() == PictureMode::source ? 0 : 1);
    m_fpsRow->setNote(ExportParamsTexts(*m_draft).fpsOutputText());
    m_fpsRow->refresh(help);
    m_customFps->setVisible(m_draft->fpsMode() == PictureMode::custom);
    m_fpsField->setValue(m_draft->targetFPS());
    // Frame rates are doubles and are compared with a tolerance. 29.97 is 0.03 away from 30 and
    // leaves that chip off, while 29.9995 is 0.0005 away and selects it. An unset rate counts as 0
    // and selects none.
    for (qsizetype i = 0; i < m_fpsChips.size(); ++i)
        m_fpsChips.at(i)->setSelected(std::abs(s.fps.value_or(0) - kFpsChips.at(i)) < 0.001);
    if (auto warning = ExportParamsTexts(*m_draft).fpsWarning())
        m_fpsWarning->setHint(ExportParamsDraft::Hint{*warning, ExportParamsDraft::HintLevel::warning});
    else
        m_fpsWarning->setHint(std::nullopt);
}
