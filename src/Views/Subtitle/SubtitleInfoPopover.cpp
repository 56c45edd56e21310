/*
 * Builds a fixed-width summary panel for one subtitle document and keeps it current. The widgets
 * are made once in the constructor. From then on setDocument copies what is needed into m_summary,
 * and refresh redraws from that copy, so a language change can redraw without the document. Labels
 * are kept in lists addressed by enum value, which ties the order of the key table, the enums and
 * the build loops together. Texts are filled before the height is computed, because the height
 * depends on how they wrap.
 */
#include "Views/Subtitle/SubtitleInfoPopover.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/DividerLine.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/DateTimeText.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SubtitleActions.h"
#include "Localization/L10nKeys/SubtitleInfo.h"
#include "Localization/L10nKeys/VideoInfo.h"
#include "Localization/LocalizationStore.h"
#include "Models/Subtitle/SubtitleDocument.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Keys = L10nKeys::SubtitleInfo;

namespace {

// The order must match the Row enum: fillTexts sets the labels by position in this table but the
// values by int(Row), so a swapped entry would put a caption beside another row's value.
constexpr const L10nKey *kRowKeys[] = {&Keys::source, &Keys::createdAt, &Keys::language, &Keys::cueCount};
// Must equal the number of Capability values and the length of `available` in fillTexts, as all
// three are walked with one index.
constexpr int kCapabilityCount = 6;

// Returns a reference, so even a value outside the enum needs an existing key to refer to; the
// last line serves that case.
const L10nKey &capabilityKey(SubtitleInfoPopover::Capability capability)
{
    using C = SubtitleInfoPopover::Capability;
    switch (capability) {
    case C::timing: return Keys::timing;
    case C::speaker: return Keys::speaker;
    case C::emotion: return Keys::emotion;
    case C::gender: return Keys::gender;
    case C::volume: return Keys::volume;
    case C::confidence: return Keys::confidence;
    }
    return Keys::timing;
}

// Plain text keeps a name that holds markup characters from being rendered as rich text. Without
// `color` the label keeps its inherited text colour.
QLabel *captionLabel(QWidget *parent, const QColor *color = nullptr)
{
    auto *label = new QLabel(parent);
    label->setFont(Typography::caption());
    label->setTextFormat(Qt::PlainText);
    if (color)
        Foreground::set(label, *color);
    return label;
}

} // namespace

// build() has to come first: setDocument ends in refresh(), which uses m_body and the label lists
// without checking them.
SubtitleInfoPopover::SubtitleInfoPopover(const SubtitleDocument *document, QWidget *parent) : QWidget(parent)
{
    build();
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &SubtitleInfoPopover::refresh);
    setDocument(document);
}

QString SubtitleInfoPopover::sourceText(const SubtitleSource &source)
{
    // Only a missing displayName falls back to the built-in text. The return after the switch
    // covers a kind outside the enum.
    switch (source.kind) {
    case SubtitleSource::Kind::recognizer:
        return source.displayName ? *source.displayName : L10n::text(Keys::sourceBuiltIn);
    case SubtitleSource::Kind::importFile: return L10n::text(Keys::sourceFile);
    case SubtitleSource::Kind::manual: return L10n::text(Keys::sourceManual);
    }
    return QString();
}

QString SubtitleInfoPopover::timingText(SubtitleCapabilities::Timing timing)
{
    switch (timing) {
    case SubtitleCapabilities::Timing::word: return L10n::text(Keys::timingWord);
    case SubtitleCapabilities::Timing::cue: return L10n::text(Keys::timingCue);
    case SubtitleCapabilities::Timing::none: return L10n::text(Keys::timingNone);
    }
    return QString();
}

QString SubtitleInfoPopover::createdAtText(const QDateTime &createdAt)
{
    return DateTimeText::mediumDateShortTime(createdAt, L10n::locale());
}

// Meant to run once, since each call appends to the label lists and fillTexts relies on entry i
// belonging to enum value i.
void SubtitleInfoPopover::build()
{
    setFixedWidth(kWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(8);

    m_title = new QLabel(m_body);
    m_title->setFont(Typography::title());
    m_title->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);

    const QColor secondary = Palette::textSecondary();
    for (int i = 0; i < int(std::size(kRowKeys)); ++i) {
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        QLabel *label = captionLabel(m_body, &secondary);
        QLabel *value = captionLabel(m_body);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The caption keeps its own width and the value, with stretch 1, takes the rest. Both sit
        // at the top, so a caption stays level with the first line of a value that wraps.
        row->addWidget(label, 0, Qt::AlignTop);
        row->addSpacing(8);
        row->addWidget(value, 1, Qt::AlignTop);
        column->addLayout(row);
        m_rowLabels.append(label);
        m_rowValues.append(value);
    }

    column->addWidget(new DividerLine(m_body));

    m_capabilitiesTitle = captionLabel(m_body, &secondary);
    // Replaces the font that captionLabel set with a bold copy of the same one.
    QFont bold = Typography::caption();
    bold.setBold(true);
    m_capabilitiesTitle->setFont(bold);
    column->addWidget(m_capabilitiesTitle);

    for (int i = 0; i < kCapabilityCount; ++i) {
        auto *row = new QHBoxLayout();
        row->setSpacing(4);
        CapabilityRow entry;
        entry.icon = new QLabel(m_body);
        // A fixed width lines up the names whatever symbol stands before them. With a font height
        // of 13.4 the column is 13 + 2 = 15 wide, enough for the icon drawn at 13.4 in fillTexts.
        entry.icon->setFixedWidth(int(QFontMetricsF(Typography::micro()).height()) + 2);
        entry.label = captionLabel(m_body);
        entry.value = captionLabel(m_body, &secondary);
        entry.value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        row->addWidget(entry.icon);
        row->addWidget(entry.label);
        row->addStretch(1);
        row->addWidget(entry.value);
        column->addLayout(row);
        m_capabilities.append(entry);
    }
}

// Takes a snapshot: a later change to the document shows only after another call. Null clears the
// snapshot and collapses the panel.
void SubtitleInfoPopover::setDocument(const SubtitleDocument *document)
{
    if (document)
        m_summary = Summary{document->language, document->source, document->capabilities,
                            qint64(document->cues.size())};
    else
        m_summary.reset();
    refresh();
}

void SubtitleInfoPopover::refresh()
{
    m_body->setVisible(m_summary.has_value());
    // Must come before the measuring below, which reads the height the new texts need.
    fillTexts();
    // A long source name wraps: the height follows the texts at the fixed
    // width. The nested rows' cached geometry is renewed first.
    for (QLayout *l : {m_body->layout(), layout()}) {
        l->invalidate();
        l->activate();
    }
    // Wrapping labels make the height depend on the width, so it is asked for at kWidth; the size
    // hint serves only a layout without such a dependency.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(kWidth) : layout()->sizeHint().height();
    setFixedHeight(m_summary ? height : 0);
}

// Without a summary the labels keep their previous texts; refresh has hidden the body by then, so
// they do not show.
void SubtitleInfoPopover::fillTexts()
{
    if (!m_summary)
        return;
    const Summary &s = *m_summary;
    m_title->setText(L10n::text(L10nKeys::SubtitleActions::info));
    for (int i = 0; i < int(std::size(kRowKeys)); ++i)
        m_rowLabels[i]->setText(L10n::text(*kRowKeys[i]));
    m_rowValues[int(Row::source)]->setText(sourceText(s.source));
    m_rowValues[int(Row::createdAt)]->setText(createdAtText(s.source.createdAt));
    m_rowValues[int(Row::language)]->setText(s.language ? *s.language : L10n::text(L10nKeys::VideoInfo::unknown));
    // Plain digits, no grouping.
    m_rowValues[int(Row::cueCount)]->setText(QString::number(s.cueCount));

    m_capabilitiesTitle->setText(L10n::text(Keys::capabilities));
    // In the order of Capability. Timing has three values instead of a yes or no, so anything but
    // none counts as available: cue timing with no speaker gives a tick on the first row and a
    // minus on the second.
    const bool available[] = {s.capabilities.timing != SubtitleCapabilities::Timing::none,
                              s.capabilities.speaker,
                              s.capabilities.emotion,
                              s.capabilities.gender,
                              s.capabilities.volume,
                              s.capabilities.confidence};
    const double iconSize = QFontMetricsF(Typography::micro()).height();
    for (int i = 0; i < m_capabilities.size(); ++i) {
        CapabilityRow &row = m_capabilities[i];
        const auto capability = Capability(i);
        row.label->setText(L10n::text(capabilityKey(capability)));
        if (capability == Capability::timing)
            row.value->setText(timingText(s.capabilities.timing));
        else
            row.value->setText(L10n::text(available[i] ? Keys::supported : Keys::unsupported));
        // Kept beside the pixmap, from which the name could not be read back, so that
        // capabilitySymbol can report it.
        row.symbol = available[i] ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("minus.circle");
        row.icon->setPixmap(AppIcons::tinted(row.symbol, iconSize,
                                             available[i] ? Palette::active() : Palette::textSecondary(),
                                             devicePixelRatioF()));
    }
}

// QList::value gives a null pointer for an index out of range, where operator[] would assert or
// read past the end.
QLabel *SubtitleInfoPopover::valueLabel(Row row) const
{
    return m_rowValues.value(int(row));
}

QLabel *SubtitleInfoPopover::capabilityValue(Capability capability) const
{
    const int i = int(capability);
    return i >= 0 && i < m_capabilities.size() ? m_capabilities[i].value : nullptr;
}

// Empty for a value outside the list, and also until a first document has been shown.
QString SubtitleInfoPopover::capabilitySymbol(Capability capability) const
{
    const int i = int(capability);
    return i >= 0 && i < m_capabilities.size() ? m_capabilities[i].symbol : QString();
}
