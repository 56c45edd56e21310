/*
 * Builds one panel that shows the shared widgets side by side in their variants, sizes and states.
 * The constructor does the work: it sets the surface, creates the toast store, puts a title bar
 * over two columns and then runs one block per widget family. Each block creates a card, fills the
 * card's box with rows, a grid or a single widget, and hands the card to the left or right column,
 * so the order of the blocks is the order on screen. The toast view is added once the columns are
 * complete, and a message is sent through the store so that a toast is part of the picture.
 * Ownership runs through Qt parents, so nothing is deleted by hand.
 */
#include "DesignGallery.h"

#include "DesignSystem/AppSurface.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/AppTextField.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/CollapsibleSectionTitle.h"
#include "DesignSystem/Components/ExportSpecMenuLabel.h"
#include "DesignSystem/Components/InlineRenameField.h"
#include "DesignSystem/Components/NumberInputField.h"
#include "DesignSystem/Components/SegmentGroupBadge.h"
#include "DesignSystem/Components/SegmentGroupPicker.h"
#include "DesignSystem/Components/SegmentGroupTagContent.h"
#include "DesignSystem/Components/StatusView.h"
#include "DesignSystem/Components/ToastView.h"
#include "DesignSystem/Components/WindowTitleBar.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"
#include "Stores/ToastStore.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A card on the panel that groups one family of components.
class Card : public QFrame
{
public:
    // Installs the vertical layout that box() later hands out; the blocks below add their content
    // to that layout, not to the card directly.
    explicit Card(QWidget *parent) : QFrame(parent)
    {
        // The card paints its own rounded shape, so the corners outside it must keep showing the
        // panel behind.
        setAutoFillBackground(false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 12, 14, 14);
        layout->setSpacing(10);
    }
    // The cast holds because the constructor installs a QVBoxLayout; giving the card another kind
    // of layout would make it undefined behaviour.
    QVBoxLayout *box() const { return static_cast<QVBoxLayout *>(layout()); }

protected:
    // Colours are fetched on each paint rather than stored, so a repaint after a change of scheme
    // picks up the new ones.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::separator(), 1));
        p.setBrush(Palette::surfaceCard());
        // A 1 px pen is centred on its path, so the half pixel inset keeps the whole line inside
        // the widget. For a card 200 px wide the path runs from 0.5 to 199.5 and the line covers 0
        // to 200; without the inset its outer half would be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// Appends a new horizontal row below whatever the parent layout already holds. The parent takes
// ownership, so callers only fill the returned row and must not delete it.
QHBoxLayout *row(QVBoxLayout *parent, int spacing = 8)
{
    auto *r = new QHBoxLayout();
    r->setSpacing(spacing);
    parent->addLayout(r);
    return r;
}

} // namespace

DesignGallery::DesignGallery(QWidget *parent) : QWidget(parent)
{
    AppSurface::appSurfaceBackground(this);
    // Parented to the gallery, so the pointer that toastStore() returns is valid for as long as
    // the gallery lives.
    m_toasts = new ToastStore(this);

    auto *root = new QVBoxLayout(this);
    // No side margins here, so that the title bar reaches both edges; the columns below bring
    // their own 16 px.
    root->setContentsMargins(0, 0, 0, 16);
    root->setSpacing(12);
    root->addWidget(new WindowTitleBar(this));

    auto *columns = new QHBoxLayout();
    columns->setContentsMargins(16, 0, 16, 0);
    columns->setSpacing(14);
    root->addLayout(columns);
    auto *left = new QVBoxLayout();
    auto *right = new QVBoxLayout();
    left->setSpacing(14);
    right->setSpacing(14);
    // Stretch shares the width 3 to 2. At 1180 px, less 32 px of margins and the 14 px gap, 1134
    // px remain: about 680 for the left column and 454 for the right, as far as the cards' minimum
    // widths allow.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    // Buttons: variants by size, shapes and states.
    {
        auto *card = new Card(this);
        card->box()->addWidget(new CollapsibleSectionTitle(QStringLiteral("Buttons"), true, card));
        const struct {
            const char *name;
            AppButtonStyle style;
        } variants[] = {
            {"Export", AppButtonStyle::primary()},
            {"Cancel", AppButtonStyle::secondary()},
            {"Details", AppButtonStyle::quiet()},
            {"Delete", AppButtonStyle::dangerOutline()},
            {"Discard", AppButtonStyle::primary().withTone(DangerTone::filled)},
            {"Learn more", AppButtonStyle::link()},
        };
        // One row per size with one button per table entry, so 3 rows of 6 buttons.
        for (ButtonSize size : {ButtonSize::lg, ButtonSize::md, ButtonSize::sm}) {
            auto *r = row(card->box());
            for (const auto &v : variants) {
                AppButtonStyle style = v.style.withSize(size);
                // The table entry carries the filled danger tone on a primary style, and the
                // variant is switched here on the local copy. The match is by label text, so
                // renaming "Discard" in the table without changing this line would lose the
                // switch.
                if (QString::fromLatin1(v.name) == QLatin1String("Discard"))
                    style.variant = ButtonVariant::danger;
                r->addWidget(new AppButton(QString::fromLatin1(v.name), style, card));
            }
            // The stretch takes the spare width, which keeps the buttons together at the left.
            r->addStretch();
        }
        auto *r = row(card->box());
        auto *withIcon = new AppButton(QStringLiteral("Open Video"), AppButtonStyle::primary().withSize(ButtonSize::lg), card);
        withIcon->setSystemImage(QStringLiteral("folder"));
        r->addWidget(withIcon);
        auto *loading = new AppButton(QStringLiteral("Exporting"), AppButtonStyle::secondary().withSize(ButtonSize::lg), card);
        loading->setLoading(true);
        r->addWidget(loading);
        auto *disabled = new AppButton(QStringLiteral("Disabled"), AppButtonStyle::primary().withSize(ButtonSize::lg), card);
        disabled->setEnabled(false);
        r->addWidget(disabled);
        auto *disabledSecondary = new AppButton(QStringLiteral("Disabled"), AppButtonStyle::secondary().withSize(ButtonSize::lg), card);
        disabledSecondary->setEnabled(false);
        r->addWidget(disabledSecondary);
        for (ButtonSize size : {ButtonSize::lg, ButtonSize::md, ButtonSize::sm}) {
            auto *icon = new AppButton(QString(), AppButtonStyle::secondary().withSize(size).withShape(ButtonShape::icon), card);
            icon->setSystemImage(QStringLiteral("gearshape"));
            r->addWidget(icon);
        }
        // No size is given, so this one shows the size that quiet() comes with.
        auto *quietIcon = new AppButton(QString(), AppButtonStyle::quiet().withShape(ButtonShape::icon), card);
        quietIcon->setSystemImage(QStringLiteral("trash"));
        r->addWidget(quietIcon);
        r->addStretch();
        left->addWidget(card);
    }

    // Fields.
    {
        auto *card = new Card(this);
        card->box()->addWidget(new CollapsibleSectionTitle(QStringLiteral("Fields"), true, card));
        auto *grid = new QGridLayout();
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(10);
        auto *plain = new AppTextField(QStringLiteral("Project name"), AppTextField::Kind::text, AppTextField::Size::regular, card);
        plain->setText(QStringLiteral("Interview – Take 3"));
        auto *search = new AppTextField(QStringLiteral("Search subtitles"), AppTextField::Kind::search, AppTextField::Size::regular, card);
        search->setLeadingSymbol(QStringLiteral("magnifyingglass"));
        search->setText(QStringLiteral("hello"));
        auto *secure = new AppTextField(QStringLiteral("Access key"), AppTextField::Kind::secure, AppTextField::Size::regular, card);
        secure->setText(QStringLiteral("secret-value"));
        auto *unit = new AppTextField(QStringLiteral("Bitrate"), AppTextField::Kind::text, AppTextField::Size::compact, card);
        unit->setText(QStringLiteral("8000"));
        unit->setUnit(QStringLiteral("kbps"));
        auto *error = new AppTextField(QStringLiteral("Endpoint"), AppTextField::Kind::text, AppTextField::Size::compact, card);
        error->setText(QStringLiteral("htp://bad"));
        error->setError(true);
        auto *disabled = new AppTextField(QStringLiteral("Disabled"), AppTextField::Kind::text, AppTextField::Size::mini, card);
        disabled->setFieldDisabled(true);
        auto *multi = new AppTextField(QStringLiteral("-c:v libx264 -crf 20"), AppTextField::Kind::multiline, AppTextField::Size::regular, card);
        grid->addWidget(plain, 0, 0);
        grid->addWidget(search, 0, 1);
        grid->addWidget(secure, 1, 0);
        grid->addWidget(unit, 1, 1);
        grid->addWidget(error, 2, 0);
        grid->addWidget(disabled, 2, 1);
        // Spans both grid columns.
        grid->addWidget(multi, 3, 0, 1, 2);
        // The grid has no parent until this call. That works because its fields were created with
        // the card as parent, and a layout arranges its items once it is attached.
        card->box()->addLayout(grid);

        auto *r = row(card->box(), 12);
        auto *number = new NumberInputField(card);
        number->setRange(0, 100);
        number->setControlWidth(120);
        number->setValue(42);
        r->addWidget(number);
        auto *seconds = new NumberInputField(card);
        seconds->setRange(0, 10);
        seconds->setStep(0.5);
        seconds->setSuffix(QStringLiteral("s"));
        seconds->setControlWidth(120);
        // 2.5 is five steps of 0.5 from the lower bound, so the field has a fraction to show.
        seconds->setValue(2.5);
        r->addWidget(seconds);
        auto *atMin = new NumberInputField(card);
        atMin->setRange(1, 8);
        atMin->setIntegerMode(true);
        atMin->setControlWidth(100);
        // Equal to the lower bound of 1 to 8, which shows the field at its limit.
        atMin->setValue(1);
        r->addWidget(atMin);
        r->addStretch();

        auto *r2 = row(card->box(), 12);
        auto *rename = new InlineRenameField(card);
        rename->setName(QStringLiteral("Opening scene"));
        r2->addWidget(rename);
        auto *struck = new InlineRenameField(card);
        struck->setName(QStringLiteral("Discarded take"));
        struck->setStrikethrough(true);
        struck->setIdleColor(Palette::textSecondary());
        r2->addWidget(struck);
        // Gets no name, so that the empty state is shown beside the named ones.
        auto *empty = new InlineRenameField(card);
        r2->addWidget(empty);
        r2->addStretch();
        left->addWidget(card);
    }

    // Badges, menu labels, groups.
    {
        auto *card = new Card(this);
        card->box()->addWidget(new CollapsibleSectionTitle(QStringLiteral("Badges and groups"), true, card));
        auto *r = row(card->box(), 6);
        r->addWidget(new Badge(QStringLiteral("Draft"), {}, Badge::Tone::neutral, card));
        r->addWidget(new Badge(QStringLiteral("Active"), {}, Badge::Tone::active, card));
        r->addWidget(new Badge(QStringLiteral("Done"), QStringLiteral("checkmark"), Badge::Tone::success, card));
        r->addWidget(new Badge(QStringLiteral("Slow"), {}, Badge::Tone::warning, card));
        r->addWidget(new Badge(QStringLiteral("Failed"), QStringLiteral("exclamationmark.triangle"), Badge::Tone::danger, card));
        r->addStretch();

        auto *r2 = row(card->box(), 6);
        ExportSpecMenuLabel::Config c;
        c.title = QStringLiteral("H.264");
        r2->addWidget(new ExportSpecMenuLabel(c, card));
        // The same config is reused with just the title changed, which puts a long text next to a
        // short one.
        c.title = QStringLiteral("HEVC 10-bit · 4K · High quality preset for archive");
        r2->addWidget(new ExportSpecMenuLabel(c, card));
        r2->addStretch();

        auto *r3 = row(card->box(), 6);
        // No letter is set here, unlike the five chips that follow.
        auto *none = new SegmentGroupTagContent(nullptr, card);
        r3->addWidget(none);
        for (const char *letter : {"A", "E", "J", "N", "S"}) {
            auto *chip = new SegmentGroupTagContent(nullptr, card);
            chip->setLetter(QString::fromLatin1(letter));
            r3->addWidget(chip);
        }
        for (const char *letter : {"B", "K", "Z"})
            r3->addWidget(new SegmentGroupBadge(QString::fromLatin1(letter), nullptr, card));
        r3->addStretch();
        right->addWidget(card);
    }

    // Group picker as it shows in its popover.
    {
        auto *card = new Card(this);
        // The callback is empty, so a choice made in the gallery is not passed on anywhere.
        auto *picker = new SegmentGroupPicker(QStringLiteral("K"), [](const std::optional<QString> &) {}, nullptr, card);
        // With an alignment the picker keeps its preferred width instead of being stretched across
        // the card.
        card->box()->addWidget(picker, 0, Qt::AlignLeft);
        right->addWidget(card);
    }

    // Status view.
    {
        auto *card = new Card(this);
        StatusView::Config config;
        config.systemImage = QStringLiteral("tray");
        config.title = QStringLiteral("No segments yet");
        config.message = QStringLiteral("Add cut points on the timeline to split the video into segments.");
        config.actionTitle = QStringLiteral("Open Video");
        config.action = [] {};
        config.secondaryActionTitle = QStringLiteral("Help");
        config.secondaryAction = [] {};
        card->box()->addWidget(new StatusView(config, card));
        right->addWidget(card);
    }
    // Spare height goes below the last card of each column, so the cards stay at the top.
    left->addStretch();
    right->addStretch();

    // The parent keeps this widget, so the pointer is not stored. Qt stacks a new child above its
    // siblings, so creating it last places it over the cards.
    new ToastView(m_toasts, this);
    m_toasts->show(QStringLiteral("Exported 3 segments"), 3600, ToastKind::success);
}

DesignGallery::~DesignGallery() = default;
