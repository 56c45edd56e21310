// The subtitle overlay loses no text in a small picture: a cue that needs more
// lines than the picture has room for is drawn smaller, then over the bars
// around the picture; only far more text than the stage holds is cut short.
#include "Stores/Config/ConfigStore.h"
#include "Stores/Subtitle/CurrentSubtitleSource.h"
#include "Views/Subtitle/SubtitleOverlay.h"
#include "support/ConfigStoreTestSupport.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FixedSubtitle final : public CurrentSubtitleSource
{
public:
    explicit FixedSubtitle(QString text) : m_text(std::move(text)) {}
    QString currentSubtitle() const override { return m_text; }

private:
    QString m_text;
};

// About 350 characters of talk, as a recogniser once handed over in one cue.
const QString longCue = QStringLiteral(
    "I walked along the river in the morning and the water was calm and bright and the birds were singing in the "
    "trees while a man on a bicycle rode past with a basket of bread and a woman waved from her window and the "
    "children ran to school with their bags and the old bridge stood in the sun and a boat moved slowly under it "
    "carrying boxes of apples");

// Three lines as a recogniser hands them over for a long sentence.
const QString threeLines = QStringLiteral(
    "and when we finally reached the top of the hill the whole valley opened up below us\n"
    "with the river shining in the late sun and the little town on the far side of it\n"
    "so we sat down on the grass and nobody said a word for a very long time after that");

TEST(SubtitleOverlayTest, NoTextIsLostInASmallPicture)
{
    ASSERT_GT(longCue.size(), 340);
    QTemporaryDir folder;
    auto config = makeQuietConfigStore(folder.path());
    const struct {
        const char *name;
        QString text;
        double y;
        QSize stage;
        QRectF picture;
        bool onPicture; // every line on the picture itself
        bool elided;
    } cases[] = {
        {"a long cue at the usual place", longCue, 90, {400, 300}, {40, 60, 320, 180}, true, false},
        {"a long cue higher up", longCue.left(180), 50, {400, 300}, {40, 60, 320, 180}, true, false},
        {"a short cue at the very bottom", QStringLiteral("Hello there"), 99.99, {400, 300}, {40, 60, 320, 180},
         true, false},
        {"three long lines in a picture too low for them run over the bars", threeLines, 90, {400, 300},
         {40, 110, 320, 80}, false, false},
        {"three long lines in a narrow picture run over the bars beside it", threeLines, 90, {420, 150},
         {150, 0, 120, 150}, false, false},
        {"three times the long cue in a small stage ends in an ellipsis", longCue + ' ' + longCue + ' ' + longCue, 90,
         {200, 100}, {20, 10, 160, 80}, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleSettings settings = config->subtitleSettings();
        settings.subtitleFontSize = 20;
        settings.subtitleY = c.y;
        config->updateSubtitleSettings(settings);

        // A letterboxed picture: black bars around it.
        QWidget stage;
        stage.setAutoFillBackground(true);
        QPalette black = stage.palette();
        black.setColor(QPalette::Window, Qt::black);
        stage.setPalette(black);
        stage.resize(c.stage);
        FixedSubtitle source(c.text);
        SubtitleOverlay overlay(config.get(), &stage);
        overlay.setGeometry(stage.rect());
        overlay.setPictureRect(c.picture);
        overlay.setSource(&source);
        overlay.show();
        stage.show();

        const QStringList lines = overlay.textLines();
        const QRectF box = overlay.textRect();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_DOUBLE_EQ(box.height(), double(lines.size()) * QFontMetricsF(overlay.textFont()).lineSpacing());
        EXPECT_GE(overlay.textFont().pixelSize(), 10);
        // Inside the stage with room for the shadow, on the picture where asked.
        EXPECT_TRUE(QRectF(stage.rect()).adjusted(0, 0, 0, -2).contains(box))
            << box.left() << "," << box.top() << " " << box.width() << "×" << box.height();
        if (c.onPicture) {
            EXPECT_TRUE(c.picture.contains(box)) << box.top() << " " << box.bottom() << " in " << lines.size() << " lines";
        }
        // Drawn where it was laid out: nothing lit outside the box and its shadow.
        const QImage image = stage.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF drawn = box.adjusted(-3, -3, 3, 3);
        int litOutside = 0;
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 80)
                    drawn.contains(QPointF(x + 0.5, y + 0.5)) ? ++lit : ++litOutside;
        EXPECT_EQ(litOutside, 0);
        EXPECT_GT(lit, 0);

        // The lines hold the cue's text as it goes: all of it, or up to an ellipsis.
        const QString shown = lines.join(QLatin1Char(' ')).simplified();
        const QString whole = c.text.simplified();
        if (c.elided) {
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, whole);
        }
    }
}

} // namespace
