/*
 * Builds a panel with a no-group row and a grid of letter cells, and sends every pick, by mouse or
 * key, through select() to the callback. Showing the panel installs it as an application-wide
 * event filter, and hiding or destroying it takes the filter away. A key arrives at the filter
 * twice: first as ShortcutOverride, which is only claimed, then as KeyPress, which
 * handleKeyEvent() turns into a pick. The marked value is set at construction and doesn't change
 * after a pick.
 */
#include "DesignSystem/Components/SegmentGroupPicker.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/SegmentGroupColors.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Segment.h"
#include "Localization/LocalizationStore.h"
#include "Models/Segment/SegmentGroupSetting.h"
#include "Desktop/TextInputFocus.h"
#include "Stores/Config/ConfigStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class UngroupedRow : public QAbstractButton
{
public:
    UngroupedRow(bool selected, QWidget *parent) : QAbstractButton(parent), m_selected(selected)
    {
        setFixedHeight(24);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_selected ? Palette::activeSoft() : Palette::surfaceInset());
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        const QColor fg = m_selected ? Palette::active() : Palette::textSecondary();
        const QRectF inner = QRectF(rect()).adjusted(8, 0, -8, 0);
        AppIcons::paint(p, QRectF(inner.left(), 0, 12, height()), QStringLiteral("circle.dashed"), 11, fg);
        p.setPen(fg);
        p.setFont(Typography::caption());
        // The 32 taken off is 16 on each side: a 12-pixel icon and a 4-pixel gap. In a row 100
        // wide the text runs from 24 to 76 and the checkmark from 80 to 92, so they don't overlap.
        p.drawText(QRectF(inner.left() + 12 + 4, 0, inner.width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
        if (m_selected)
            AppIcons::paint(p, QRectF(inner.right() - 12, 0, 12, height()), QStringLiteral("checkmark"), 10, fg);
    }

private:
    bool m_selected;
};

class LetterCell : public QAbstractButton
{
public:
    LetterCell(const QString &letter, bool selected, const ConfigStore *store, QWidget *parent)
        : QAbstractButton(parent), m_letter(letter), m_selected(selected), m_store(store)
    {
        setText(letter);
        setFixedSize(SegmentGroupPicker::kCellSize, SegmentGroupPicker::kCellSize);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(letter);
        setCheckable(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const ColorAppearance scheme = Palette::currentScheme();
        p.setPen(Qt::NoPen);
        // The colour is looked up at each paint and not kept, so a changed group setting or
        // appearance shows after a plain repaint.
        p.setBrush(SegmentGroupColors::fill(m_store, m_letter, scheme));
        p.drawRoundedRect(r, 6, 6);
        if (m_selected) {
            p.setPen(QPen(Palette::textPrimary(), 2));
            p.setBrush(Qt::NoBrush);
            // A 2-pixel pen is centred on its path, so the 1-pixel inset keeps the whole ring
            // inside the cell. The radius shrinks by the same pixel to stay parallel to the fill's
            // corner.
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 5, 5);
        }
        p.setPen(SegmentGroupColors::text(m_store, m_letter, scheme));
        p.setFont(Typography::system(11, QFont::DemiBold));
        p.drawText(r, Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    bool m_selected;
    const ConfigStore *m_store;
};

} // namespace

SegmentGroupPicker::SegmentGroupPicker(std::optional<QString> selected, OnSelect onSelect, const ConfigStore *store,
                                       QWidget *parent)
    : QWidget(parent), m_selected(std::move(selected)), m_onSelect(std::move(onSelect)), m_store(store)
{
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::caption());
    column->addWidget(m_title);

    // No value marks this row. A value that isn't in the letter list marks neither this row nor a
    // cell.
    m_ungrouped = new UngroupedRow(!m_selected.has_value(), this);
    connect(m_ungrouped, &QAbstractButton::clicked, this, [this] { select(std::nullopt); });
    column->addWidget(m_ungrouped);

    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(kSpacing);
    grid->setVerticalSpacing(kSpacing);
    const QStringList &letters = SegmentGroupSetting::letters();
    for (int i = 0; i < letters.size(); ++i) {
        const QString &letter = letters.at(i);
        auto *cell = new LetterCell(letter, m_selected && *m_selected == letter, store, this);
        connect(cell, &QAbstractButton::clicked, this, [this, letter] { select(letter); });
        // Fills row by row: index 9 lands in row 1, column 2, both counted from zero.
        grid->addWidget(cell, i / kColumns, i % kColumns, Qt::AlignCenter);
        // Appended in the order of SegmentGroupSetting::letters(), which letterButton() relies on
        // to find a cell by index.
        m_letters.append(cell);
    }
    column->addLayout(grid);

    if (store)
        connect(store, &ConfigStore::segmentGroupsChanged, this, qOverload<>(&QWidget::update));
    connect(&LocalizationStore::shared(), &LocalizationStore::revisionChanged, this, [this] { refreshTexts(); });
    // Must come after the title, the row and the cells exist, since it writes to all of them.
    refreshTexts();
}

// Covers destruction while the filter is still installed; after a hide this does nothing.
SegmentGroupPicker::~SegmentGroupPicker()
{
    removeKeyCapture();
}

// Looks the letter up by exact match, so a lower-case form of a listed capital gives null, as does
// any unknown letter.
QAbstractButton *SegmentGroupPicker::letterButton(const QString &letter) const
{
    const int index = int(SegmentGroupSetting::letters().indexOf(letter));
    return index >= 0 ? m_letters.value(index) : nullptr;
}

// Runs at construction, on a language change and on a palette change; the last needs it because
// the title's colour is set here and not at paint time.
void SegmentGroupPicker::refreshTexts()
{
    m_title->setText(L10n::text(L10nKeys::Segment::groupPickerTitle));
    Foreground::set(m_title, Palette::textSecondary());
    m_ungrouped->setText(L10n::text(L10nKeys::Segment::groupUngrouped));
    m_ungrouped->setAccessibleName(m_ungrouped->text());
    for (QAbstractButton *cell : m_letters)
        cell->setToolTip(L10n::text(L10nKeys::Segment::groupHelp, {FormatArg(cell->text())}));
    setAccessibleName(L10n::text(L10nKeys::Segment::groupPickerHelp));
}

// Reports the choice without storing it: m_selected keeps its first value, so the marks and Esc
// still refer to that one afterwards. With no callback the pick has no effect.
void SegmentGroupPicker::select(const std::optional<QString> &letter)
{
    if (m_onSelect)
        m_onSelect(letter);
}

// Returns false for a key it doesn't use, so the caller can pass it on. Shift counts as a
// modifier: Shift+B is refused, while a plain b is raised to B before the check.
bool SegmentGroupPicker::handleKeyEvent(const QKeyEvent *event)
{
    // Any modifier blocks the picker (Caps Lock is not a modifier here).
    if (event->modifiers() != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_Escape) {
        select(m_selected);
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // Also recognises Esc by its text, character 27, when the key code is a different one.
    if (text == QString(QChar(27))) {
        select(m_selected);
        return true;
    }
    const QString upper = text.toUpper();
    if (SegmentGroupSetting::isValidLetter(upper)) {
        select(upper);
        return true;
    }
    return false;
}

void SegmentGroupPicker::installKeyCapture()
{
    // Keeps the flag and the filter in step when a caller has installed the capture before the
    // widget is shown. Qt would otherwise move the filter to the front again.
    if (m_captureInstalled)
        return;
    // The newest application filter sees keys first, ahead of the shortcuts.
    qApp->installEventFilter(this);
    m_captureInstalled = true;
}

void SegmentGroupPicker::removeKeyCapture()
{
    if (!m_captureInstalled)
        return;
    qApp->removeEventFilter(this);
    m_captureInstalled = false;
}

bool SegmentGroupPicker::eventFilter(QObject *watched, QEvent *event)
{
    // An application filter also sees the key on its way to the window object; only the delivery
    // to a widget is handled here.
    if (m_captureInstalled && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        watched->isWidgetType()) {
        // Leaves the key alone so that letters can be typed into a focused field while the panel
        // is open.
        if (TextInputFocus::isTextInputFocused())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key before a shortcut can; the KeyPress that follows picks.
            SegmentGroupPicker *self = this;
            Q_UNUSED(self);
            // Only tests the key. Picking here as well would call the callback twice for one
            // stroke.
            const bool plainLetter = key->modifiers() == Qt::NoModifier &&
                                     (key->key() == Qt::Key_Escape ||
                                      SegmentGroupSetting::isValidLetter(key->text().toUpper()));
            if (plainLetter) {
                // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress
                // instead of triggering a shortcut, and returning true keeps the event from the
                // widget.
                event->accept();
                return true;
            }
            return false;
        }
        if (handleKeyEvent(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SegmentGroupPicker::showEvent(QShowEvent *event)
{
    installKeyCapture();
    QWidget::showEvent(event);
}

void SegmentGroupPicker::hideEvent(QHideEvent *event)
{
    removeKeyCapture();
    QWidget::hideEvent(event);
}

void SegmentGroupPicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        refreshTexts();
    QWidget::changeEvent(event);
}
