#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class ConfigStore;
class CutPointStore;
class FileDialogService;
class LandscapePanelStore;
class SubtitleStore;
class ToastStore;
class QWidget;
class VideoStore;

// What the subtitle panel's views read and call. The file dialogs may be
// null (nothing opens); the other stores are expected.
struct SubtitlePanelEnvironment {
    QPointer<SubtitleStore> subtitleStore;
    QPointer<CutPointStore> cutPointStore;
    QPointer<VideoStore> videoStore;
    QPointer<ConfigStore> configStore;
    QPointer<ToastStore> toastStore;
    QPointer<LandscapePanelStore> landscapePanelStore;
    FileDialogService *fileDialogs = nullptr;
    // Asks for a recognition of the open video (readiness check, then a
    // confirmation over the given widget when marks would be replaced).
    // Null: the panel offers no recognition.
    std::function<void(QWidget *parent)> requestRecognition;
};
