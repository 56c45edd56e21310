/*
 * Leads the user through exporting a video's audio, filling in a result file and importing it as
 * subtitles. The workflow object holds the state; the sheet draws it and turns clicks into calls
 * on it. Workflow signals lead to sync(), which updates the step chips and builds the current page
 * and the footer anew, so widgets on a page do not outlive a change. Export, reading and import
 * run as coroutines outside the class, holding guarded pointers, so that closing the sheet does
 * not stop them.
 */
#include "Views/Subtitle/ManualRecognitionSheet.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/ActivitySpinner.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/FileDialogService.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/ManualRecognition.h"
#include "Localization/L10nKeys/SubtitleImport.h"
#include "Localization/L10nPlatformKeys.h"
#include "Models/LocalizedDomain.h"
#include "Services/Subtitle/SubtitleFormatTable.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/ToastStore.h"
#include "Views/Export/ExportSegmented.h"
#include "Views/Shared/SheetChrome.h"
#include "Views/Subtitle/SubtitleFormatGuide.h"
#include "Views/Subtitle/SubtitleImportReviewSheet.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using WorkflowStep = ManualRecognitionWorkflow::Step;
using Quality = ManualRecognitionAudioQuality;
namespace K = L10nKeys::ManualRecognition;

// The order is that of the chips in the indicator: sync() pairs m_stepButtons[i] with kSteps[i].
constexpr WorkflowStep kSteps[] = {WorkflowStep::exportAudio, WorkflowStep::fillResult, WorkflowStep::importResult};
// The order must match both the options given to the quality control and the numeric values of the
// enum. A choice is read as kQualities[index], while the stored quality is shown by casting it to
// an index.
constexpr Quality kQualities[] = {Quality::source, Quality::kbps32, Quality::kbps64};

// The cast goes by number, so both step enums have to list their steps in the same order.
QString stepTitle(WorkflowStep step)
{
    return LocalizedDomain::manualRecognitionStep(LocalizedDomain::ManualRecognitionStep(int(step)));
}

// One step of the indicator: its number in bold and its title on a capsule,
// filled while it is the current step.
class StepChip : public QAbstractButton
{
public:
    StepChip(int number, const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setCheckable(true);
        setAccessibleName(title);
        // The labels lie over the button and would take the mouse presses themselves; the
        // transparent attribute set below lets the presses reach the chip.
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        QFont bold = Typography::caption();
        bold.setBold(true);
        m_number = plainLabel(QString::number(number), bold, Palette::textSecondary(), this);
        m_title = plainLabel(title, Typography::caption(), Palette::textSecondary(), this);
        row->addWidget(m_number);
        row->addWidget(m_title);
        for (QLabel *label : {m_number, m_title})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Clicks and setChecked() both emit toggled when the state changes, so the colours follow
        // either one.
        connect(this, &QAbstractButton::toggled, this, [this] { restyle(); });
        restyle();
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An unchecked chip paints no background, which leaves just its two labels on the sheet's
        // surface.
        if (!isChecked())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF r = QRectF(rect());
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.fillPath(capsule, Palette::activeSoft());
    }
    void changeEvent(QEvent *event) override
    {
        QAbstractButton::changeEvent(event);
        // Enabling or disabling does not emit toggled, so the colours have to be refreshed from
        // here.
        if (event->type() == QEvent::EnabledChange)
            restyle();
    }

private:
    void restyle()
    {
        // Being disabled outranks being checked: a chip that is both gets the tertiary colour,
        // though paintEvent still fills its capsule.
        QColor color = isChecked() ? Palette::active() : Palette::textSecondary();
        if (!isEnabled())
            color = Palette::textTertiary();
        Foreground::set(m_number, color);
        Foreground::set(m_title, color);
        update();
    }
    QLabel *m_number;
    QLabel *m_title;
};

// The rounded inset behind the summary and the issue list.
class InsetCard : public QWidget
{
public:
    InsetCard(double opacity, QWidget *parent) : QWidget(parent), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        // The factor scales the alpha the palette colour already has: with a surface alpha of 0.5,
        // a card made with 0.6 is filled at 0.3, and one made with 1.0 stays at 0.5.
        painter.fillPath(path, Palette::withOpacity(Palette::surfaceInset(), Palette::surfaceInset().alphaF() * m_opacity));
    }

private:
    double m_opacity;
};

// Runs an export the user asked for. Everything it needs is copied first: the
// sheet may close while it runs, and the work then finishes in the workflow.
QCoro::Task<void> runAudioExport(QPointer<ManualRecognitionWorkflow> workflow, FileDialogService *dialogs,
                                 QString videoPath, Quality quality)
{
    if (!workflow || !dialogs)
        co_return;
    QCoro::Task<QString> asking = workflow->audioFileExtension(quality);
    const QString extension = co_await asking;
    // The workflow may have been destroyed during the wait. The QPointer is then null, so it is
    // tested again after the await and again after the dialog.
    if (!workflow)
        co_return;
    const std::optional<QString> chosen = dialogs->chooseSaveURL(
        ManualRecognitionSheet::defaultAudioName(videoPath, extension), {extension},
        L10n::text(L10nPlatformKeys::FileDialog::audio), L10n::text(K::selectAudioMessage));
    // No value means that no file was chosen; the export then ends without touching the workflow.
    if (!chosen || !workflow)
        co_return;
    QCoro::Task<void> exporting = workflow->exportAudio(*chosen, quality);
    co_await exporting;
}

QCoro::Task<void> runResultRead(QPointer<ManualRecognitionWorkflow> workflow, QString path)
{
    if (!workflow)
        co_return;
    // The caller drops this coroutine's task without awaiting it, so an exception would have
    // nobody to receive it. It is caught here and the coroutine ends normally.
    try {
        QCoro::Task<void> reading = workflow->selectResult(path);
        co_await reading;
    } catch (...) {
        // The workflow shows the failure as its error line.
    }
}

// Stores the prepared result and adopts it when the video it was made for is
// still the open one; the sheet (if still open) closes on success.
QCoro::Task<void> runImport(QPointer<ManualRecognitionWorkflow> workflow, QPointer<SubtitleStore> store,
                            QPointer<ToastStore> toasts, QPointer<ManualRecognitionSheet> sheet)
{
    if (!workflow || !store)
        co_return;
    // Both values are taken before the save starts, because the user can open another video while
    // it runs. They are the record against which the state after the save is compared.
    const std::optional<QString> madeFor = workflow->videoPath();
    const quint64 generation = store->videoGeneration();
    QCoro::Task<std::optional<SubtitleDocument>> saving = workflow->commitImport();
    const std::optional<SubtitleDocument> document = co_await saving;
    // Without a document there is nothing to adopt. The sheet stays open, so an error set by the
    // workflow can be read there.
    if (!document || !store)
        co_return;
    // Saved beside its own video; another video opened meanwhile keeps its subtitles.
    if (!madeFor || store->videoGeneration() != generation || store->openVideoPath() != *madeFor)
        co_return;
    store->applyImportedDocument(*document);
    if (toasts)
        toasts->show(L10n::text(L10nKeys::SubtitleImport::importedCount, {qint64(document->cues.size())}),
                     ToastStore::noticeSeconds, ToastKind::success);
    // The sheet is needed for nothing but this call, so closing it during the save does not keep
    // the document from being applied.
    if (sheet)
        sheet->accept();
}

} // namespace

// Builds the parts that stay for the sheet's lifetime: header, indicator, scroll area and footer
// with Cancel. The step page and the other footer buttons come from sync(), so m_contentColumn and
// m_footerHost must exist before it is first called.
ManualRecognitionSheet::ManualRecognitionSheet(ManualRecognitionEnvironment environment, QWidget *parent)
    : QDialog(parent), m_env(std::move(environment))
{
    SheetChrome::Header chrome;
    chrome.title = L10n::text(K::title);
    chrome.caption = L10n::text(K::subtitle);
    chrome.margins = QMargins(12, 12, 12, 12);
    const SheetChrome::Frame frame =
        SheetChrome::apply(this, QStringLiteral("manualRecognitionSheet"), QSize(kWidth, kHeight), chrome);
    QVBoxLayout *column = frame.column;
    m_close = new AppButton(L10n::text(K::close), AppButtonStyle::quiet(), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    frame.titleRow->addWidget(m_close, 0, Qt::AlignTop);

    auto *indicator = new QHBoxLayout();
    indicator->setContentsMargins(12, 8, 12, 8);
    indicator->setSpacing(8);
    for (WorkflowStep step : kSteps) {
        // The number shown is the enum value plus one, so the step with value 0 reads 1 and is
        // named stepButton1.
        auto *chip = new StepChip(int(step) + 1, stepTitle(step), this);
        chip->setObjectName(QStringLiteral("stepButton%1").arg(int(step) + 1));
        connect(chip, &QAbstractButton::clicked, this, [this, step] {
            if (m_env.workflow)
                m_env.workflow->goTo(step);
            // A click on a checkable button flips its checked state before this runs. Clicking the
            // current step would leave its chip unchecked, so sync() sets the chips back to the
            // workflow's step even when goTo() changes nothing.
            sync();
        });
        indicator->addWidget(chip);
        m_stepButtons.append(chip);
    }
    indicator->addStretch(1);
    column->addLayout(indicator);
    column->addWidget(new DividerLine(this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so long texts wrap and no horizontal bar is needed. The
    // vertical bar is kept on, so the page width does not depend on how tall a step is.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_contentHost = new QWidget();
    m_contentColumn = new QVBoxLayout(m_contentHost);
    m_contentColumn->setContentsMargins(12, 12, 12, 12);
    m_contentColumn->setSpacing(12);
    scroll->setWidget(m_contentHost);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns the fill on; the steps sit on the sheet's surface.
    m_contentHost->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(new DividerLine(this));

    m_footerHost = new QWidget(this);
    auto *footer = new QHBoxLayout(m_footerHost);
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(8);
    // Cancel has to remain the first item of this layout: rebuildFooter() keeps index 0 and
    // removes what follows.
    m_cancel = new AppButton(L10n::text(L10nKeys::Common::cancel), AppButtonStyle::secondary(), m_footerHost);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    footer->addWidget(m_cancel);
    column->addWidget(m_footerHost);

    // Both buttons just reject the dialog. Neither stops a running export or import, which goes on
    // in the workflow.
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    if (ManualRecognitionWorkflow *workflow = m_env.workflow) {
        // The signals share one slot, and each emission redraws the sheet from the workflow's
        // present state. A handler therefore needs no knowledge of what changed, and several
        // signals in a row do no more than repeat the work.
        for (auto signal : {&ManualRecognitionWorkflow::stepChanged, &ManualRecognitionWorkflow::audioPathChanged,
                            &ManualRecognitionWorkflow::templatePathChanged,
                            &ManualRecognitionWorkflow::preparationChanged, &ManualRecognitionWorkflow::busyChanged,
                            &ManualRecognitionWorkflow::errorMessageChanged})
            connect(workflow, signal, this, &ManualRecognitionSheet::sync);
    }
    // A change of the stored quality moves the selected segment and leaves the rest of the page
    // alone, so no sync() is needed for it.
    if (m_env.configStore)
        connect(m_env.configStore, &ConfigStore::recognitionChanged, this, [this] {
            if (m_quality && m_env.configStore)
                m_quality->setSelectedIndex(int(m_env.configStore->recognition().manualAudioQuality));
        });
    // Gives the sheet its first page before it is shown; configureWorkflow() draws it again once
    // the video is known.
    sync();
}

// Decides which chips can be clicked. Each later step needs the file made by an earlier one: with
// audio exported but no template yet, steps one and two are open and step three is greyed out.
// Being busy plays no part here; the buttons on the pages check that themselves.
bool ManualRecognitionSheet::canNavigate(const ManualRecognitionWorkflow &workflow, WorkflowStep step)
{
    switch (step) {
    case WorkflowStep::exportAudio: return true;
    case WorkflowStep::fillResult: return workflow.audioPath().has_value();
    case WorkflowStep::importResult: return workflow.templatePath().has_value();
    }
    return false;
}

// Lists what the imported file contains, in a fixed order: timing first, then the flags in table
// order. Cue timing with speaker and volume gives three labels joined by " / " and placed in the
// prefix text.
QString ManualRecognitionSheet::capabilitySummary(const SubtitleCapabilities &capabilities)
{
    namespace S = L10nKeys::SubtitleImport;
    QStringList parts;
    // Word and cue timing exclude each other, so at most one timing label is added. Any other
    // value adds none.
    if (capabilities.timing == SubtitleCapabilities::Timing::word)
        parts << L10n::text(S::capabilityWord);
    else if (capabilities.timing == SubtitleCapabilities::Timing::cue)
        parts << L10n::text(S::capabilityCue);
    // The table holds pointers to the keys, so a text is looked up just for the flags that are
    // set.
    const std::pair<bool, const L10nKey *> flags[] = {
        {capabilities.speaker, &S::capabilitySpeaker}, {capabilities.emotion, &S::capabilityEmotion},
        {capabilities.gender, &S::capabilityGender},   {capabilities.volume, &S::capabilityVolume},
        {capabilities.confidence, &S::capabilityConfidence},
    };
    for (const auto &[on, key] : flags) {
        if (on)
            parts << L10n::text(*key);
    }
    if (parts.isEmpty())
        return L10n::text(S::capabilityNone);
    return L10n::text(S::capabilityPrefix, {parts.join(QStringLiteral(" / "))});
}

// For "/clips/talk.final.mov" and "m4a" the result is "talk.final-audio.m4a". The folder is
// dropped, and an empty video path leaves "-audio.m4a".
QString ManualRecognitionSheet::defaultAudioName(const QString &videoPath, const QString &extension)
{
    // Only the last extension goes: "talk.final.mov" gives "talk.final".
    return QFileInfo(videoPath).completeBaseName() + QStringLiteral("-audio.") + extension;
}

// Runs on every show event, so a sheet that is shown again takes up the video open at that time.
void ManualRecognitionSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    configureWorkflow();
}

void ManualRecognitionSheet::configureWorkflow()
{
    // The path and duration are asked for through callbacks, which may be unset. Without a path
    // the workflow keeps its present configuration; without a duration it is given 0.
    const QString path = m_env.videoPath ? m_env.videoPath() : QString();
    if (path.isEmpty() || !m_env.workflow)
        return;
    m_env.workflow->configure(path, m_env.videoDuration ? m_env.videoDuration() : 0.0);
    // Called directly, so the sheet is up to date whether or not configure() emitted a signal.
    sync();
}

// Brings the whole sheet in line with the workflow. It may be called at any time after
// construction, and repeated calls give the same result.
void ManualRecognitionSheet::sync()
{
    ManualRecognitionWorkflow *workflow = m_env.workflow;
    for (qsizetype i = 0; i < m_stepButtons.size(); ++i) {
        QAbstractButton *chip = m_stepButtons.at(i);
        const WorkflowStep step = kSteps[i];
        // Without a workflow, each chip ends up disabled and unchecked.
        chip->setEnabled(workflow && canNavigate(*workflow, step));
        // setChecked() emits toggled but not clicked, so updating the chips recolours them without
        // calling goTo() again.
        chip->setChecked(workflow && workflow->step() == step);
    }
    rebuildContent();
    rebuildFooter();
}

// Replaces the page by a newly built one for the current step. Page widgets must not be kept
// across this call.
void ManualRecognitionSheet::rebuildContent()
{
    // takeAt() hands over the layout item but not its widget, so the two are removed separately.
    // The stretch item has no widget and is simply deleted.
    while (QLayoutItem *item = m_contentColumn->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // This often runs inside a click handler of a button on the old page, so deleting the
            // page at once would destroy the signal's sender. deleteLater() waits for the event
            // loop, and hide() keeps the old page from showing until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Emptied before the new page is built, because addFileRow() and importStep() append to these
    // lists.
    m_fileRows.clear();
    m_issues.clear();
    if (!m_env.workflow)
        return;
    QWidget *page = nullptr;
    switch (m_env.workflow->step()) {
    case WorkflowStep::exportAudio: page = exportStep(); break;
    case WorkflowStep::fillResult: page = fillStep(); break;
    case WorkflowStep::importResult: page = importStep(); break;
    }
    m_contentColumn->addWidget(page);
    // The stretch takes the spare height, which keeps a short page at the top.
    m_contentColumn->addStretch(1);
}

// Adds a caption, a selectable path and a reveal button as one row. The column must already belong
// to a widget, because that widget becomes the parent of the row's contents.
void ManualRecognitionSheet::addFileRow(QVBoxLayout *column, const QString &label, const QString &path)
{
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    QWidget *host = column->parentWidget();
    auto *name = plainLabel(label, Typography::caption(), Palette::textSecondary(), host);
    // A fixed caption width makes the paths of consecutive rows start at the same x.
    name->setFixedWidth(64);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(name, 0, Qt::AlignTop);
    auto *pathLabel = plainLabel(path, Typography::monospaced(Typography::micro()), Palette::textPrimary(), host);
    pathLabel->setObjectName(QStringLiteral("filePath"));
    pathLabel->setWordWrap(true);
    pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Caps the path at two lines: with a line spacing of 13 the limit is 28 pixels, and further
    // lines are cut off.
    pathLabel->setMaximumHeight(QFontMetrics(pathLabel->font()).lineSpacing() * 2 + 2);
    row->addWidget(pathLabel, 1, Qt::AlignTop);
    row->addSpacing(8);
    auto *reveal = new AppButton(L10n::text(L10nKeys::SubtitleImport::revealInFinder), AppButtonStyle::link(), host);
    // The callback and the path are copied into the lambda, and the page is the connection's
    // context. The click therefore does not depend on the sheet's members, and the connection ends
    // with the page.
    const auto revealer = m_env.reveal;
    connect(reveal, &QAbstractButton::clicked, host, [revealer, path] {
        if (revealer)
            revealer(path);
    });
    row->addWidget(reveal, 0, Qt::AlignTop);
    column->addLayout(row);
    m_fileRows.append(pathLabel);
}

// Adds nothing when the workflow has no error. The workflow is used without a test, so this may be
// called only while building a page, after rebuildContent() has checked it.
void ManualRecognitionSheet::addErrorLine(QVBoxLayout *column)
{
    const std::optional<QString> &message = m_env.workflow->errorMessage();
    if (!message)
        return;
    auto *error = plainLabel(*message, Typography::caption(), Palette::danger(), column->parentWidget());
    error->setObjectName(QStringLiteral("errorLine"));
    error->setWordWrap(true);
    column->addWidget(error);
    m_error = error;
}

QWidget *ManualRecognitionSheet::exportStep()
{
    ManualRecognitionWorkflow &workflow = *m_env.workflow;
    auto *page = new QWidget(m_contentHost);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *intro = plainLabel(L10n::text(K::exportIntro), Typography::caption(), Palette::textSecondary(), page);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *qualityRow = new QHBoxLayout();
    qualityRow->setSpacing(8);
    qualityRow->addWidget(plainLabel(L10n::text(K::audioQualityLabel), Typography::caption(), Palette::textPrimary(),
                                     page));
    // Built anew with the page, so the selection has to be restored from the config store each
    // time. Without a store no selection is set here.
    m_quality = new ExportSegmented(page);
    m_quality->setObjectName(QStringLiteral("qualityControl"));
    m_quality->setOptions({L10n::text(K::audioQualitySource), L10n::text(K::audioQuality32),
                           L10n::text(K::audioQuality64)});
    if (m_env.configStore)
        m_quality->setSelectedIndex(int(m_env.configStore->recognition().manualAudioQuality));
    // The quality is locked while the workflow is busy. A busyChanged signal rebuilds the page and
    // so unlocks it again.
    m_quality->setChoicesDisabled(workflow.isBusy());
    m_quality->setEnabled(!workflow.isBusy());
    connect(m_quality, &ExportSegmented::chosen, this, [this](int index) {
        // Accepts 0 to 2, the positions in kQualities; any other index is ignored before it can be
        // used for the lookup.
        if (index < 0 || index >= int(std::size(kQualities)) || !m_env.configStore)
            return;
        if (m_env.workflow && m_env.workflow->isBusy())
            return;
        m_env.configStore->updateManualAudioQuality(kQualities[index]);
        // Selects the segment directly, so the control shows the choice without waiting for the
        // store's signal.
        if (m_quality)
            m_quality->setSelectedIndex(index);
    });
    qualityRow->addWidget(m_quality);
    qualityRow->addStretch(1);
    column->addLayout(qualityRow);

    auto *hint = plainLabel(L10n::text(K::audioQualityHint), Typography::caption(), Palette::textSecondary(), page);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto *exportRow = new QHBoxLayout();
    exportRow->setSpacing(8);
    m_export = new AppButton(L10n::text(K::exportAudio), AppButtonStyle::primary(), page);
    m_export->setObjectName(QStringLiteral("exportAudioButton"));
    m_export->setEnabled(!workflow.isBusy());
    connect(m_export, &QAbstractButton::clicked, this, &ManualRecognitionSheet::chooseAudioSaveURL);
    exportRow->addWidget(m_export);
    // No code here removes the spinner: the page built after busyChanged simply has none.
    if (workflow.isBusy())
        exportRow->addWidget(new ActivitySpinner(14, page));
    exportRow->addStretch(1);
    column->addLayout(exportRow);

    // Both rows depend on what the workflow holds, so they are still there when the user comes
    // back to this step from a later one.
    if (workflow.audioPath())
        addFileRow(column, L10n::text(L10nKeys::SubtitleImport::audioFile), *workflow.audioPath());
    if (workflow.templatePath())
        addFileRow(column, L10n::text(L10nKeys::SubtitleImport::templateFile), *workflow.templatePath());
    addErrorLine(column);
    return page;
}

QWidget *ManualRecognitionSheet::fillStep()
{
    ManualRecognitionWorkflow &workflow = *m_env.workflow;
    auto *page = new QWidget(m_contentHost);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *intro = plainLabel(L10n::text(K::fillIntro), Typography::caption(), Palette::textSecondary(), page);
    intro->setWordWrap(true);
    column->addWidget(intro);
    if (workflow.templatePath())
        addFileRow(column, L10n::text(L10nKeys::SubtitleImport::templateFile), *workflow.templatePath());
    // What the filled-in file must look like, beside the template it fills.
    column->addWidget(new SubtitleFormatGuide(page));
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    m_regenerate = new AppButton(L10n::text(K::regenerateTemplate),
                                 AppButtonStyle::secondary()
                                     .withSize(ButtonSize::sm)
                                     .withShape(ButtonShape::text)
                                     .withTone(DangerTone::quiet)
                                     .withTint(std::nullopt),
                                 page);
    m_regenerate->setObjectName(QStringLiteral("regenerateButton"));
    connect(m_regenerate, &QAbstractButton::clicked, this, [this] {
        if (m_env.workflow)
            m_env.workflow->regenerateTemplate();
    });
    row->addWidget(m_regenerate);
    // The stretch factor gives the error text the width left over beside the button, where it can
    // wrap.
    auto *errorColumn = new QVBoxLayout();
    row->addLayout(errorColumn, 1);
    column->addLayout(row);
    // The error line sits beside the button here.
    auto *errorHost = new QWidget(page);
    // This layout is installed on its own widget, which addErrorLine() takes as the label's
    // parent. Without an error the widget stays empty.
    auto *errorHostColumn = new QVBoxLayout(errorHost);
    errorHostColumn->setContentsMargins(0, 0, 0, 0);
    addErrorLine(errorHostColumn);
    errorColumn->addWidget(errorHost);
    return page;
}

QWidget *ManualRecognitionSheet::importStep()
{
    ManualRecognitionWorkflow &workflow = *m_env.workflow;
    auto *page = new QWidget(m_contentHost);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *chooseRow = new QHBoxLayout();
    chooseRow->setSpacing(8);
    m_chooseResult = new AppButton(L10n::text(K::chooseResult), AppButtonStyle::secondary(), page);
    m_chooseResult->setObjectName(QStringLiteral("chooseResultButton"));
    m_chooseResult->setEnabled(!workflow.isBusy());
    connect(m_chooseResult, &QAbstractButton::clicked, this, &ManualRecognitionSheet::chooseResultFile);
    chooseRow->addWidget(m_chooseResult);
    if (workflow.isBusy())
        chooseRow->addWidget(new ActivitySpinner(14, page));
    chooseRow->addStretch(1);
    column->addLayout(chooseRow);

    // The two cards appear once the workflow has prepared a chosen file: first the totals, then
    // the issues in the report's order.
    if (const std::optional<SubtitleImportPreparation> &preparation = workflow.preparation()) {
        const SubtitleImportReport &report = preparation->report;
        auto *summary = new InsetCard(1.0, page);
        auto *summaryColumn = new QVBoxLayout(summary);
        summaryColumn->setContentsMargins(8, 8, 8, 8);
        summaryColumn->setSpacing(4);
        QFont bold = Typography::caption();
        bold.setBold(true);
        m_summary = plainLabel(SubtitleImportReviewSheet::summaryText(report), bold, Palette::textPrimary(), summary);
        m_summary->setWordWrap(true);
        m_capabilities = plainLabel(capabilitySummary(report.capabilities), Typography::caption(),
                                    Palette::textSecondary(), summary);
        m_capabilities->setWordWrap(true);
        summaryColumn->addWidget(m_summary);
        summaryColumn->addWidget(m_capabilities);
        column->addWidget(summary);

        auto *issues = new InsetCard(0.6, page);
        auto *issueColumn = new QVBoxLayout(issues);
        issueColumn->setContentsMargins(8, 8, 8, 8);
        issueColumn->setSpacing(4);
        // A report without issues gets a single "valid" line. It is also added to m_issues, so
        // issueTexts() then returns that one text and not an empty list.
        if (report.issues.empty()) {
            auto *valid = plainLabel(L10n::text(L10nKeys::SubtitleImport::valid), Typography::caption(),
                                     Palette::active(), issues);
            issueColumn->addWidget(valid);
            m_issues.append(valid);
        }
        for (const SubtitleImportIssue &issue : report.issues) {
            // Every severity other than error gets the warning mark and colour.
            const bool error = issue.severity == SubtitleImportIssue::Severity::error;
            auto *row = new QHBoxLayout();
            row->setSpacing(8);
            auto *mark = new QLabel(issues);
            mark->setObjectName(error ? QStringLiteral("errorMark") : QStringLiteral("warningMark"));
            // The icon is drawn for the sheet's current pixel ratio, so that it stays sharp on
            // high-density screens.
            mark->setPixmap(AppIcons::tinted(error ? QStringLiteral("xmark.circle.fill")
                                                   : QStringLiteral("exclamationmark.triangle.fill"),
                                             11, error ? Palette::danger() : Palette::warning(), devicePixelRatioF()));
            row->addWidget(mark, 0, Qt::AlignTop);
            auto *text = plainLabel(issue.message, Typography::caption(), Palette::textPrimary(), issues);
            text->setWordWrap(true);
            row->addWidget(text, 1);
            issueColumn->addLayout(row);
            m_issues.append(text);
        }
        column->addWidget(issues);
    }
    addErrorLine(column);
    return page;
}

// Rebuilds what follows Cancel. Previous appears from the second step on, and the primary button
// is Next or Import; the first step has neither, leaving the chips as its navigation in the sheet.
void ManualRecognitionSheet::rebuildFooter()
{
    // The cast relies on the constructor having given m_footerHost a QHBoxLayout.
    auto *footer = static_cast<QHBoxLayout *>(m_footerHost->layout());
    // Removing at index 1 moves the rest down, so the loop ends with Cancel alone. From Cancel,
    // Previous, stretch and Next it takes three items.
    while (footer->count() > 1) {
        QLayoutItem *item = footer->takeAt(1);
        if (QWidget *w = item->widget()) {
            w->hide();
            // The button being clicked may be one of these, so it must survive until its signal
            // has been delivered.
            w->deleteLater();
        }
        delete item;
    }
    // Cleared because the old buttons are about to be deleted and the new step may not create
    // either one.
    m_previous = nullptr;
    m_primary = nullptr;
    ManualRecognitionWorkflow *workflow = m_env.workflow;
    if (!workflow)
        return;
    if (workflow->step() != WorkflowStep::exportAudio) {
        m_previous = new AppButton(L10n::text(K::previous), AppButtonStyle::quiet(), m_footerHost);
        m_previous->setObjectName(QStringLiteral("previousButton"));
        connect(m_previous, &QAbstractButton::clicked, this, &ManualRecognitionSheet::previousStep);
        footer->addWidget(m_previous);
    }
    // Pushes the primary button added after it to the right edge.
    footer->addStretch(1);
    if (workflow->step() == WorkflowStep::fillResult) {
        m_primary = new AppButton(L10n::text(K::next), AppButtonStyle::primary(), m_footerHost);
        m_primary->setObjectName(QStringLiteral("nextButton"));
        // Stricter than the chip of the same step: Next also waits until the workflow is no longer
        // busy.
        m_primary->setEnabled(workflow->templatePath() && !workflow->isBusy());
        connect(m_primary, &QAbstractButton::clicked, this, [this] {
            if (m_env.workflow)
                m_env.workflow->goTo(WorkflowStep::importResult);
        });
        footer->addWidget(m_primary);
    } else if (workflow->step() == WorkflowStep::importResult) {
        m_primary = new AppButton(L10n::text(L10nKeys::SubtitleImport::importAction), AppButtonStyle::primary(),
                                  m_footerHost);
        m_primary->setObjectName(QStringLiteral("importButton"));
        const auto &preparation = workflow->preparation();
        // Errors block the import and warnings do not: three warnings with no error leave the
        // button enabled, while a single error disables it.
        m_primary->setEnabled(preparation && preparation->report.errorCount() == 0 && !workflow->isBusy());
        connect(m_primary, &QAbstractButton::clicked, this, &ManualRecognitionSheet::performImport);
        footer->addWidget(m_primary);
    }
}

// Reads the paths back from the labels on the page, top to bottom. Labels that have been deleted
// are skipped.
QStringList ManualRecognitionSheet::fileRowPaths() const
{
    QStringList paths;
    for (const QPointer<QLabel> &label : m_fileRows) {
        if (label)
            paths << label->text();
    }
    return paths;
}

QString ManualRecognitionSheet::summaryText() const
{
    return m_summary ? m_summary->text() : QString();
}

// Gives the issue messages in the order shown, or the single "valid" text when the report had
// none.
QStringList ManualRecognitionSheet::issueTexts() const
{
    QStringList texts;
    for (const QPointer<QLabel> &label : m_issues) {
        if (label)
            texts << label->text();
    }
    return texts;
}

void ManualRecognitionSheet::chooseAudioSaveURL()
{
    if (!m_env.workflow || m_env.workflow->isBusy())
        return;
    // The quality is read before the save dialog opens, so a later change of the setting does not
    // affect this export. Without a config store the source quality is used.
    const Quality quality =
        m_env.configStore ? m_env.configStore->recognition().manualAudioQuality : Quality::source;
    const QString videoPath = m_env.videoPath ? m_env.videoPath() : QString();
    // A QCoro task starts running at once and goes on when its handle is dropped, so the export
    // continues after this method returns. A missing dialog service is handled inside the
    // coroutine.
    QCoro::Task<void> exporting = runAudioExport(m_env.workflow, m_env.fileDialogs, videoPath, quality);
    Q_UNUSED(exporting);
}

void ManualRecognitionSheet::chooseResultFile()
{
    // The dialog service is tested here because it is used before the coroutine starts, unlike in
    // chooseAudioSaveURL().
    if (!m_env.workflow || m_env.workflow->isBusy() || !m_env.fileDialogs)
        return;
    const std::optional<QString> chosen = m_env.fileDialogs->chooseOpenURL(
        SubtitleFormatTable::extensions(),
        L10n::text(L10nPlatformKeys::FileDialog::subtitles), L10n::text(L10nKeys::SubtitleImport::selectResultMessage));
    if (!chosen)
        return;
    // Nothing is awaited here. The outcome reaches the page through the workflow's signals, which
    // call sync().
    QCoro::Task<void> reading = runResultRead(m_env.workflow, *chosen);
    Q_UNUSED(reading);
}

// Goes back one step, and does nothing on the first. There is no sync() call, so the redraw
// depends on the workflow's stepChanged signal.
void ManualRecognitionSheet::previousStep()
{
    if (!m_env.workflow)
        return;
    if (m_env.workflow->step() == WorkflowStep::fillResult)
        m_env.workflow->goTo(WorkflowStep::exportAudio);
    else if (m_env.workflow->step() == WorkflowStep::importResult)
        m_env.workflow->goTo(WorkflowStep::fillResult);
}

// Asks first when the import would replace existing subtitles, and otherwise commits right away.
void ManualRecognitionSheet::performImport()
{
    if (m_env.subtitleStore && m_env.subtitleStore->importReplacesSubtitles()) {
        // A question is already open, so a second click must not put another one on top of it.
        if (m_confirm)
            return;
        auto *box = new QMessageBox(QMessageBox::Warning, L10n::text(L10nKeys::SubtitleImport::replaceTitle),
                                    L10n::text(L10nKeys::SubtitleImport::replaceMessage), QMessageBox::NoButton,
                                    this);
        // Keeps Qt from interpreting anything in the texts as markup.
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QPushButton *replace =
            box->addButton(L10n::text(L10nKeys::SubtitleImport::replaceAction), QMessageBox::DestructiveRole);
        box->addButton(L10n::text(L10nKeys::Common::cancel), QMessageBox::RejectRole);
        // Just the replace button leads to the import. Cancel has no handler, so it closes the box
        // and leaves the subtitles as they are.
        connect(replace, &QPushButton::clicked, this, &ManualRecognitionSheet::commitImport);
        m_confirm = box;
        // open() returns at once, so the answer arrives later through the click signal. The box
        // deletes itself on closing.
        box->open();
        return;
    }
    commitImport();
}

// Hands copies of the pointers to the coroutine, which can therefore finish after the sheet is
// gone. It ends at once if the workflow or the subtitle store is missing.
void ManualRecognitionSheet::commitImport()
{
    QCoro::Task<void> importing =
        runImport(m_env.workflow, m_env.subtitleStore, m_env.toastStore, QPointer<ManualRecognitionSheet>(this));
    Q_UNUSED(importing);
}
