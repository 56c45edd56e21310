// The subtitle overlay never cuts a line at the picture's edge: a cue that
// needs more lines than there is room for is drawn smaller or in fewer lines.
#include "Stores/ConfigStore.h"
#include "Stores/CurrentSubtitleSource.h"
#include "support/ConfigStoreTestSupport.h"
#include "Views/App/SubtitleOverlay.h"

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

TEST(SubtitleOverlayTest, NoLineIsCutAtThePicturesEdge)
{
    ASSERT_GT(longCue.size(), 340);
    QTemporaryDir folder;
    auto config = makeQuietConfigStore(folder.path());
    const struct {
        const char *name;
        QString text;
        double y;
        bool elided;
    } cases[] = {
        {"a long cue at the usual place", longCue, 90, true},
        {"a long cue higher up", longCue.left(180), 50, false},
        {"a short cue at the very bottom", QStringLiteral("Hello there"), 99.99, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleSettings settings = config->subtitleSettings();
        settings.subtitleFontSize = 20;
        settings.subtitleY = c.y;
        config->updateSubtitleSettings(settings);

        // A small letterboxed picture: black bars above and below it.
        QWidget stage;
        stage.setAutoFillBackground(true);
        QPalette black = stage.palette();
        black.setColor(QPalette::Window, Qt::black);
        stage.setPalette(black);
        stage.resize(400, 300);
        const QRectF picture(40, 60, 320, 180);
        FixedSubtitle source(c.text);
        SubtitleOverlay overlay(config.get(), &stage);
        overlay.setGeometry(stage.rect());
        overlay.setPictureRect(picture);
        overlay.setSource(&source);
        overlay.show();
        stage.show();

        const QStringList lines = overlay.textLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(picture.contains(overlay.textRect()))
            << overlay.textRect().top() << " " << overlay.textRect().bottom() << " in " << lines.size() << " lines";
        EXPECT_LE(double(lines.size()) * QFontMetricsF(overlay.textFont()).lineSpacing(), picture.height());
        // Nothing drawn outside the picture: no line reaches past its edge.
        const QImage image = stage.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int litOutside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 80 && !picture.contains(QPointF(x + 0.5, y + 0.5)))
                    ++litOutside;
        EXPECT_EQ(litOutside, 0);

        // The lines hold the cue's text as it goes, all of it or up to an ellipsis.
        const QString shown = lines.join(QLatin1Char(' '));
        if (c.elided) {
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(c.text.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, c.text);
        }
    }
}

} // namespace
