/*
 * Drives the hardware encoder check mostly against shell scripts posing as ffmpeg, so that the
 * answers do not depend on the machine. The main script logs its arguments in the fixture's
 * temporary directory, and the tests compare and count those lines to learn which processes were
 * started. For a new encoder name the expected path is a listing, then a short test encode if the
 * name is listed, then a remembered answer. The last test asks the real ffmpeg and is skipped
 * where a render device exists.
 */
#include "Platform/ToolLocatorCheck.h"
#include "Services/Export/HardwareEncoderService.h"

#include "support/AsyncTest.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class HardwareEncoderServiceTest : public ::testing::Test
{
protected:
    // A fake ffmpeg: every run appends its arguments as one line to "runs"; the
    // encoder listing prints `listing`; any other run exits with `encodeStatus`.
    ToolLocator fakeFfmpeg(const QString &listing, int encodeStatus)
    {
        // The second argument tells the runs apart: the listing is called as "-hide_banner
        // -encoders", while a test encode has another option there. The path and the listing are
        // filled in by one call, so a percent sign in the first is not taken for a placeholder of
        // the second.
        const QString tool = TestMedia::writeScript(
            m_dir.filePath("ffmpeg"),
            QString("echo \"$*\" >> '%1'\n"
                    "if [ \"$2\" = \"-encoders\" ]; then printf '%s\\n' '%2'; exit 0; fi\n"
                    "exit %3\n")
                .arg(runsPath(), listing)
                .arg(encodeStatus));
        return ToolLocator(tool, tool, std::nullopt, ToolSource::userDirectory);
    }

    QStringList runs() const
    {
        QFile file(runsPath());
        // No log yet means that nothing was run, which reads as an empty list.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QString runsPath() const { return m_dir.filePath("runs"); }
    QString existingDevice()
    {
        // An ordinary empty file is enough as a device here, since the fake ffmpeg never opens it.
        QFile device(m_dir.filePath("renderD128"));
        EXPECT_TRUE(device.open(QIODevice::WriteOnly));
        return device.fileName();
    }

    // Each test gets its own fixture object, and with it a fresh directory and an empty log.
    QTemporaryDir m_dir;
};

const char *listing = " V..... h264_vaapi           H.264/AVC (VAAPI) (codec h264)\n"
                      " V..... hevc_nvenc           NVIDIA NVENC hevc encoder (codec hevc)";

} // namespace

TEST_F(HardwareEncoderServiceTest, AnUnlistedEncoderIsUnavailableWithoutATestEncodeAndIsCached)
{
    // Status 0 would let a test encode succeed, so the refusal can only come from the listing.
    HardwareEncoderService service(fakeFfmpeg(listing, 0));
    EXPECT_FALSE(AsyncTest::run(service.isEncoderAvailable("hevc_vaapi")));
    EXPECT_EQ(runs(), QStringList{"-hide_banner -encoders"});
    EXPECT_FALSE(AsyncTest::run(service.isEncoderAvailable("hevc_vaapi")));
    // Still one run: the negative answer was remembered too.
    EXPECT_EQ(runs().size(), 1);
}

TEST_F(HardwareEncoderServiceTest, OtherEnginesUseAPlainTestEncodeWhoseStatusDecides)
{
    {
        HardwareEncoderService service(fakeFfmpeg(listing, 1));
        EXPECT_FALSE(AsyncTest::run(service.isEncoderAvailable("hevc_nvenc")));
        EXPECT_FALSE(AsyncTest::run(service.isEncoderAvailable("hevc_nvenc")));
        // One listing and one encode; the second question started neither.
        ASSERT_EQ(runs().size(), 2);
        EXPECT_EQ(runs().at(1), "-hide_banner -f lavfi -i color=c=black:s=128x72:d=0.1 -frames:v 1 -c:v hevc_nvenc "
                                "-b:v 100k -pix_fmt yuv420p -f null -");
    }
    // Both services log to the same file, so it is emptied to let the count below start from zero.
    // A new service is needed as well, because the first remembers its refusal.
    QFile::remove(runsPath());
    HardwareEncoderService service(fakeFfmpeg(listing, 0));
    EXPECT_TRUE(AsyncTest::run(service.isEncoderAvailable("hevc_nvenc")));
    // A name inside a longer listed name passes the listing and is decided by the encode.
    EXPECT_TRUE(AsyncTest::run(service.isEncoderAvailable("nvenc")));
    // Two names at two runs each: the listing is fetched again for a name not asked before.
    EXPECT_EQ(runs().size(), 4);
}

TEST_F(HardwareEncoderServiceTest, VaapiNeedsARenderDeviceAndUploadsFramesToIt)
{
    {
        HardwareEncoderService::Options options;
        options.vaapiDevice = m_dir.filePath("no-such-device");
        HardwareEncoderService service(fakeFfmpeg(listing, 0), options);
        EXPECT_FALSE(AsyncTest::run(service.isH264HardwareEncodingAvailable()));
        // The encoder is listed and an encode would succeed, so the absent device alone decides.
        // The single run is the listing.
        EXPECT_EQ(runs().size(), 1) << "no test encode without a device";
    }
    QFile::remove(runsPath());
    HardwareEncoderService::Options options;
    options.vaapiDevice = existingDevice();
    HardwareEncoderService service(fakeFfmpeg(listing, 0), options);
    EXPECT_TRUE(AsyncTest::run(service.isEncoderAvailable("h264_vaapi")));
    ASSERT_EQ(runs().size(), 2);
    // VAAPI encoders take frames in GPU memory, hence the conversion to nv12 and the upload in
    // place of the plain pixel format used for other engines.
    EXPECT_EQ(runs().at(1), QString("-hide_banner -vaapi_device %1 -f lavfi -i color=c=black:s=128x72:d=0.1 "
                                    "-frames:v 1 -vf format=nv12,hwupload -c:v h264_vaapi -b:v 100k -f null -")
                                .arg(options.vaapiDevice));
}

TEST_F(HardwareEncoderServiceTest, ConcurrentAsksProbeOnce)
{
    HardwareEncoderService service(fakeFfmpeg(listing, 0));
    auto both = [&]() -> QCoro::Task<std::pair<bool, bool>> {
        // QCoro tasks start running when they are called, so the second question arrives while the
        // first is still being probed. Awaiting the first before asking again would only test the
        // cache.
        auto first = service.isEncoderAvailable("hevc_nvenc");
        auto second = service.isEncoderAvailable("hevc_nvenc");
        const bool a = co_await first;
        const bool b = co_await second;
        co_return std::pair{a, b};
    };
    EXPECT_EQ(AsyncTest::run(both()), std::pair(true, true));
    // A listing and one encode shared by both; separate probes would have made four runs.
    EXPECT_EQ(runs().size(), 2);
}

TEST_F(HardwareEncoderServiceTest, ToolsThatFailOrHangAnswerFalse)
{
    const ToolLocator missing(m_dir.filePath("missing"), m_dir.filePath("missing"), std::nullopt,
                              ToolSource::userDirectory);
    EXPECT_FALSE(AsyncTest::run(HardwareEncoderService(missing).isEncoderAvailable("hevc_nvenc")));

    // With exec the sleep replaces the shell, so ending the process ends the sleep too and leaves
    // no child holding the output open.
    const QString hung = TestMedia::writeScript(m_dir.filePath("hung"), "exec sleep 30\n");
    HardwareEncoderService::Options options;
    options.processTimeoutMs = 300;
    HardwareEncoderService service(ToolLocator(hung, hung, std::nullopt, ToolSource::userDirectory), options);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(AsyncTest::run(service.isEncoderAvailable("hevc_nvenc")));
    EXPECT_LT(timer.elapsed(), 20000); // well before the hung tool's 30 s

    // The octal escape prints a byte that is not valid UTF-8. The name is in the output and the
    // script exits with 0, so the false answer shows that an undecodable listing counts as a
    // failure.
    const QString notUtf8 = TestMedia::writeScript(m_dir.filePath("binary"), "printf 'hevc_nvenc \\377\\n'\n");
    EXPECT_FALSE(AsyncTest::run(HardwareEncoderService(ToolLocator(notUtf8, notUtf8, std::nullopt,
                                                                   ToolSource::userDirectory))
                                    .isEncoderAvailable("hevc_nvenc")));
}

TEST_F(HardwareEncoderServiceTest, RealFfmpegWithoutARenderDeviceHasNoVaapi)
{
    // With a device present the answers would depend on its driver and hardware.
    if (QFileInfo::exists("/dev/dri/renderD128"))
        GTEST_SKIP() << "this machine has a render device";
    const ToolLocatorCheck check = ToolLocator::check(std::nullopt, true);
    ASSERT_TRUE(check.locator);
    HardwareEncoderService service(*check.locator);
    EXPECT_FALSE(AsyncTest::run(service.isH264HardwareEncodingAvailable()));
    EXPECT_FALSE(AsyncTest::run(service.isEncoderAvailable("hevc_vaapi")));
    // VideoToolbox belongs to Apple's systems, so an ffmpeg built for Linux does not offer it.
    EXPECT_FALSE(AsyncTest::run(service.isEncoderAvailable("h264_videotoolbox")));
}
