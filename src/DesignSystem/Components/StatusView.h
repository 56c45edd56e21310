#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class QLabel;

// The centred empty, error or information state: a symbol, a title, an
// optional message and up to two buttons (secondary left, primary right,
// both lg). Buttons appear only when the primary title and action are given;
// the secondary one additionally needs its own title and action.
class StatusView : public QWidget
{
    Q_OBJECT

public:
    struct Config {
        QString systemImage;
        QString title;
        std::optional<QString> message;
        std::optional<QColor> tint; // none: Palette.textSecondary
        std::optional<QString> actionTitle;
        std::function<void()> action;
        std::optional<QString> secondaryActionTitle;
        std::function<void()> secondaryAction;
        double iconSize = 28;
    };

    explicit StatusView(QWidget *parent = nullptr);
    explicit StatusView(Config config, QWidget *parent = nullptr);

    const Config &config() const { return m_config; }
    void setConfig(Config config);

    // For tests and callers that need them; null when not shown.
    AppButton *primaryButton() const { return m_primary; }
    AppButton *secondaryButton() const { return m_secondary; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void restyle();

    Config m_config;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_buttonRow = nullptr;
    AppButton *m_primary = nullptr;
    AppButton *m_secondary = nullptr;
};
