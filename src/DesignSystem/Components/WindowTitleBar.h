#pragma once

#include <QWidget>

// The header strip at the top of the main window's content: the
// application's name on the panel colour, 28 px high. The window keeps the
// desktop's own decorations (title bar, buttons, double-click behaviour), so
// this strip adds no window actions and lets every click through to what
// lies beneath.
class WindowTitleBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 28;
    // Room before the name; the desktop draws the window buttons itself, so
    // the strip needs only a normal content margin.
    static constexpr int kLeadingPadding = 12;

    explicit WindowTitleBar(QWidget *parent = nullptr);

    // "CFBundleDisplayName", else "CFBundleName", else "Kadrel"; worked out once.
    static QString appName();
    // The same rule over explicit values, for tests.
    static QString appNameFrom(const QString &displayName, const QString &bundleName);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
