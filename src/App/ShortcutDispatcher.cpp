/*
 * Turns a key press into at most one action on the video, cut point or configuration store.
 * handle() offers the press to the capture, then decide() picks a Decision without touching a
 * store and perform() carries it out, passing slots on to performSlot(). The order of the tests in
 * decide() is the order of priority, so a fixed key wins over a slot bound to it. Outcomes
 * reported by the cut point store become localized texts, shown through warn(). Between presses
 * only the normalized bindings are kept, and matchSlot() rebuilds them when the bindings differ.
 */
#include "App/ShortcutDispatcher.h"

#include "Foundation/KeyEventCapture.h"
#include "Localization/L10nKeys/Message.h"
#include "Localization/L10nRuntime.h"
#include "Models/Config/ShortcutConflictAnalyzer.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"

namespace {

// The slots in the order a press is matched against them.
constexpr std::array<ShortcutSlot, 12> dispatchOrder{
    ShortcutSlot::togglePlay,     ShortcutSlot::fastForward,   ShortcutSlot::rewind,
    ShortcutSlot::addCutPoint,    ShortcutSlot::previousFrame, ShortcutSlot::nextFrame,
    ShortcutSlot::decreaseSpeed,  ShortcutSlot::increaseSpeed, ShortcutSlot::undoCutPoint,
    ShortcutSlot::previousSegment, ShortcutSlot::nextSegment,  ShortcutSlot::customFunction,
};

using Kind = ShortcutDispatcher::Decision::Kind;

// Sets the kind alone: the preset index stays -1 and the slot empty, so two decisions of a kind
// without such data compare equal.
ShortcutDispatcher::Decision decision(Kind kind)
{
    ShortcutDispatcher::Decision d;
    d.kind = kind;
    return d;
}

// The key piece of a press in the spelling of canonical texts.
QString keyPiece(const QString &text)
{
    // A blank needs a name because surrounding blanks do not count in a binding (" k" equals "k").
    if (text == u" ")
        return QStringLiteral("space");
    // Matters for Ctrl combinations tested against the fixed keys; matchSlot() turns a control
    // character away before it asks for the piece.
    if (text == QString(QChar(KeyPress::escapeCharacter)))
        return QStringLiteral("esc");
    return text;
}

} // namespace

// The capture is kept as a raw pointer, unlike the stores, whose QPointer members become null when
// the object is destroyed. It must therefore outlive the dispatcher or be null.
ShortcutDispatcher::ShortcutDispatcher(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                                       ToastStore *toastStore, KeyEventCapture *capture)
    : m_video(videoStore), m_cuts(cutPointStore), m_config(configStore), m_toasts(toastStore), m_capture(capture)
{
}

// Read anew for each match rather than stored once, so a changed binding counts from the next
// press without any notification.
Shortcuts ShortcutDispatcher::shortcuts() const
{
    return m_config ? m_config->shortcuts() : Shortcuts();
}

bool ShortcutDispatcher::handle(const KeyPress &press, const Context &context)
{
    if (m_capture && m_capture->handle(press))
        return true;
    // The result depends on the decision alone, not on what perform() managed to do, so a press
    // whose store is gone does not fall through to a control.
    const Decision d = decide(press, context);
    perform(d);
    return d.consumes();
}

ShortcutDispatcher::Decision ShortcutDispatcher::decide(const KeyPress &press, const Context &context) const
{
    // Comes before the Ctrl and Esc tests, so without a video store those presses are consumed too
    // and do not reach the menus.
    if (!m_video || press.text.isEmpty())
        return decision(Kind::consume);
    const QString &key = press.text;
    const bool fOrD = key == u"f" || key == u"d";

    // Segment marks: Cmd alone on the segment at the playhead, Shift+Cmd on the one before.
    if (fOrD && press.holdsOnly(KeyPress::command)) {
        if (!m_cuts)
            return decision(Kind::consume);
        return decision(key == u"f" ? Kind::markCurrentExport : Kind::markCurrentDiscarded);
    }
    // Exact modifier sets keep the marks apart: Ctrl+F meets the test above and Shift+Ctrl+F this
    // one, while Ctrl+Alt+F meets neither and goes on to the general Ctrl branch.
    if (fOrD && press.holdsOnly(KeyPress::shift | KeyPress::command)) {
        if (!m_cuts)
            return decision(Kind::consume);
        return decision(key == u"f" ? Kind::markPreviousExport : Kind::markPreviousDiscarded);
    }
    // A Ctrl combination the user bound acts, unless it is one of the
    // application's own keys (the settings warn of such a binding); every
    // other one belongs to the menus.
    if (press.isHeld(KeyPress::command)) {
        if (ShortcutConflictAnalyzer::isFixed(ShortcutConflictAnalyzer::canonical(press.modifiers, keyPiece(key))))
            return decision(Kind::passOn);
        // With Ctrl held only an exact binding can match: a slot on "k" does not fire for Ctrl+K,
        // which then passes on to the menus.
        if (const auto slot = matchSlot(press)) {
            Decision d = decision(Kind::slot);
            d.slot = slot;
            return d;
        }
        return decision(Kind::passOn);
    }

    if (key == QString(QChar(KeyPress::escapeCharacter))) {
        // Esc is consumed only when there is a move to cancel; otherwise it goes on to whatever
        // has the focus.
        if (!context.sheetAttached && m_cuts && m_cuts->isCutPointEditMode())
            return decision(Kind::cancelMoveMode);
        return decision(Kind::passOn);
    }

    // Ctrl has already returned above, so Shift may come with Alt or Super here. The letter is
    // compared in lower case although Shift is held, so the press must carry it that way. Other
    // Shift combinations go on to the tests below.
    if (press.isHeld(KeyPress::shift)) {
        if (key == u"z")
            return decision(Kind::toggleZoom);
        if (key == u"s")
            return decision(m_cuts ? Kind::moveNearestCutPoint : Kind::consume);
    }

    // Modifiers are not looked at, so Shift+3 picks a preset just as 3 does, and a slot bound to
    // such a digit without Ctrl is not reached.
    if (key.size() == 1 && key.front() >= u'1' && key.front() <= u'5') {
        if (!m_config)
            return decision(Kind::consume);
        Decision d = decision(Kind::speedPreset);
        // Counts from zero: "1" gives 0, "3" gives 2 and "5" gives 4.
        d.speedPresetIndex = key.front().unicode() - u'1';
        return d;
    }

    if (key == u" ")
        return decision(Kind::togglePlay);

    if (const auto slot = matchSlot(press)) {
        Decision d = decision(Kind::slot);
        d.slot = slot;
        return d;
    }
    // Unmatched keys end here instead of passing on, which keeps a plain letter from operating a
    // focused control.
    return decision(Kind::consume);
}

std::optional<ShortcutSlot> ShortcutDispatcher::matchSlot(const KeyPress &press) const
{
    // A control character is no key a slot can name.
    for (QChar c : press.text) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    const Shortcuts bindings = shortcuts();
    // Normalizing twelve texts for each press would be wasted work, so they are redone only when
    // the bindings differ from those last seen. The cache members are mutable because decide() is
    // const.
    if (!m_normalizedFor || *m_normalizedFor != bindings) {
        for (std::size_t i = 0; i < dispatchOrder.size(); ++i)
            m_normalized[i] = ShortcutConflictAnalyzer::normalize(ShortcutSlots::value(dispatchOrder[i], bindings));
        m_normalizedFor = bindings;
    }

    const QString piece = keyPiece(press.text);
    const QString exact = ShortcutConflictAnalyzer::canonical(press.modifiers, piece);
    // Looks through all slots for the exact combination before the looser pass below, so with "k"
    // and "shift+k" both bound, Shift+K fires the second. When two slots share a binding, the one
    // earlier in dispatchOrder wins.
    for (std::size_t i = 0; i < dispatchOrder.size(); ++i) {
        if (m_normalized[i] == exact)
            return dispatchOrder[i];
    }
    // A plain binding also answers with Shift, Super or Alt held (not with
    // Ctrl, whose combinations are the menus' unless bound as such).
    if (press.modifiers != 0 && !press.isHeld(KeyPress::command)) {
        // For example, Shift+K with only "k" bound misses as "shift+k" above and matches here by
        // its piece "k". Without modifiers this pass would repeat the first, so it is skipped.
        for (std::size_t i = 0; i < dispatchOrder.size(); ++i) {
            if (m_normalized[i] == piece)
                return dispatchOrder[i];
        }
    }
    return std::nullopt;
}

// Checks the stores again although decide() did, because a decision may be carried out later, when
// a store is already gone.
void ShortcutDispatcher::perform(const Decision &d)
{
    switch (d.kind) {
    case Kind::passOn:
    case Kind::consume:
        return;
    case Kind::markCurrentExport:
        if (m_cuts)
            showMarkToast(m_cuts->toggleCurrentSegmentDefaultExport());
        return;
    case Kind::markCurrentDiscarded:
        if (m_cuts)
            showMarkToast(m_cuts->toggleCurrentSegmentDiscarded());
        return;
    case Kind::markPreviousExport:
        if (m_cuts)
            showMarkToast(m_cuts->togglePreviousSegmentDefaultExport());
        return;
    case Kind::markPreviousDiscarded:
        if (m_cuts)
            showMarkToast(m_cuts->togglePreviousSegmentDiscarded());
        return;
    case Kind::cancelMoveMode:
        if (m_cuts)
            m_cuts->cancelCutPointEditMode();
        return;
    case Kind::toggleZoom:
        if (m_video)
            m_video->toggleGlobalZoom();
        return;
    case Kind::moveNearestCutPoint:
        if (m_cuts) {
            // The current bindings go along because the refusal during a move names the key that
            // ends it.
            if (const auto message = moveNearestMessage(m_cuts->moveNearestCutPointToCurrentTime(), shortcuts()))
                warn(*message);
        }
        return;
    case Kind::speedPreset:
        if (m_config) {
            // A position past the stored presets leaves the active one; its name is shown all the same.
            m_config->switchSpeedPreset(d.speedPresetIndex);
            if (m_toasts)
                m_toasts->show(L10nRuntime::text(L10nKeys::Message::speedPreset,
                                                 {FormatArg(m_config->activeSpeedPresetDisplayName())}),
                               ToastStore::briefSeconds, ToastKind::info);
        }
        return;
    case Kind::togglePlay:
        if (m_video)
            m_video->togglePlay();
        return;
    case Kind::slot:
        // A slot decision built without a slot does nothing; dereferencing the empty optional
        // would be undefined.
        if (d.slot)
            performSlot(*d.slot);
        return;
    }
}

void ShortcutDispatcher::performSlot(ShortcutSlot slot)
{
    switch (slot) {
    case ShortcutSlot::togglePlay:
        if (m_video)
            m_video->togglePlay();
        return;
    case ShortcutSlot::fastForward:
        if (m_video)
            m_video->fastForward();
        return;
    case ShortcutSlot::rewind:
        if (m_video)
            m_video->rewind();
        return;
    case ShortcutSlot::addCutPoint:
        if (!m_cuts)
            return;
        // Tested before addCutPoint() is called, so no cut is tried while another is being moved;
        // the user is told which key ends the move instead.
        if (m_cuts->isCutPointEditMode())
            warn(finishMoveEditingMessage(shortcuts()));
        else if (const auto message = addCutPointMessage(m_cuts->addCutPoint()))
            warn(*message);
        return;
    // Both directions share the stop. togglePlay() is called only during playback, since here it
    // serves to stop the video and not to start it.
    case ShortcutSlot::previousFrame:
    case ShortcutSlot::nextFrame:
        if (!m_video)
            return;
        // A frame step shows a still frame: playback stops first.
        if (m_video->isPlaying())
            m_video->togglePlay();
        if (slot == ShortcutSlot::previousFrame)
            m_video->previousFrame();
        else
            m_video->nextFrame();
        return;
    case ShortcutSlot::decreaseSpeed:
        if (m_video)
            m_video->decreaseSpeed();
        return;
    case ShortcutSlot::increaseSpeed:
        if (m_video)
            m_video->increaseSpeed();
        return;
    // This is the key that finishMoveEditingMessage() names as ending a move, so the slot and that
    // message must change together.
    case ShortcutSlot::undoCutPoint:
        if (m_cuts)
            m_cuts->handleMoveCutPointShortcut();
        return;
    case ShortcutSlot::previousSegment:
        if (m_cuts)
            m_cuts->goToPreviousSegment();
        return;
    case ShortcutSlot::nextSegment:
        if (m_cuts)
            m_cuts->goToNextSegment();
        return;
    case ShortcutSlot::customFunction:
        if (m_cuts)
            m_cuts->toggleQuickCutPanel();
        return;
    }
}

// Without a toast store the text is dropped; by then the store has already acted or refused.
void ShortcutDispatcher::warn(const QString &message)
{
    if (m_toasts)
        m_toasts->show(message, ToastStore::briefSeconds, ToastKind::warning);
}

// The outcome brings its own text only for the toast kind; the other kinds are worded here. All of
// them appear in the warning style.
void ShortcutDispatcher::showMarkToast(const CutPointStore::SegmentMarkOutcome &outcome)
{
    using MarkKind = CutPointStore::SegmentMarkOutcome::Kind;
    switch (outcome.kind) {
    case MarkKind::toast:
        warn(outcome.text);
        return;
    case MarkKind::noCurrentSegment:
        warn(L10nRuntime::text(L10nKeys::Message::noCurrentSegment));
        return;
    case MarkKind::noPreviousSegment:
        warn(L10nRuntime::text(L10nKeys::Message::noPreviousSegment));
        return;
    case MarkKind::discardedSegment:
        warn(L10nRuntime::text(L10nKeys::Message::discardedSegment));
        return;
    }
}

std::optional<QString> ShortcutDispatcher::moveNearestMessage(CutPointStore::MoveNearestCutPointOutcome outcome,
                                                              const Shortcuts &shortcuts)
{
    using Outcome = CutPointStore::MoveNearestCutPointOutcome;
    switch (outcome) {
    case Outcome::success:
        return std::nullopt;
    case Outcome::noMovableCutPoint:
        return L10nRuntime::text(L10nKeys::Message::noMovableCutPoint);
    case Outcome::outOfRange:
        return L10nRuntime::text(L10nKeys::Message::cutPointOutOfRange);
    case Outcome::moveModeActive:
        return finishMoveEditingMessage(shortcuts);
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets the
    // compiler point out an enumerator added later.
    return std::nullopt;
}

QString ShortcutDispatcher::finishMoveEditingMessage(const Shortcuts &shortcuts)
{
    // Passes the binding as stored, not the normalized form used for matching.
    return L10nRuntime::text(L10nKeys::Message::finishMoveEditing, {FormatArg(shortcuts.undoCutPoint)});
}

std::optional<QString> ShortcutDispatcher::addCutPointMessage(CutPointStore::AddCutPointOutcome outcome)
{
    using Outcome = CutPointStore::AddCutPointOutcome;
    // Taken from the store's own constant, so the distance in the text follows the limit if it
    // changes.
    const FormatArg distance(CutPointStore::minimumCutDistance);
    switch (outcome) {
    case Outcome::added:
    // With no video there is nothing to explain, so this refusal stays as silent as a success.
    case Outcome::noVideo:
        return std::nullopt;
    case Outcome::nearStart:
        return L10nRuntime::text(L10nKeys::Message::cutTooNearStart, {distance});
    case Outcome::nearEnd:
        return L10nRuntime::text(L10nKeys::Message::cutTooNearEnd, {distance});
    case Outcome::nearCutPoint:
        return L10nRuntime::text(L10nKeys::Message::cutTooNearCutPoint, {distance});
    }
    return std::nullopt;
}
