#include "DesignSystem/Typography.h"
#include "Localization/LanguagePack.h"
#include "Localization/LanguagePackCatalog.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

#include <set>

namespace {

// Whether `text` set in `font` is drawn with real glyphs. Qt shapes each
// character with the font itself or, when the font lacks it, with a fallback
// font that fontconfig names for the character's script; a character that no
// installed font has is drawn as glyph 0, the font's empty box. The glyph
// runs of a laid-out text are what is painted, with the font each glyph
// comes from, so a glyph 0 in any of them is a box on screen.
bool drawnWithGlyphs(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun &run : runs) {
        if (!run.rawFont().isValid())
            return false;
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
        }
    }
    return true;
}

void addCharacters(const QString &text, std::set<char32_t> &characters)
{
    for (const char32_t c : text.toUcs4()) {
        // Line breaks, tabs and invisible format marks are not drawn at all.
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            continue;
        default:
            characters.insert(c);
        }
    }
}

// Every character a pack can show: its name, each text and each plural form.
std::set<char32_t> packCharacters(const LanguagePack &pack)
{
    std::set<char32_t> characters;
    addCharacters(pack.name, characters);
    for (auto it = pack.strings.cbegin(); it != pack.strings.cend(); ++it) {
        addCharacters(it.value().templateText(), characters);
        if (const L10nPluralForms *forms = it.value().pluralForms()) {
            for (const auto &form : {forms->zero, forms->one, forms->two, forms->few, forms->many})
                addCharacters(form.value_or(QString()), characters);
        }
    }
    return characters;
}

} // namespace

// The check itself tells a box from a glyph: a code point that no font has
// (unassigned) is reported, one every font has is not.
TEST(LanguagePackGlyphs, TheCheckSeesAnEmptyBox)
{
    EXPECT_TRUE(drawnWithGlyphs(QStringLiteral("A"), Typography::body()));
    EXPECT_FALSE(drawnWithGlyphs(QString(QChar(0x0378)), Typography::body()));
}

// Every character of every built-in pack is drawn with a glyph in the fonts
// the interface uses (regular and semibold), so no language shows empty boxes.
// Chinese, Japanese and Korean need a CJK font installed (fonts-noto-cjk).
TEST(LanguagePackGlyphs, EveryBuiltInPackIsDrawnWithoutEmptyBoxes)
{
    const QList<LanguagePack> packs = LanguagePackCatalog::loadBuiltInPacks();
    ASSERT_EQ(packs.size(), LanguagePackCatalog::builtInIDs().size());
    for (const LanguagePack &pack : packs) {
        SCOPED_TRACE(pack.id.toStdString());
        const std::set<char32_t> characters = packCharacters(pack);
        EXPECT_GT(characters.size(), 40u);
        for (const QFont &font : {Typography::body(), Typography::title()}) {
            SCOPED_TRACE(QFontInfo(font).family().toStdString());
            QStringList missing;
            for (const char32_t c : characters) {
                const QString text = QString::fromUcs4(&c, 1);
                if (!drawnWithGlyphs(text, font))
                    missing.append(QStringLiteral("U+%1 %2").arg(quint32(c), 4, 16, QLatin1Char('0')).arg(text));
            }
            EXPECT_TRUE(missing.isEmpty()) << missing.size() << " without a glyph, such as: "
                                           << missing.mid(0, 12).join(QStringLiteral(", ")).toStdString();
        }
    }
}
