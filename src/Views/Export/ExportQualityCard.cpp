/*
 * Builds the card that edits how an export's video and audio are encoded, and keeps its controls
 * in step with an ExportParamsDraft. The constructor creates the rows, help cards and controls
 * once and connects them, so that a user's choice is written into the draft and then announced
 * with edited(). refresh() runs the other way: it reads the draft, shows or hides rows by resolved
 * codec and hardware choice, and refills options, ranges and values. The handlers do not call
 * refresh() themselves, so the widgets catch up with a write when refresh() is next called.
 */
#include "Views/Export/ExportQualityCard.h"

#include "DesignSystem/Components/NumberInputField.h"
#include "DesignSystem/Palette.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Planning/ExportParamsDraft.h"
#include "Planning/ExportParamsTexts.h"
#include "Views/Export/ExportChip.h"
#include "Views/Export/ExportDropdown.h"
#include "Views/Export/ExportHelpCard.h"
#include "Views/Export/ExportHintLine.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Export/ExportSettingRow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace K = L10nKeys::ExportParams;

namespace {

// A segment's index is used directly as an index into this list, so the labels given to m_prores
// must follow the same order.
const QList<ProResProfile> kProResProfiles = allCases<ProResProfile>();
// Must match the order of the audio labels set in refresh(): index 2 is aac192 here and "AAC 192k"
// there.
const QList<ExportAudioMode> kAudioModes{ExportAudioMode::copy, ExportAudioMode::aac128, ExportAudioMode::aac192,
                                         ExportAudioMode::aac256};
// In Mbps. The bit rate chips are built in this order, and refresh() compares chip i with entry i.
const QList<double> kBitrateChips{4, 8, 12, 25, 35};
// The number of quality chips built. refresh() hides those it has no value for, but a value beyond
// this count would have no chip to show it.
constexpr int kQualityChipCount = 3;

// Sets up a field without giving it a value, as refresh() does that. The bit rate fields keep the
// range passed here, while the two quality fields get a new one on each refresh.
NumberInputField *numberField(ExportParamsDraft::Range range, double step, bool integer, const QString &suffix,
                              double width, QWidget *parent)
{
    auto *field = new NumberInputField(parent);
    field->setIntegerMode(integer);
    field->setRange(range.lower, range.upper);
    field->setStep(step);
    field->setSuffix(suffix);
    field->setControlWidth(width);
    return field;
}

// Lines the widgets up in a box without margins; adding them to its layout also makes them
// children of the box. When chipRow is given, it receives a nested, still empty layout with
// tighter spacing, which the caller fills with chips afterwards.
QWidget *hbox(QWidget *parent, const QList<QWidget *> &widgets, QHBoxLayout **chipRow = nullptr)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    if (chipRow) {
        *chipRow = new QHBoxLayout();
        (*chipRow)->setSpacing(5);
        layout->addLayout(*chipRow);
    }
    return box;
}

// Shows the top of the scale behind the number. The cast drops any fraction, so 51.0 gives "/ 51".
QString crfSuffix(double upper)
{
    return QStringLiteral("/ ") + QString::number(qint64(upper));
}

} // namespace

// The order of the addRow and addHelp calls is the order from top to bottom on the card. The draft
// is read before the constructor returns, so it must not be null, and it must outlive the card
// because the handlers keep using it.
ExportQualityCard::ExportQualityCard(ExportParamsDraft *draft, QWidget *parent)
    : ExportCard(K::sectionQuality, K::sectionQualityNote, parent), m_draft(draft)
{
    // Wraps a function that writes to the draft into a slot that passes on the signal's arguments
    // and then emits edited(), whether or not the value changed. The writer is captured by value
    // because the slot lives on after the constructor has returned.
    auto emitAfter = [this](auto write) {
        return [this, write](auto... args) {
            write(args...);
            Q_EMIT edited();
        };
    };

    // Encoding: software or hardware.
    m_encoding = new ExportSegmented(this);
    // Does not use emitAfter, because setUseHardware reports whether the choice took effect and
    // edited() should follow only then.
    connect(m_encoding, &ExportSegmented::chosen, this, [this](int index) {
        if (m_draft->setUseHardware(index == 1))
            Q_EMIT edited();
    });
    m_encodingRow = addRow(K::encoding, std::nullopt, m_encoding);

    // Engine group.
    m_engine = new ExportDropdown(this);
    m_engine->setMinimumFieldWidth(150);
    connect(m_engine, &ExportDropdown::chosen, this, emitAfter([this](int index) {
                // refresh() fills m_engineValues alongside the labels, so the index leads back to
                // the engine. An index outside the list, such as -1, writes nothing.
                if (index >= 0 && index < m_engineValues.size())
                    m_draft->setEngine(m_engineValues.at(index));
            }));
    m_engineRow = addRow(K::engine, ExportParamsHelpTopic::engine, m_engine);
    // Sits directly in the card's layout, between the engine row and its help, rather than inside
    // a row.
    m_engineWarning = new ExportHintLine(this);
    contentLayout()->addWidget(m_engineWarning);
    m_engineHelp = addHelp(ExportParamsHelpTopic::engine);

    // ProRes profile.
    m_prores = new ExportSegmented(this);
    // These labels are not translated, so they are set once here and not again in refresh().
    m_prores->setOptions({QStringLiteral("Proxy"), QStringLiteral("LT"), QStringLiteral("Standard"), QStringLiteral("HQ"),
                          QStringLiteral("4444"), QStringLiteral("4444 XQ")});
    connect(m_prores, &ExportSegmented::chosen, this,
            emitAfter([this](int index) { m_draft->setProResProfile(kProResProfiles.at(index)); }));
    m_proresRow = addRow(K::proresProfile, ExportParamsHelpTopic::profile, m_prores);
    m_profileHelp = addHelp(ExportParamsHelpTopic::profile);

    // Rate control: quality or bit rate.
    m_control = new ExportSegmented(this);
    // Index 0 means quality and any other index bit rate, so controlOptions(), which supplies the
    // labels, has to list quality first.
    connect(m_control, &ExportSegmented::chosen, this, emitAfter([this](int index) {
                m_draft->setControlMode(index == 0 ? HardwareControlMode::quality : HardwareControlMode::bitrate);
            }));
    m_controlRow = addRow(K::control, ExportParamsHelpTopic::control, m_control);
    m_controlHelp = addHelp(ExportParamsHelpTopic::control);

    // The slider, the number field and the chips beside them all edit the same quality value.
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setFixedWidth(140);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // A value the draft already holds is no edit, so it is neither written nor announced.
        if (value != m_draft->qualityValue()) {
            m_draft->setQualitySlider(value);
            Q_EMIT edited();
        }
    });
    // The range 0 to 51 holds until refresh() sets the one the draft gives. The field reports a
    // double, and llround takes it to the nearest integer, so 22.9999 becomes 23 where a cast
    // would give 22.
    m_qualityField = numberField({0, 51}, 1, true, QString(), 140, this);
    connect(m_qualityField, &NumberInputField::valueApplied, this,
            emitAfter([this](double value) { m_draft->setQuality(std::llround(value)); }));
    QHBoxLayout *qualityChips = nullptr;
    QWidget *qualityBox = hbox(this, {m_slider, m_qualityField}, &qualityChips);
    for (int i = 0; i < kQualityChipCount; ++i) {
        auto *chip = new ExportChip(QString(), qualityBox);
        connect(chip, &QAbstractButton::clicked, this, [this, i] {
            // The chip captures its position and not a value, because refresh() may change the
            // values behind the chips. The check covers a list shorter than the row of chips.
            if (i < m_qualityChipValues.size()) {
                m_draft->setQuality(m_qualityChipValues.at(i));
                Q_EMIT edited();
            }
        });
        qualityChips->addWidget(chip);
        m_qualityChips.append(chip);
    }
    m_qualityRow = addRow(K::crf, ExportParamsHelpTopic::quality, qualityBox);

    // Unlike quality, the bit rate may have a fraction and moves in steps of 0.5.
    m_bitrateField = numberField(ExportParamsDraft::bitrateRange, 0.5, false, QStringLiteral("Mbps"), 150, this);
    connect(m_bitrateField, &NumberInputField::valueApplied, this,
            emitAfter([this](double value) { m_draft->setBitrate(value); }));
    QHBoxLayout *bitrateChips = nullptr;
    QWidget *bitrateBox = hbox(this, {m_bitrateField}, &bitrateChips);
    for (double value : kBitrateChips) {
        auto *chip = new ExportChip(ExportParamsDraft::formatNumber(value), bitrateBox);
        // These values are fixed, so the chip can capture its own value instead of a position.
        connect(chip, &QAbstractButton::clicked, this, [this, value] {
            m_draft->setBitrate(value);
            Q_EMIT edited();
        });
        bitrateChips->addWidget(chip);
        m_bitrateChips.append(chip);
    }
    // Has the same help topic as the quality row. The two rows are never shown together, so the
    // single help card added below serves both.
    m_bitrateRow = addRow(K::bitrate, ExportParamsHelpTopic::quality, bitrateBox);
    m_qualityHelp = addHelp(ExportParamsHelpTopic::quality);

    // Encoder speed.
    auto speedChosen = [this](int index) {
        // Serves both speed dropdowns, which refresh() fills with the same labels. Here edited()
        // is emitted only if the index leads to a value.
        if (index >= 0 && index < m_speedValues.size()) {
            m_draft->setSpeed(m_speedValues.at(index));
            Q_EMIT edited();
        }
    };
    m_speed = new ExportDropdown(this);
    m_speed->setMinimumFieldWidth(120);
    connect(m_speed, &ExportDropdown::chosen, this, speedChosen);
    m_speedRow = addRow(K::speed, ExportParamsHelpTopic::speed, m_speed);
    m_speedHelp = addHelp(ExportParamsHelpTopic::speed);

    // Software fallback of a hardware export.
    m_downgrade = new ExportSegmented(this);
    // Index 0 turns the fallback on, matching the order of the labels On and Off set in refresh().
    connect(m_downgrade, &ExportSegmented::chosen, this,
            emitAfter([this](int index) { m_draft->setDowngrade(index == 0); }));
    m_downgradeRow = addRow(K::downgrade, ExportParamsHelpTopic::downgrade, m_downgrade);
    m_downgradeHelp = addHelp(ExportParamsHelpTopic::downgrade);
    // Has the same limits as the main bit rate field but writes the separate bit rate of the
    // software fallback.
    m_downgradeBitrate = numberField(ExportParamsDraft::bitrateRange, 0.5, false, QStringLiteral("Mbps"), 150, this);
    connect(m_downgradeBitrate, &NumberInputField::valueApplied, this,
            emitAfter([this](double value) { m_draft->setSoftwareBitrate(value); }));
    m_downgradeBitrateRow = addRow(K::bitrate, std::nullopt, m_downgradeBitrate);
    m_downgradeCRF = numberField({0, 51}, 1, true, QString(), 140, this);
    connect(m_downgradeCRF, &NumberInputField::valueApplied, this,
            emitAfter([this](double value) { m_draft->setSoftwareCRF(std::llround(value)); }));
    m_downgradeCRFRow = addRow(K::crf, std::nullopt, m_downgradeCRF);
    // A second control for the same speed value. The first one shows for a software export and
    // this one below the fallback of a hardware export, so they never appear at once.
    m_downgradeSpeed = new ExportDropdown(this);
    m_downgradeSpeed->setMinimumFieldWidth(120);
    connect(m_downgradeSpeed, &ExportDropdown::chosen, this, speedChosen);
    m_downgradeSpeedRow = addRow(K::speed, ExportParamsHelpTopic::speed, m_downgradeSpeed);
    m_downgradeSpeedHelp = addHelp(ExportParamsHelpTopic::speed);

    // One pixel high and drawn by its background fill alone; refresh() supplies the colour.
    m_divider = new QFrame(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    contentLayout()->addSpacing(2);
    contentLayout()->addWidget(m_divider);
    contentLayout()->addSpacing(2);

    m_audio = new ExportSegmented(this);
    connect(m_audio, &ExportSegmented::chosen, this,
            emitAfter([this](int index) { m_draft->setAudioMode(kAudioModes.at(index)); }));
    m_audioRow = addRow(K::audio, std::nullopt, m_audio);
    // Until this call most controls have no options or values, and no row has been hidden yet.
    refresh();
}

// Appends a row at the current end of the card. Which help topic is open is kept in the draft, so
// a press toggles it there and emits edited() like a change of a setting.
ExportSettingRow *ExportQualityCard::addRow(const L10nKey &title, std::optional<ExportParamsHelpTopic> help,
                                            QWidget *content)
{
    auto *row = new ExportSettingRow(title, help, content, this);
    connect(row, &ExportSettingRow::helpPressed, this, [this](ExportParamsHelpTopic topic) {
        m_draft->toggleHelp(topic);
        Q_EMIT edited();
    });
    contentLayout()->addWidget(row);
    return row;
}

// Appends at the current end as well, so it has to be called right after the row or rows that the
// help belongs to.
ExportHelpCard *ExportQualityCard::addHelp(ExportParamsHelpTopic topic)
{
    auto *card = new ExportHelpCard(topic, this);
    contentLayout()->addWidget(card);
    return card;
}

// Copies the whole draft into the widgets and can be called any number of times. Hidden rows are
// filled too, so a row that appears later already holds current values.
void ExportQualityCard::refresh()
{
    refreshTexts();
    const ExportParamsDraft &d = *m_draft;
    const SegmentExportSettings &s = d.draft();
    const auto help = d.help();
    const ResolvedVideoCodec codec = d.resolvedCodec();
    const bool active = d.isHardwareActive();
    const bool prores = codec == ResolvedVideoCodec::prores;
    // A help card shows only under a row that is shown.
    auto helpUnder = [help](ExportHelpCard *card, bool rowShown) {
        card->refresh(rowShown ? help : std::nullopt);
    };

    m_encoding->setOptions({L10n::text(K::encodingSoftware), L10n::text(K::encodingHardware)});
    m_encoding->setSelectedIndex(active ? 1 : 0);
    // Without hardware support the choice stays visible but cannot be changed.
    m_encoding->setChoicesDisabled(!d.hardwareSupported());
    m_encodingRow->setNote(ExportParamsTexts(d).encodingNote().value_or(QString()));

    m_engineRow->setVisible(active);
    // The values and labels are rebuilt in the same loop, which keeps position i the same engine
    // in both.
    m_engineValues.clear();
    QStringList engineLabels;
    for (const auto &[engine, label] : ExportParamsTexts(d).engineOptions()) {
        m_engineValues.append(engine);
        engineLabels.append(label);
    }
    m_engine->setOptions(engineLabels);
    // indexOf gives -1 when the draft's engine is not among the options.
    m_engine->setSelectedIndex(int(m_engineValues.indexOf(s.engine)));
    m_engineRow->setNote(L10n::text(K::engineDefaultNote));
    // A warning matters only while hardware is in use. The other branch clears one left from an
    // earlier refresh.
    if (auto warning = ExportParamsTexts(d).engineWarning(); warning && active)
        m_engineWarning->setHint(ExportParamsDraft::Hint{*warning, ExportParamsDraft::HintLevel::warning});
    else
        m_engineWarning->setHint(std::nullopt);
    helpUnder(m_engineHelp, active);

    m_proresRow->setVisible(prores);
    m_prores->setSelectedIndex(int(kProResProfiles.indexOf(s.proresProfile)));
    m_proresRow->setNote(L10n::text(K::proresProfileNote));
    helpUnder(m_profileHelp, prores);

    const bool bitrate = d.isBitrateMode();
    // ProRes is set by its profile, so rate control, quality, bit rate and speed are all hidden
    // for it.
    m_controlRow->setVisible(!prores);
    QStringList controlLabels;
    for (const auto &option : ExportParamsTexts(d).controlOptions())
        controlLabels.append(option.second);
    m_control->setOptions(controlLabels);
    m_control->setSelectedIndex(d.controlMode() == HardwareControlMode::quality ? 0 : 1);
    helpUnder(m_controlHelp, !prores);

    const auto range = d.qualityRange();
    m_qualityRow->setVisible(!prores && !bitrate);
    m_qualityRow->setTitle(active ? K::hardwareQuality : K::crf);
    {
        // Changing the range can clamp the slider's old value and emit valueChanged, which would
        // write to the draft. Say the slider stands at 80, the new range ends at 51 and the draft
        // holds 23: without the blocker, 51 would overwrite 23. The range is set before the value,
        // so that the value is not clamped to the old range.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(int(range.lower), int(range.upper));
        m_slider->setValue(int(d.qualityValue()));
    }
    m_qualityField->setRange(range.lower, range.upper);
    m_qualityField->setSuffix(crfSuffix(range.upper));
    m_qualityField->setValue(double(d.qualityValue()));
    m_qualityChipValues = d.qualityChips();
    for (qsizetype i = 0; i < m_qualityChips.size(); ++i) {
        ExportChip *chip = m_qualityChips.at(i);
        // With two values the third chip is hidden, and the same check keeps at(i) within the
        // list.
        chip->setVisible(i < m_qualityChipValues.size());
        if (i < m_qualityChipValues.size()) {
            chip->setText(QString::number(m_qualityChipValues.at(i)));
            chip->setSelected(d.qualityValue() == m_qualityChipValues.at(i));
            // The new text may need another width, so the layout is asked to measure the chip
            // again.
            chip->updateGeometry();
        }
    }
    m_bitrateRow->setVisible(!prores && bitrate);
    m_bitrateField->setValue(d.currentBitrate());
    // Doubles are compared with a tolerance: 8.0004 selects the chip for 8, while 8.5 selects
    // none.
    for (qsizetype i = 0; i < m_bitrateChips.size(); ++i)
        m_bitrateChips.at(i)->setSelected(std::abs(d.currentBitrate() - kBitrateChips.at(i)) < 0.001);
    helpUnder(m_qualityHelp, !prores);

    // This one list of values, with its labels and index, feeds both speed dropdowns.
    m_speedValues.clear();
    QStringList speedLabels;
    for (const auto &[value, label] : ExportParamsTexts(d).speedOptions()) {
        m_speedValues.append(value);
        speedLabels.append(label);
    }
    const int speedIndex = int(m_speedValues.indexOf(d.speedValue()));
    const bool speedShown = !prores && !active;
    m_speedRow->setVisible(speedShown);
    m_speed->setOptions(speedLabels);
    m_speed->setSelectedIndex(speedIndex);
    m_speedRow->setNote(ExportParamsTexts(d).speedNote());
    // Two help cards have the speed topic. Which of them opens depends on which speed row is
    // shown.
    helpUnder(m_speedHelp, speedShown);

    m_downgradeRow->setVisible(active);
    m_downgrade->setOptions({L10n::text(K::downgradeOn), L10n::text(K::downgradeOff)});
    m_downgrade->setSelectedIndex(s.downgradeEnabled ? 0 : 1);
    m_downgradeRow->setNote(L10n::text(K::downgradeNote));
    helpUnder(m_downgradeHelp, active);
    // The fallback rows need both hardware and the switch. With cbr, the bit rate and speed rows
    // show and the CRF row does not; with the switch off, all three are hidden.
    const bool fallback = active && s.downgradeEnabled;
    const bool fallbackCbr = s.rateControlMode == RateControlMode::cbr;
    m_downgradeBitrateRow->setVisible(fallback && fallbackCbr);
    m_downgradeBitrate->setValue(d.softwareBitrate());
    m_downgradeCRFRow->setVisible(fallback && !fallbackCbr);
    const auto crfRange = d.softwareCRFRange();
    m_downgradeCRF->setRange(crfRange.lower, crfRange.upper);
    m_downgradeCRF->setSuffix(crfSuffix(crfRange.upper));
    m_downgradeCRF->setValue(double(d.softwareCRF()));
    m_downgradeSpeedRow->setVisible(fallback);
    m_downgradeSpeed->setOptions(speedLabels);
    m_downgradeSpeed->setSelectedIndex(speedIndex);
    m_downgradeSpeedRow->setNote(L10n::text(K::downgradeSpeedNote));
    helpUnder(m_downgradeSpeedHelp, fallback);

    // The colour is read again on each refresh, so the line follows a change of palette.
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, Palette::separator());
    m_divider->setPalette(dividerPalette);

    m_audio->setOptions({L10n::text(K::audioCopy), QStringLiteral("AAC 128k"), QStringLiteral("AAC 192k"),
                         QStringLiteral("AAC 256k")});
    m_audio->setSelectedIndex(int(kAudioModes.indexOf(s.audioMode)));
    m_audioRow->setNote(ExportParamsTexts(d).audioNote());

    // The open help topic goes to all twelve rows, hidden ones included.
    for (ExportSettingRow *row : {m_encodingRow, m_engineRow, m_proresRow, m_controlRow, m_qualityRow, m_bitrateRow,
                                  m_speedRow, m_downgradeRow, m_downgradeBitrateRow, m_downgradeCRFRow,
                                  m_downgradeSpeedRow, m_audioRow})
        row->refresh(help);
}
