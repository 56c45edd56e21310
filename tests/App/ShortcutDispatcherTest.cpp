// What a key press of the main window decides, over the real stores: the
// fixed keys first, then the configurable slots in canonical form.
#include "App/ShortcutDispatcher.h"
#include "Foundation/KeyEventCapture.h"
#include "Models/Config/ShortcutSlot.h"
#include "support/KeyboardStoresFixture.h"

#include <gtest/gtest.h>

namespace {

using Kind = ShortcutDispatcher::Decision::Kind;
using S = ShortcutSlot;

constexpr unsigned shift = KeyPress::shift;
constexpr unsigned cmd = KeyPress::command;
constexpr unsigned super = KeyPress::super;
constexpr unsigned alt = KeyPress::option;

KeyPress press(const QString &text, unsigned modifiers = 0)
{
    return KeyPress{text, modifiers};
}

const QString esc = QString(QChar(KeyPress::escapeCharacter));

ShortcutDispatcher::Decision is(Kind kind)
{
    ShortcutDispatcher::Decision d;
    d.kind = kind;
    return d;
}

ShortcutDispatcher::Decision slot(ShortcutSlot s)
{
    ShortcutDispatcher::Decision d;
    d.kind = Kind::slot;
    d.slot = s;
    return d;
}

ShortcutDispatcher::Decision preset(int index)
{
    ShortcutDispatcher::Decision d;
    d.kind = Kind::speedPreset;
    d.speedPresetIndex = index;
    return d;
}

std::string describe(const ShortcutDispatcher::Decision &d)
{
    std::string out = std::to_string(int(d.kind));
    if (d.slot)
        out += " slot " + rawValueUtf8(*d.slot);
    if (d.kind == Kind::speedPreset)
        out += " preset " + std::to_string(d.speedPresetIndex);
    return out;
}

struct Case {
    const char *name;
    KeyPress press;
    ShortcutDispatcher::Decision expected;
};

class ShortcutDispatcherTest : public ::testing::Test, public KeyboardStoresFixture
{
protected:
    void SetUp() override { makeKeyboardStores(); }

    void bind(std::initializer_list<std::pair<ShortcutSlot, QString>> changes)
    {
        Shortcuts shortcuts = config->shortcuts();
        for (const auto &[s, text] : changes)
            ShortcutSlots::setValue(s, text, shortcuts);
        config->updateShortcuts(shortcuts);
    }

    void expectDecisions(const ShortcutDispatcher &dispatcher, std::initializer_list<Case> cases,
                         ShortcutDispatcher::Context context = ShortcutDispatcher::Context())
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(describe(dispatcher.decide(c.press, context)), describe(c.expected));
        }
    }
};

} // namespace

TEST_F(ShortcutDispatcherTest, DefaultKeysFixedKeysAndWhatPassesToTheMenus)
{
    ShortcutDispatcher dispatcher(store.get(), cuts.get(), config.get(), toasts.get());
    expectDecisions(dispatcher, {
        {"k", press("k"), slot(S::togglePlay)},
        {"l", press("l"), slot(S::fastForward)},
        {"j", press("j"), slot(S::rewind)},
        {"z", press("z"), slot(S::previousFrame)},
        {"c", press("c"), slot(S::nextFrame)},
        {"x", press("x"), slot(S::addCutPoint)},
        {"a", press("a"), slot(S::decreaseSpeed)},
        {"d", press("d"), slot(S::increaseSpeed)},
        {"s", press("s"), slot(S::undoCutPoint)},
        {"f", press("f"), slot(S::customFunction)},
        {"q", press("q"), slot(S::previousSegment)},
        {"e", press("e"), slot(S::nextSegment)},
        {"Shift+K acts as k", press("k", shift), slot(S::togglePlay)},
        {"Super+K acts as k", press("k", super), slot(S::togglePlay)},
        {"Alt+K acts as k", press("k", alt), slot(S::togglePlay)},
        {"Cmd+K goes to the menus", press("k", cmd), is(Kind::passOn)},
        {"Cmd+Z goes to the menus", press("z", cmd), is(Kind::passOn)},
        {"Shift+Cmd+Z goes to the menus", press("z", shift | cmd), is(Kind::passOn)},
        {"Cmd+F", press("f", cmd), is(Kind::markCurrentExport)},
        {"Cmd+D", press("d", cmd), is(Kind::markCurrentDiscarded)},
        {"Shift+Cmd+F", press("f", shift | cmd), is(Kind::markPreviousExport)},
        {"Shift+Cmd+D", press("d", shift | cmd), is(Kind::markPreviousDiscarded)},
        {"Alt+Cmd+F is no mark", press("f", alt | cmd), is(Kind::passOn)},
        {"Space", press(" "), is(Kind::togglePlay)},
        {"Shift+Space", press(" ", shift), is(Kind::togglePlay)},
        {"Shift+Z", press("z", shift), is(Kind::toggleZoom)},
        {"Alt+Shift+Z", press("z", shift | alt), is(Kind::toggleZoom)},
        {"Shift+S", press("s", shift), is(Kind::moveNearestCutPoint)},
        {"1", press("1"), preset(0)},
        {"5", press("5"), preset(4)},
        {"Alt+3", press("3", alt), preset(2)},
        {"6 is no preset", press("6"), is(Kind::consume)},
        {"Shift+1 gives !", press("!", shift), is(Kind::consume)},
        {"Esc outside move mode", press(esc), is(Kind::passOn)},
        {"a key without a character", press(""), is(Kind::consume)},
        {"an unbound letter", press("m"), is(Kind::consume)},
    });
}

TEST_F(ShortcutDispatcherTest, EscapeCancelsAMoveUnlessASheetIsAttached)
{
    ShortcutDispatcher dispatcher(store.get(), cuts.get(), config.get(), toasts.get());
    playheadAt(4);
    ASSERT_TRUE(cuts->handleMoveCutPointShortcut());
    ASSERT_TRUE(cuts->isCutPointEditMode());
    expectDecisions(dispatcher, {{"Esc", press(esc), is(Kind::cancelMoveMode)},
                                 {"Shift+Esc", press(esc, shift), is(Kind::cancelMoveMode)}});
    expectDecisions(dispatcher, {{"Esc over a sheet", press(esc), is(Kind::passOn)}}, ShortcutDispatcher::Context{true});
}

// Stored texts are compared in the canonical form the settings' conflict
// analysis uses, so what the settings accept is also what fires.
TEST_F(ShortcutDispatcherTest, SlotsMatchInCanonicalForm)
{
    ShortcutDispatcher dispatcher(store.get(), cuts.get(), config.get(), toasts.get());
    bind({{S::togglePlay, "K"}, {S::fastForward, " l "}, {S::addCutPoint, "shift+x"}, {S::rewind, "Alt + J"},
          {S::nextSegment, "ctrl+e"}, {S::previousSegment, "super+w"}, {S::customFunction, "Cmd+Shift+G"}});
    expectDecisions(dispatcher, {
        {"K stored upper case", press("k"), slot(S::togglePlay)},
        {"l stored with spaces", press("l"), slot(S::fastForward)},
        {"shift+x needs Shift", press("x", shift), slot(S::addCutPoint)},
        {"x alone is unbound now", press("x"), is(Kind::consume)},
        {"Alt+J", press("j", alt), slot(S::rewind)},
        {"j alone is unbound now", press("j"), is(Kind::consume)},
        {"ctrl+e is the Ctrl key", press("e", cmd), slot(S::nextSegment)},
        {"not the Super key", press("e", super), is(Kind::consume)},
        {"super+w is the Super key", press("w", super), slot(S::previousSegment)},
        {"not the Ctrl key", press("w", cmd), is(Kind::passOn)},
        {"Shift+Ctrl+G", press("g", shift | cmd), slot(S::customFunction)},
        {"Ctrl+G alone goes to the menus", press("g", cmd), is(Kind::passOn)},
        {"a plain binding does not answer with Ctrl", press("k", cmd), is(Kind::passOn)},
    });
}

TEST_F(ShortcutDispatcherTest, AnExactCombinationWinsOverAPlainBinding)
{
    ShortcutDispatcher dispatcher(store.get(), cuts.get(), config.get(), toasts.get());
    bind({{S::customFunction, "shift+k"}});
    expectDecisions(dispatcher, {
        {"k", press("k"), slot(S::togglePlay)},
        {"Shift+K", press("k", shift), slot(S::customFunction)},
        {"Alt+K falls back to k", press("k", alt), slot(S::togglePlay)},
    });
}

TEST_F(ShortcutDispatcherTest, FixedKeysWinOverSlotsOnTheSameKey)
{
    ShortcutDispatcher dispatcher(store.get(), cuts.get(), config.get(), toasts.get());
    bind({{S::togglePlay, "z"}, {S::customFunction, "3"}, {S::nextSegment, "Space"}, {S::rewind, "esc"},
          {S::fastForward, "cmd+f"}, {S::addCutPoint, "ctrl+z"}, {S::previousSegment, "ctrl+c"},
          {S::undoCutPoint, "ctrl+q"}});
    expectDecisions(dispatcher, {
        {"z fires the first slot on it", press("z"), slot(S::togglePlay)},
        {"Shift+Z stays the zoom", press("z", shift), is(Kind::toggleZoom)},
        {"3 stays a preset", press("3"), preset(2)},
        {"Space stays play", press(" "), is(Kind::togglePlay)},
        {"Esc stays Esc", press(esc), is(Kind::passOn)},
        {"Cmd+F stays the mark", press("f", cmd), is(Kind::markCurrentExport)},
        {"Ctrl+Z stays Undo", press("z", cmd), is(Kind::passOn)},
        {"Ctrl+C stays Copy", press("c", cmd), is(Kind::passOn)},
        {"Ctrl+Q stays Quit", press("q", cmd), is(Kind::passOn)},
    });
}

// Texts no key press can produce are kept as stored, never fire, and leave
// the other shortcuts working.
TEST_F(ShortcutDispatcherTest, UnreachableTextsNeverFireAndDisturbNothing)
{
    ShortcutDispatcher dispatcher(store.get(), cuts.get(), config.get(), toasts.get());
    bind({{S::nextSegment, QString(QChar(0x01))},
          {S::previousSegment, "shift"},
          {S::customFunction, "ab"},
          {S::rewind, "a+b"},
          {S::fastForward, "+"},
          {S::nextFrame, "\t"},
          {S::undoCutPoint, QString(QChar(0x7f))}});
    expectDecisions(dispatcher, {
        {"a control character", press(QString(QChar(0x01))), is(Kind::consume)},
        {"delete character", press(QString(QChar(0x7f))), is(Kind::consume)},
        {"tab character", press("\t"), is(Kind::consume)},
        {"Shift+B", press("b", shift), is(Kind::consume)},
        {"plus", press("+"), is(Kind::consume)},
        {"Shift+plus", press("+", shift), is(Kind::consume)},
        {"a keeps its slot", press("a"), slot(S::decreaseSpeed)},
        {"b", press("b"), is(Kind::consume)},
        {"k still plays", press("k"), slot(S::togglePlay)},
        {"x still cuts", press("x"), slot(S::addCutPoint)},
    });
    // The settings still store them as typed.
    EXPECT_EQ(config->shortcuts().customFunction, QStringLiteral("ab"));
}

TEST_F(ShortcutDispatcherTest, MissingStoresTurnActionsIntoSwallowedPresses)
{
    ShortcutDispatcher noVideo(nullptr, cuts.get(), config.get(), toasts.get());
    expectDecisions(noVideo, {{"k", press("k"), is(Kind::consume)},
                              {"Cmd+K", press("k", cmd), is(Kind::consume)},
                              {"Space", press(" "), is(Kind::consume)}});

    ShortcutDispatcher noCuts(store.get(), nullptr, config.get(), toasts.get());
    expectDecisions(noCuts, {{"Cmd+F", press("f", cmd), is(Kind::consume)},
                             {"Shift+S", press("s", shift), is(Kind::consume)},
                             {"Shift+Z", press("z", shift), is(Kind::toggleZoom)},
                             {"Esc", press(esc), is(Kind::passOn)},
                             {"x", press("x"), slot(S::addCutPoint)}});

    // Without a configuration the default keys apply and presets cannot change.
    bind({{S::togglePlay, "p"}});
    ShortcutDispatcher noConfig(store.get(), cuts.get(), nullptr, toasts.get());
    expectDecisions(noConfig, {{"k", press("k"), slot(S::togglePlay)},
                               {"p", press("p"), is(Kind::consume)},
                               {"1", press("1"), is(Kind::consume)}});

    // Performing with stores gone does nothing and does not crash.
    ShortcutDispatcher nothing(nullptr, nullptr, nullptr, nullptr);
    for (const KeyPress &p : {press("k"), press("f", cmd), press("1"), press("s", shift), press(" ")})
        EXPECT_TRUE(nothing.handle(p));
}

// Temporary handlers see the press before any shortcut; what they decline continues.
TEST_F(ShortcutDispatcherTest, CaptureHandlersComeFirst)
{
    KeyEventCapture capture;
    ShortcutDispatcher dispatcher(store.get(), cuts.get(), config.get(), toasts.get(), &capture);
    QStringList seen;
    const QUuid id = capture.push([&seen](const KeyPress &p) {
        seen << p.text;
        return p.text == u"x";
    });

    const int before = int(cuts->cutPoints().size());
    playheadAt(5);
    EXPECT_TRUE(dispatcher.handle(press("x")));
    EXPECT_EQ(cuts->cutPoints().size(), before); // taken by the handler
    EXPECT_TRUE(dispatcher.handle(press("k")));
    EXPECT_TRUE(store->isPlaying()); // declined, so the shortcut acted
    EXPECT_EQ(seen, (QStringList{"x", "k"}));

    capture.remove(id);
    EXPECT_TRUE(dispatcher.handle(press("x")));
    EXPECT_EQ(cuts->cutPoints().size(), before + 1);
}
