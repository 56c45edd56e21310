#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// While attached to a window, Esc first ends text editing in it and, when
// nothing is being edited, closes it. Modifier keys are not looked at; a
// dialog open over the window handles Esc itself.
class EscapeCloseController : public QObject
{
    Q_OBJECT

public:
    explicit EscapeCloseController(QObject *parent = nullptr);
    ~EscapeCloseController() override;

    // Attaching to the window already watched does nothing; another window replaces it.
    void attach(QWidget *window);
    void detach();
    QWidget *window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};
