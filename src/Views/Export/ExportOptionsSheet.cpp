/*
 * Joins the directory section, the archive section and the folder preview into one dialog and
 * keeps them in step with the preferences and the request. Changes made in the sections are stored
 * first, in the preferences or, for by-group, in the dialog, and then reach
 * optionsMayHaveChanged(), which starts a new plan only if the assembled options differ.
 * refreshPreview() runs the plan asynchronously and uses a generation number to drop outdated
 * answers. refresh() is the single place that pushes state into the widgets, and Export stays
 * disabled while a plan is being computed.
 */
#include "Views/Export/ExportOptionsSheet.h"

#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Desktop/WindowRoom.h"
#include "Foundation/FileDialogService.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/ExportOptions.h"
#include "Stores/Export/ExportPreferences.h"
#include "Views/Export/ExportDestinationPreviewView.h"
#include "Views/Export/ExportOptionsArchiveSection.h"
#include "Views/Export/ExportOptionsDirectorySection.h"
#include "Views/Export/ExportSheetText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace K = L10nKeys::ExportOptions;

ExportOptionsSheet::ExportOptionsSheet(const ExportRequest &request, ExportOptionsEnvironment environment,
                                       QWidget *parent)
    : QDialog(parent), m_request(request), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("exportOptionsSheet"));
    setWindowModality(Qt::WindowModal);
    AppSurface::appSurfaceBackground(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 12, 16, 12);
    headerColumn->setSpacing(4);
    m_title = ExportSheetText::label(Typography::title(), header);
    m_summary = ExportSheetText::label(Typography::caption(), header, true);
    headerColumn->addWidget(m_title);
    headerColumn->addWidget(m_summary);
    column->addWidget(header);
    column->addWidget(new DividerLine(this));

    auto *body = new QHBoxLayout();
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(24);
    auto *left = new QWidget(this);
    // 380 wide beside the preview; narrower on a narrow screen, its texts wrapping.
    left->setMaximumWidth(380);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(24);
    m_directory = new ExportOptionsDirectorySection(left);
    m_archive = new ExportOptionsArchiveSection(m_env.configStore, left);
    leftColumn->addWidget(m_directory);
    leftColumn->addWidget(new DividerLine(left));
    leftColumn->addWidget(m_archive);
    leftColumn->addStretch(1);
    body->addWidget(left, 0, Qt::AlignTop);
    m_previewView = new ExportDestinationPreviewView(this);
    body->addWidget(m_previewView, 1);
    column->addLayout(body, 1);
    column->addWidget(new DividerLine(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    m_footer = ExportSheetText::label(Typography::caption(), this);
    m_cancel = new AppButton(QString(), AppButtonStyle::secondary(), this);
    m_export = new AppButton(QString(), AppButtonStyle::primary(), this);
    footer->addWidget(m_footer);
    footer->addStretch(1);
    footer->addSpacing(8);
    footer->addWidget(m_cancel);
    footer->addWidget(m_export);
    column->addLayout(footer);

    // Goes to the override below, which tells the owner and does not hide the dialog.
    connect(m_cancel, &QAbstractButton::clicked, this, &ExportOptionsSheet::reject);
    connect(m_export, &QAbstractButton::clicked, this, &ExportOptionsSheet::exportNow);
    connect(m_directory, &ExportOptionsDirectorySection::chooseRequested, this, &ExportOptionsSheet::chooseDirectory);
    connect(m_directory, &ExportOptionsDirectorySection::resetRequested, this, &ExportOptionsSheet::resetToDefault);
    // Only the preference is written here; its change signal, connected below, brings the update
    // back to this dialog.
    connect(m_directory, &ExportOptionsDirectorySection::appendVideoNameChanged, this,
            [this](bool append) { m_env.preferences->setAppendVideoNameFolder(append); });
    // By-group is held in this dialog and not in the preferences, so no preference signal follows
    // and the update has to be started by hand.
    connect(m_archive, &ExportOptionsArchiveSection::organizeByGroupChanged, this, [this](bool organize) {
        m_organizeByGroup = organize;
        optionsMayHaveChanged();
    });
    connect(m_archive, &ExportOptionsArchiveSection::organizeBySpecChanged, this,
            [this](bool organize) { m_env.preferences->setOrganizeBySpec(organize); });
    // The loop deduces one type for the whole list, so a signal with a different signature needs
    // its own connect.
    for (auto signal : {&ExportPreferences::baseDirectoryChanged, &ExportPreferences::appendVideoNameFolderChanged,
                        &ExportPreferences::organizeBySpecChanged})
        connect(m_env.preferences, signal, this, &ExportOptionsSheet::optionsMayHaveChanged);

    // Shown: the by-group choice starts from the request, then the first plan.
    m_organizeByGroup = m_request.hasGroupedSegments;
    // Stored before planning so that a later optionsMayHaveChanged() has something to compare with
    // and does not plan the same options twice.
    m_lastOptions = options();
    refreshPreview();
    // 720 × 540 where the window's screen has room, else what the screen leaves.
    WindowRoom::fit(this, QSize(720, 540));
}

ExportOptionsSheet::~ExportOptionsSheet()
{
    // A plan still on its way is dropped.
    ++m_previewGeneration;
}

// Plans anew even if the assembled options come out equal, since the request itself is an input of
// the plan. The by-group choice is kept, and the earlier preview stays until the new plan arrives.
void ExportOptionsSheet::setRequest(const ExportRequest &request)
{
    if (request == m_request)
        return;
    m_request = request;
    m_lastOptions = options();
    refreshPreview();
}

// Gathers the raw choices: three from the preferences, by-group from the dialog. options() turns
// them into the final form.
ExportOptionsContent::Choices ExportOptionsSheet::choices() const
{
    ExportOptionsContent::Choices c;
    c.baseDirectory = m_env.preferences->baseDirectory();
    c.appendVideoNameFolder = m_env.preferences->appendVideoNameFolder();
    c.organizeBySpec = m_env.preferences->organizeBySpec();
    c.organizeByGroup = m_organizeByGroup;
    return c;
}

ExportDestinationOptions ExportOptionsSheet::options() const
{
    // A callable that is not set counts as an empty string.
    return ExportOptionsContent::options(choices(), m_env.defaultBaseDirectory ? m_env.defaultBaseDirectory() : QString(),
                                         m_env.videoBaseName ? m_env.videoBaseName() : QString(), m_request);
}

void ExportOptionsSheet::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    refresh();
}

bool ExportOptionsSheet::isExportEnabled() const
{
    // Whether the folder can be written is asked again on each call, and only when nothing is
    // being computed and the workflow is idle.
    return !m_isComputing && !m_busy && ExportOptionsContent::isDirectoryWritable(options().baseDirectory);
}

void ExportOptionsSheet::exportNow()
{
    // The Return key calls this directly, past the disabled button, so the condition has to be
    // tested here as well.
    if (!isExportEnabled())
        return;
    if (m_env.beginPreflight)
        m_env.beginPreflight(options());
}

// Does not call QDialog::reject(), so Cancel, Escape and the window's close button all leave the
// dialog open until the owner acts.
void ExportOptionsSheet::reject()
{
    // The owner closes the dialog once the request is dropped.
    if (m_env.cancelPendingExport)
        m_env.cancelPendingExport();
}

void ExportOptionsSheet::keyPressEvent(QKeyEvent *event)
{
    // Handled before QDialog, which would click its default button instead. The event is accepted
    // even when Export is disabled, so the key then does nothing. Escape passes on to QDialog,
    // which calls reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        exportNow();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExportOptionsSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Texts and colours are read again; the options are the same, so no plan is started.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

void ExportOptionsSheet::optionsMayHaveChanged()
{
    const ExportDestinationOptions now = options();
    // Equal options keep the current plan, but the widgets are still refreshed because refresh()
    // also reads the raw choices, for instance to tell whether the folder is the default.
    if (m_lastOptions != now) {
        m_lastOptions = now;
        refreshPreview();
    } else {
        refresh();
    }
}

void ExportOptionsSheet::refreshPreview()
{
    // Each start takes a new number, and only the answer with the latest one is applied. If plan 5
    // is still running when plan 6 starts, the answer to 5 finds 6 in m_previewGeneration and is
    // ignored, and m_isComputing stays true until 6 answers.
    const quint64 generation = ++m_previewGeneration;
    m_isComputing = true;
    // Shows the computing state and disables Export before planning begins; the previous preview
    // is still passed to the view meanwhile.
    refresh();
    if (!m_env.makeDestinationPreview)
        return;
    auto planning = m_env.makeDestinationPreview(m_request, options());
    QCoro::connect(std::move(planning), this, [this, generation](const ExportDestinationPreview &preview) {
        // A newer refresh started meanwhile: this plan is stale.
        if (generation != m_previewGeneration)
            return;
        m_preview = preview;
        m_isComputing = false;
        refresh();
        // Sent after refresh(), so a listener finds the preview, the footer and the Export button
        // already up to date.
        Q_EMIT previewApplied();
    });
}

void ExportOptionsSheet::chooseDirectory()
{
    if (!m_env.fileDialogs)
        return;
    const auto chosen = m_env.fileDialogs->chooseDirectory(L10n::text(K::directoryTitle), options().baseDirectory,
                                                          std::nullopt);
    // No value means no folder was chosen, and the preference stays as it is. Otherwise its change
    // signal leads to the new plan.
    if (chosen)
        m_env.preferences->selectBaseDirectory(*chosen);
}

void ExportOptionsSheet::resetToDefault()
{
    m_env.preferences->resetToDefault();
    m_organizeByGroup = m_request.hasGroupedSegments;
    // Preference signals sent during the reset may already have started a plan with the old
    // by-group value. This call compares once more with the reset value, and a plan started here
    // replaces the earlier one.
    optionsMayHaveChanged();
}

// Can be called often: both sections return early on equal inputs. It starts no plan, so
// refreshPreview() can call it freely.
void ExportOptionsSheet::refresh()
{
    ExportSheetText::setText(m_title, L10n::text(K::title));
    setWindowTitle(L10n::text(K::title));
    ExportSheetText::setText(m_summary, ExportOptionsContent::summaryText(m_request));
    ExportSheetText::setColor(m_summary, Palette::textSecondary());

    const ExportDestinationOptions opts = options();
    const auto c = choices();
    // The values are matched by position, so their order must follow the fields of
    // ExportOptionsDirectorySection::Inputs; the last three are all bool and a swap would still
    // compile.
    m_directory->setInputs({opts.baseDirectory, opts.videoBaseName,
                            ExportOptionsContent::isDirectoryWritable(opts.baseDirectory),
                            ExportOptionsContent::isDefaultDirectory(c), c.appendVideoNameFolder});
    ExportOptionsArchiveSection::Inputs archive;
    archive.organizeByGroup = m_organizeByGroup;
    archive.hasGroupedSegments = m_request.hasGroupedSegments;
    archive.groupLetters = ExportOptionsContent::groupLetters(m_request);
    archive.organizeBySpec = c.organizeBySpec;
    archive.isSpecAvailable = ExportOptionsContent::isSpecAvailable(m_request);
    // m_preview is empty until the first plan arrives, so the names are worked out again when
    // refresh() runs after it.
    archive.specFolderNames = ExportOptionsContent::specFolderNames(m_request, m_preview);
    archive.maxChips = 3;
    m_archive->setInputs(archive);
    m_previewView->setContent(m_request, m_preview, m_isComputing);

    ExportSheetText::setText(m_footer, ExportOptionsContent::footerSummary(m_request, m_preview));
    ExportSheetText::setColor(m_footer, Palette::textSecondary());
    m_cancel->setText(L10n::text(L10nKeys::Common::cancel));
    m_export->setText(L10n::text(K::exportButton));
    // This is what enables Export again once a plan has arrived or setBusy(false) is called.
    m_export->setEnabled(isExportEnabled());
}
