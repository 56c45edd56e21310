/*
 * Shows one hint as a small symbol beside its text, or hides the whole line when there is none.
 * The symbol and the shared colour are chosen from the hint's level at each setHint() call.
 */
#include "Views/Export/ExportHintLine.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Views/Export/ExportSheetText.h"

#include <QHBoxLayout>
#include <QLabel>

ExportHintLine::ExportHintLine(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_icon = ExportSheetText::label(Typography::system(9), this);
    m_text = ExportSheetText::label(Typography::system(11), this, true);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    hide();
}

void ExportHintLine::setHint(const std::optional<ExportParamsDraft::Hint> &hint)
{
    setVisible(hint.has_value());
    // Returning here leaves m_level as it was, so level() still reports the last hint shown, or
    // info if there was none.
    if (!hint)
        return;
    m_level = hint->level;
    const bool warning = hint->level == ExportParamsDraft::HintLevel::warning;
    ExportSheetText::setText(m_icon, warning ? QStringLiteral("▲") : QStringLiteral("i"));
    ExportSheetText::setText(m_text, hint->text);
    const QColor color = warning ? Palette::warning() : Palette::textTertiary();
    ExportSheetText::setColor(m_icon, color);
    ExportSheetText::setColor(m_text, color);
}
