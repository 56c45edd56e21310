#pragma once

#include "Localization/L10nKeys/L10nKey.h"
#include "Stores/GuidanceStore.h"

#include <QList>
#include <QWidget>

#include <functional>

class AppButton;
class QGridLayout;
class QLabel;

// The content of a first-run guide's popover: the area's name, its mouse and
// keyboard gestures (the texts of the tutorial's gesture tab), and two
// buttons, one that closes the guide and one that closes it and opens the
// tutorial window. Holds no state: the presenter passes the guide and the
// action that dismisses it. 340 pixels wide (its popover narrows it where a
// card that wide would have no room beside its area); draws no background.
class GuidanceCard : public QWidget
{
    Q_OBJECT

public:
    // Opens an auxiliary window by id (as AuxiliaryWindows::open does).
    using WindowOpener = std::function<void(const QString &windowId)>;

    static constexpr int cardWidth = 340;

    // One gesture row; its identity is `icon` followed by `label`.
    struct GuideRow {
        QString icon;
        QString label;
        QString detail;
        QString id() const { return icon + label; }
    };

    GuidanceCard(GuidanceStore::Guide guide, std::function<void()> onDismiss, WindowOpener openWindow,
                 QWidget *parent = nullptr);

    GuidanceStore::Guide guide() const { return m_guide; }

    // The header symbol and title key of a guide.
    static QString headerIcon(GuidanceStore::Guide guide);
    static const L10nKey &titleKey(GuidanceStore::Guide guide);
    // The gesture rows of a guide with their texts in the current language.
    static QList<GuideRow> rows(GuidanceStore::Guide guide);

    // For the presenter and tests.
    QLabel *titleLabel() const { return m_title; }
    AppButton *dismissButton() const { return m_dismiss; }
    AppButton *tutorialButton() const { return m_tutorial; }
    // The row labels and details as shown, top to bottom.
    QList<QLabel *> rowLabels() const { return m_rowLabels; }
    QList<QLabel *> rowDetails() const { return m_rowDetails; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void recolor();

    GuidanceStore::Guide m_guide;
    std::function<void()> m_onDismiss;
    WindowOpener m_openWindow;
    QLabel *m_headerIcon = nullptr;
    QLabel *m_title = nullptr;
    QList<QLabel *> m_rowIcons;
    QList<QLabel *> m_rowLabels;
    QList<QLabel *> m_rowDetails;
    QWidget *m_divider = nullptr;
    AppButton *m_dismiss = nullptr;
    AppButton *m_tutorial = nullptr;
};
