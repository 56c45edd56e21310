#include "DesignSystem/BreakableText.h"
#include "DesignSystem/Components/WrappingTextBlock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString longName = QString(120, u'a') + QString(101, QChar(0x00E9)) + QStringLiteral(".mp4"); // one word, 225 characters

// The widest a label holding `text` asks to be, wrapping.
int widestNeeded(const QString &text)
{
    QLabel label(text);
    label.setWordWrap(true);
    return label.minimumSizeHint().width();
}

} // namespace

// A message naming a long file (one word without a break, a path's long
// component) fits a narrow card: the label asks for no more width than its
// other words need, every character is kept in order, and texts that already
// break keep their own breaks.
TEST(LongTextWrapping, ALabelBreaksALongWordInsteadOfWideningItsCard)
{
    const struct {
        const char *what;
        QString text;
        bool measured; // emoji are drawn only where a font has them (and break between themselves)
    } cases[] = {
        {"a file name alone", longName, true},
        {"in a sentence", QStringLiteral("The file could not be renamed to ") + longName + QStringLiteral(": File name too long"), true},
        {"in a path", QStringLiteral("/home/me/Movies/") + longName, true},
        {"accents as combining marks", QStringLiteral("e\u0301").repeated(150), true},
        {"emoji with modifiers", QStringLiteral("👍🏽").repeated(150), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString wrappable = BreakableText::wrappable(c.text);
        if (c.measured) {
            const int before = widestNeeded(c.text);
            ASSERT_GT(before, 600) << "the plain label runs wide";
            // Narrower than the export cards (520 points), whatever the font.
            EXPECT_LT(widestNeeded(wrappable), 520);
            EXPECT_LT(widestNeeded(wrappable) * 3, before);
        }
        QString kept = wrappable;
        kept.remove(QChar(0x200B));
        EXPECT_EQ(kept, c.text);
        // No break between a letter and its accent, or inside an emoji.
        EXPECT_FALSE(wrappable.contains(QStringLiteral("\u200B\u0301")));
        EXPECT_FALSE(wrappable.contains(QStringLiteral("\u200B\U0001F3FD")));
    }
    for (const QString &text : {QStringLiteral("The disk is full."), QStringLiteral("/home/me/Movies/a b/clip.mp4")})
        EXPECT_EQ(BreakableText::wrappable(text), text);
}

// A list of paths to read and copy: a path longer than the width breaks
// inside the block, the block grows with its lines up to its limit and then
// scrolls, and what is copied is the text as given.
TEST(LongTextWrapping, ATextBlockWrapsAnywhereAndCopiesTheTextAsGiven)
{
    QWidget holder;
    holder.setFixedWidth(360);
    auto *column = new QVBoxLayout(&holder);
    auto *block = new WrappingTextBlock(&holder);
    block->setMaxLines(4);
    column->addWidget(block);
    const QString path = QStringLiteral("/media/usb/") + longName;
    block->setText(path);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    QApplication::processEvents();
    EXPECT_LE(block->width(), 360);
    const int line = block->fontMetrics().lineSpacing();
    EXPECT_GT(block->height(), line * 2) << "the long path takes several lines";
    EXPECT_LE(block->height(), line * 4 + 4) << "no taller than its limit";

    block->setText(QStringLiteral("/a.mp4"));
    QApplication::processEvents();
    EXPECT_LT(block->height(), line * 2);

    block->setText(path);
    block->selectAll();
    block->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), path);
    EXPECT_EQ(block->text(), path);
    EXPECT_TRUE(block->isReadOnly());
}
