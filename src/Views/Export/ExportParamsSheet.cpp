/*
 * Edits one set of export settings in a modal dialog and hands the result back through callbacks.
 * The sheet owns the draft, and its cards write to that same object; each edited() signal leads to
 * refresh(), which brings all cards, the summary and the footer in line with the draft. Settings
 * leave the sheet normalised, by confirm() or by saveNamed() after the name alert. Cancelling
 * closes the dialog without running a callback.
 */
#include "Views/Export/ExportParamsSheet.h"

#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Desktop/WindowRoom.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/ExportParams.h"
#include "Localization/LocalizationStore.h"
#include "Views/Export/ExportAdvancedCard.h"
#include "Views/Export/ExportOutputCard.h"
#include "Views/Export/ExportPictureCard.h"
#include "Views/Export/ExportPresetNameAlert.h"
#include "Views/Export/ExportQualityCard.h"
#include "Views/Export/ExportSceneStrip.h"
#include "Views/Export/ExportSheetText.h"
#include "Planning/ExportParamsTexts.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace K = L10nKeys::ExportParams;

namespace {

// A line one pixel high. It gets its object name so that refresh() can find it and its colour from
// there, since no member points to it.
QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("exportSheetDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    return line;
}

} // namespace

// The draft is built in the initialiser list because the cards made below receive its raw pointer
// and read it while they are being constructed. Buttons and labels start out empty and get their
// texts from refresh() at the end.
ExportParamsSheet::ExportParamsSheet(const Input &input, Callbacks callbacks, QWidget *parent)
    : QDialog(parent)
    , m_draft(std::make_unique<ExportParamsDraft>(input.videoInfo, input.defaultValues, input.estimatedDuration,
                                                  input.mode))
    , m_callbacks(std::move(callbacks))
{
    setWindowModality(Qt::WindowModal);
    AppSurface::appSurfaceBackground(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: title and source over each other, the reset at the end.
    auto *header = new QHBoxLayout();
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(12);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_title = ExportSheetText::label(Typography::title(), this);
    m_source = ExportSheetText::label(Typography::caption(), this);
    titles->addWidget(m_title);
    titles->addWidget(m_source);
    header->addLayout(titles);
    header->addStretch(1);
    m_reset = new AppButton(QString(), AppButtonStyle::quiet(), this);
    // The reset changes the draft directly, with no card to emit edited(), so refresh() has to be
    // called here.
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        m_draft->resetToDefaults();
        refresh();
    });
    header->addWidget(m_reset);
    column->addLayout(header);
    column->addWidget(divider(this));

    // The scrolling column of cards.
    auto *scroll = new QScrollArea(this);
    // The cards take the width of the viewport, which goes with the horizontal scroll bar being
    // off: content wider than the sheet could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cards = new QWidget(scroll);
    auto *cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(16, 12, 16, 12);
    cardColumn->setSpacing(14);
    m_scenes = new ExportSceneStrip(m_draft.get(), cards);
    m_output = new ExportOutputCard(m_draft.get(), cards);
    m_picture = new ExportPictureCard(m_draft.get(), cards);
    m_quality = new ExportQualityCard(m_draft.get(), cards);
    m_advanced = new ExportAdvancedCard(m_draft.get(), cards);
    for (QWidget *card : std::initializer_list<QWidget *>{m_scenes, m_output, m_picture, m_quality, m_advanced})
        cardColumn->addWidget(card);
    cardColumn->addStretch(1);
    scroll->setWidget(cards);
    column->addWidget(scroll, 1);
    // An edit in one card refreshes all of them, since notes, warnings and the estimate are worked
    // out from the whole draft and may change with a value set elsewhere.
    connect(m_scenes, &ExportSceneStrip::edited, this, &ExportParamsSheet::refresh);
    connect(m_output, &ExportOutputCard::edited, this, &ExportParamsSheet::refresh);
    connect(m_picture, &ExportPictureCard::edited, this, &ExportParamsSheet::refresh);
    connect(m_quality, &ExportQualityCard::edited, this, &ExportParamsSheet::refresh);
    connect(m_advanced, &ExportAdvancedCard::edited, this, &ExportParamsSheet::refresh);
    column->addWidget(divider(this));

    // Summary bar.
    m_summaryBar = new QWidget(this);
    m_summaryBar->setAutoFillBackground(true);
    auto *summary = new QHBoxLayout(m_summaryBar);
    summary->setContentsMargins(16, 6, 16, 6);
    summary->setSpacing(4);
    // The summary wraps where the sheet is narrow rather than widening it past the screen.
    m_summary = ExportSheetText::label(Typography::caption(), m_summaryBar, true);
    m_estimate = ExportSheetText::label(Typography::caption(), m_summaryBar);
    summary->addWidget(m_summary, 1);
    summary->addSpacing(8);
    summary->addWidget(m_estimate);
    column->addWidget(m_summaryBar);
    column->addWidget(divider(this));

    // Footer.
    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    m_secondary = new AppButton(QString(), AppButtonStyle::quiet(), this);
    connect(m_secondary, &QAbstractButton::clicked, this, &ExportParamsSheet::beginSaveAsPreset);
    footer->addWidget(m_secondary);
    footer->addStretch(1);
    footer->addSpacing(8);
    m_cancel = new AppButton(QString(), AppButtonStyle::secondary(), this);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_primary = new AppButton(QString(), AppButtonStyle::primary(), this);
    // The draft decides what the primary button does: either it asks for a preset name first, or
    // it hands the settings over at once.
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        if (m_draft->primaryOpensNameAlert())
            beginSaveAsPreset();
        else
            confirm();
    });
    footer->addWidget(m_cancel);
    footer->addWidget(m_primary);
    column->addLayout(footer);
    // Texts follow a change of the interface language at once.
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &ExportParamsSheet::refresh);
    // Gives the empty labels and buttons their texts before the window is sized below.
    refresh();
    // 900 × 760 where the screen has room; on a smaller one the cards scroll
    // and the footer's buttons stay on the screen.
    WindowRoom::fit(this, QSize(900, 760));
}

ExportParamsSheet::~ExportParamsSheet() = default;

// The alert deletes itself on closing and m_alert is a QPointer, so this turns null by itself
// afterwards.
ExportPresetNameAlert *ExportParamsSheet::nameAlert() const
{
    return m_alert;
}

// Hands over the normalised settings, not the raw draft, and does so before the dialog closes, so
// the opener has them by the time accepted() is emitted. Without a callback the sheet just closes.
void ExportParamsSheet::confirm()
{
    if (m_callbacks.onConfirm)
        m_callbacks.onConfirm(m_draft->normalizedSettings());
    accept();
}

// Opens the name alert, at most one at a time: a second call while it is there does nothing. The
// alert passes the typed name to saveNamed(), and accepting the alert accepts this sheet as well.
void ExportParamsSheet::beginSaveAsPreset()
{
    if (m_alert)
        return;
    m_alert = new ExportPresetNameAlert([this](const QString &typed) { return saveNamed(typed); }, this);
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_alert, &QDialog::accepted, this, &QDialog::accept);
    m_alert->open();
}

// Returns the error text to show, or nullopt when the name was taken. A name that presetName()
// turns down saves nothing. In segmentCustom mode onSavePresetAndApply goes first if it is set;
// otherwise, and in the other modes, onSaveAsPreset is used. Exactly one of them runs at most,
// never both.
std::optional<QString> ExportParamsSheet::saveNamed(const QString &typed)
{
    const auto name = ExportParamsDraft::presetName(typed);
    if (!name)
        return L10n::text(K::templateNameEmpty);
    const SegmentExportSettings settings = m_draft->normalizedSettings();
    if (m_draft->mode() == Mode::segmentCustom && m_callbacks.onSavePresetAndApply)
        m_callbacks.onSavePresetAndApply(*name, settings);
    else if (m_callbacks.onSaveAsPreset)
        m_callbacks.onSaveAsPreset(*name, settings);
    return std::nullopt;
}

// Writes the state of the draft into the whole sheet. Texts and colours are set again each time,
// which is why a change of language or palette needs nothing more than this call.
void ExportParamsSheet::refresh()
{
    // A card's refresh may set a control that reports back; one pass is enough.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const ExportParamsDraft &d = *m_draft;
    ExportSheetText::setText(m_title, L10n::text(K::title));
    setWindowTitle(L10n::text(K::title));
    ExportSheetText::setColor(m_title, Palette::textPrimary());
    ExportSheetText::setText(m_source, ExportParamsTexts(d).sourceSummary());
    ExportSheetText::setColor(m_source, Palette::textTertiary());
    m_reset->setText(L10n::text(K::resetDefault));

    m_scenes->refresh();
    m_output->refresh();
    m_picture->refresh();
    m_quality->refresh();
    m_advanced->refresh();

    for (QWidget *line : findChildren<QWidget *>(QStringLiteral("exportSheetDivider"))) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, Palette::separator());
        line->setPalette(palette);
    }
    QPalette bar = m_summaryBar->palette();
    bar.setColor(QPalette::Window, Palette::surfaceInset());
    m_summaryBar->setPalette(bar);
    ExportSheetText::setText(m_summary, ExportParamsTexts(d).summaryText());
    ExportSheetText::setColor(m_summary, Palette::textSecondary());
    ExportSheetText::setText(m_estimate, ExportParamsTexts(d).estimateText());
    ExportSheetText::setColor(m_estimate, Palette::textTertiary());

    m_secondary->setVisible(d.showsSecondarySave());
    // The label is optional; without a key the button keeps its last text.
    if (auto key = d.secondarySaveLabelKey())
        m_secondary->setText(L10n::text(*key));
    m_cancel->setText(L10n::text(L10nKeys::Common::cancel));
    m_primary->setText(L10n::text(d.primaryActionLabelKey()));
    m_refreshing = false;
}

void ExportParamsSheet::keyPressEvent(QKeyEvent *event)
{
    // Return reaches the sheet only when the focused control did not take it
    // (the extra-arguments text keeps its line breaks, a number field commits).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Goes through the button's own click, so Return takes the same choice between the name
        // alert and confirm() as the mouse does.
        m_primary->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Colours are copied into palettes and texts into labels, so neither follows a change by itself;
// refresh() fetches both again.
void ExportParamsSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}
