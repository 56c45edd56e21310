/*
 * Lays out a help page on the JSON subtitle format and copies its texts to the clipboard. The
 * constructor builds the widgets once and then colours them, in that order, because building fills
 * the list of secondary labels that the colouring walks through. The same list is walked again
 * when the palette or style changes. The example document is produced by one static function for
 * both the unfolding box and the copy button, so the two give the same text in the same interface
 * language.
 */
#include "Views/Subtitle/SubtitleFormatGuide.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/FormatGuide.h"
#include "Localization/L10nKeys/ManualRecognition.h"
#include "Models/Subtitle/SubtitleFormatGuideContent.h"
#include "Views/Shared/RoundedFill.h"

#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The literal field names and the example share this font, so code looks alike in the table and in
// the box.
QFont monoCaption()
{
    return Typography::monospaced(Typography::micro());
}

} // namespace

SubtitleFormatGuide::SubtitleFormatGuide(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("subtitleFormatGuide"));
    build();
    restyle();
}

// Static and free of widget state, so the text can be had without an instance and while the
// example is folded.
QString SubtitleFormatGuide::exampleJSON()
{
    using namespace L10nKeys;
    return SubtitleFormatGuideContent::exampleJSON(L10n::text(FormatGuide::exampleLanguage),
                                                   L10n::text(ManualRecognition::title),
                                                   L10n::text(FormatGuide::exampleText));
}

QString SubtitleFormatGuide::guideText()
{
    return L10n::text(L10nKeys::FormatGuide::guideText);
}

// Meant to run once, from the constructor: it installs the widget's layout and appends to
// m_secondary, so a second run would list labels twice.
void SubtitleFormatGuide::build()
{
    using namespace L10nKeys;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(plainLabel(L10n::text(FormatGuide::title), Typography::title(), this));
    m_intro = plainLabel(L10n::text(FormatGuide::intro), Typography::caption(), this);
    m_intro->setWordWrap(true);
    // Labels in this list get the secondary text colour from restyle(); a new secondary label has
    // to be appended too.
    m_secondary.append(m_intro);
    column->addWidget(m_intro);

    m_grid = new QGridLayout();
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(4);
    QFont bold = Typography::caption();
    bold.setBold(true);
    // The order here is the column order and has to match the cells added for each field below:
    // literal, required, note.
    const L10nKey *headers[] = {&FormatGuide::headerField, &FormatGuide::headerRequired, &FormatGuide::headerNote};
    for (int c = 0; c < 3; ++c)
        m_grid->addWidget(plainLabel(L10n::text(*headers[c]), bold, this), 0, c, Qt::AlignLeft | Qt::AlignTop);
    // Row 0 holds the headers, so the first field goes to row 1 and the n-th field to row n.
    int r = 1;
    for (const SubtitleFormatGuideContent::Field &field : SubtitleFormatGuideContent::fields()) {
        m_grid->addWidget(plainLabel(QString::fromLatin1(field.literal), monoCaption(), this), r, 0,
                          Qt::AlignLeft | Qt::AlignTop);
        m_grid->addWidget(plainLabel(L10n::text(field.required ? FormatGuide::requiredYes : FormatGuide::requiredNo),
                                     Typography::caption(), this),
                          r, 1, Qt::AlignLeft | Qt::AlignTop);
        QLabel *note = plainLabel(L10n::text(*field.note), Typography::caption(), this);
        note->setWordWrap(true);
        m_secondary.append(note);
        // No alignment: the note fills its cell, so it wraps at the cell's width
        // and the row takes the height the wrapped text needs.
        m_grid->addWidget(note, r, 2);
        ++r;
    }
    // The note column takes the spare width, so the two short columns stay narrow and the notes
    // wrap late.
    m_grid->setColumnStretch(2, 1);
    column->addLayout(m_grid);

    m_toggle = new QToolButton(this);
    m_toggle->setText(L10n::text(FormatGuide::showExample));
    m_toggle->setFont(Typography::caption());
    // A tool button shows just its icon by default; this puts the text beside the arrow.
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setAutoRaise(true);
    connect(m_toggle, &QToolButton::clicked, this, [this] { setShowingExample(!m_showingExample); });
    column->addWidget(m_toggle, 0, Qt::AlignLeft);

    m_exampleBox = new RoundedFill([] { return Palette::surfaceInset(); }, 6, this);
    auto *boxLayout = new QVBoxLayout(m_exampleBox);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    // Starts empty; setShowingExample() fills it each time the box unfolds.
    m_example = plainLabel(QString(), monoCaption(), m_exampleBox);
    m_example->setObjectName(QStringLiteral("formatGuideExample"));
    m_example->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_example->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    boxLayout->addWidget(m_example);
    // Hidden explicitly, so that showing the guide does not show the box with it. This matches the
    // initial false of m_showingExample.
    m_exampleBox->hide();
    column->addWidget(m_exampleBox);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    AppButtonStyle style = AppButtonStyle::quiet();
    style.size = ButtonSize::sm;
    m_copyGuide = new AppButton(L10n::text(FormatGuide::copyGuide), style, this);
    m_copyExample = new AppButton(L10n::text(FormatGuide::copyExample), style, this);
    connect(m_copyGuide, &QAbstractButton::clicked, this, [] { copy(guideText()); });
    connect(m_copyExample, &QAbstractButton::clicked, this, [] { copy(exampleJSON()); });
    buttons->addWidget(m_copyGuide);
    buttons->addWidget(m_copyExample);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

// The flag, the arrow and the box's visibility change together here, so the example should be
// unfolded through this method and not by showing the box directly. A call with the current state
// returns early and leaves the text as it is.
void SubtitleFormatGuide::setShowingExample(bool showing)
{
    if (showing == m_showingExample)
        return;
    m_showingExample = showing;
    if (showing)
        m_example->setText(exampleJSON());
    m_toggle->setArrowType(showing ? Qt::DownArrow : Qt::RightArrow);
    m_exampleBox->setVisible(showing);
}

// Reads the texts back from the grid, one list per row and one string per column. A position
// without a label gives an empty string, so the rows stay equally long.
QList<QStringList> SubtitleFormatGuide::tableTexts() const
{
    QList<QStringList> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            QLayoutItem *item = m_grid->itemAtPosition(r, c);
            auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            cells.append(label ? label->text() : QString());
        }
        rows.append(cells);
    }
    return rows;
}

void SubtitleFormatGuide::copy(const QString &text)
{
    // Without a clipboard the copy is silently dropped.
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

void SubtitleFormatGuide::restyle()
{
    for (QLabel *label : m_secondary) {
        // Starts from the label's current palette and replaces one role, so the other colours stay
        // as they are.
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Palette::textSecondary());
        label->setPalette(pal);
    }
}

void SubtitleFormatGuide::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The labels carry an explicit colour that would not follow a theme change by itself. Setting
    // it again sends the palette event to the labels and not to this widget, so the handler does
    // not call itself.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}
