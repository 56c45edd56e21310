/*
 * Shows the overlay's style as sliders, colour swatches and an optional checkbox, and writes each
 * change by the user to the subtitle store. The data runs in a circle: a control calls a setter,
 * the store emits overlayStyleChanged, and refreshStyle() puts the stored values back into the
 * controls, with m_refreshing keeping that last step from writing again. Sliders hold whole
 * numbers, kSliderSteps to one unit of the setting, so values are scaled on the way in and out.
 * The row at the bottom only displays: it follows the video and the cut points.
 */
#include "Views/Subtitle/SubtitleControlPanel.h"

#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Foundation/WholeCount.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SubtitleControl.h"
#include "Localization/LocalizationStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Subtitle/SubtitleColorSwatch.h"
#include "Views/Subtitle/SubtitleOverlay.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Keys = L10nKeys::SubtitleControl;

namespace {

QLabel *bodyLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(Typography::body());
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The fixed digit width and right alignment keep the number from jittering while a slider is
// dragged.
QLabel *readoutLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(Typography::monospaced(Typography::body()));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Foreground::set(label, Palette::textSecondary());
    return label;
}

QString wholePercent(double value)
{
    return QString::number(WholeCount::truncated(value)) + QLatin1Char('%');
}

} // namespace

// These are the names as stored, in the order of the swatches. A new colour needs an entry here,
// one in colorLabel() for its translated name, and a name that SubtitleOverlay::textColor() can
// resolve.
const QStringList &SubtitleControlPanel::colorNames()
{
    static const QStringList names{QStringLiteral("white"), QStringLiteral("yellow"), QStringLiteral("black"),
                                   QStringLiteral("red"),   QStringLiteral("blue"),   QStringLiteral("green")};
    return names;
}

QString SubtitleControlPanel::colorLabel(const QString &name)
{
    // Holds pointers to the keys, not texts, so the static table stays right when the language
    // changes.
    static const std::pair<const char *, const L10nKey *> labels[] = {
        {"white", &Keys::colorWhite}, {"yellow", &Keys::colorYellow}, {"black", &Keys::colorBlack},
        {"red", &Keys::colorRed},     {"blue", &Keys::colorBlue},     {"green", &Keys::colorGreen}};
    for (const auto &[stored, key] : labels) {
        if (name == QLatin1String(stored))
            return L10n::text(*key);
    }
    // A name without an entry is shown as it is stored.
    return name;
}

// Builds all rows first, then connects, and calls retranslate() last, because that function and
// the refreshes it starts use the labels and sliders without null checks.
SubtitleControlPanel::SubtitleControlPanel(SubtitlePanelEnvironment environment, Options options, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)), m_options(options), m_open(options.startsExpanded)
{
    // In the main window the controls leave Space and Return to the window's
    // shortcuts; inside the pop-over (no header) they take the keyboard.
    const Qt::FocusPolicy focus = options.showsHeader ? Qt::NoFocus : Qt::StrongFocus;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    if (options.showsHeader) {
        auto *headerRow = new QHBoxLayout();
        headerRow->setSpacing(8);
        m_header = new CollapsibleSectionTitle(QString(), m_open, this);
        m_header->setFocusPolicy(Qt::NoFocus);
        // The title does not fold anything itself: setPanelOpen() changes m_open and then tells
        // the title, so the two cannot disagree.
        m_header->setAction([this](const auto &) { setPanelOpen(!m_open); });
        headerRow->addWidget(m_header);
        headerRow->addStretch(1);
        outer->addLayout(headerRow);
    }

    // Everything below the header sits in one widget, so a single setVisible() folds the panel.
    m_content = new QWidget(this);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    outer->addWidget(m_content);

    // Without this option m_visible and m_visibleTitle stay null, which retranslate() and
    // refreshStyle() check.
    if (options.showsVisibilityToggle) {
        m_visibleRow = new QWidget(m_content);
        auto *row = new QHBoxLayout(m_visibleRow);
        row->setContentsMargins(0, 0, 0, 0);
        m_visibleTitle = bodyLabel(m_visibleRow);
        m_visible = new QCheckBox(m_visibleRow);
        m_visible->setFocusPolicy(focus);
        row->addWidget(m_visibleTitle);
        row->addStretch(1);
        row->addWidget(m_visible);
        content->addWidget(m_visibleRow);
        // `clicked` only: a refresh sets the state without writing it back.
        connect(m_visible, &QCheckBox::clicked, this, [this](bool on) {
            if (m_env.subtitleStore)
                m_env.subtitleStore->setSubtitleVisible(on);
        });
    }

    m_fontSize = addSlider(m_content, content, &m_fontSizeTitle, &m_fontSizeReadout, kMinFontSize, kMaxFontSize);

    auto *positions = new QVBoxLayout();
    positions->setSpacing(6);
    m_x = addSlider(m_content, positions, &m_xTitle, &m_xReadout, 0, 100);
    m_y = addSlider(m_content, positions, &m_yTitle, &m_yReadout, 0, 100);
    content->addLayout(positions);

    m_opacity = addSlider(m_content, content, &m_opacityTitle, &m_opacityReadout, 0, 100);

    auto *colors = new QVBoxLayout();
    colors->setSpacing(6);
    m_colorTitle = bodyLabel(m_content);
    colors->addWidget(m_colorTitle);
    // With the swatch's numbers the spacing is 8 - (27 - 22) = 3: each widget leaves 2.5 free on
    // either side of its unselected circle, and 2.5 + 3 + 2.5 makes the 8.
    auto *swatchRow = new QHBoxLayout();
    // The swatches leave room for their grown, ringed circle; the circles
    // themselves stand 8 apart.
    swatchRow->setSpacing(std::max(0, 8 - (SubtitleColorSwatch::side() - int(SubtitleColorSwatch::kDiameter))));
    for (const QString &name : colorNames()) {
        // The fill comes from the overlay's own function for names, so no second colour table has
        // to be kept in step.
        auto *swatch = new SubtitleColorSwatch(name, SubtitleOverlay::textColor(name), m_content);
        swatch->setFocusPolicy(focus);
        // A click only writes the name. The ring moves when the store reports the change and
        // refreshStyle() compares the names, so without a store nothing happens.
        connect(swatch, &QAbstractButton::clicked, this, [this, name] {
            if (m_env.subtitleStore)
                m_env.subtitleStore->setSubtitleColor(name);
        });
        swatchRow->addWidget(swatch);
        m_swatches.append(swatch);
    }
    swatchRow->addStretch(1);
    colors->addLayout(swatchRow);
    content->addLayout(colors);

    m_availableRow = new QWidget(m_content);
    auto *available = new QHBoxLayout(m_availableRow);
    available->setContentsMargins(0, 0, 0, 0);
    m_availableTitle = bodyLabel(m_availableRow);
    m_availableValue = readoutLabel(m_availableRow);
    Foreground::set(m_availableValue, Palette::active());
    // The title takes what the value leaves and wraps there: in some
    // languages it is longer than the narrow pop-over's row.
    m_availableTitle->setWordWrap(true);
    available->addWidget(m_availableTitle, 1);
    available->addWidget(m_availableValue, 0, Qt::AlignRight | Qt::AlignTop);
    content->addWidget(m_availableRow);

    for (QSlider *slider : {m_fontSize, m_x, m_y, m_opacity})
        slider->setFocusPolicy(focus);

    // A slider writes on every move of a drag, not only when it is let go.
    connect(m_fontSize, &QSlider::valueChanged, this, [this](int value) {
        // The slider has finer steps than the font size, which is kept whole, so the value is
        // rounded before it is stored; the next refreshStyle() then moves the knob to that whole
        // size.
        if (!m_refreshing && m_env.subtitleStore)
            m_env.subtitleStore->setSubtitleFontSize(WholeCount::rounded(double(value) / kSliderSteps));
    });
    connect(m_x, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing && m_env.subtitleStore)
            m_env.subtitleStore->setSubtitleX(double(value) / kSliderSteps);
    });
    connect(m_y, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing && m_env.subtitleStore)
            m_env.subtitleStore->setSubtitleY(double(value) / kSliderSteps);
    });
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) {
        if (!m_refreshing && m_env.subtitleStore)
            m_env.subtitleStore->setSubtitleOpacity(double(value) / kSliderSteps);
    });

    // The panel is the receiver of these connections, so they end with it; this matters in the
    // pop-over, where a panel lives only as long as it is open while the stores carry on.
    if (m_env.subtitleStore)
        connect(m_env.subtitleStore, &SubtitleStore::overlayStyleChanged, this, &SubtitleControlPanel::refreshStyle);
    if (m_env.videoStore) {
        connect(m_env.videoStore, &VideoStore::durationChanged, this, &SubtitleControlPanel::refreshAvailable);
        connect(m_env.videoStore, &VideoStore::isPortraitDisplayChanged, this,
                &SubtitleControlPanel::refreshAvailable);
    }
    if (m_env.cutPointStore) {
        connect(m_env.cutPointStore, &CutPointStore::cutPointsChanged, this, &SubtitleControlPanel::refreshAvailable);
        connect(m_env.cutPointStore, &CutPointStore::segmentsChanged, this, &SubtitleControlPanel::refreshAvailable);
    }
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, &SubtitleControlPanel::retranslate);

    // Without a header there would be nothing to unfold the content with, so it shows whatever
    // startsExpanded says.
    m_content->setVisible(!options.showsHeader || m_open);
    retranslate();
}

// Puts a row with title and readout above a slider and adds the block to `into`. The labels come
// back through the two pointers, still without text: retranslate() fills the title and
// refreshStyle() the readout.
QSlider *SubtitleControlPanel::addSlider(QWidget *parent, QBoxLayout *into, QLabel **title, QLabel **readout,
                                         double min, double max)
{
    auto *block = new QVBoxLayout();
    block->setSpacing(4);
    auto *row = new QHBoxLayout();
    *title = bodyLabel(parent);
    *readout = readoutLabel(parent);
    (*title)->setWordWrap(true);
    row->addWidget(*title, 1);
    row->addWidget(*readout, 0, Qt::AlignRight | Qt::AlignTop);
    auto *slider = new QSlider(Qt::Horizontal, parent);
    // `min` and `max` are in units of the setting, the slider's range in steps. Setting the range
    // can move the value and emit valueChanged; the constructor connects that signal only later,
    // so nothing reaches the store here.
    slider->setRange(int(min * kSliderSteps), int(max * kSliderSteps));
    // Clicks on the groove and the arrow keys move by whole units.
    slider->setSingleStep(kSliderSteps);
    // A page, such as a click on the groove, is five units, an arrow key one.
    slider->setPageStep(kSliderSteps * 5);
    block->addLayout(row);
    block->addWidget(slider);
    into->addLayout(block);
    return slider;
}

// Without a header the content stays visible even when `open` is false; only m_open changes.
void SubtitleControlPanel::setPanelOpen(bool open)
{
    m_open = open;
    if (m_header)
        m_header->setExpanded(open);
    m_content->setVisible(!m_options.showsHeader || open);
}

// Also does the first fill for the constructor. The two refreshes at the end are needed because
// the texts of the remaining-time row mix translated words with current numbers.
void SubtitleControlPanel::retranslate()
{
    if (m_header)
        m_header->setTitle(L10n::text(Keys::title));
    // Title and checkbox are made together, so one check covers both.
    if (m_visibleTitle) {
        m_visibleTitle->setText(L10n::text(Keys::show));
        m_visible->setAccessibleName(L10n::text(Keys::show));
    }
    m_fontSizeTitle->setText(L10n::text(Keys::fontSize));
    m_fontSize->setAccessibleName(L10n::text(Keys::fontSizeLabel));
    m_xTitle->setText(L10n::text(Keys::xPosition));
    m_x->setAccessibleName(L10n::text(Keys::xPosition));
    m_yTitle->setText(L10n::text(Keys::yPosition));
    m_y->setAccessibleName(L10n::text(Keys::yPosition));
    m_opacityTitle->setText(L10n::text(Keys::opacity));
    m_opacity->setAccessibleName(L10n::text(Keys::opacityLabel));
    m_colorTitle->setText(L10n::text(Keys::color));
    m_availableTitle->setText(L10n::text(Keys::available));
    for (SubtitleColorSwatch *swatch : m_swatches) {
        const QString label = colorLabel(swatch->name());
        swatch->setToolTip(label);
        swatch->setAccessibleName(L10n::text(Keys::colorLabel, {label}));
    }
    refreshStyle();
    refreshAvailable();
}

void SubtitleControlPanel::writeSlider(QSlider *slider, double value)
{
    // A stored value the slider cannot show (out of range, not a number)
    // puts the knob at the nearest end; nothing is written back.
    const double scaled = std::isfinite(value) ? value * kSliderSteps : double(slider->minimum());
    // Clamping comes before the conversion, so a huge stored value cannot overflow the int: 130 on
    // a scale up to 100 ends at the 100 mark. A NaN would slip through the clamp, since each
    // comparison with it is false, hence the finite test above. Rounding keeps a product such as
    // 332.9999 at 333 instead of dropping it to 332.
    slider->setValue(int(std::lround(std::clamp(scaled, double(slider->minimum()), double(slider->maximum())))));
}

// Must not write to the store, since it runs on the store's own signal. Without a store it shows
// the default settings.
void SubtitleControlPanel::refreshStyle()
{
    const SubtitleSettings style = m_env.subtitleStore ? m_env.subtitleStore->overlayStyle() : SubtitleSettings{};
    // setValue() emits valueChanged at once, and the handlers would store the slider's clamped or
    // rounded value over the real one. The flag covers just the writes; the labels below need no
    // guard.
    m_refreshing = true;
    if (m_visible)
        m_visible->setChecked(style.subtitleVisible);
    writeSlider(m_fontSize, double(style.subtitleFontSize));
    writeSlider(m_x, style.subtitleX);
    writeSlider(m_y, style.subtitleY);
    writeSlider(m_opacity, style.subtitleOpacity);
    m_refreshing = false;

    const QString size = QString::number(style.subtitleFontSize) + QStringLiteral("pt");
    m_fontSizeReadout->setText(size);
    m_fontSize->setAccessibleDescription(size);
    const struct {
        QLabel *readout;
        QSlider *slider;
        double value;
    } percents[] = {{m_xReadout, m_x, style.subtitleX},
                    {m_yReadout, m_y, style.subtitleY},
                    {m_opacityReadout, m_opacity, style.subtitleOpacity}};
    // The readouts use the stored value, not the knob's position: for a stored 130 the knob stands
    // at 100 and the text says 130%.
    for (const auto &p : percents) {
        p.readout->setText(wholePercent(p.value));
        p.slider->setAccessibleDescription(wholePercent(p.value));
    }
    // At most the swatch of the stored name is ringed; a stored name outside colorNames() leaves
    // them all plain.
    for (SubtitleColorSwatch *swatch : m_swatches)
        swatch->setSelected(swatch->name() == style.subtitleColor);
}

// The row shows only for a video with a known length that is not displayed in portrait. For a
// hidden row the texts are left as they were, and the change that brings it back runs this
// function again.
void SubtitleControlPanel::refreshAvailable()
{
    VideoStore *video = m_env.videoStore;
    const bool shown = video && video->duration() > 0 && !video->isPortraitDisplay();
    m_availableRow->setVisible(shown);
    if (!shown)
        return;
    CutPointStore *cuts = m_env.cutPointStore;
    // Without a cut point store both numbers are 0 and the row still shows.
    const QString duration = TimeUtils::formatDurationColon(cuts ? cuts->totalAvailableDuration() : 0);
    const qint64 percent = WholeCount::truncated(cuts ? cuts->utilizationRate() : 0);
    m_availableValue->setText(L10n::text(Keys::remaining, {duration, percent}));
    m_availableValue->setToolTip(L10n::text(Keys::availableHelp, {duration, percent}));
    m_availableValue->setAccessibleName(L10n::text(Keys::availableLabel, {duration, percent}));
}
