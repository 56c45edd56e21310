#pragma once

#include "Foundation/KeyPress.h"
#include "Models/Config/Shortcuts.h"
#include "Models/Config/ShortcutSlot.h"
#include "Stores/Segment/CutPointStore.h"

#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class ConfigStore;
class KeyEventCapture;
class ToastStore;
class VideoStore;

// What a key press of the main window does, once the interface layer has
// ruled out the places where shortcuts never act (other windows, dialogs,
// text being edited): the temporary handlers of a KeyEventCapture first,
// then the fixed keys (Space, Esc, Shift+Z, Shift+S, 1–5, Cmd+F/D and
// Shift+Cmd+F/D; Cmd is Ctrl here), then the twelve configurable slots.
// A Cmd combination fires a slot bound to exactly it, unless it is one of the
// application's own keys (ShortcutConflictAnalyzer::fixedShortcuts: Undo,
// Copy, Quit, …), which keep it; every other one passes on to the menus.
// Every other key is consumed, so plain keys never reach the controls of the
// main window.
//
// Slots are compared in canonical form (ShortcutConflictAnalyzer::normalize),
// the same form the conflict analysis uses: "K", " k" and "k" all fire on K,
// "shift+x" fires on Shift+X, "ctrl+k" on Ctrl+K. A slot with no modifiers
// also fires with Shift, Super or Alt held (never with Ctrl) unless a slot
// names that exact combination. A
// stored text no press can produce (control characters, a modifier alone,
// several keys) simply never fires.
//
// The stores are held weakly; an action on a store that is gone does
// nothing, the press is still consumed. Interface thread only.
class ShortcutDispatcher
{
public:
    struct Context {
        // A sheet or in-window dialog is attached to the window: Esc is its own.
        bool sheetAttached = false;
    };

    // The outcome of looking at a press, before anything is done.
    struct Decision {
        enum class Kind {
            passOn,               // the press goes to the focused control or the menus
            consume,              // swallowed without action
            markCurrentExport,    // Cmd+F
            markCurrentDiscarded, // Cmd+D
            markPreviousExport,   // Shift+Cmd+F
            markPreviousDiscarded,// Shift+Cmd+D
            cancelMoveMode,       // Esc while a cut point is being moved
            toggleZoom,           // Shift+Z
            moveNearestCutPoint,  // Shift+S
            speedPreset,          // 1–5
            togglePlay,           // Space
            slot,                 // a configurable slot
        };
        Kind kind = Kind::passOn;
        int speedPresetIndex = -1;        // speedPreset: from 0
        std::optional<ShortcutSlot> slot; // slot

        // Something happens (beyond swallowing the press).
        bool acts() const { return kind != Kind::passOn && kind != Kind::consume; }
        bool consumes() const { return kind != Kind::passOn; }

        friend bool operator==(const Decision &, const Decision &) = default;
    };

    // `videoStore` and `cutPointStore` are expected; the configuration
    // (default keys without it) and toast stores may be null.
    ShortcutDispatcher(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                       ToastStore *toastStore, KeyEventCapture *capture = nullptr);

    // The handlers, then decide() and perform(); true when the press is consumed.
    bool handle(const KeyPress &press, const Context &context);
    bool handle(const KeyPress &press) { return handle(press, Context()); }
    // What the press would do now; changes nothing and asks no handler.
    Decision decide(const KeyPress &press, const Context &context) const;
    Decision decide(const KeyPress &press) const { return decide(press, Context()); }
    // Carries out a decision made by decide().
    void perform(const Decision &decision);

    // The bindings in use: the configuration's, or the defaults without one.
    Shortcuts shortcuts() const;

    // The warning for an outcome of moving the nearest cut point to the playhead; none on success.
    static std::optional<QString> moveNearestMessage(CutPointStore::MoveNearestCutPointOutcome outcome,
                                                     const Shortcuts &shortcuts);
    // The refusal while a cut point is being moved, naming the key that ends the move.
    static QString finishMoveEditingMessage(const Shortcuts &shortcuts);
    // Why a cut at the playhead was refused; none when it was made, or when
    // there is no video to cut.
    static std::optional<QString> addCutPointMessage(CutPointStore::AddCutPointOutcome outcome);

private:
    std::optional<ShortcutSlot> matchSlot(const KeyPress &press) const;
    void performSlot(ShortcutSlot slot);
    void warn(const QString &message);
    void showMarkToast(const CutPointStore::SegmentMarkOutcome &outcome);

    QPointer<VideoStore> m_video;
    QPointer<CutPointStore> m_cuts;
    QPointer<ConfigStore> m_config;
    QPointer<ToastStore> m_toasts;
    KeyEventCapture *m_capture = nullptr;

    // The canonical texts of the bindings last read, in dispatch order.
    mutable std::optional<Shortcuts> m_normalizedFor;
    mutable std::array<QString, 12> m_normalized;
};
