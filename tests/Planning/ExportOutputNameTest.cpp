#include "Planning/ExportOutputName.h"

#include <QTimeZone>

#include <gtest/gtest.h>

// An output's name: the recording's time of day where it begins, its number
// in a run, its own name and the extension of what it holds.
TEST(ExportOutputNameTest, NamesAnOutputByItsTimeNumberNameAndContents)
{
    const QDateTime recorded = QDateTime(QDate(2024, 5, 1), QTime(9, 15, 30), QTimeZone::systemTimeZone());
    const ExportOutputName numbered{QStringLiteral("cam"), recorded, 61.4, 3, QStringLiteral("intro")};
    EXPECT_EQ(numbered.video(ExportFormat::mp4).name, "cam_091631-3-intro.mp4");
    EXPECT_EQ(numbered.video(ExportFormat::mov).name, "cam_091631-3-intro.mov");
    EXPECT_EQ(numbered.audio(QStringLiteral("aac")).name, "cam_091631-3-intro.aac");
    EXPECT_EQ(numbered.audio(QStringLiteral("pcm_s16le")).name, "cam_091631-3-intro.wav");

    // Alone and unnamed; a recording without a time, a sound not known yet.
    const ExportOutputName alone{QStringLiteral("clip"), QDateTime(), 12, std::nullopt, std::nullopt};
    EXPECT_EQ(alone.video(ExportFormat::mp4).name, "clip_000000.mp4");
    EXPECT_EQ(alone.audio(QString()).name, "clip_000000.audio");
    EXPECT_EQ(ExportOutputName::audioExtension(QString()), ".audio");
    EXPECT_EQ(ExportOutputName::audioExtension(QStringLiteral("vorbis")), ".ogg");
}
