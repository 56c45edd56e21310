#include "Views/Shared/SettingsForm.h"

#include "Views/Shared/SettingsFormSection.h"

#include <QVBoxLayout>

SettingsForm::SettingsForm(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The column wraps its texts to the page's width; where a page is still
    // wider than a narrow window, it scrolls sideways rather than cut it off.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget();
    m_content->setObjectName(QStringLiteral("settingsFormContent"));
    auto *outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(24, 24, 24, 24);
    m_column = new QVBoxLayout();
    m_column->setSpacing(16);
    outer->addLayout(m_column);
    outer->addStretch(1);
    setWidget(m_content);
    // The panel colour shows through.
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
}

SettingsFormSection *SettingsForm::addSection()
{
    auto *section = new SettingsFormSection(m_content);
    m_column->addWidget(section);
    return section;
}

void SettingsForm::addWidget(QWidget *widget)
{
    m_column->addWidget(widget);
}
