/*
 * Shows a summary of where an export will write its files, from a request, an optional preview and
 * a computing flag. setContent() stores the three inputs and calls refresh(), which sets the
 * texts, colours and icons, builds the folder tree from the inputs, lets rebuildRows() replace the
 * row widgets and then picks the page to show. A change of language or application palette takes
 * the same path with the stored inputs. The widgets made in the constructor live as long as the
 * view, while the tree rows are thrown away at each refresh.
 */
#include "Views/Export/ExportDestinationPreviewView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/ExportOptions.h"
#include "Planning/ExportOptionsContent.h"
#include "Views/Export/ExportSheetText.h"
#include "Views/Export/RoundedSurface.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

namespace K = L10nKeys::ExportOptions;

namespace {

QFont captionMedium()
{
    QFont f = Typography::caption();
    f.setWeight(QFont::Medium);
    return f;
}

// Renders the symbol for the label's current pixel ratio and the current text colour. The tint is
// baked into the pixmap, so this has to run again after a palette change. The label is fixed 2 px
// larger than the symbol: size 11 gives a 13 by 13 box.
void setIcon(QLabel *label, const QString &symbol, double size)
{
    label->setPixmap(AppIcons::tinted(symbol, size, Palette::textSecondary(), label->devicePixelRatioF()));
    label->setFixedSize(int(size) + 2, int(size) + 2);
    label->setAlignment(Qt::AlignCenter);
}

} // namespace

ExportDestinationPreviewView::ExportDestinationPreviewView(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout();
    header->setSpacing(4);
    m_title = ExportSheetText::label(captionMedium(), this);
    m_fileCount = ExportSheetText::label(Typography::micro(), this);
    m_headerSpinner = new ActivitySpinner(12, this);
    header->addWidget(m_title);
    header->addStretch(1);
    // The stretch before this can shrink to nothing, so the fixed spacing keeps the title apart
    // from the spinner or count in a narrow view.
    header->addSpacing(8);
    header->addWidget(m_headerSpinner);
    header->addWidget(m_fileCount);
    column->addLayout(header);

    auto *card = new RoundedSurface(10, [] { return Palette::surfaceCard(); }, [] { return Palette::separator(); },
                                    this);
    card->setObjectName(QStringLiteral("previewCard"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(1, 0, 1, 1);
    cardColumn->setSpacing(0);

    auto *rootRow = new QWidget(card);
    rootRow->setFixedHeight(32);
    auto *rootLayout = new QHBoxLayout(rootRow);
    rootLayout->setContentsMargins(8, 0, 8, 0);
    rootLayout->setSpacing(4);
    m_rootIcon = new QLabel(rootRow);
    m_rootName = new ElidedLabel(Qt::ElideMiddle, rootRow);
    m_rootName->setFont(Typography::monospaced(Typography::caption()));
    m_directoryCount = ExportSheetText::label(Typography::micro(), rootRow);
    rootLayout->addWidget(m_rootIcon);
    rootLayout->addWidget(m_rootName, 1);
    rootLayout->addSpacing(8);
    rootLayout->addWidget(m_directoryCount);
    cardColumn->addWidget(rootRow);
    cardColumn->addWidget(new DividerLine(card));

    // The pages must be added in the order of ContentState (computing 0, empty 1, tree 2), because
    // refresh() casts the state straight to a page index.
    m_content = new QStackedWidget(card);
    // Computing: a spinner and its text, centred.
    auto *computing = new QWidget(m_content);
    auto *computingColumn = new QVBoxLayout(computing);
    computingColumn->setSpacing(4);
    computingColumn->addStretch(1);
    computingColumn->addWidget(new ActivitySpinner(16, computing), 0, Qt::AlignHCenter);
    m_computingText = ExportSheetText::label(Typography::micro(), computing);
    computingColumn->addWidget(m_computingText, 0, Qt::AlignHCenter);
    computingColumn->addStretch(1);
    m_content->addWidget(computing);
    // Empty: one line at the top.
    auto *empty = new QWidget(m_content);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(8, 8, 8, 8);
    m_empty = ExportSheetText::label(Typography::micro(), empty);
    emptyColumn->addWidget(m_empty);
    emptyColumn->addStretch(1);
    m_content->addWidget(empty);
    // The tree.
    m_scroll = new QScrollArea(m_content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    auto *rows = new QWidget();
    rows->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(8, 8, 8, 8);
    m_rows->setSpacing(4);
    m_rootFilesRow = new QWidget(rows);
    auto *rootFilesLayout = new QHBoxLayout(m_rootFilesRow);
    rootFilesLayout->setContentsMargins(4, 0, 0, 0);
    rootFilesLayout->setSpacing(4);
    m_rootFilesIcon = new QLabel(m_rootFilesRow);
    m_rootFiles = ExportSheetText::label(Typography::micro(), m_rootFilesRow);
    rootFilesLayout->addWidget(m_rootFilesIcon);
    rootFilesLayout->addWidget(m_rootFiles, 1);
    m_rows->addWidget(m_rootFilesRow);
    // Takes up the spare height so that a short tree stays at the top. rebuildRows() inserts its
    // rows before this stretch.
    m_rows->addStretch(1);
    m_scroll->setWidget(rows);
    m_content->addWidget(m_scroll);
    cardColumn->addWidget(m_content, 1);
    column->addWidget(card, 1);

    // Comes last because it writes to nearly all the widgets created above. With no preview stored
    // yet, the view starts on the computing page.
    refresh();
}

void ExportDestinationPreviewView::setContent(const ExportRequest &request,
                                              const std::optional<ExportDestinationPreview> &preview,
                                              bool isComputing)
{
    m_request = request;
    m_preview = preview;
    m_isComputing = isComputing;
    refresh();
}

int ExportDestinationPreviewView::fileCount() const
{
    return ExportOptionsContent::outputFileCount(m_request);
}

QString ExportDestinationPreviewView::rootName() const
{
    if (!m_preview)
        return QStringLiteral("\u2026");
    // The last component of the path, so "/music/out" gives "out". It is empty for a path such as
    // "/", and then the whole path is returned.
    const QString name = QFileInfo(m_preview->plan.rootDirectory).fileName();
    return name.isEmpty() ? m_preview->plan.rootDirectory : name;
}

ExportDestinationPreviewView::ContentState ExportDestinationPreviewView::contentState() const
{
    // Only a missing preview selects the computing page; m_isComputing is not consulted. While a
    // new plan is computed with an earlier one still passed in, the old tree therefore stays
    // visible and just the header spinner shows the activity.
    if (!m_preview)
        return ContentState::computing;
    return m_tree.isEmpty() ? ContentState::empty : ContentState::tree;
}

QList<QPair<QString, QString>> ExportDestinationPreviewView::shownRows() const
{
    QList<QPair<QString, QString>> out;
    // Reads the texts back from the row widgets rather than from m_tree. Direct children are
    // expected in creation order, prefix then name, so joining them gives the line as displayed.
    // The count label is told apart by its object name, and the full text of an elided name is
    // used so that the result doesn't depend on the view's width.
    for (QWidget *row : m_treeRows) {
        const auto labels = row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QString text;
        QString count;
        for (QLabel *label : labels) {
            if (label->objectName() == QLatin1String("count"))
                count = label->text();
            else if (auto *elided = qobject_cast<ElidedLabel *>(label))
                text += elided->fullText();
            else
                text += label->text();
        }
        out.append({text, count});
    }
    return out;
}

void ExportDestinationPreviewView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts, label colours and tinted icons are fixed at the moment they are set, so both kinds of
    // change need a full refresh.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

void ExportDestinationPreviewView::refresh()
{
    ExportSheetText::setText(m_title, L10n::text(K::previewTitle));
    ExportSheetText::setColor(m_title, Palette::textSecondary());
    // The spinner and the file count take turns in the same place at the end of the header.
    m_headerSpinner->setVisible(m_isComputing);
    m_fileCount->setVisible(!m_isComputing);
    ExportSheetText::setText(m_fileCount, L10n::text(K::previewFileCount, {fileCount()}));
    ExportSheetText::setColor(m_fileCount, Palette::textSecondary());

    setIcon(m_rootIcon, QStringLiteral("folder.fill"), 11);
    m_rootName->setFullText(rootName() + QLatin1Char('/'));
    // Without a preview there is no directory count to show, so the label is hidden and its old
    // text is left alone.
    m_directoryCount->setVisible(m_preview.has_value());
    if (m_preview)
        ExportSheetText::setText(m_directoryCount,
                                 L10n::text(K::previewDirectoryCount,
                                            {ExportOptionsContent::outputDirectoryCount(m_preview)}));
    ExportSheetText::setColor(m_directoryCount, Palette::textSecondary());

    ExportSheetText::setText(m_computingText, L10n::text(K::computing));
    ExportSheetText::setColor(m_computingText, Palette::textSecondary());
    ExportSheetText::setText(m_empty, L10n::text(K::previewEmpty));
    ExportSheetText::setColor(m_empty, Palette::textSecondary());

    // The tree has to be rebuilt before the next two calls, since rebuildRows() and contentState()
    // both read m_tree. Without a preview it is built from no plan.
    m_tree = ExportPreviewTree(m_preview ? std::optional(m_preview->plan) : std::nullopt, m_request.items);
    rebuildRows();
    m_content->setCurrentIndex(int(contentState()));
}

void ExportDestinationPreviewView::rebuildRows()
{
    // Deleted at once rather than later: a destroyed widget leaves its layout immediately, so the
    // positions computed below count no old rows.
    for (QWidget *row : std::as_const(m_treeRows))
        delete row;
    m_treeRows.clear();

    m_rootFilesRow->setVisible(m_tree.rootFiles > 0);
    setIcon(m_rootFilesIcon, QStringLiteral("doc"), 10);
    ExportSheetText::setText(m_rootFiles, L10n::text(K::previewRootFiles, {m_tree.rootFiles}));
    ExportSheetText::setColor(m_rootFiles, Palette::textSecondary());

    // The widget inside the scroll area that carries the m_rows layout; new lines need it as their
    // parent.
    QWidget *host = m_rootFilesRow->parentWidget();
    // Starts right after the root files row, which keeps its place in the layout even when hidden.
    // With that row at 0, three folders go to 1, 2 and 3, and the closing stretch moves to 4.
    int insertAt = m_rows->indexOf(m_rootFilesRow) + 1;
    const QFont prefixFont = Typography::monospaced(Typography::micro());
    const QFont nameFont = Typography::monospaced(Typography::caption());
    for (const auto &row : std::as_const(m_tree.rows)) {
        auto *line = new QWidget(host);
        line->setObjectName(row.id);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *prefix = ExportSheetText::label(prefixFont, line);
        prefix->setText(row.prefix);
        ExportSheetText::setColor(prefix, Palette::textTertiary());
        // The box-drawing columns must stay as wide as they are written.
        prefix->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        auto *name = new ElidedLabel(Qt::ElideMiddle, line);
        name->setFont(nameFont);
        name->setFullText(row.name + QLatin1Char('/'));
        auto *count = ExportSheetText::label(Typography::micro(), line);
        // shownRows() looks for this exact name to separate the count from the prefix and the
        // folder name.
        count->setObjectName(QStringLiteral("count"));
        count->setText(L10n::text(K::previewFileCount, {row.fileCount}));
        ExportSheetText::setColor(count, Palette::textSecondary());
        layout->addWidget(prefix);
        layout->addWidget(name, 1);
        layout->addSpacing(8);
        layout->addWidget(count);
        m_rows->insertWidget(insertAt++, line);
        m_treeRows.append(line);
    }
}
