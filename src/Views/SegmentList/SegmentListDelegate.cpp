/*
 * Draws the resting picture of a list whose odd rows are seams and whose even rows are segments.
 * Setters push in the overlay rows and the hover, merge and fade amounts, and painting reads them
 * back. The setters don't ask for a repaint, so whoever changes a value must also update the view.
 * paint() sends the item to the seam or the row painter. For a row, SegmentRowLayout turns the
 * layout input into rectangles and SegmentRowButton draws each button from a look built here.
 */
#include "Views/SegmentList/SegmentListDelegate.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/SegmentGroupColors.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Planning/SegmentExportSummary.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Config/UserPresetStore.h"
#include "Stores/Segment/SegmentListController.h"

#include <QPainter>
#include <QPainterPath>

using Kind = SegmentRowButton::Kind;

namespace {

// The flag is tested before the properties, so a segment without properties counts as not
// discarded.
bool isDiscarded(const SegmentListModel::Item &item)
{
    return item.hasProperties && item.properties.isDiscarded;
}

// Number, duration and times fade on absorbed and discarded rows.
double contentOpacity(const SegmentListModel::Item &item, bool compact)
{
    // The merge role outranks the discarded state: absorb gives 0.4 either way, while a discarded
    // segment marked keep is drawn at full strength.
    if (item.mergeRole == SegmentMergeRole::absorb)
        return 0.4;
    if (isDiscarded(item) && !item.mergeRole)
        return compact ? 0.45 : 0.5;
    return 1.0;
}

// Blends each channel, alpha included, in a straight line from a at 0 to b at 1. The amount is not
// clamped here, so pass 0 to 1.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Builds the row background in layers: base fill, veil for discarded rows, then at most one tint.
// The tints are tried in the order keep, absorb, active, hover, so a merge preview hides the
// selection colour of an active row.
void paintSurface(QPainter *p, const QRect &rect, const SegmentListModel::Item &item, double hover, double merge)
{
    const ColorAppearance scheme = Palette::currentScheme();
    const bool dark = scheme == ColorAppearance::dark;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), 4, 4);
    p->save();
    // The clip rounds the corners of every layer at once, including the square-cornered bar at the
    // left edge.
    p->setClipPath(shape);
    p->fillRect(rect, item.isActive ? Palette::surfaceCard() : Palette::surfaceRow());
    if (isDiscarded(item) && !item.mergeRole)
        p->fillRect(rect, Palette::withOpacity(Palette::surfacePanel(), 0.38));
    QColor bar = Qt::transparent;
    if (item.mergeRole == SegmentMergeRole::keep) {
        // Hover deepens the tint, and merge scales the sum, so the tint eases in with the preview.
        // In the dark scheme, hover 1 and merge 0.5 give (0.13 + 0.04) * 0.5 = 0.085.
        const double opacity = (dark ? 0.13 : 0.09) + hover * (dark ? 0.04 : 0.03);
        p->fillRect(rect, Palette::withOpacity(Palette::success(), opacity * merge));
        bar = Palette::withOpacity(Palette::success(), merge);
    } else if (item.mergeRole == SegmentMergeRole::absorb) {
        const double opacity = (dark ? 0.07 : 0.05) + hover * (dark ? 0.03 : 0.02);
        p->fillRect(rect, Palette::withOpacity(Palette::danger(), opacity * merge));
        bar = Palette::withOpacity(Palette::danger(), 0.55 * merge);
    } else if (item.isActive) {
        p->fillRect(rect, Palette::rowSelection(scheme));
        bar = Palette::active();
    } else if (hover > 0) {
        // The palette's hover colour has its own alpha, which is scaled rather than replaced, so
        // full hover gives exactly the palette colour.
        const QColor h = Palette::rowHover();
        p->fillRect(rect, Palette::withOpacity(h, h.alphaF() * hover));
    }
    // The bar stays transparent for a row that is only hovered or plain, and nothing is drawn for
    // it then.
    if (bar.alpha() > 0)
        p->fillRect(QRect(rect.left(), rect.top(), 3, rect.height()), bar);
    p->restore();
}

} // namespace

SegmentListDelegate::SegmentListDelegate(const SegmentListModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

// Two rows are kept because one fades in while the row the pointer left fades out.
void SegmentListDelegate::setHover(int row, double amount, int leftRow, double leftAmount)
{
    m_hoverRow = row;
    m_hoverAmount = amount;
    m_leftRow = leftRow;
    m_leftAmount = leftAmount;
}

// The hovered row is looked up first, so if both slots name the same row the incoming amount wins.
// The row >= 0 test keeps the -1 that marks an empty slot from matching.
double SegmentListDelegate::hoverAmount(int row) const
{
    if (row >= 0 && row == m_hoverRow)
        return m_hoverAmount;
    if (row >= 0 && row == m_leftRow)
        return m_leftAmount;
    return 0;
}

// Goes by the parity of the row alone, without asking the model for the item. The model must
// therefore keep seams on odd rows, or heights and contents would disagree.
QSize SegmentListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool seam = index.row() % 2 == 1;
    return QSize(option.rect.width(), seam ? seamHeight : (m_compact ? compactRowHeight : wideRowHeight));
}

// Without a preset store the label is made from an empty preset list. Without settings of its own
// the segment passes an empty optional, and SegmentExportSummary decides what to show.
QString SegmentListDelegate::specLabel(const SegmentListModel::Item &item) const
{
    const QList<UserExportPreset> presets = m_context.presetStore ? m_context.presetStore->presets()
                                                                  : QList<UserExportPreset>{};
    std::optional<SegmentExportSettings> settings;
    if (item.hasProperties && item.properties.exportSettings)
        settings = *item.properties.exportSettings;
    return SegmentExportSummary::label(settings, presets);
}

// Measures just the texts whose width the layout needs. The end time is left out because wide rows
// reserve a fixed width for it and compact rows don't show it.
SegmentRowLayout::Input SegmentListDelegate::layoutInput(const SegmentListModel::Item &item, bool compact) const
{
    SegmentRowLayout::Input in;
    in.compact = compact;
    in.discarded = isDiscarded(item);
    // With no callback set, the export buttons count as present.
    in.showsExport = !m_context.showsExport || m_context.showsExport();
    in.hasGroup = item.hasProperties && item.properties.groupId.has_value();
    in.groupLetter = in.hasGroup ? *item.properties.groupId : QString();
    in.durationText = TimeUtils::formatDuration(item.segment.duration);
    in.startText = TimeUtils::formatTime(item.segment.start);
    // A row shows either the export label or the discarded label, so just that one is measured and
    // the other width keeps its default.
    if (!in.discarded)
        in.specWidth = SegmentRowLayout::specWidth(compact, specLabel(item));
    else
        in.discardedLabelWidth = QFontMetrics(Typography::micro()).horizontalAdvance(
                                     L10n::text(L10nKeys::Segment::discarded))
            + 1;
    return in;
}

// Fills in the fields that the given kind is drawn from and leaves the others at their defaults.
SegmentRowButton::Look SegmentListDelegate::look(Kind kind, const SegmentListModel::Item &item, bool compact,
                                                 bool rowHovered) const
{
    SegmentRowButton::Look look;
    look.kind = kind;
    look.compact = compact;
    look.rowHovered = rowHovered;
    look.discarded = isDiscarded(item);
    switch (kind) {
    case Kind::exportVideo:
        look.exported = item.hasProperties && item.properties.videoExported;
        break;
    case Kind::exportAudio:
        look.exported = item.hasProperties && item.properties.audioExported;
        break;
    case Kind::group:
        // With no group the text stays empty, which is what makes the button painter draw the
        // dashed plus instead of a dot and letter.
        if (item.hasProperties && item.properties.groupId) {
            look.text = *item.properties.groupId;
            look.groupColor = SegmentGroupColors::fill(m_context.configStore, look.text, Palette::currentScheme());
        }
        break;
    case Kind::spec:
        look.text = specLabel(item);
        break;
    case Kind::startTime:
        look.text = TimeUtils::formatTime(item.segment.start);
        break;
    case Kind::endTime:
        look.text = TimeUtils::formatTime(item.segment.end);
        break;
    default:
        break;
    }
    return look;
}

void SegmentListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const SegmentListModel::Item item = m_model->item(row);
    const QRect rect = option.rect.adjusted(0, 0, -1, 0);
    // The seam and row painters change font, pen and opacity without putting them back, and may
    // return early. This save and the restore below keep that from leaking into the next cell.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (item.isSeam)
        paintSeam(painter, rect, item, row);
    else
        paintRow(painter, rect, item, row);
    painter->restore();
}

void SegmentListDelegate::paintSeam(QPainter *p, const QRect &rect, const SegmentListModel::Item &item, int row) const
{
    // At rest: the cut point's time on the card colour, a faint delete
    // symbol left of it. The overlay's buttons cross-fade with it.
    double rest = row == m_overlaySeam ? 1.0 - m_seamOverlayAmount : 1.0;
    // The overlay seam takes precedence if both slots name the same row. A fading amount of 0.3
    // brings the resting label back at 0.7.
    if (row == m_fadingSeam && row != m_overlaySeam)
        rest = 1.0 - m_fadingSeamAmount;
    if (rest <= 0)
        return;
    p->setOpacity(rest);
    const QFont font = Typography::numeric(Typography::micro());
    p->setFont(font);
    // The cut point is where the segment before the seam ends.
    const QString text = TimeUtils::formatTime(item.previous.end);
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    const QRect label(rect.center().x() - w / 2, rect.center().y() - h / 2, w, h);
    p->fillRect(label, Palette::surfaceCard());
    p->setPen(Palette::withOpacity(Palette::textTertiary(), Palette::textTertiary().alphaF() * 0.62));
    p->drawText(label, Qt::AlignCenter, text);
    p->setOpacity(rest * 0.38);
    // The 18 px box starts 22 px left of the label, which leaves a 4 px gap between symbol and
    // time.
    AppIcons::paint(*p, QRectF(label.left() - 22, rect.center().y() - 9, 18, 18), QStringLiteral("trash"), 12,
                    Palette::textTertiary());
}

void SegmentListDelegate::paintRow(QPainter *p, const QRect &rect, const SegmentListModel::Item &shown, int row) const
{
    const double hover = hoverAmount(row);
    // The row under the pointer counts as hovered at once, while the row it left stays so until
    // its amount has dropped to 0.5.
    const bool rowHovered = hover > 0.5 || row == m_hoverRow;
    double merge = shown.mergeRole ? m_mergeAmount : 1.0;
    // A preview that just ended fades out of the rows it marked.
    SegmentListModel::Item item = shown;
    // A current role wins over the fading one. Otherwise the role and flag are written into the
    // local copy, so all the drawing below treats the row as still marked while the model stays
    // untouched.
    if (!item.mergeRole && m_fadingMerge && m_fadingMergeAmount > 0) {
        item.mergeRole = SegmentListModel::mergeRoleIn(m_fadingMerge, item.segment.id);
        if (item.mergeRole) {
            item.mergeFlagText = SegmentListModel::mergeFlagTextIn(m_fadingMerge, item.segment.id);
            merge = m_fadingMergeAmount;
        }
    }
    paintSurface(p, rect, item, hover, merge);

    const bool compact = m_compact;
    const bool live = row == m_overlayRow;
    const bool discarded = isDiscarded(item);
    // The rectangles depend on the item's state and texts; those a row doesn't use stay null.
    const SegmentRowLayout g = SegmentRowLayout::compute(rect, layoutInput(item, compact));
    const double content = contentOpacity(item, compact);

    // The number.
    QColor indexColor = Palette::textTertiary();
    if (item.isActive)
        indexColor = compact ? Palette::active() : Palette::withOpacity(Palette::active(), 0.9);
    else
        indexColor = mix(Palette::textTertiary(), Palette::textPrimary(), hover);
    p->setOpacity(content);
    p->setFont(SegmentRowLayout::indexFont());
    p->setPen(indexColor);
    // The id counts from 0 and the shown number from 1, padded to two digits: id 0 reads 01, id 99
    // reads 100.
    p->drawText(g.index, Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("%1").arg(item.segment.id + 1, 2, 10, QLatin1Char('0')));

    // The duration.
    p->setFont(SegmentRowLayout::durationFont(compact));
    p->setPen(Palette::textSecondary());
    p->drawText(g.duration, Qt::AlignRight | Qt::AlignVCenter, TimeUtils::formatDuration(item.segment.duration));

    // The arrow between the times (wide rows).
    if (!g.arrow.isNull()) {
        p->setFont(SegmentRowLayout::arrowFont());
        p->setPen(Palette::textTertiary());
        p->drawText(g.arrow, Qt::AlignCenter, QStringLiteral("→"));
    }
    // Opacity is absolute on the painter, so it has to be reset here or the discarded label would
    // fade with the number and duration.
    p->setOpacity(1);

    // The discarded label.
    if (discarded) {
        p->setFont(Typography::micro());
        p->setPen(Palette::textTertiary());
        p->drawText(g.discardedLabel, Qt::AlignLeft | Qt::AlignVCenter, L10n::text(L10nKeys::Segment::discarded));
    }
    // Number, duration, arrow and discarded label are already drawn, so they stay painted under a
    // live row.
    if (live)
        return; // the overlay's widgets draw the rest

    // The name and, during a merge preview, its flag.
    QColor nameColor = Palette::textPrimary();
    if (item.mergeRole == SegmentMergeRole::absorb || (!item.mergeRole && discarded))
        nameColor = Palette::textTertiary();
    QFont nameFont = Typography::system(12.5);
    // A merge role lifts the strikethrough for as long as the preview is shown or fading out.
    nameFont.setStrikeOut(discarded && !item.mergeRole);
    const QFontMetrics nameMetrics(nameFont);
    QRect nameRect = g.name.adjusted(6, 0, 0, 0);
    int flagWidth = 0;
    const QFont flagFont = Typography::system(9.5, QFont::Medium);
    if (item.mergeFlagText)
        flagWidth = QFontMetrics(flagFont).horizontalAdvance(*item.mergeFlagText) + 10;
    // The flag's width and a 6 px gap are taken off before eliding, so the flag fits behind the
    // name. With 200 px and a 60 px flag, the name gets 134.
    const QString name = nameMetrics.elidedText(item.displayName, Qt::ElideRight,
                                                std::max(0, nameRect.width() - (flagWidth ? flagWidth + 6 : 0)));
    p->setFont(nameFont);
    p->setPen(nameColor);
    p->setOpacity(item.mergeRole == SegmentMergeRole::absorb ? 0.58 : 1.0);
    p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, name);
    p->setOpacity(1);
    if (item.mergeFlagText) {
        const QColor tone = item.mergeRole == SegmentMergeRole::keep ? Palette::success() : Palette::danger();
        // Slides in from 6 px to the left while fading in.
        const double x = nameRect.left() + nameMetrics.horizontalAdvance(name) + 6 - 6 * (1 - merge);
        // The flag follows the elided name, not the right end of the column, so it moves with the
        // name's length.
        const QRectF flag(x, nameRect.center().y() - 7, flagWidth, 15);
        p->setOpacity(merge);
        p->setPen(Qt::NoPen);
        p->setBrush(Palette::withOpacity(tone, 0.15));
        p->drawRoundedRect(flag, 3, 3);
        p->setFont(flagFont);
        p->setPen(tone);
        p->drawText(flag, Qt::AlignCenter, *item.mergeFlagText);
        p->setOpacity(1);
    }

    // The buttons, at rest.
    const auto paintButton = [&](Kind kind, const QRect &r, bool enabled = true) {
        // A null rectangle means the layout left the button out, as with hidden export buttons or
        // the end time of a compact row. The button's own hover is 0, since only live widgets have
        // one.
        if (!r.isNull())
            SegmentRowButton::paint(*p, r, look(kind, item, compact, rowHovered), 0, enabled);
    };
    if (discarded) {
        paintButton(Kind::restore, g.restore);
    } else {
        paintButton(Kind::discard, g.discard);
        paintButton(Kind::exportVideo, g.exportVideo);
        paintButton(Kind::exportAudio, g.exportAudio);
        paintButton(Kind::group, g.group);
        paintButton(Kind::spec, g.spec);
    }
    // The button painter multiplies its opacity into the painter's, so the times fade together
    // with the number and duration.
    p->setOpacity(content);
    paintButton(Kind::startTime, g.start, !discarded);
    paintButton(Kind::endTime, g.end, !discarded);
    p->setOpacity(1);
}
