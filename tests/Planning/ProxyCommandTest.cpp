/*
 * Checks the ffmpeg command that makes a proxy, in its software and VAAPI forms, and that the
 * settings and parameters shown to the user agree with it. The first test fixes both argument
 * lists in full, order included. The second takes the command as the reference and looks up each
 * displayed value in it.
 */
#include "Planning/ProxyCommand.h"

#include <gtest/gtest.h>

TEST(ProxyCommandTest, ProxyArgumentsForSoftwareAndVaapi)
{
    // The height is cut to an even number and capped at 720, so a source 481 high gives 480 and
    // one 1080 high gives 720; -2 keeps the width even as well. The output name ends in .part,
    // which tells ffmpeg no container, hence the explicit -f mp4.
    EXPECT_EQ(ProxyCommand::arguments("/v/a.mov", "/v/kadrel-data/a/a_proxy.mp4.part", false),
              QStringList({"-y", "-noautorotate", "-i", "/v/a.mov", "-vf", "scale=-2:'min(720,trunc(ih/2)*2)'", "-c:v", "libx264", "-crf", "28",
                           "-preset", "ultrafast", "-profile:v", "high", "-pix_fmt", "yuv420p", "-c:a", "aac",
                           "-b:a", "160k", "-movflags", "+faststart", "-nostats", "-progress", "pipe:2", "-f", "mp4",
                           "/v/kadrel-data/a/a_proxy.mp4.part"}));
    // Scaling runs in software, so the frames are turned into nv12 and uploaded before h264_vaapi
    // can take them. This form is steered by bitrate and has no CRF or preset.
    EXPECT_EQ(ProxyCommand::arguments("/v/a.mov", "/t.part", true),
              QStringList({"-y", "-noautorotate", "-i", "/v/a.mov", "-vf",
                           "scale=-2:'min(720,trunc(ih/2)*2)',format=nv12,hwupload",
                           "-vaapi_device", "/dev/dri/renderD128", "-c:v", "h264_vaapi", "-b:v", "2500k",
                           "-profile:v", "high", "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart",
                           "-nostats", "-progress", "pipe:2", "-f", "mp4", "/t.part"}));
}

// The settings the progress window shows and the arguments it lists are the
// command's own: each value shown is the one the command passes to ffmpeg.
TEST(ProxyCommandTest, TheProgressWindowDescribesTheCommandThatRuns)
{
    for (const bool hardware : {false, true}) {
        SCOPED_TRACE(hardware);
        const QStringList arguments = ProxyCommand::arguments("/v/a.mov", "/t.part", hardware);
        // True when the first occurrence of the option is directly followed by the value; an
        // option that is absent or comes last gives false.
        const auto passes = [&](const QString &option, const QString &value) {
            const qsizetype at = arguments.indexOf(option);
            return at >= 0 && at + 1 < arguments.size() && arguments.at(at + 1) == value;
        };
        const SegmentExportSettings s = ProxyCommand::settings(hardware);
        EXPECT_EQ(s.type, ExportType::proxy);
        EXPECT_EQ(s.format, ExportFormat::mp4);
        EXPECT_EQ(s.useHardwareEncoder, hardware);
        if (hardware) {
            const auto engine = s.selectedHardware();
            // The assertions on optionals end the test before an empty one would be dereferenced
            // below.
            ASSERT_TRUE(engine);
            EXPECT_EQ(engine->mode, HardwareControlMode::bitrate);
            ASSERT_TRUE(engine->bitrateMbps);
            // Megabits become whole kilobits: 2.5 gives "2500k", the form used in the command.
            EXPECT_TRUE(passes("-b:v", QString::number(qRound64(*engine->bitrateMbps * 1000)) + "k"));
            EXPECT_FALSE(s.preset);
        } else {
            EXPECT_EQ(s.rateControlMode, RateControlMode::crf);
            ASSERT_TRUE(s.crf && s.preset);
            EXPECT_TRUE(passes("-crf", QString::number(*s.crf)));
            EXPECT_TRUE(passes("-preset", rawValue(*s.preset)));
        }
        // The listed arguments are the command's, in its order.
        const QStringList listed = ProxyCommand::progressParams(hardware);
        // An empty list has no first element to search for.
        ASSERT_FALSE(listed.isEmpty());
        const qsizetype from = arguments.indexOf(listed.constFirst());
        ASSERT_GE(from, 0);
        // The list must appear as one unbroken run, so a parameter that is missing, added or moved
        // within it fails here.
        EXPECT_EQ(arguments.mid(from, listed.size()), listed);
    }
}
