#pragma once

#include <QString>

// Files as real recorders, phones and joined downloads make them, made at
// test time with ffmpeg (and, for a joined download, by joining two files
// byte for byte). Each returns false, having failed the test, when ffmpeg does.
namespace OddMedia {

// A Matroska file (H.264 with B-frames, 25 fps, AAC, 160x120) whose video and sound
// timestamps run to 2.24 s and then start again from 0 for another 2.24 s,
// as a recorder that restarted its clock writes them.
bool jumpingMatroska(const QString &path);
// Two MPEG-TS recordings of 2.24 s joined into one file, the second with a
// blue picture and a higher tone: its clock starts again where it begins.
bool jumpingTransportStream(const QString &path);
// The same, long: 100 s of a recording (TestMedia::makeLongClip) and 30 s of
// a tinted one whose clock starts again 5 s before the first one ended.
bool lateJumpingTransportStream(const QString &path);
// H.264 at 20 fps with MP3 sound, coded with periodic intra refresh: its
// keyframes (every 2 s) are recovery points, not pictures that decode on
// their own, so decoding that starts at one shows no clean picture for the
// frames after it.
bool intraRefreshMp4(const QString &path, double seconds = 10);
// A 30 fps screencast (H.264 without B-frames) whose first two frames lean
// on a picture the file lacks: ffmpeg decodes 270 of its 272 frames, from
// its third. An MP4, or the container the extension of `path` names
// (Matroska, whose file has no index of its frames).
bool damagedStartMp4(const QString &path);
// H.264 High 4:4:4 Predictive at 20 fps with MP3 sound whose index calls
// pictures keyframes that do not decode on their own: its sync samples are
// the first picture and the P-frames at 3.8 s and 7.25 s, each the one after
// a picture that decodes alone (which the index does not list).
bool falseKeyframesMp4(const QString &path);
// H.264 High 4:4:4 Predictive at 20 fps with MP3 sound whose keyframes (0,
// 3.8 and 7.25 s) are all IDR pictures, but whose coding changes at 3.8 s
// with parameter sets sent there in the stream alone (not again at 7.25 s,
// nor in the file's header): decoded from its start it is clean, decoded
// from 7.25 s none of its pictures is.
bool headersInStreamMp4(const QString &path);
// A phone's variable frame rate: 30 fps on average, each frame up to 6 ms
// off the grid, in a 90 kHz time scale, H.264 with B-frames and AAC.
bool variableRateMp4(const QString &path, double seconds = 6);
// MPEG-2 program streams as DVD and SVCD recorders write them (3 s, 25 fps,
// 160x120, two B-frames between references, MP2 sound): a picture carries a
// time (PTS) only when it begins a packet of the stream, and the small
// pictures here share packets, so a tenth or more of them carry none.
bool dvdProgramStream(const QString &path);
bool svcdProgramStream(const QString &path);
// A 25 fps 160x120 QuickTime MOV (H.264, keyframes every 25 frames) whose index
// lists 51 frames, the last of which was cut off in the writing: its bytes
// end with the file halfway through it, and no decoder shows it.
bool movWithLastFrameCutOff(const QString &path);
// A QuickTime MOV as older cameras write it: MJPEG at 25 fps (every picture a
// keyframe), 160x120, with MP2 sound, 4 s.
bool mjpegMov(const QString &path);
// A variable frame rate MOV whose sound track comes first (track 1 sound,
// track 2 video), as some recorders write them: 30 fps on average, each
// frame up to 12 ms off the grid in a 90 kHz time scale, H.264 with B-frames
// and AAC, 4 s.
bool variableRateMovSoundFirst(const QString &path);
// A variable-rate MOV whose video track's duration ends before its last
// frame is shown: 90 pictures, the last at 3.933 s of a track said to run 3.898 s.
bool variableRateMovEndingBeforeItsLastFrame(const QString &path);

} // namespace OddMedia
