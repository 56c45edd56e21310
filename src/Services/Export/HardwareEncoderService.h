#pragma once

#include "Platform/ToolLocator.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class QThreadPool;

// Answers whether a hardware video encoder works with the installed ffmpeg on this
// machine: the encoder must appear in "ffmpeg -encoders" and must encode one tiny
// synthetic frame. On Linux the local hardware engine is VA-API ("h264_vaapi",
// "hevc_vaapi", encoding through the render device with "hwupload"); NVENC, QSV and AMF
// encoders are tried with a plain software-frame test encode. Answers are cached per
// "<ffmpeg path>|<encoder>" for the life of the service, false answers included.
//
// Asks are served one at a time, off the calling thread; a second ask waits for the
// probe in progress and then reads the cache. Every probe process is time-limited
// (a time-out answers false), so a hung ffmpeg cannot hold callers forever.
class HardwareEncoderService
{
public:
    struct Options {
        // The VA-API render device; without it VA-API encoders are unavailable.
        QString vaapiDevice = QStringLiteral("/dev/dri/renderD128");
        // Bound on each probe process (the encoder listing and the test encode).
        int processTimeoutMs = 10000;
    };

    explicit HardwareEncoderService(ToolLocator toolLocator);
    HardwareEncoderService(ToolLocator toolLocator, Options options);
    // Waits for a probe in progress (bounded by the process time-out).
    ~HardwareEncoderService();

    // Whether the encoder of this ffmpeg name ("h264_vaapi", "hevc_nvenc", …) works here.
    QCoro::Task<bool> isEncoderAvailable(QString encoderName);
    // The same for the H.264 encoder of the local hardware engine (h264EncoderName()).
    QCoro::Task<bool> isH264HardwareEncodingAvailable();

    // "h264_vaapi".
    static QString h264EncoderName();

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThreadPool> m_pool;
};
