#pragma once

#include <QWidget>

#include <functional>

class AppButton;
class QLabel;
class QScrollArea;
class QTabWidget;

// The tutorial window's content: a header with a button to the shortcut
// help, then four tabs (quick start, gestures, terms, workflows) of titled
// cards. Every text is a pack text looked up again when the interface
// language changes; the selected tab stays selected. Needs no store, so it
// shows in full at any time. At least 760 × 620.
class TutorialView : public QWidget
{
    Q_OBJECT

public:
    using WindowOpener = std::function<void(const QString &windowId)>;

    // One row of a section as shown: a numbered step, a gesture or a term.
    struct Row {
        qint64 index = 0;  // steps only, from 1 in each section
        QString icon;      // gestures only
        QString label;
        QString detail;
    };
    struct Section {
        QString title;
        QString subtitle;
        QList<Row> rows;
    };
    struct Tab {
        QString title;
        QString icon;
        QList<Section> sections;
        QString note; // the quick start's tip
    };

    explicit TutorialView(WindowOpener openWindow, QWidget *parent = nullptr);

    // The four tabs with their texts in the current language.
    static QList<Tab> tabs();

    QTabWidget *tabWidget() const { return m_tabs; }
    AppButton *helpButton() const { return m_help; }
    // The label texts shown on the tab at `index`, top to bottom (titles, rows, note).
    QStringList shownTexts(int index) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    WindowOpener m_openWindow;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    AppButton *m_help = nullptr;
    QTabWidget *m_tabs = nullptr;
    QList<QScrollArea *> m_pages;
};
