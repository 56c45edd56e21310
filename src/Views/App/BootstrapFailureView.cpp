/*
 * Lays out a warning icon, a title, the failure message and two buttons in a centred column. The
 * buttons pass their clicks to the callbacks given at construction. retranslate() supplies the
 * title and button texts, both at the end of construction and on each language change, while the
 * message stays as passed in.
 */
#include "Views/App/BootstrapFailureView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/App.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

BootstrapFailureView::BootstrapFailureView(QString message, std::function<void()> onRetry,
                                           std::function<void()> onQuit, QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(640, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    layout->addStretch();

    auto *icon = new QLabel(this);
    // Rendered at the widget's current pixel ratio so that the icon is sharp on high-density
    // screens.
    icon->setPixmap(AppIcons::tinted(QStringLiteral("exclamationmark.triangle.fill"), 34, Palette::warning(),
                                     devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::system(17, QFont::Bold));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    // A local is enough, since nothing changes this label after construction; the labels and
    // buttons that retranslate() touches are members.
    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("failureMessage"));
    // Plain text shows characters such as < and & in the message literally instead of reading them
    // as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setText(message);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Palette::textSecondary());
    text->setPalette(palette);
    layout->addWidget(text);

    m_retry = new AppButton(QString(), AppButtonStyle::secondary(), this);
    m_quit = new AppButton(QString(), AppButtonStyle::secondary(), this);
    // The callback moves into the connection and lives as long as it does. An empty one is
    // skipped, because calling an empty std::function throws.
    connect(m_retry, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    connect(m_quit, &QAbstractButton::clicked, this, [onQuit = std::move(onQuit)] {
        if (onQuit)
            onQuit();
    });
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addWidget(m_quit, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Has to run after the title and both buttons exist, as it dereferences all three.
    retranslate();
}

void BootstrapFailureView::retranslate()
{
    m_title->setText(L10n::text(L10nKeys::App::bootstrapFailureTitle));
    m_retry->setText(L10n::text(L10nKeys::App::bootstrapRetry));
    m_quit->setText(L10n::text(L10nKeys::App::bootstrapQuit));
}

void BootstrapFailureView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
