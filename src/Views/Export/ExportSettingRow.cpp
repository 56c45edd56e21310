/*
 * Lays out one labelled row and switches it between a single line and a stack as its width
 * changes. One box layout serves both forms: resizeEvent() compares the width with oneLineWidth()
 * and turns the layout's direction, which is also the only record of the current form.
 * minimumSizeHint() reports the stacked width, so a parent can make the row narrow enough to
 * stack. Texts and colours are applied in refresh(), which has to run again after a title,
 * language or palette change.
 */
#include "Views/Export/ExportSettingRow.h"

#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Views/Export/ExportHelpButton.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

ExportSettingRow::ExportSettingRow(const L10nKey &title, std::optional<ExportParamsHelpTopic> help, QWidget *content,
                                   QWidget *parent, bool fills)
    : QWidget(parent), m_title(title), m_help(help), m_content(content), m_fills(fills)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);

    auto *labelColumn = new QWidget(this);
    m_labelColumn = labelColumn;
    labelColumn->setFixedWidth(ExportSheetText::labelColumn());
    auto *labelRow = new QHBoxLayout(labelColumn);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(3);
    // One line in a fixed column: a longer label (a wider font, a longer
    // translation) ends in an ellipsis before the "?" instead of running under it.
    m_label = new ElidedLabel(Qt::ElideRight, labelColumn);
    m_label->setFont(Typography::system(12.5));
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    labelRow->addWidget(m_label);
    if (help) {
        m_helpButton = new ExportHelpButton(labelColumn);
        labelRow->addWidget(m_helpButton);
        // The lambda reads m_help without a test; the button exists only when the topic is set.
        connect(m_helpButton, &QAbstractButton::clicked, this, [this] { Q_EMIT helpPressed(*m_help); });
    }
    labelRow->addStretch(1);
    m_layout->addWidget(labelColumn);
    if (content)
        m_layout->addWidget(content, fills ? 1 : 0);
    // Without a filling content, the stretch pushes the note to the trailing end and the spacer
    // keeps it off the control.
    if (!fills) {
        m_layout->addStretch(1);
        m_layout->addSpacing(8);
    }
    // Wrapped where the row is narrow (a small screen, a long translation)
    // rather than widening the sheet past its screen.
    m_note = ExportSheetText::label(Typography::caption(), this, true);
    m_note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_note->hide();
    m_layout->addWidget(m_note);
    // Comes last because refresh() uses both the label and the note.
    refresh(std::nullopt);
}

bool ExportSettingRow::isStacked() const
{
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

// The least width for one line. Label column 78, content 200 and note 60, not filling, with a gap
// of 8: 78 + 208 + 16 + 68 = 370. Hidden parts count for nothing.
int ExportSettingRow::oneLineWidth() const
{
    const int gap = m_layout->spacing();
    int width = m_labelColumn->width();
    if (m_content && !m_content->isHidden())
        width += gap + m_content->minimumSizeHint().width();
    if (!m_fills)
        width += 2 * gap;
    if (!m_note->isHidden())
        width += gap + m_note->minimumSizeHint().width();
    return width;
}

// Stacked parts share the width, so the widest one decides: 78, 200 and 60 give 200.
int ExportSettingRow::stackedWidth() const
{
    int width = m_labelColumn->width();
    if (m_content && !m_content->isHidden())
        width = std::max(width, m_content->minimumSizeHint().width());
    if (!m_note->isHidden())
        width = std::max(width, m_note->minimumSizeHint().width());
    return width;
}

QSize ExportSettingRow::minimumSizeHint() const
{
    // As narrow as the row stacked: it stacks when it is given less than one line.
    const QSize laidOut = QWidget::minimumSizeHint();
    return QSize(std::min(laidOut.width(), stackedWidth()), laidOut.height());
}

void ExportSettingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // oneLineWidth() does not look at the direction, so the answer at a given width is the same in
    // both forms and the row cannot flip back and forth. With a need of 370, a width of 369 stacks
    // and 370 does not.
    const bool stack = width() < oneLineWidth();
    if (stack != isStacked()) {
        // Left alignment keeps a stacked control at its own width; a filling content is left to
        // span the row.
        m_layout->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        if (m_content && !m_fills)
            m_layout->setAlignment(m_content, stack ? Qt::AlignLeft : Qt::Alignment());
        m_note->setAlignment((stack ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        // Turning the direction changes the height the row needs, so the parent layout has to ask
        // again.
        updateGeometry();
    }
}

void ExportSettingRow::setNote(const QString &note)
{
    ExportSheetText::setText(m_note, note);
    m_note->setVisible(!note.isEmpty());
}

QString ExportSettingRow::labelText() const
{
    return m_label->fullText();
}

void ExportSettingRow::refresh(std::optional<ExportParamsHelpTopic> openTopic)
{
    m_label->setFullText(L10n::text(m_title));
    ExportSheetText::setColor(m_label, Palette::textSecondary());
    ExportSheetText::setColor(m_note, Palette::textTertiary());
    // Two empty optionals compare equal, so m_help is tested first: a row without a topic never
    // counts as open.
    if (m_helpButton)
        m_helpButton->setOpen(m_help && openTopic == m_help);
}
