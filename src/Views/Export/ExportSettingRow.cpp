#include "Views/Export/ExportSettingRow.h"

#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Views/Export/ExportHelpButton.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QLabel>

ExportSettingRow::ExportSettingRow(const L10nKey &title, std::optional<ExportParamsHelpTopic> help, QWidget *content,
                                   QWidget *parent, bool fills)
    : QWidget(parent), m_title(title), m_help(help), m_content(content)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);

    auto *labelColumn = new QWidget(this);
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
        connect(m_helpButton, &QAbstractButton::clicked, this, [this] { Q_EMIT helpPressed(*m_help); });
    }
    labelRow->addStretch(1);
    m_layout->addWidget(labelColumn);
    if (content)
        m_layout->addWidget(content, fills ? 1 : 0);
    if (!fills) {
        m_layout->addStretch(1);
        m_layout->addSpacing(8);
    }
    m_note = ExportSheetText::label(Typography::caption(), this);
    m_note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_note->hide();
    m_layout->addWidget(m_note);
    refresh(std::nullopt);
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
    if (m_helpButton)
        m_helpButton->setOpen(m_help && openTopic == m_help);
}
