/*
 * Builds a modal dialog that lists the export formats as clickable cards and hands the chosen one
 * to a callback. The constructor does the whole set-up: a header, one card per row of the format
 * table, a footer with Cancel, and last the minimum height, which can be worked out only once the
 * cards are in the layout. A click on a card closes the dialog and then passes that card's format
 * to the stored callback, while Cancel rejects without calling it. Each card paints just its
 * background; its labels draw themselves on top.
 */
#include "Views/Subtitle/SubtitleExportSheet.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Common.h"
#include "Localization/L10nKeys/SubtitleExport.h"
#include "Services/Subtitle/SubtitleFormatTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One format: symbol, name with its extension, explanation, chevron, on an inset card.
class FormatRow : public QAbstractButton
{
public:
    // In the sheet a card is 420 - 2 * 12 = 396 wide. Its own margins leave 380, and after the
    // icon's 24 and two gaps of 8 the texts and the chevron share 340.
    FormatRow(const QString &symbol, const QString &name, const QString &extension, const QString &explanation,
              QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // The visible name sits in a child label and the button's own text stays empty, so
        // assistive tools need the name set here.
        setAccessibleName(name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        auto *icon = new QLabel(this);
        icon->setFixedWidth(24);
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        icon->setPixmap(AppIcons::tinted(symbol, 18, Palette::active(), devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *title = new QHBoxLayout();
        title->setSpacing(4);
        auto *nameLabel = new QLabel(name, this);
        QFont bold = Typography::body();
        bold.setBold(true);
        nameLabel->setFont(bold);
        nameLabel->setTextFormat(Qt::PlainText);
        auto *ext = new QLabel(extension, this);
        QFont mono = Typography::micro();
        // The style hint guides the font matching where no family of the name below exists.
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        ext->setFont(mono);
        QPalette secondary = ext->palette();
        secondary.setColor(QPalette::WindowText, Palette::textSecondary());
        ext->setPalette(secondary);
        title->addWidget(nameLabel);
        title->addWidget(ext);
        title->addStretch(1);
        auto *explain = new QLabel(explanation, this);
        explain->setTextFormat(Qt::PlainText);
        explain->setFont(Typography::caption());
        // Wrapping makes this label's height depend on its width, and with it the height of the
        // card.
        explain->setWordWrap(true);
        explain->setPalette(secondary);
        texts->addLayout(title);
        texts->addWidget(explain);
        row->addLayout(texts, 1);
        auto *chevron = new QLabel(this);
        chevron->setPixmap(AppIcons::tinted(QStringLiteral("chevron.right"), 10, Palette::textSecondary(),
                                            devicePixelRatioF()));
        row->addWidget(chevron, 0, Qt::AlignTop);
        // The labels cover much of the card. With this attribute mouse events pass through them to
        // the button, so a press on a text or icon counts as a press on the card.
        for (QLabel *l : findChildren<QLabel *>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The three size methods hand the question to the layout. Through heightForWidth() the sheet
    // learns how many lines the explanation takes at the real width, which its minimum height
    // relies on.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->heightForWidth(w); }

protected:
    // QAbstractButton leaves painting to its subclasses, so the background is drawn here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, underMouse() ? Palette::rowHover() : Palette::surfaceInset());
    }
    void enterEvent(QEnterEvent *e) override
    {
        // The hover colour is read from underMouse() while painting, so entering and leaving each
        // have to ask for a repaint.
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

} // namespace

SubtitleExportSheet::SubtitleExportSheet(std::function<void(SubtitleExportFormat)> onSelect, QWidget *parent)
    : QDialog(parent), m_onSelect(std::move(onSelect))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::text(L10nKeys::SubtitleExport::title));
    AppSurface::appSurfaceBackground(this);
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QVBoxLayout();
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(2);
    auto *title = new QLabel(L10n::text(L10nKeys::SubtitleExport::title), this);
    title->setFont(Typography::title());
    auto *subtitle = new QLabel(L10n::text(L10nKeys::SubtitleExport::subtitle), this);
    subtitle->setFont(Typography::caption());
    subtitle->setWordWrap(true);
    QPalette secondary = subtitle->palette();
    secondary.setColor(QPalette::WindowText, Palette::textSecondary());
    subtitle->setPalette(secondary);
    header->addWidget(title);
    header->addWidget(subtitle);
    layout->addLayout(header);
    layout->addWidget(new DividerLine(this));

    auto *list = new QVBoxLayout();
    list->setContentsMargins(12, 12, 12, 12);
    list->setSpacing(8);
    // Every format of the table, in its order: a format is offered here as soon as it is a row.
    for (const SubtitleFormatTable::Row &entry : SubtitleFormatTable::rows()) {
        // A copy local to this pass of the loop, so each click handler captures its own format.
        const SubtitleExportFormat format = entry.format;
        // The table's extension comes without its dot: `srt` would be shown as `.srt`.
        auto *row = new FormatRow(QString::fromLatin1(entry.symbol), SubtitleFormatTable::name(format),
                                  QLatin1Char('.') + SubtitleExportFormats::fileExtension(format),
                                  SubtitleFormatTable::explanation(format), this);
        connect(row, &QAbstractButton::clicked, this, [this, format] {
            // Closed first, so the save panel that follows has the window to itself.
            auto select = m_onSelect;
            // The handler was copied to a local first because accept() emits signals whose
            // receivers may dispose of the sheet. The call after it therefore does not read the
            // member, and an empty handler just leaves the sheet closed.
            accept();
            if (select)
                select(format);
        });
        list->addWidget(row);
        // The list only refers to the cards; the sheet owns them as their parent.
        m_rows.append(row);
    }
    layout->addLayout(list);
    layout->addWidget(new DividerLine(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(12, 12, 12, 12);
    footer->addStretch(1);
    auto *cancel = new AppButton(L10n::text(L10nKeys::Common::cancel), AppButtonStyle::secondary(), this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    m_cancel = cancel;
    layout->addLayout(footer);
    // Left to itself, Qt gives a window at most two thirds of its screen's
    // height, whatever its rows need: the sheet asks for the height its rows
    // take at its width, so that no line of them is cut however many formats
    // it offers.
    setMinimumHeight(layout->totalHeightForWidth(kWidth));
}
