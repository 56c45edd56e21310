#include "Views/Subtitle/SubtitleImportReviewSheet.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Stores/SubtitleUICommands.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *symbolLabel(const QString &symbol, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const int size = QFontMetrics(Typography::caption()).height();
    label->setPixmap(AppIcons::tinted(symbol, size - 2, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

QString SubtitleImportReviewSheet::summaryText(const SubtitleImportReport &report)
{
    return L10n::text(L10nKeys::SubtitleImport::summary,
                      {SubtitleUICommands::fileFormatName(report.format), report.cueCount, report.timeRange});
}

SubtitleImportReviewSheet::SubtitleImportReviewSheet(SubtitleImportPreparation preparation,
                                                     bool requiresPOIConfirmation, std::function<void()> onImport,
                                                     QWidget *parent)
    : QDialog(parent), m_preparation(std::move(preparation)), m_requiresConfirmation(requiresPOIConfirmation),
      m_onImport(std::move(onImport))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::text(L10nKeys::SubtitleImport::title));
    AppSurface::appSurfaceBackground(this);
    setFixedSize(520, 460);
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

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget();
    auto *findings = new QVBoxLayout(body);
    findings->setContentsMargins(12, 12, 12, 12);
    findings->setSpacing(8);
    if (report.issues.empty()) {
        auto *row = new QHBoxLayout();
        row->setSpacing(4);
        row->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), Palette::active(), body));
        auto *valid = plainLabel(L10n::text(L10nKeys::SubtitleImport::valid), Typography::caption(),
                                 Palette::textPrimary(), body);
        valid->setWordWrap(true);
        row->addWidget(valid, 1);
        findings->addLayout(row);
        m_findings.append(valid);
    } else {
        for (const SubtitleImportIssue &issue : report.issues) {
            const bool error = issue.severity == SubtitleImportIssue::Severity::error;
            auto *row = new QHBoxLayout();
            row->setSpacing(8);
            row->addWidget(symbolLabel(error ? QStringLiteral("xmark.circle.fill")
                                             : QStringLiteral("exclamationmark.triangle.fill"),
                                       error ? Palette::danger() : Palette::warning(), body),
                           0, Qt::AlignTop);
            auto *message = plainLabel(issue.message, Typography::caption(), Palette::textPrimary(), body);
            message->setWordWrap(true);
            row->addWidget(message, 1);
            findings->addLayout(row);
            m_findings.append(message);
        }
    }
    findings->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    layout->addWidget(new DividerLine(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(8);
    if (report.errorCount() > 0) {
        m_fixErrors = plainLabel(L10n::text(L10nKeys::SubtitleImport::fixErrors), Typography::caption(),
                                 Palette::danger(), this);
        m_fixErrors->setWordWrap(false);
        footer->addWidget(m_fixErrors);
    }
    footer->addStretch(1);
    m_cancel = new AppButton(L10n::text(L10nKeys::Common::cancel), AppButtonStyle::secondary(), this);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_import = new AppButton(L10n::text(L10nKeys::SubtitleImport::importAction), AppButtonStyle::primary(), this);
    m_import->setEnabled(report.canImport());
    connect(m_import, &QAbstractButton::clicked, this, &SubtitleImportReviewSheet::importClicked);
    footer->addWidget(m_cancel);
    footer->addWidget(m_import);
    layout->addLayout(footer);
}

QStringList SubtitleImportReviewSheet::findingTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_findings)
        texts.append(label->text());
    return texts;
}

void SubtitleImportReviewSheet::importClicked()
{
    if (!m_preparation.report.canImport())
        return;
    if (!m_requiresConfirmation) {
        finish();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, L10n::text(L10nKeys::SubtitleImport::replaceTitle),
                                L10n::text(L10nKeys::SubtitleImport::replaceMessage), QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *replace = box->addButton(L10n::text(L10nKeys::SubtitleImport::replaceAction), QMessageBox::DestructiveRole);
    box->addButton(L10n::text(L10nKeys::Common::cancel), QMessageBox::RejectRole);
    connect(replace, &QPushButton::clicked, this, [this] { finish(); });
    m_confirm = box;
    box->open();
}

void SubtitleImportReviewSheet::finish()
{
    auto onImport = m_onImport;
    accept();
    if (onImport)
        onImport();
}
