#pragma once

#include "DesignSystem/ButtonStyle.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class AppButton;
class QLabel;
class QScrollArea;

// The card of an in-window dialog: a fixed-size rounded card with a heading,
// a scrolling message area of fixed height and a row of fixed-width buttons at
// the trailing edge. It is placed on a dimmed backdrop (DialogLayerStack) whose
// click calls `dismiss()`, the same action as Escape: the choice that cancels
// nothing. The card never closes itself; its caller removes it when the state
// that made it visible is cleared. Texts arrive final and are shown as plain text.
class DialogChrome : public QWidget
{
    Q_OBJECT

public:
    struct Button {
        QString title;
        int labelWidth = 120;
        AppButtonStyle style;
        std::function<void()> action;
        QString objectName;
    };

    struct Content {
        QString title;
        // Shows the success mark before the heading.
        bool successMark = false;
        QString message;
        int messageHeight = 120;
        QList<Button> buttons;
        // Return presses the last button; otherwise Return does nothing.
        bool returnPressesLast = false;
    };

    // The dim of the backdrop these dialogs sit on, lighter than the export
    // panel's: the work beneath stays readable while the question is asked.
    static constexpr qreal kBackdropDim = 0.35;

    DialogChrome(int width, int height, std::function<void()> onDismiss, const Content &content,
                 QWidget *parent = nullptr);

    // The backdrop click and Escape.
    void dismiss();

    QString title() const;
    QString message() const;
    QList<AppButton *> buttons() const { return m_buttons; }
    QScrollArea *messageArea() const { return m_messageArea; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onDismiss;
    bool m_returnPressesLast = false;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QString m_messageText;
    QScrollArea *m_messageArea = nullptr;
    QList<AppButton *> m_buttons;
};
