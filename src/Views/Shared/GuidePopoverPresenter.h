#pragma once

#include "Stores/GuidanceStore.h"
#include "Views/Shared/GuidanceCard.h"
#include "Views/Shared/GuidePopover.h"

#include <QObject>
#include <QPointer>

class QWidget;

// Shows one guide's card in a popover attached to its area (`anchor`): the
// popover is up while the guidance store names this guide as the active one
// and the anchor is on screen, placed under the anchor with its arrow on the
// anchor's bottom edge (over it when there is no room below). The card's
// buttons call GuidanceStore::dismiss with the guide; so does closing the
// popover another way (a press outside it, Esc). When the anchor leaves the
// screen the popover closes without dismissing and comes back with the anchor
// while the guide is still active. Likewise while an in-window dialog layer
// (ModalSurface) shows in the anchor's window: the popover stands back
// beneath it and returns when the layer is gone.
//
//     new GuidePopoverPresenter(guidanceStore, GuidanceStore::Guide::timeline, timelineBar,
//                               [windows](const QString &id) { windows->open(id); });
//
// Owned by the anchor (its parent); interface thread only.
class GuidePopoverPresenter : public QObject
{
    Q_OBJECT

public:
    // `store` not owned (may go first); `openWindow` opens an auxiliary
    // window by id, for the card's tutorial button.
    GuidePopoverPresenter(GuidanceStore *store, GuidanceStore::Guide guide, QWidget *anchor,
                          GuidanceCard::WindowOpener openWindow);
    ~GuidePopoverPresenter() override;

    GuidanceStore::Guide guide() const { return m_guide; }
    QWidget *anchor() const { return m_anchor; }
    bool isPresented() const;
    // The popover and its card; null until first presented.
    GuidePopover *popover() const { return m_popover; }
    GuidanceCard *card() const { return m_card; }

Q_SIGNALS:
    void presentedChanged(bool presented);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void scheduleSync();
    void present();
    void close();
    void closedByUser();
    bool wantsPresentation() const;
    bool isBehindModal() const;
    void watchWindow();

    QPointer<GuidanceStore> m_store;
    GuidanceStore::Guide m_guide;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_window;
    GuidanceCard::WindowOpener m_openWindow;
    QPointer<GuidePopover> m_popover;
    QPointer<GuidanceCard> m_card;
    bool m_syncQueued = false;
    bool m_presented = false;
};
