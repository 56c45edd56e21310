// The stack of temporary key handlers consulted before the shortcuts.
#include "Foundation/KeyEventCapture.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Sets only the text and leaves the other fields at their defaults, since the handlers here look
// at nothing else.
KeyPress press(const QString &text)
{
    KeyPress p;
    p.text = text;
    return p;
}

} // namespace

TEST(KeyEventCapture, OffersAPressNewestFirstUntilAHandlerTakesIt)
{
    KeyEventCapture capture;
    EXPECT_FALSE(capture.handle(press("a"))); // empty stack

    QStringList calls;
    // This handler takes "a" and "b", the newer one only "a", so the three presses below end at
    // the newer handler, at the older one, and at neither.
    capture.push([&calls](const KeyPress &p) {
        calls << "old:" + p.text;
        return p.text == u"a" || p.text == u"b";
    });
    capture.push([&calls](const KeyPress &p) {
        calls << "new:" + p.text;
        return p.text == u"a";
    });

    EXPECT_TRUE(capture.handle(press("a")));
    EXPECT_EQ(calls, QStringList{"new:a"}); // the older handler never sees it
    calls.clear();
    EXPECT_TRUE(capture.handle(press("b")));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(calls, (QStringList{"new:b", "old:b"}));
    calls.clear();
    EXPECT_FALSE(capture.handle(press("c")));
    EXPECT_EQ(calls, (QStringList{"new:c", "old:c"}));
}

TEST(KeyEventCapture, RemovesOnlyItsOwnEntryAndIgnoresUnknownIds)
{
    KeyEventCapture capture;
    QStringList calls;
    // All three handlers decline, so one press runs through whatever is left and the log shows
    // both the survivors and their order.
    const QUuid first = capture.push([&calls](const KeyPress &) { calls << "first"; return false; });
    const QUuid second = capture.push([&calls](const KeyPress &) { calls << "second"; return false; });
    capture.push([&calls](const KeyPress &) { calls << "third"; return false; });

    capture.remove(QUuid::createUuid());
    capture.remove(QUuid());
    EXPECT_EQ(capture.count(), 3);
    capture.remove(second);
    // Repeating the removal must not cost another entry: the count goes from 3 to 2, not to 1.
    capture.remove(second);
    EXPECT_EQ(capture.count(), 2);
    EXPECT_FALSE(capture.handle(press("x")));
    EXPECT_EQ(calls, (QStringList{"third", "first"}));
    EXPECT_NE(first, second);
}

// A handler that changes the stack while it runs changes it for the next press only.
TEST(KeyEventCapture, ChangesMadeDuringAWalkApplyToTheNextPress)
{
    KeyEventCapture capture;
    QStringList calls;
    QUuid older;
    older = capture.push([&](const KeyPress &) {
        calls << "older";
        return false;
    });
    capture.push([&](const KeyPress &) {
        calls << "newer";
        // The walk under way still reaches the older handler after this removal, and does not call
        // the one pushed next.
        capture.remove(older);
        capture.push([&calls](const KeyPress &) { calls << "pushed"; return true; });
        return false;
    });

    EXPECT_FALSE(capture.handle(press("x")));
    EXPECT_EQ(calls, (QStringList{"newer", "older"}));
    calls.clear();
    // The pushed handler is now newest and takes the press, so "newer" does not run again.
    EXPECT_TRUE(capture.handle(press("x")));
    EXPECT_EQ(calls, QStringList{"pushed"});
}
