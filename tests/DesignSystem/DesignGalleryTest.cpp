#include "DesignGallery.h"

#include "DesignSystem/AppearanceTheme.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

// Renders the gallery in both appearances. With KADREL_GALLERY_SHOTS set to a
// folder, the images are written there for a person to look at (run under
// Xvfb with QT_QPA_PLATFORM=xcb for real fonts and icons).
TEST(DesignGalleryTest, RendersInLightAndDark)
{
    const QPalette savedPalette = QApplication::palette();
    const ColorAppearance savedScheme = Palette::currentScheme();
    const bool savedReduce = MotionSupport::reduceMotion();
    MotionSupport::setReduceMotion(true);
    AppearanceTheme theme(nullptr);
    const QString folder = qEnvironmentVariable("KADREL_GALLERY_SHOTS");

    for (AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        theme.apply(mode);
        DesignGallery gallery;
        gallery.resize(1180, 860);
        gallery.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
        QApplication::processEvents();
        const QImage image = gallery.grab().toImage();
        ASSERT_FALSE(image.isNull());
        // The panel colour fills the background of the scheme.
        const QColor corner = image.pixelColor(image.width() - 3, image.height() - 3);
        EXPECT_EQ(corner.rgb(), Palette::surfacePanel().rgb());
        if (!folder.isEmpty()) {
            const QString name = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
            EXPECT_TRUE(image.save(folder + QStringLiteral("/kadrel-gallery-%1.png").arg(name)));
        }
    }
    QApplication::setPalette(savedPalette);
    Palette::setCurrentScheme(savedScheme);
    MotionSupport::setReduceMotion(savedReduce);
}
