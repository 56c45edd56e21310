#pragma once

#include "Views/Subtitle/SubtitlePanelEnvironment.h"

#include <QList>
#include <QWidget>

class CollapsibleSectionTitle;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QSlider;
class SubtitleColorSwatch;

// The style of the subtitle overlay drawn over the video: shown or not, font
// size, horizontal and vertical position, opacity and colour, and under them
// the kept duration of the cut (segments not discarded, as a time and as a
// share of the video). It keeps no style value of its own: every control
// reads and writes the subtitle store, which keeps them in the configuration,
// so the overlay follows each change at once, also while a slider is dragged.
// It stands alone under a foldable title, or embedded without the title and
// without the visibility switch (the toolbar's style pop-over).
class SubtitleControlPanel : public QWidget
{
    Q_OBJECT

public:
    struct Options {
        bool startsExpanded = true;
        bool showsHeader = true;
        bool showsVisibilityToggle = true;
    };

    static constexpr int kMinFontSize = 12;
    static constexpr int kMaxFontSize = 36;
    // Slider positions per unit: the sliders move in hundredths, so they read
    // as continuous while working on whole-number slider values.
    static constexpr int kSliderSteps = 100;

    SubtitleControlPanel(SubtitlePanelEnvironment environment, Options options, QWidget *parent = nullptr);

    // The stored names of the six colours offered, in order.
    static const QStringList &colorNames();
    // A colour name as shown; names not offered come back unchanged.
    static QString colorLabel(const QString &name);

    bool isPanelOpen() const { return m_open; }

    CollapsibleSectionTitle *header() const { return m_header; }
    QWidget *content() const { return m_content; }
    QCheckBox *visibilityToggle() const { return m_visible; }
    QSlider *fontSizeSlider() const { return m_fontSize; }
    QSlider *xSlider() const { return m_x; }
    QSlider *ySlider() const { return m_y; }
    QSlider *opacitySlider() const { return m_opacity; }
    QLabel *fontSizeReadout() const { return m_fontSizeReadout; }
    QLabel *xReadout() const { return m_xReadout; }
    QLabel *yReadout() const { return m_yReadout; }
    QLabel *opacityReadout() const { return m_opacityReadout; }
    const QList<SubtitleColorSwatch *> &swatches() const { return m_swatches; }
    QWidget *availableRow() const { return m_availableRow; }
    QLabel *availableValue() const { return m_availableValue; }

private:
    QSlider *addSlider(QWidget *parent, QBoxLayout *into, QLabel **title, QLabel **readout, double min, double max);
    void setPanelOpen(bool open);
    void retranslate();
    void refreshStyle();
    void refreshAvailable();
    void writeSlider(QSlider *slider, double value);

    SubtitlePanelEnvironment m_env;
    Options m_options;
    bool m_open = true;
    bool m_refreshing = false;
    CollapsibleSectionTitle *m_header = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_visibleRow = nullptr;
    QLabel *m_visibleTitle = nullptr;
    QCheckBox *m_visible = nullptr;
    QSlider *m_fontSize = nullptr;
    QSlider *m_x = nullptr;
    QSlider *m_y = nullptr;
    QSlider *m_opacity = nullptr;
    QLabel *m_fontSizeTitle = nullptr;
    QLabel *m_xTitle = nullptr;
    QLabel *m_yTitle = nullptr;
    QLabel *m_opacityTitle = nullptr;
    QLabel *m_fontSizeReadout = nullptr;
    QLabel *m_xReadout = nullptr;
    QLabel *m_yReadout = nullptr;
    QLabel *m_opacityReadout = nullptr;
    QLabel *m_colorTitle = nullptr;
    QList<SubtitleColorSwatch *> m_swatches;
    QWidget *m_availableRow = nullptr;
    QLabel *m_availableTitle = nullptr;
    QLabel *m_availableValue = nullptr;
};
