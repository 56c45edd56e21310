/*
 * Builds the folding card of advanced export settings and keeps it in step with the export draft.
 * Control handlers write a change to the draft and emit edited(); they do not touch the other
 * controls or call refresh() themselves. refresh() goes the other way, reading the draft and
 * filling in texts, states and colours, so it has to run after an edit for the card to show the
 * result. The draft is held by pointer and must outlive the card's use of it.
 */
#include "Views/Export/ExportAdvancedCard.h"

#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/NumberInputField.h"
#include "DesignSystem/FieldChrome.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Planning/ExportParamsDraft.h"
#include "Planning/ExportParamsTexts.h"
#include "Views/Export/ExportHelpCard.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Export/ExportSettingRow.h"
#include "Views/Export/ExportSheetText.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace K = L10nKeys::ExportParams;

namespace {

QCheckBox *checkBox(QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setFont(Typography::caption());
    return box;
}

// The label of a row in the fixed label column beside a field several lines
// high: it wraps onto as many lines as its text needs, whole.
QLabel *rowLabel(QWidget *parent)
{
    QLabel *label = ExportSheetText::label(Typography::system(12.5), parent, true);
    // Aligned to the top so that the first line stays level with the field's first line when the
    // label wraps.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A row whose label sits at the top, 5 points down, beside a taller content.
QHBoxLayout *topAlignedRow(QLabel *label)
{
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    // The shared column width makes the contents of these rows start at the same x position.
    label->setFixedWidth(ExportSheetText::labelColumn());
    label->setContentsMargins(0, 5, 0, 0);
    row->addWidget(label, 0, Qt::AlignTop);
    return row;
}

// The card's header: a press anywhere on it (its padding, the space between
// the title and the summary, the summary) toggles the card, as the title does.
class HeaderArea : public QWidget
{
public:
    HeaderArea(std::function<void()> toggle, QWidget *parent) : QWidget(parent), m_toggle(std::move(toggle))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Other buttons take the default route, so they do not arm the toggle.
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        // Accepting the press makes this widget receive the matching release, even when the
        // pointer has left it by then.
        event->accept();
        m_pressed = true;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A click needs a left press that began here and a left release still inside the area;
        // dragging off before letting go cancels it.
        const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        // Cleared at each release, whether or not it counted, so that a stale press cannot pair
        // with a later one.
        m_pressed = false;
        event->accept();
        if (click && m_toggle)
            m_toggle();
    }

private:
    std::function<void()> m_toggle;
    bool m_pressed = false;
};

// The preview's inset ground.
class InsetBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), FieldChrome::kCornerRadius, FieldChrome::kCornerRadius);
        p.fillPath(shape, Palette::surfaceInset());
    }
};

} // namespace

ExportAdvancedCard::ExportAdvancedCard(ExportParamsDraft *draft, QWidget *parent) : QWidget(parent), m_draft(draft)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // m_header is created a few lines further down; the lambda reads it when the header is
    // clicked, not now. Going through the title's click() keeps one path for both ways of
    // toggling.
    m_headerArea = new HeaderArea([this] { m_header->click(); }, this);
    auto *headerRow = new QHBoxLayout(m_headerArea);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->setSpacing(8);
    m_header = new CollapsibleSectionTitle(QString(), false, m_headerArea);
    // The open state lives in the draft, so the action flips it there and the title and body
    // follow in refresh().
    m_header->setAction([this](const auto &) {
        m_draft->setAdvancedExpanded(!m_draft->advancedExpanded());
        Q_EMIT edited();
    });
    headerRow->addWidget(m_header);
    headerRow->addStretch(1);
    m_summary = ExportSheetText::label(Typography::caption(), m_headerArea);
    headerRow->addWidget(m_summary);
    column->addWidget(m_headerArea);

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_divider = new QWidget(m_body);
    m_divider->setFixedHeight(1);
    // The line is just this widget's background, whose colour refresh() puts into the palette.
    m_divider->setAutoFillBackground(true);
    body->addWidget(m_divider);
    auto *rows = new QVBoxLayout();
    rows->setContentsMargins(12, 10, 12, 12);
    rows->setSpacing(8);
    body->addLayout(rows);
    column->addWidget(m_body);

    // Wraps a content widget in a titled row, appends it below the earlier ones and routes its
    // help presses to the draft. Rows without a help topic pass std::nullopt. The order of the
    // calls is the order on screen.
    auto addRow = [this, rows](const L10nKey &title, std::optional<ExportParamsHelpTopic> help, QWidget *content) {
        auto *row = new ExportSettingRow(title, help, content, m_body);
        connect(row, &ExportSettingRow::helpPressed, this, [this](ExportParamsHelpTopic topic) {
            m_draft->toggleHelp(topic);
            Q_EMIT edited();
        });
        rows->addWidget(row);
        return row;
    };

    m_encoder = ExportSheetText::label(Typography::system(12), m_body);
    m_encoderRow = addRow(K::encoder, std::nullopt, m_encoder);

    m_profile = new ExportSegmented(m_body);
    connect(m_profile, &ExportSegmented::chosen, this, [this](int index) {
        // When the profile is fixed, the control holds one label that does not come from
        // profileOptions(), so its index must not be looked up there.
        if (!m_draft->profileEditable())
            return;
        // The list is built anew from the draft, the same way refresh() made the labels, so an
        // index maps back to its value. The bounds check covers a list that has become shorter
        // since then.
        const auto options = ExportParamsTexts(*m_draft).profileOptions();
        if (index >= 0 && index < options.size()) {
            m_draft->setProfile(options.at(index).first);
            Q_EMIT edited();
        }
    });
    m_profileRow = addRow(K::profile, ExportParamsHelpTopic::profile, m_profile);
    m_profileHelp = new ExportHelpCard(ExportParamsHelpTopic::profile, m_body);
    rows->addWidget(m_profileHelp);

    auto *keyframes = new QWidget(m_body);
    auto *keyframeRow = new QHBoxLayout(keyframes);
    keyframeRow->setContentsMargins(0, 0, 0, 0);
    keyframeRow->setSpacing(8);
    m_keyframeAuto = checkBox(keyframes);
    // clicked() is emitted for the user's action but not for setChecked(), so refresh() can set
    // the box without causing another edit. The two check boxes further down rely on the same
    // rule.
    connect(m_keyframeAuto, &QCheckBox::clicked, this, [this](bool checked) {
        m_draft->setKeyframeAuto(checked);
        Q_EMIT edited();
    });
    m_keyframeSeconds = new NumberInputField(keyframes);
    m_keyframeSeconds->setRange(ExportParamsDraft::keyframeRange.lower, ExportParamsDraft::keyframeRange.upper);
    m_keyframeSeconds->setStep(0.5);
    m_keyframeSeconds->setSuffix(QStringLiteral("s"));
    m_keyframeSeconds->setControlWidth(120);
    // refresh() casts this effect back to QGraphicsOpacityEffect to dim the field, so the field
    // must keep an effect of this type.
    m_keyframeSeconds->setGraphicsEffect(new QGraphicsOpacityEffect(m_keyframeSeconds));
    connect(m_keyframeSeconds, &NumberInputField::valueApplied, this, [this](double value) {
        m_draft->setKeyframeSeconds(value);
        Q_EMIT edited();
    });
    keyframeRow->addWidget(m_keyframeAuto);
    keyframeRow->addWidget(m_keyframeSeconds);
    m_keyframeRow = addRow(K::keyframe, std::nullopt, keyframes);

    m_faststart = checkBox(m_body);
    connect(m_faststart, &QCheckBox::clicked, this, [this](bool checked) {
        m_draft->setFaststart(checked);
        Q_EMIT edited();
    });
    m_faststartRow = addRow(K::faststart, std::nullopt, m_faststart);
    m_metadata = checkBox(m_body);
    connect(m_metadata, &QCheckBox::clicked, this, [this](bool checked) {
        m_draft->setPreserveMetadata(checked);
        Q_EMIT edited();
    });
    m_metadataRow = addRow(K::metadata, std::nullopt, m_metadata);

    m_extraLabel = rowLabel(m_body);
    QHBoxLayout *extraRow = topAlignedRow(m_extraLabel);
    auto *extraColumn = new QVBoxLayout();
    extraColumn->setSpacing(4);
    m_extra = new AppTextField(QString(), AppTextField::Kind::multiline, AppTextField::Size::regular, m_body);
    m_extra->setMultilineStyle(AppTextField::MultilineStyle::monospaced);
    m_extra->setMultilineHeight(48);
    connect(m_extra, &AppTextField::textChanged, this, [this](const QString &text) {
        // Text that already equals the draft's is not an edit. This stops a loop when refresh()
        // copies the draft's text into the field.
        if (text == m_draft->extraParamsText())
            return;
        m_draft->setExtraParamsText(text);
        Q_EMIT edited();
    });
    m_extraNote = ExportSheetText::label(Typography::caption(), m_body, true);
    extraColumn->addWidget(m_extra);
    extraColumn->addWidget(m_extraNote);
    extraRow->addLayout(extraColumn, 1);
    rows->addLayout(extraRow);

    m_previewLabel = rowLabel(m_body);
    QHBoxLayout *previewRow = topAlignedRow(m_previewLabel);
    m_previewBox = new InsetBox(m_body);
    auto *previewLayout = new QVBoxLayout(m_previewBox);
    previewLayout->setContentsMargins(8, 8, 8, 8);
    m_preview = ExportSheetText::label(Typography::monospaced(Typography::caption()), m_previewBox, true);
    // Lets the user select the command text with the mouse or keyboard in order to copy it.
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    previewLayout->addWidget(m_preview);
    previewRow->addWidget(m_previewBox, 1);
    rows->addLayout(previewRow);
    // Comes last because refresh() reaches into the widgets created above. It also gives the card
    // its first texts, as the controls are built without any.
    refresh();
}

// Brings the whole card in line with the draft and the current language and palette. It writes
// nothing to the draft.
void ExportAdvancedCard::refresh()
{
    const ExportParamsDraft &d = *m_draft;
    const SegmentExportSettings &s = d.draft();
    const auto help = d.help();
    const bool open = d.advancedExpanded();

    m_header->setTitle(L10n::text(K::sectionAdvanced));
    m_header->setExpanded(open);
    ExportSheetText::setText(m_summary, ExportParamsTexts(d).advancedSummary());
    ExportSheetText::setColor(m_summary, Palette::textTertiary());
    m_body->setVisible(open);
    // A closed card updates just its header and summary. The hidden rows may be out of date, which
    // does no harm because opening the card needs a refresh() that runs through to the end.
    if (!open)
        return;

    // The colour is read again at each refresh of the open card, so the line follows a change of
    // palette.
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, Palette::separator());
    m_divider->setPalette(dividerPalette);

    const bool active = d.isHardwareActive();
    ExportSheetText::setText(m_encoder, d.encoderName());
    ExportSheetText::setColor(m_encoder, Palette::textPrimary());
    m_encoderRow->setNote(L10n::text(active ? K::encoderHardware : K::encoderSoftware));

    const bool prores = d.resolvedCodec() == ResolvedVideoCodec::prores;
    // ProRes hides the profile row. The control inside is still filled below, so it is ready when
    // another codec brings the row back.
    m_profileRow->setVisible(!prores);
    if (d.profileEditable()) {
        QStringList labels;
        // Stays at -1 when the draft's value is not among the options, so that no segment is
        // passed off as the chosen one.
        int selected = -1;
        const auto options = ExportParamsTexts(d).profileOptions();
        for (qsizetype i = 0; i < options.size(); ++i) {
            labels.append(options.at(i).second);
            if (options.at(i).first == d.profileValue())
                selected = int(i);
        }
        m_profile->setOptions(labels);
        m_profile->setSelectedIndex(selected);
        m_profile->setChoicesDisabled(false);
    } else {
        // A profile that cannot be edited is shown as a single, disabled segment, selected so that
        // it reads as the value in force.
        m_profile->setOptions({ExportParamsTexts(d).fixedProfileLabel()});
        m_profile->setSelectedIndex(0);
        m_profile->setChoicesDisabled(true);
    }
    m_profileRow->setNote(ExportParamsTexts(d).profileNote());
    // The help card is a separate widget below the row, so hiding the row does not hide it. With
    // ProRes it is given no topic, even if the profile help is open in the draft.
    m_profileHelp->refresh(prores ? std::nullopt : help);

    // Automatic is stored as an absent value, not as a special number.
    const bool automatic = !s.keyframeSeconds.has_value();
    m_keyframeAuto->setText(L10n::text(K::keyframeAuto));
    m_keyframeAuto->setChecked(automatic);
    // The field is given a number in automatic mode too, so it is not left blank while disabled.
    m_keyframeSeconds->setValue(d.keyframeSecondsValue());
    m_keyframeSeconds->setEnabled(!automatic);
    // At 0.45 the disabled field looks faded; 1.0 restores it once the user sets the interval by
    // hand.
    static_cast<QGraphicsOpacityEffect *>(m_keyframeSeconds->graphicsEffect())->setOpacity(automatic ? 0.45 : 1.0);
    m_keyframeRow->setNote(L10n::text(K::keyframeNote));

    m_faststart->setText(L10n::text(K::faststartOn));
    m_faststart->setChecked(s.faststart);
    m_faststartRow->setNote(L10n::text(K::faststartNote));
    m_metadata->setText(L10n::text(K::metadataOn));
    m_metadata->setChecked(s.preserveMetadata);

    ExportSheetText::setText(m_extraLabel, L10n::text(K::extraTitle));
    ExportSheetText::setColor(m_extraLabel, Palette::textSecondary());
    m_extra->setPlaceholder(L10n::text(K::extraPlaceholder));
    // Setting the text only when it differs leaves the field alone while the user types, since the
    // draft already holds what was just entered.
    if (m_extra->text() != d.extraParamsText())
        m_extra->setText(d.extraParamsText());
    ExportSheetText::setText(m_extraNote, L10n::text(K::extraNote));
    ExportSheetText::setColor(m_extraNote, Palette::textTertiary());

    ExportSheetText::setText(m_previewLabel, L10n::text(K::actualArgs));
    ExportSheetText::setColor(m_previewLabel, Palette::textSecondary());
    // The preview comes from the draft, not from the controls, so it reflects what was actually
    // accepted.
    ExportSheetText::setText(m_preview, d.commandPreview());
    ExportSheetText::setColor(m_preview, Palette::textSecondary());

    // Done after the notes above have been set. Each row gets the topic that is open, if any,
    // including rows that have no help of their own.
    for (ExportSettingRow *row : {m_encoderRow, m_profileRow, m_keyframeRow, m_faststartRow, m_metadataRow})
        row->refresh(help);
}

void ExportAdvancedCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the path is moved in by half a point. For a card 300
    // wide it runs from 0.5 to 299.5 and the stroke covers 0 to 300, whole and unclipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 10, 10);
    // Filled before the outline is drawn, as the fill would otherwise cover the inner half of the
    // line.
    p.fillPath(shape, Palette::surfaceCard());
    p.setPen(QPen(Palette::separator(), 1));
    p.drawPath(shape);
}
