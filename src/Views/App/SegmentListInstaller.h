#pragma once

#include <QString>

#include <functional>

class AppDependencies;
class ReadyRootView;

namespace SegmentListInstaller {

// Puts the segment list beside the player: one panel for the landscape
// arrangement (with its header) and one for the portrait section, sharing
// one controller so follow scrolling and dialogs happen once.
void install(ReadyRootView *root, AppDependencies &dependencies,
             std::function<void(const QString &windowId)> openWindow);

} // namespace SegmentListInstaller
