/*
 * Shows the target folder of an export and reports what the user wants changed, without changing
 * the folder itself. setInputs() stores the values and refresh() derives everything visible from
 * them: the full path, the short folder name after the arrow, the state of the reset button and
 * the banner. refresh() ends the text work on the checkbox row with layOutAppendRow(), which picks
 * one line or two by measuring the new texts; a resize measures again. Ticking the checkbox
 * updates m_inputs and the view first and then emits.
 */
#include "Views/Export/ExportOptionsDirectorySection.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Components/WrappingTextBlock.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportOptions.h"
#include "Planning/ExportDestinationPlanner.h"
#include "Views/Export/ExportSheetText.h"
#include "Views/Export/RoundedSurface.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace K = L10nKeys::ExportOptions;

namespace {

// The section's buttons share size, shape and tone; only the variant differs, so a change here
// reaches all of them.
AppButtonStyle smallText(ButtonVariant variant)
{
    AppButtonStyle style;
    style.variant = variant;
    style.size = ButtonSize::sm;
    style.shape = ButtonShape::text;
    style.tone = DangerTone::quiet;
    return style;
}

} // namespace

ExportOptionsDirectorySection::ExportOptionsDirectorySection(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout();
    header->setSpacing(8);
    QFont titleFont = Typography::caption();
    titleFont.setWeight(QFont::Medium);
    m_title = ExportSheetText::label(titleFont, this);
    m_reset = new AppButton(QString(), smallText(ButtonVariant::quiet), this);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addSpacing(8);
    header->addWidget(m_reset);
    column->addLayout(header);

    auto *pathRow = new QHBoxLayout();
    pathRow->setSpacing(8);
    m_pathBox = new RoundedSurface(6, [] { return Palette::surfaceInset(); }, {}, this);
    // The whole path, on as many lines as it takes: never shortened, to read and to copy.
    m_pathBox->setMinimumHeight(28);
    auto *box = new QHBoxLayout(m_pathBox);
    box->setContentsMargins(8, 5, 8, 5);
    box->setSpacing(4);
    m_folderIcon = new QLabel(m_pathBox);
    m_path = new WrappingTextBlock(m_pathBox);
    m_path->setFont(Typography::monospaced(Typography::caption()));
    box->addWidget(m_folderIcon, 0, Qt::AlignTop);
    box->addWidget(m_path, 1);
    m_change = new AppButton(QString(), smallText(ButtonVariant::secondary), this);
    pathRow->addWidget(m_pathBox, 1);
    pathRow->addWidget(m_change);
    column->addLayout(pathRow);

    // The row starts empty and is filled by layOutAppendRow(), which runs at the end of
    // construction through refresh(). It is a plain QBoxLayout because its direction is switched
    // at run time.
    m_appendRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_append = new QCheckBox(this);
    m_append->setFont(Typography::caption());
    m_arrow = new ElidedLabel(Qt::ElideMiddle, this);
    m_arrow->setFont(Typography::monospaced(Typography::micro()));
    column->addLayout(m_appendRow);

    m_banner = new RoundedSurface(6, [] { return Palette::dangerSoft(); }, {}, this);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(8, 4, 8, 4);
    banner->setSpacing(4);
    m_bannerIcon = new QLabel(m_banner);
    m_bannerText = ExportSheetText::label(Typography::caption(), m_banner);
    m_bannerButton = new AppButton(QString(), smallText(ButtonVariant::danger), m_banner);
    banner->addWidget(m_bannerIcon);
    banner->addWidget(m_bannerText, 1);
    banner->addSpacing(8);
    banner->addWidget(m_bannerButton);
    column->addWidget(m_banner);

    connect(m_reset, &QAbstractButton::clicked, this, &ExportOptionsDirectorySection::resetRequested);
    connect(m_change, &QAbstractButton::clicked, this, &ExportOptionsDirectorySection::chooseRequested);
    // The banner's button asks for the same thing as Change, so the owner handles one signal for
    // both.
    connect(m_bannerButton, &QAbstractButton::clicked, this, &ExportOptionsDirectorySection::chooseRequested);
    // clicked is not emitted by the setChecked() in refresh(), so calling refresh() from this slot
    // cannot start it again.
    connect(m_append, &QCheckBox::clicked, this, [this](bool checked) {
        // The path follows the box at once, before the owner answers.
        m_inputs.appendVideoName = checked;
        refresh();
        // Emitted last: m_inputs already holds the new value, so a setInputs() call from the owner
        // with the same values returns early.
        Q_EMIT appendVideoNameChanged(checked);
    });
    refresh();
}

void ExportOptionsDirectorySection::setInputs(const Inputs &inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    refresh();
}

QString ExportOptionsDirectorySection::displayPath() const
{
    // Only the displayed form gets native separators; m_inputs.baseDirectory keeps the form the
    // owner gave.
    return QDir::toNativeSeparators(ExportDestinationPlanner::rootDirectory(
        m_inputs.baseDirectory, m_inputs.appendVideoName, m_inputs.videoBaseName));
}

QString ExportOptionsDirectorySection::rootFolderName() const
{
    const QString path = displayPath();
    // For "/exports/clip" this gives "clip". A path that ends in a separator, such as the root
    // "/", has no file name, and the whole path is returned instead.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

void ExportOptionsDirectorySection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

void ExportOptionsDirectorySection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width decides between one line and two, so the choice is made again on each resize; it
    // does nothing while the answer stays the same.
    layOutAppendRow();
}

void ExportOptionsDirectorySection::layOutAppendRow()
{
    // The folder name goes beside the checkbox when both fit; under a long
    // label it takes a line of its own, in line with the label's text, rather
    // than being cut to a few letters.
    const int arrowWidth = m_arrow->fontMetrics().horizontalAdvance(m_arrow->fullText()) + 2;
    // The 8 is the spacing set below for the side-by-side form, and the two must stay equal. With
    // a checkbox 180 wide and a text advance of 90, the sum is 180 + 8 + 92 = 280: it fits a width
    // of 280 and wraps at 279. The arrow is measured by its full text, so an elided name does not
    // count as fitting.
    const int besideWidth = m_append->sizeHint().width() + 8 + arrowWidth;
    const bool beside = besideWidth <= contentsRect().width();
    // m_arrowBeside starts as true, so the count test is what lets the first call fill the empty
    // row. After that, an unchanged answer leaves the layout untouched.
    if (m_appendRow->count() > 0 && beside == m_arrowBeside)
        return;
    m_arrowBeside = beside;
    // Only the layout items are deleted. The checkbox and the label remain children of this
    // section and are added again below.
    while (QLayoutItem *item = m_appendRow->takeAt(0))
        delete item;
    if (beside) {
        m_appendRow->setDirection(QBoxLayout::LeftToRight);
        m_appendRow->setSpacing(8);
        m_appendRow->addWidget(m_append);
        m_appendRow->addWidget(m_arrow, 1);
        m_arrow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Clears the indent that the two-line form may have left.
        m_arrow->setContentsMargins(0, 0, 0, 0);
    } else {
        m_appendRow->setDirection(QBoxLayout::TopToBottom);
        m_appendRow->setSpacing(2);
        m_appendRow->addWidget(m_append);
        m_appendRow->addWidget(m_arrow);
        m_arrow->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Indicator width plus label spacing is where the checkbox's own text begins in the
        // current style, so the name lines up beneath it.
        const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_append)
            + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, m_append);
        m_arrow->setContentsMargins(indent, 0, 0, 0);
    }
}

void ExportOptionsDirectorySection::refresh()
{
    ExportSheetText::setText(m_title, L10n::text(K::directoryTitle));
    ExportSheetText::setColor(m_title, Palette::textSecondary());
    const QString reset = L10n::text(K::resetDefault);
    m_reset->setText(reset);
    m_reset->setToolTip(reset);
    m_reset->setEnabled(!m_inputs.isDefault);

    // The pixmap has its colour and pixel ratio baked in, so it must be made again after a palette
    // change; setting a colour on the label would not alter it.
    m_folderIcon->setPixmap(AppIcons::tinted(QStringLiteral("folder"), 11, Palette::textSecondary(),
                                             m_folderIcon->devicePixelRatioF()));
    const QString path = displayPath();
    m_path->setText(path);
    m_pathBox->setToolTip(path);
    m_change->setText(L10n::text(K::changeDirectory));

    m_append->setText(L10n::text(K::appendVideoName));
    m_append->setChecked(m_inputs.appendVideoName);
    // For a root folder "clip" this reads as an arrow followed by "clip/".
    m_arrow->setFullText(QStringLiteral("\u2192 ") + rootFolderName() + QLatin1Char('/'));
    ExportSheetText::setColor(m_arrow, Palette::textSecondary());
    // Must come after the checkbox and arrow texts are set, since it measures both; a translation
    // or a new folder name can change the outcome without any resize.
    layOutAppendRow();

    m_banner->setVisible(!m_inputs.isWritable);
    m_bannerIcon->setPixmap(AppIcons::tinted(QStringLiteral("exclamationmark.triangle.fill"), 11, Palette::danger(),
                                             m_bannerIcon->devicePixelRatioF()));
    ExportSheetText::setText(m_bannerText, L10n::text(K::directoryNotWritable));
    ExportSheetText::setColor(m_bannerText, Palette::danger());
    m_bannerButton->setText(L10n::text(K::directoryNotWritableAction));
}
