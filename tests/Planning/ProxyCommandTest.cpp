#include "Planning/ProxyCommand.h"

#include <gtest/gtest.h>

TEST(ProxyCommandTest, ProxyArgumentsForSoftwareAndVaapi)
{
    EXPECT_EQ(ProxyCommand::arguments("/v/a.mov", "/v/kadrel-data/a/a_proxy.mp4.part", false),
              QStringList({"-y", "-noautorotate", "-i", "/v/a.mov", "-vf", "scale=-2:'min(720,trunc(ih/2)*2)'", "-c:v", "libx264", "-crf", "28",
                           "-preset", "ultrafast", "-profile:v", "high", "-pix_fmt", "yuv420p", "-c:a", "aac",
                           "-b:a", "160k", "-movflags", "+faststart", "-nostats", "-progress", "pipe:2", "-f", "mp4",
                           "/v/kadrel-data/a/a_proxy.mp4.part"}));
    EXPECT_EQ(ProxyCommand::arguments("/v/a.mov", "/t.part", true),
              QStringList({"-y", "-noautorotate", "-i", "/v/a.mov", "-vf",
                           "scale=-2:'min(720,trunc(ih/2)*2)',format=nv12,hwupload",
                           "-vaapi_device", "/dev/dri/renderD128", "-c:v", "h264_vaapi", "-b:v", "2500k",
                           "-profile:v", "high", "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart",
                           "-nostats", "-progress", "pipe:2", "-f", "mp4", "/t.part"}));
}
