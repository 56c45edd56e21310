#include "Views/Shared/GuidePopoverPresenter.h"

#include "Desktop/ModalSurface.h"
#include "Views/Shared/GuidePopover.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

GuidePopoverPresenter::GuidePopoverPresenter(GuidanceStore *store, GuidanceStore::Guide guide, QWidget *anchor,
                                             GuidanceCard::WindowOpener openWindow)
    : QObject(anchor)
    , m_store(store)
    , m_guide(guide)
    , m_anchor(anchor)
    , m_openWindow(std::move(openWindow))
{
    if (m_store)
        connect(m_store, &GuidanceStore::activeGuideChanged, this, &GuidePopoverPresenter::sync);
    if (m_anchor) {
        m_anchor->installEventFilter(this);
        watchWindow();
    }
    // A dialog layer over the window (the export progress panel, a question)
    // dims everything beneath it; the bubble, laid over the window on its own,
    // would stay bright and take presses above the dim. It stands back while
    // such a layer shows and comes back after, the guide still active.
    ModalSurface::observe(this, [this] {
        if (isPresented() && isBehindModal())
            close();
        else
            scheduleSync();
    });
    sync();
}

GuidePopoverPresenter::~GuidePopoverPresenter()
{
    // The popover belongs to the window, which may outlive the anchor.
    delete m_popover.data();
}

bool GuidePopoverPresenter::isPresented() const
{
    return m_presented && m_popover;
}

bool GuidePopoverPresenter::wantsPresentation() const
{
    return m_store && m_anchor && m_store->activeGuide() == m_guide && m_anchor->isVisible() && !isBehindModal();
}

bool GuidePopoverPresenter::isBehindModal() const
{
    return m_anchor && ModalSurface::isShownIn(m_anchor->window());
}

void GuidePopoverPresenter::sync()
{
    m_syncQueued = false;
    if (wantsPresentation())
        present();
    else
        close();
}

void GuidePopoverPresenter::scheduleSync()
{
    // After a show, move or resize the layouts settle first; the popover is
    // placed against the anchor's final geometry.
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_syncQueued)
            sync();
    });
}

void GuidePopoverPresenter::watchWindow()
{
    QWidget *window = m_anchor ? m_anchor->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window && m_window != m_anchor)
        m_window->installEventFilter(this);
}

void GuidePopoverPresenter::present()
{
    QWidget *window = m_anchor->window();
    if (m_popover && m_popover->parentWidget() != window) {
        // The anchor moved to another window: the popover is made anew there.
        m_popover->hide();
        m_popover->deleteLater();
        m_popover = nullptr;
    }
    if (!m_popover) {
        QPointer<GuidanceStore> store = m_store;
        const GuidanceStore::Guide guide = m_guide;
        m_card = new GuidanceCard(
            guide,
            [store, guide] {
                if (store)
                    store->dismiss(guide);
            },
            m_openWindow);
        m_popover = new GuidePopover(m_card, window);
        connect(m_popover, &GuidePopover::closeRequested, this, &GuidePopoverPresenter::closedByUser);
    }
    m_popover->placeAt(m_anchor);
    m_popover->show();
    if (!m_presented) {
        m_presented = true;
        Q_EMIT presentedChanged(true);
    }
}

void GuidePopoverPresenter::close()
{
    // Hidden explicitly, also when its window is already gone from the
    // screen, so that it does not come back with the window by itself.
    if (m_popover && !m_popover->isHidden())
        m_popover->hide();
    if (m_presented) {
        m_presented = false;
        Q_EMIT presentedChanged(false);
    }
}

void GuidePopoverPresenter::closedByUser()
{
    if (!isPresented())
        return;
    close();
    // Closing the popover by a press outside or Esc counts as dismissing the guide.
    if (m_store)
        m_store->dismiss(m_guide);
}

bool GuidePopoverPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor) {
        switch (event->type()) {
        case QEvent::Hide:
            // The area left the screen: close at once, without dismissing.
            m_syncQueued = false;
            close();
            break;
        case QEvent::Show:
            scheduleSync();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (isPresented())
                scheduleSync();
            break;
        case QEvent::ParentChange:
            watchWindow();
            scheduleSync();
            break;
        default:
            break;
        }
    } else if (watched == m_window && event->type() == QEvent::Resize && isPresented()) {
        scheduleSync();
    }
    return false;
}
