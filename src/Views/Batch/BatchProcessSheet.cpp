/*
 * Frames the three batch steps in one window and follows the store throughout. Footer buttons only
 * call the store; its signals then lead back to one sync that picks the page, marks the progress
 * and makes the footer anew. Two questions run beside this: the start confirmation opens as a
 * dialog of its own, and the cancel question is a layer inside the window that gives way to the
 * quit question. As signals report only changes, the constructor ends by reading the present state
 * once.
 */
#include "Views/Batch/BatchProcessSheet.h"

#include "App/AppQuitCoordinator.h"
#include "DesignSystem/AppIcons.h"
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Components/ToastView.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Desktop/WindowRoom.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Batch.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/Root.h"
#include "Stores/Batch/BatchStore.h"
#include "Views/Batch/BatchExecutionStep.h"
#include "Views/Batch/BatchFileSelectionStep.h"
#include "Views/Batch/BatchOperationSelectionStep.h"
#include "Views/Batch/BatchStartConfirmationSheet.h"
#include "Views/Batch/BatchViewParts.h"
#include "Views/Shared/DialogLayerStack.h"
#include "Views/Shared/HeldKeyRepeats.h"
#include "Views/Subtitle/QuitQuestionPresenter.h"
#include "Views/Subtitle/RecognitionCancelConfirmDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

namespace K = L10nKeys::Batch;

// The 20 × 20 marker of a step: done (outline and green check), current
// (filled accent circle and white number), later (outline and number).
class StepMarker : public QWidget
{
public:
    // The order matters to readers of the "state" property, which holds the plain number: done is
    // 0, current 1, later 2.
    enum class State { done, current, later };

    StepMarker(int number, QWidget *parent) : QWidget(parent), m_number(number) { setFixedSize(20, 20); }
    // Only stores the state and asks for a repaint; the drawing depends on m_state and the number
    // alone.
    void setState(State state)
    {
        m_state = state;
        setProperty("state", int(state));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset for the outline, whose 1 pixel pen is centred on the path: it runs from 0.5 to
        // 19.5 in the 20 pixel square. The filled circle has no pen and uses the whole square.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_state == State::current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::active());
            painter.drawEllipse(QRectF(rect()));
        } else {
            painter.setPen(QPen(Palette::withOpacity(Palette::textSecondary(), 0.5), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle);
        }
        if (m_state == State::done) {
            const QPixmap check = AppIcons::tinted(QStringLiteral("checkmark"), 10, Palette::success(), devicePixelRatioF());
            // Measured in logical pixels, as the painter's coordinates are. On a screen with ratio
            // 2, a check 20 device pixels wide counts as 10 and is placed at (20 − 10) / 2 = 5.
            const QSizeF size = check.deviceIndependentSize();
            painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), check);
            // A done step shows its check instead of the number, so the text below is skipped.
            return;
        }
        QFont font = Typography::micro();
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(m_state == State::current ? QColor(Qt::white) : Palette::textSecondary());
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    State m_state = State::later;
};

} // namespace

// Widgets come first, then the connections and layers, and the three sync calls last, since those
// write to what was built before. Any of the stores checked here may be null.
BatchProcessSheet::BatchProcessSheet(Stores stores, QWidget *parent) : QDialog(parent), m_stores(stores)
{
    setObjectName(QStringLiteral("batchProcessSheet"));
    // keyPressEvent later asks this helper whether a Return press is fresh or the repeat of a held
    // key.
    HeldKeyRepeats::watch();
    setWindowModality(Qt::WindowModal);
    AppSurface::appSurfaceBackground(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *indicator = new QHBoxLayout();
    indicator->setContentsMargins(16, 12, 16, 12);
    indicator->setSpacing(12);
    for (int number = 1; number <= 3; ++number) {
        // An arrow stands before steps 2 and 3 only, so there is none ahead of the first.
        if (number > 1)
            indicator->addWidget(BatchViewParts::symbolLabel(QStringLiteral("chevron.right"), 10, Palette::textTertiary(), this));
        auto *badge = new QHBoxLayout();
        badge->setSpacing(6);
        auto *marker = new StepMarker(number, this);
        QLabel *title = plainLabel(Typography::body(), Palette::textSecondary(), this);
        badge->addWidget(marker);
        badge->addWidget(title);
        indicator->addLayout(badge);
        // Position 0 holds step 1, an order that syncIndicator relies on. The marker is kept as a
        // plain QWidget because its class is local to this source file.
        m_badges.append(qMakePair(static_cast<QWidget *>(marker), title));
    }
    indicator->addStretch(1);
    column->addLayout(indicator);
    column->addWidget(new DividerLine(this));

    m_steps = new QStackedWidget(this);
    m_fileStep = new BatchFileSelectionStep(stores.batch, stores.video, m_steps);
    m_operationStep = new BatchOperationSelectionStep(stores.batch, m_steps);
    m_executionStep = new BatchExecutionStep(stores.batch, m_steps);
    m_steps->addWidget(m_fileStep);
    m_steps->addWidget(m_operationStep);
    m_steps->addWidget(m_executionStep);
    column->addWidget(m_steps, 1);
    column->addWidget(new DividerLine(this));

    m_footer = new QWidget(this);
    m_footerLayout = new QHBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(16, 12, 16, 12);
    m_footerLayout->setSpacing(10);
    column->addWidget(m_footer);

    if (BatchStore *store = stores.batch) {
        // Each of these can change the page, a count or whether a button is enabled, so all lead
        // to the same full sync. The list compiles only while the five signals share one
        // signature.
        for (auto signal : {&BatchStore::stepChanged, &BatchStore::selectionChanged, &BatchStore::filesChanged,
                            &BatchStore::selectedOperationIDChanged, &BatchStore::runStateChanged})
            connect(store, signal, this, &BatchProcessSheet::sync);
        connect(store, &BatchStore::pendingConfirmationChanged, this, &BatchProcessSheet::syncConfirmation);
        connect(store, &BatchStore::pendingCancelMessageChanged, this, &BatchProcessSheet::syncCancelQuestion);
    }
    // Has to exist before the quit presenter, which is given it, and before the first
    // syncCancelQuestion, which puts its dialog there.
    m_layers = new DialogLayerStack(this);
    m_quitPresenter = new QuitQuestionPresenter(m_layers, kQuitLayer, stores.quit, this);
    // When the quit question goes away, this brings back a cancel question that is still pending
    // in the store.
    if (stores.quit)
        connect(stores.quit, &AppQuitCoordinator::confirmBackendChanged, this, &BatchProcessSheet::syncCancelQuestion);
    // Above the steps, never taking a click.
    if (stores.toast)
        m_toast = new ToastView(stores.toast, this);
    // A store that already stands at a later step, or already has a question pending, is shown
    // correctly from the start.
    sync();
    syncConfirmation();
    syncCancelQuestion();
    // 720 × 520 where the window's screen has room, else what the screen leaves.
    WindowRoom::fit(this, QSize(720, 520));
}

// Null while nothing is pending, and also while the quit question holds a pending one back.
RecognitionCancelConfirmDialog *BatchProcessSheet::cancelQuestion() const { return m_cancelQuestion; }

// Brings the layer in line with the store and may be called at any time: it removes the question,
// leaves it alone or makes a new one. The answers go to the store, whose signal then calls this
// again.
void BatchProcessSheet::syncCancelQuestion()
{
    BatchStore *store = m_stores.batch;
    // The quit question comes first: the cancel question waits beneath it, unseen,
    // and stays pending in the store.
    const bool quitAsked = m_stores.quit && m_stores.quit->confirmBackend().has_value();
    const std::optional<QString> message = store ? store->pendingCancelMessage() : std::nullopt;
    if (quitAsked || !message) {
        // The layer is cleared only if a question of ours is up. The pointer is reset in any case,
        // so the next call with a pending message makes a new dialog.
        if (m_cancelQuestion)
            m_layers->setLayer(kCancelQuestionLayer, nullptr);
        m_cancelQuestion = nullptr;
        return;
    }
    // The same message is already showing, so a repeated signal does not replace the dialog under
    // the user's hands. A different message does get a new one.
    if (m_cancelQuestion && m_cancelQuestion->message() == *message)
        return;
    // The answers may come long after this call returns, so they hold a guarded pointer and do
    // nothing once the store is gone.
    const QPointer<BatchStore> batch(store);
    const auto keep = [batch] {
        if (batch)
            batch->dismissCancelConfirmation();
    };
    const auto confirm = [batch] {
        if (batch)
            batch->confirmCancel();
    };
    auto *dialog = new RecognitionCancelConfirmDialog(L10n::text(K::cancelConfirmTitle), *message,
                                                      L10n::text(K::cancelConfirm), L10n::text(K::cancelKeep), confirm,
                                                      keep);
    m_cancelQuestion = dialog;
    m_layers->setLayer(kCancelQuestionLayer, dialog, keep, DialogChrome::kBackdropDim);
}

// The button that Return presses. It changes with each footer rebuild, so fetch it anew rather
// than keeping it.
AppButton *BatchProcessSheet::defaultButton() const { return m_default; }

// Shows the store's step, then refreshes the indicator and the footer. Repeated calls are fine, as
// nothing is carried over from the previous one.
void BatchProcessSheet::sync()
{
    BatchStore *store = m_stores.batch;
    if (!store || !m_footerLayout) // a palette change while the sheet is still being made
        return;
    switch (store->step()) {
    case BatchStep::selectFiles: m_steps->setCurrentWidget(m_fileStep); break;
    case BatchStep::chooseOperation: m_steps->setCurrentWidget(m_operationStep); break;
    case BatchStep::execute: m_steps->setCurrentWidget(m_executionStep); break;
    }
    // Both helpers use the store without checking it, so they depend on the guard above and should
    // be reached through sync.
    syncIndicator();
    syncFooter();
}

void BatchProcessSheet::syncIndicator()
{
    // The window is the toolbar's Batch Processing, and says so in its title bar.
    setWindowTitle(L10n::text(L10nKeys::Root::batchLabel));
    // Same order as m_badges, with one title for each badge made in the constructor.
    const L10nKey *titles[] = {&K::stepSelectFiles, &K::stepChooseOperation, &K::stepExecute};
    // Counted from 1, like the order computed in the loop. With current at 2, step 1 is done, step
    // 2 current and step 3 later.
    const int current = batchStepOrder(m_stores.batch->step());
    for (int i = 0; i < m_badges.size(); ++i) {
        const int order = i + 1;
        // The cast holds because the constructor puts nothing but StepMarkers in the first place
        // of each pair.
        auto *marker = static_cast<StepMarker *>(m_badges[i].first);
        QLabel *title = m_badges[i].second;
        title->setText(L10n::text(*titles[i]));
        // Starts from the plain font on each pass, so a step that is no longer current loses its
        // heavier weight.
        QFont font = Typography::body();
        if (order == current) {
            marker->setState(StepMarker::State::current);
            font.setWeight(QFont::DemiBold);
            Foreground::set(title, Palette::textPrimary());
        } else {
            marker->setState(order < current ? StepMarker::State::done : StepMarker::State::later);
            Foreground::set(title, Palette::textSecondary());
        }
        title->setFont(font);
    }
}

// Empties the footer and fills it for the present step. Buttons appear from left to right in the
// order of the calls below, and a stretch between them pushes the rest to the right edge.
void BatchProcessSheet::syncFooter()
{
    BatchStore *store = m_stores.batch;
    while (QLayoutItem *item = m_footerLayout->takeAt(0)) {
        // Later: the widget may be the one whose click led here.
        if (QWidget *widget = item->widget()) {
            // The old button leaves the view now but is destroyed later, since its own click may
            // still be running further up the call stack.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared before the new buttons are made, so neither the list nor m_default can point to a
    // button on its way out.
    m_footerButtons.clear();
    m_default = nullptr;
    QPointer<BatchStore> target = store;
    // The helper itself borrows local variables and is used only during this call. The click
    // handler it installs lives on, so that one copies the guarded store pointer and the method to
    // call.
    auto button = [&](const L10nKey &key, const AppButtonStyle &style, void (BatchStore::*action)()) {
        auto *b = new AppButton(L10n::text(key), style, m_footer);
        // Without focus on the footer buttons, Return reaches keyPressEvent, which decides on its
        // own which button it means.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QAbstractButton::clicked, this, [target, action] {
            if (target)
                (target.data()->*action)();
        });
        m_footerLayout->addWidget(b);
        m_footerButtons.append(b);
        return b;
    };
    auto countText = [&](const QString &text) {
        QLabel *label = plainLabel(Typography::caption(), Palette::textSecondary(), m_footer);
        label->setText(text);
        m_footerLayout->addWidget(label);
    };
    const int selected = int(store->selectedFilePaths().size());
    switch (store->step()) {
    case BatchStep::selectFiles: {
        button(L10nKeys::Common::cancel, AppButtonStyle::secondary(), &BatchStore::close);
        m_footerLayout->addStretch(1);
        countText(L10n::text(K::selectedCount, {selected, int(store->files().size())}));
        AppButton *next = button(K::next, AppButtonStyle::primary(), &BatchStore::goToOperationSelection);
        // This blocks Return as well as the mouse, because keyPressEvent presses the default
        // button only while it is enabled.
        next->setEnabled(selected > 0);
        next->setToolTip(L10n::text(selected > 0 ? K::nextHelp : K::nextNeedSelection));
        m_default = next;
        break;
    }
    case BatchStep::chooseOperation: {
        button(K::previous, AppButtonStyle::quiet(), &BatchStore::backToFileSelection);
        m_footerLayout->addStretch(1);
        countText(L10n::text(K::willExecute, {selected}));
        AppButton *cancel = button(L10nKeys::Common::cancel, AppButtonStyle::secondary(), &BatchStore::close);
        cancel->setToolTip(L10n::text(K::cancelHelp));
        AppButton *start = button(K::start, AppButtonStyle::primary(), &BatchStore::start);
        // A run that was closed but has not wound down yet holds the start back.
        const bool ready = store->selectedBatchOperation() != nullptr && !store->isWindingDown();
        // Two conditions, an operation chosen and no earlier run still winding down; the tooltip
        // reflects only the first.
        start->setEnabled(ready);
        start->setToolTip(L10n::text(store->selectedBatchOperation() ? K::startHelp : K::startNeedOperation));
        m_default = start;
        break;
    }
    case BatchStep::execute:
        if (store->isRunning()) {
            button(K::cancelTask, AppButtonStyle::dangerOutline(), &BatchStore::cancel);
            m_footerLayout->addStretch(1);
            AppButton *hide = button(K::hide, AppButtonStyle::primary(), &BatchStore::hideToBackground);
            hide->setToolTip(L10n::text(K::hideHelp));
            // Hiding is the default while a run is going, so Return sends the window to the
            // background and cannot cancel the work.
            m_default = hide;
        } else {
            m_footerLayout->addStretch(1);
            m_default = button(K::done, AppButtonStyle::secondary(), &BatchStore::close);
        }
        break;
    }
}

// Compares what the store wants with what is open: a pending start without a dialog opens one, a
// dialog without a pending start is closed, and otherwise nothing happens.
void BatchProcessSheet::syncConfirmation()
{
    BatchStore *store = m_stores.batch;
    const bool wanted = store && store->pendingConfirmation();
    if (wanted && !m_confirmation) {
        m_confirmation = new BatchStartConfirmationSheet(*store->pendingConfirmation(), store, m_stores.config,
                                                         m_stores.cloudAccount, this);
        m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
        // Closed any other way than by its buttons: the start is dropped.
        connect(m_confirmation, &QDialog::finished, this, [store = QPointer<BatchStore>(store)] {
            if (store)
                store->cancelPendingStart();
        });
        // open() returns at once instead of waiting for an answer; the outcome arrives later
        // through the store and the finished signal.
        m_confirmation->open();
    } else if (!wanted && m_confirmation) {
        // Closing emits finished as well, so cancelPendingStart is also called on this path, when
        // the store no longer has a start pending.
        m_confirmation->close();
    }
}

// Takes over plain Return for the footer's default button. Other keys, Escape among them, keep the
// behaviour QDialog gives them.
void BatchProcessSheet::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Only a fresh press: the repeats of a held key (or of the press that
        // brought this up) would run on through the next step's default.
        if (HeldKeyRepeats::isFreshPress(*event) && m_default && m_default->isEnabled())
            m_default->click();
        // Accepted even when nothing was clicked, so that a held key or a disabled default does
        // not go on to QDialog's own handling of Return.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BatchProcessSheet::changeEvent(QEvent *event)
{
    // Footer texts are fixed when the buttons are made and the indicator's colours when it is
    // synced, so both kinds of change go through the full sync.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        sync();
    QDialog::changeEvent(event);
}
