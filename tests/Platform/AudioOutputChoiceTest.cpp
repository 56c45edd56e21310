/*
 * Checks when mpv is to be given its null audio output. Each case lays out empty files under a
 * temporary root and passes that root with a matching environment to mpvAudioOutput, so the sound
 * setup of the machine running the test has no say. A sign of a way to play sound, as a file or as
 * a variable, gives an empty choice; without one the choice is "null".
 */
#include "Platform/AudioOutputChoice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct Case {
    const char *name;
    // Files made under the fake root ("runtime/..." under XDG_RUNTIME_DIR, "home/..." under HOME).
    QStringList files;
    // Extra environment variables, "NAME=value".
    QStringList environment;
    // Empty when the function should name no output.
    QString expected;
};

class AudioOutputChoiceTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(AudioOutputChoiceTest, NullOutputOnlyWhereNothingCanPlaySound)
{
    const Case &c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir top(root.path());
    for (const QString &file : c.files) {
        const QString path = top.filePath(file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    // Starts empty, so sound variables of the host cannot change the result.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), top.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("HOME"), top.filePath(QStringLiteral("home")));
    // Split at the first "=", so a value may hold further ones.
    for (const QString &pair : c.environment)
        environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));

    EXPECT_EQ(AudioOutputChoice::mpvAudioOutput(environment, root.path()), c.expected) << c.name;
}

const QString null = QStringLiteral("null");

// Test names allow only letters, digits and underscores, so the index names the case and the
// readable name appears in the failure text.
INSTANTIATE_TEST_SUITE_P(
    Machines, AudioOutputChoiceTest,
    ::testing::Values(
        Case{"nothing at all", {}, {}, null},
        Case{"only a capture device and the control node", {"dev/snd/pcmC0D0c", "dev/snd/controlC0"}, {}, null},
        Case{"ALSA playback device", {"dev/snd/pcmC0D0p"}, {}, {}},
        Case{"PipeWire socket", {"runtime/pipewire-0"}, {}, {}},
        Case{"PulseAudio socket", {"runtime/pulse/native"}, {}, {}},
        Case{"system-wide PulseAudio", {"run/pulse/native"}, {}, {}},
        Case{"ALSA configured by the system", {"etc/asound.conf"}, {}, {}},
        Case{"ALSA configured by the user", {"home/.asoundrc"}, {}, {}},
        Case{"JACK server", {"dev/shm/jack_default_0"}, {}, {}},
        Case{"PulseAudio server named", {}, {"PULSE_SERVER=tcp:10.0.0.2"}, {}},
        Case{"PipeWire remote named", {}, {"PIPEWIRE_REMOTE=pipewire-1"}, {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return "case" + std::to_string(info.index); });

} // namespace
