/*
 * Shows the result of checking a subtitle file before it is imported: a summary, then either a
 * line saying it is valid or a scrolling list of findings, and the buttons. The report inside the
 * stored preparation decides what is built and whether Import is enabled. A click on Import goes
 * to importClicked(), which checks the report again and, where the caller asked for it, opens a
 * second box to confirm the replacement. Both ways end in finish(), which closes the sheet before
 * it runs the import callback.
 */
#include "Views/Subtitle/SubtitleImportReviewSheet.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/SubtitleImport.h"
#include "Services/Subtitle/SubtitleFormatTable.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QIcon>
#include <QListView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The symbol is asked for 2 smaller than the square label that holds it: with a line height of 16,
// a symbol of 14 in a box of 16. `parent` must not be null, since its pixel ratio is read.
QLabel *symbolLabel(const QString &symbol, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const int size = QFontMetrics(Typography::caption()).height();
    label->setPixmap(AppIcons::tinted(symbol, size - 2, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// The findings as rows of a list: the message with its mark. Two pixmaps in
// all, however many rows.
class FindingsModel : public QAbstractListModel
{
public:
    // Copies the findings, so the model does not depend on the lifetime of the report it was made
    // from. The two marks are rendered here once and shared by the rows.
    FindingsModel(const std::vector<SubtitleImportIssue> &issues, double devicePixelRatio, QObject *parent)
        : QAbstractListModel(parent), m_issues(issues)
    {
        const int side = QFontMetrics(Typography::caption()).height() - 2;
        m_error = QIcon(AppIcons::tinted(QStringLiteral("xmark.circle.fill"), side, Palette::danger(), devicePixelRatio));
        m_warning = QIcon(AppIcons::tinted(QStringLiteral("exclamationmark.triangle.fill"), side, Palette::warning(),
                                           devicePixelRatio));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat: a valid parent is a finding, and findings have no children.
        return parent.isValid() ? 0 : int(m_issues.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_issues.size()))
            return {};
        const SubtitleImportIssue &issue = m_issues[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole: return issue.message;
        case Qt::DecorationRole:
            // Whatever is not an error gets the warning mark.
            return issue.severity == SubtitleImportIssue::Severity::error ? m_error : m_warning;
        // For other roles the empty value leaves font and colours to the view, which is why they
        // are set on the list itself.
        default: return {};
        }
    }

private:
    std::vector<SubtitleImportIssue> m_issues;
    QIcon m_error;
    QIcon m_warning;
};

} // namespace

// The values fill the placeholders of the translated text in this order: format name, number of
// cues, time range.
QString SubtitleImportReviewSheet::summaryText(const SubtitleImportReport &report)
{
    return L10n::text(L10nKeys::SubtitleImport::summary,
                      {SubtitleFormatTable::name(report.format), report.cueCount, report.timeRange});
}

SubtitleImportReviewSheet::SubtitleImportReviewSheet(SubtitleImportPreparation preparation,
                                                     bool requiresReplaceConfirmation, std::function<void()> onImport,
                                                     QWidget *parent)
    : QDialog(parent), m_preparation(std::move(preparation)), m_requiresConfirmation(requiresReplaceConfirmation),
      m_onImport(std::move(onImport))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::text(L10nKeys::SubtitleImport::title));
    AppSurface::appSurfaceBackground(this);
    setFixedSize(520, 460);
    // Refers to the member, because the parameter of the constructor has already been moved from.
    const SubtitleImportReport &report = m_preparation.report;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QVBoxLayout();
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(4);
    auto *title = new QLabel(L10n::text(L10nKeys::SubtitleImport::title), this);
    title->setFont(Typography::title());
    header->addWidget(title);
    m_summary = plainLabel(summaryText(report), Typography::caption(), Palette::textSecondary(), this);
    m_summary->setWordWrap(true);
    header->addWidget(m_summary);
    layout->addLayout(header);
    layout->addWidget(new DividerLine(this));

    // Just one of the two bodies is built, and either takes the stretch, so the footer stays at
    // the bottom of the fixed-size sheet.
    if (report.issues.empty()) {
        auto *body = new QWidget(this);
        auto *findings = new QVBoxLayout(body);
        findings->setContentsMargins(12, 12, 12, 12);
        auto *row = new QHBoxLayout();
        row->setSpacing(4);
        row->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), Palette::active(), body));
        auto *valid = plainLabel(L10n::text(L10nKeys::SubtitleImport::valid), Typography::caption(),
                                 Palette::textPrimary(), body);
        valid->setWordWrap(true);
        row->addWidget(valid, 1);
        findings->addLayout(row);
        findings->addStretch(1);
        m_valid = valid;
        layout->addWidget(body, 1);
    } else {
        // A file can hold a finding for each of thousands of cues: the list
        // draws the rows in view instead of keeping a widget for each.
        auto *list = new QListView(this);
        // A view does not take ownership of its model; the list is passed as the parent so that
        // the model goes away with it.
        list->setModel(new FindingsModel(report.issues, devicePixelRatioF(), list));
        list->setFrameShape(QFrame::NoFrame);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setFocusPolicy(Qt::NoFocus);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Messages wrap to the width of the list and are not elided, so rows differ in height and
        // each has to be measured. Uniform sizes would give them the height of a single one.
        list->setWordWrap(true);
        list->setTextElideMode(Qt::ElideNone);
        list->setUniformItemSizes(false);
        list->setResizeMode(QListView::Adjust);
        // Rows are laid out 100 at a time with event handling in between, so 3000 findings take 30
        // steps and the sheet stays responsive meanwhile.
        list->setLayoutMode(QListView::Batched);
        list->setBatchSize(100);
        list->setSpacing(4);
        // A wrapped finding can be several lines tall; scrolling by whole rows would jump past
        // them.
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The same formula as in FindingsModel. Keep the two in step, so the marks are drawn at
        // the size they were rendered for.
        const int iconSide = QFontMetrics(Typography::caption()).height() - 2;
        list->setIconSize(QSize(iconSide, iconSide));
        list->setFont(Typography::caption());
        list->setContentsMargins(8, 8, 8, 8);
        // Together with the transparent base colour below, this lets the sheet's own surface show
        // behind the rows.
        list->viewport()->setAutoFillBackground(false);
        QPalette colours = list->palette();
        colours.setColor(QPalette::Text, Palette::textPrimary());
        colours.setColor(QPalette::Base, Qt::transparent);
        list->setPalette(colours);
        m_findingsList = list;
        layout->addWidget(list, 1);
    }
    layout->addWidget(new DividerLine(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(8);
    // Warnings alone do not bring up this line. In both cases something stretches on the left,
    // which keeps the buttons at the right edge.
    if (report.errorCount() > 0) {
        m_fixErrors = plainLabel(L10n::text(L10nKeys::SubtitleImport::fixErrors), Typography::caption(),
                                 Palette::danger(), this);
        // It takes what the buttons leave and wraps there: in some languages
        // the line is longer than that.
        m_fixErrors->setWordWrap(true);
        footer->addWidget(m_fixErrors, 1);
    } else {
        footer->addStretch(1);
    }
    m_cancel = new AppButton(L10n::text(L10nKeys::Common::cancel), AppButtonStyle::secondary(), this);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_import = new AppButton(L10n::text(L10nKeys::SubtitleImport::importAction), AppButtonStyle::primary(), this);
    m_import->setEnabled(report.canImport());
    connect(m_import, &QAbstractButton::clicked, this, &SubtitleImportReviewSheet::importClicked);
    footer->addWidget(m_cancel);
    footer->addWidget(m_import);
    layout->addLayout(footer);
}

// Returns the text of the valid line, or else the messages in the order of the list. They are read
// from the report and not from the view, so rows not yet laid out are included.
QStringList SubtitleImportReviewSheet::findingTexts() const
{
    QStringList texts;
    if (m_valid)
        texts.append(m_valid->text());
    for (const SubtitleImportIssue &issue : m_preparation.report.issues)
        texts.append(issue.message);
    return texts;
}

void SubtitleImportReviewSheet::importClicked()
{
    // The button is disabled in this case; the check also covers a call that does not come from a
    // click.
    if (!m_preparation.report.canImport())
        return;
    if (!m_requiresConfirmation) {
        finish();
        return;
    }
    // The box is opened without blocking: this method returns at once and the sheet stays open
    // beneath. Cancel closes just the box and leaves the findings on screen, while the replace
    // button goes on to finish().
    auto *box = new QMessageBox(QMessageBox::Warning, L10n::text(L10nKeys::SubtitleImport::replaceTitle),
                                L10n::text(L10nKeys::SubtitleImport::replaceMessage), QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    // Nothing else here deletes the box, so it deletes itself once closed instead of staying a
    // child of the sheet.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *replace = box->addButton(L10n::text(L10nKeys::SubtitleImport::replaceAction), QMessageBox::DestructiveRole);
    box->addButton(L10n::text(L10nKeys::Common::cancel), QMessageBox::RejectRole);
    connect(replace, &QPushButton::clicked, this, [this] { finish(); });
    m_confirm = box;
    box->open();
}

void SubtitleImportReviewSheet::finish()
{
    // Copied before accept(), whose signals may lead to the sheet being disposed of, so that the
    // call below does not read the member. An empty callback is skipped.
    auto onImport = m_onImport;
    accept();
    if (onImport)
        onImport();
}
