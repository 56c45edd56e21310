/*
 * Shows the result of an export as a fixed summary: the source name, the space saved with a
 * proportional bar, then a list of written outputs, failed ones and an estimate for discarded
 * material. All of it is built in the constructor from an ExportReceipt, and parts without data
 * are left out. The dots in the list and the segments of the bar take their colour from the same
 * function by item index, which ties a row to its share of the bar. A long list goes into a scroll
 * area of fixed height.
 */
#include "Views/Export/ExportReceiptView.h"

#include "DesignSystem/BreakableText.h"

#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Components/SegmentGroupBadge.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/FormatUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Progress.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/L10nPlatformKeys.h"
#include "Models/Export/ProgressWindowContent.h"
#include "Views/Export/ExportSheetText.h"
#include "Views/Export/RoundedSurface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace K = L10nKeys::Progress;

namespace {

// Takes the locale from L10n, as the texts around the sizes do, and not from the system.
QString fileSize(qint64 bytes)
{
    return FormatUtils::receiptFileSize(bytes, L10n::locale());
}

// Without secondaryStyle the label keeps the colour that ExportSheetText gives it, and the caller
// may still set another one afterwards.
QLabel *text(const QFont &font, const QString &value, QWidget *parent, bool secondaryStyle)
{
    auto *label = ExportSheetText::label(font, parent);
    label->setText(value);
    if (secondaryStyle)
        ExportSheetText::setColor(label, Palette::textSecondary());
    return label;
}

// Used by both Dot and ReceiptBar, so the same index has to mean the same item in each.
QColor itemColor(int index)
{
    return Palette::withOpacity(Palette::active(), ProgressWindowContent::itemOpacity(index));
}

// The 6-point dot of an output, filled, or outlined for the discarded share.
class Dot : public QWidget
{
public:
    // The index only picks the fill colour, so it has no effect on an outlined dot.
    Dot(int index, bool outlined, QWidget *parent) : QWidget(parent), m_index(index), m_outlined(outlined)
    {
        setFixedSize(6, 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_outlined) {
            painter.setPen(QPen(Palette::withOpacity(Palette::textTertiary(), 0.5), 1));
            // The pen is 1 wide and centred on the edge, so the circle is moved in by half of
            // that. It runs from 0.5 to 5.5 and its stroke just fills the 6 points without being
            // cut off.
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(itemColor(m_index));
            painter.drawEllipse(QRectF(rect()));
        }
    }

private:
    int m_index;
    bool m_outlined;
};

// The 6-point cross of an output that was not written, in the dots' column.
class Cross : public QWidget
{
public:
    explicit Cross(QWidget *parent) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::danger(), 1.4, Qt::SolidLine, Qt::RoundCap));
        // Moved in by half the pen width of 1.4, so the lines run from 0.7 to 5.3 and their round
        // caps end at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.bottomLeft(), box.topRight());
    }
};

// The outputs' share of the source, and the grey share saved.
class ReceiptBar : public QWidget
{
public:
    // Keeps its own copy of the receipt, because painting happens long after the constructor's
    // reference may have gone.
    ReceiptBar(const ExportReceipt &receipt, QWidget *parent) : QWidget(parent), m_receipt(receipt)
    {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The segments are plain rectangles. Clipping to a radius of 3, half the height, rounds
        // the two ends of the bar as a whole.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 3, 3);
        painter.setClipPath(clip);
        // Worked out from the current width on each paint, so a resize needs no extra handling.
        const auto layout = ProgressWindowContent::receiptBar(m_receipt, width());
        double x = 0;
        for (int i = 0; i < layout.itemWidths.size(); ++i) {
            painter.fillRect(QRectF(x, 0, layout.itemWidths[i], height()), itemColor(i));
            // Leaves a gap of 2 after each segment. With widths of 50 and 30, the second segment
            // starts at 52 and the saved share at 84.
            x += layout.itemWidths[i] + 2;
        }
        // Without a saved width, the rest of the bar stays empty.
        if (layout.savedWidth)
            painter.fillRect(QRectF(x, 0, *layout.savedWidth, height()),
                             Palette::withOpacity(Palette::textTertiary(), 0.22));
    }

private:
    ExportReceipt m_receipt;
};

} // namespace

// The receipt is read only while the view is being built, so a later change to it does not show.
// configStore is merely passed on to the group badges.
ExportReceiptView::ExportReceiptView(const ExportReceipt &receipt, const ConfigStore *configStore, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *summary = new QVBoxLayout();
    summary->setSpacing(10);
    if (!receipt.sourceName.isEmpty()) {
        auto *source = new ElidedLabel(Qt::ElideMiddle, this);
        source->setObjectName(QStringLiteral("sourceName"));
        source->setFont(Typography::monospaced(Typography::micro()));
        source->setFullText(receipt.sourceName);
        ExportSheetText::setColor(source, Palette::textSecondary());
        summary->addWidget(source);
    }
    // Savings make sense only when the outputs stand for the whole source and its size is known; a
    // size of 0 would leave nothing to compare with. m_saved, m_savedPercent and m_bar are
    // assigned only in this block.
    if (receipt.coversFullTimeline && receipt.sourceSize >= 1) {
        m_saved = new QWidget(this);
        auto *savedRow = new QHBoxLayout(m_saved);
        savedRow->setContentsMargins(0, 0, 0, 0);
        auto *savedText = new QVBoxLayout();
        savedText->setSpacing(2);
        savedText->addWidget(text(Typography::caption(), L10n::text(K::receiptSaved), m_saved, true));
        QFont big = Typography::monospaced(Typography::system(20, QFont::DemiBold));
        savedText->addWidget(text(big, fileSize(receipt.savedBytes()), m_saved, false));
        savedRow->addLayout(savedText);
        savedRow->addStretch(1);
        auto *capsule = new RoundedSurface(-1, [] { return Palette::withOpacity(Palette::success(), 0.16); }, {},
                                           m_saved);
        auto *capsuleRow = new QHBoxLayout(capsule);
        capsuleRow->setContentsMargins(8, 3, 8, 3);
        QFont percentFont = Typography::monospaced(Typography::caption());
        percentFont.setWeight(QFont::DemiBold);
        m_savedPercent = text(percentFont, ProgressWindowContent::savedPercentText(receipt.savedRatio()), capsule,
                              false);
        // Replaces the colour the label was created with.
        ExportSheetText::setColor(m_savedPercent, Palette::success());
        capsuleRow->addWidget(m_savedPercent);
        // Aligned to the bottom, so the capsule sits beside the large number and not midway
        // between it and the caption.
        savedRow->addWidget(capsule, 0, Qt::AlignBottom);
        summary->addWidget(m_saved);
        summary->addWidget(text(Typography::caption(),
                                 L10n::text(K::receiptSummary, {fileSize(receipt.sourceSize), fileSize(receipt.outputSize)}),
                                 this, true));
        m_bar = new ReceiptBar(receipt, this);
        summary->addWidget(m_bar);
    }
    column->addLayout(summary);
    column->addWidget(new DividerLine(this));

    // Created without a parent, because the end of the constructor decides whether the scroll area
    // or this view takes it over.
    auto *list = new QWidget();
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    for (int i = 0; i < receipt.items.size(); ++i) {
        const auto &item = receipt.items[i];
        auto *row = new QWidget(list);
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto *line = new QHBoxLayout();
        line->setSpacing(8);
        lines->addLayout(line);
        // Has the same index as the item's segment in the bar, and therefore the same colour.
        line->addWidget(new Dot(i, false, row));
        auto *name = new ElidedLabel(Qt::ElideMiddle, row);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(Typography::label());
        name->setFullText(item.name);
        // The stretch gives the name all the width the other labels leave. A name that is too long
        // loses its middle, so its beginning and file extension stay readable.
        line->addWidget(name, 1);
        line->addWidget(text(Typography::micro(), item.typeLabel, row, true));
        // An output without a group gets no badge, and the name takes up the space.
        if (item.groupId) {
            auto *badge = new SegmentGroupBadge(*item.groupId, configStore, row);
            badge->setAccessibleName(L10n::text(L10nKeys::Segment::groupHelp, {*item.groupId}));
            line->addWidget(badge);
        }
        line->addSpacing(8);
        line->addWidget(text(Typography::monospaced(Typography::caption()), fileSize(item.sizeBytes), row, false));
        auto *format = text(Typography::monospaced(Typography::micro()), item.format, row, true);
        // A fixed width with right alignment keeps the sizes in one column, however long the
        // format's name is.
        format->setFixedWidth(34);
        format->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(format);
        // What was converted to fit the container: the rest is as it was.
        for (const QString &conversion : item.conversions) {
            auto *converted = ExportSheetText::label(Typography::caption(), row, true);
            converted->setObjectName(QStringLiteral("conversion"));
            // Made wrappable so that a long unbroken word does not force the row wider than the
            // card.
            converted->setText(BreakableText::wrappable(conversion));
            ExportSheetText::setColor(converted, Palette::textSecondary());
            lines->addWidget(converted);
        }
        row->setAccessibleName(item.name);
        rows->addWidget(row);
        m_rows.append(row);
    }
    // Failed outputs follow the written ones. They have no dot, since they have no share in the
    // bar.
    for (const ExportReceipt::FailedItem &failed : receipt.failedItems) {
        auto *row = new QWidget(list);
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto *line = new QHBoxLayout();
        line->setSpacing(8);
        line->addWidget(new Cross(row));
        auto *name = new ElidedLabel(Qt::ElideMiddle, row);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(Typography::label());
        name->setFullText(failed.name);
        line->addWidget(name, 1);
        // Stands where a written output has its size and format.
        auto *status = text(Typography::micro(), L10n::text(L10nPlatformKeys::Export::notWritten), row, false);
        status->setObjectName(QStringLiteral("status"));
        ExportSheetText::setColor(status, Palette::danger());
        line->addWidget(status);
        lines->addLayout(line);
        // Why, in the file system's words or the check's: plain text, whole,
        // a long path broken within the card.
        auto *reason = ExportSheetText::label(Typography::caption(), row, true);
        reason->setObjectName(QStringLiteral("reason"));
        reason->setText(BreakableText::wrappable(failed.message));
        ExportSheetText::setColor(reason, Palette::textSecondary());
        lines->addWidget(reason);
        row->setAccessibleName(failed.name);
        rows->addWidget(row);
        m_failedRows.append(row);
    }
    // The row appears only if there is something to report, and m_discarded is assigned only then.
    if (receipt.discardedBytes >= 1) {
        m_discarded = new QWidget(list);
        auto *line = new QHBoxLayout(m_discarded);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // The index 0 is not used, as the dot is outlined.
        line->addWidget(new Dot(0, true, m_discarded));
        line->addWidget(text(Typography::caption(), L10n::text(K::receiptDiscarded), m_discarded, true), 1);
        line->addSpacing(8);
        // Worded as an estimate, unlike the sizes of the written outputs.
        line->addWidget(text(Typography::monospaced(Typography::caption()),
                             L10n::text(K::receiptEstimated, {fileSize(receipt.discardedBytes)}), m_discarded, true));
        rows->addWidget(m_discarded);
    }
    // Only written outputs count towards this limit; below it the list takes its natural height.
    if (receipt.items.size() >= ProgressWindowContent::kScrollingItemCount) {
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        // Lets the list follow the width of the viewport. As there is no horizontal scroll bar,
        // long names have to be shortened and long messages wrapped.
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false);
        // The scroll area becomes the owner of the list.
        m_scroll->setWidget(list);
        m_scroll->setFixedHeight(220);
        column->addWidget(m_scroll);
    } else {
        // Gives the list its owner in the case without a scroll area.
        list->setParent(this);
        column->addWidget(list);
    }
}
