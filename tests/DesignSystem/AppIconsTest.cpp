// The symbol table: every symbol the interface names is mapped, and every
// mapped symbol draws offscreen (an unmapped name or a missing icon leaves an
// empty square where the symbol should be).
#include "DesignSystem/AppIcons.h"
#include "Models/AppearanceMode.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString kSourceDir = QStringLiteral(KADREL_SOURCE_DIR);

int inkedPixels(const QString &symbol, double size)
{
    const QImage image = AppIcons::tinted(symbol, size, Qt::black).toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
    return inked;
}

QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QSet<QString> textKeys()
{
    const QJsonObject strings = QJsonDocument::fromJson(
                                    readAll(kSourceDir + QStringLiteral("/resources/LanguagePacks/en.json")).toUtf8())
                                    .object()
                                    .value(QStringLiteral("strings"))
                                    .toObject();
    const QStringList keys = strings.keys();
    return {keys.begin(), keys.end()};
}

// Dotted lower-case literals that name something other than a symbol.
bool isOtherDottedName(const QString &literal, const QSet<QString> &keys)
{
    // Reverse-DNS names and service resource ids ("volc.seedasr.auc").
    static const QStringList prefixes = {QStringLiteral("com."), QStringLiteral("org."), QStringLiteral("kadrel."),
                                         QStringLiteral("volc.")};
    static const QSet<QString> extensions = {"json", "wav", "mp4", "mov", "m4v", "gz", "tmp", "part",
                                             "srt", "txt", "log", "png", "svg", "desktop",
                                             // host names of web services
                                             "com", "net"};
    if (keys.contains(literal))
        return true;
    for (const QString &prefix : prefixes)
        if (literal.startsWith(prefix))
            return true;
    return extensions.contains(literal.section(QLatin1Char('.'), -1));
}

// The symbol names the sources spell out: every dotted lower-case literal that
// is not a text key, a file name or a reverse-DNS name ("play.rectangle.fill");
// the literals of the call shapes that take a symbol, which also finds the
// one-word names ("film", "scissors"); and both sides of a choice between two
// literals one of which is a symbol ("eye.slash" : "eye"). Comments are left
// out; the localisation folder holds keys only.
QMap<QString, QString> symbolsNamedInSources()
{
    const QSet<QString> keys = textKeys();
    const auto re = [](const char *pattern) { return QRegularExpression(QString::fromLatin1(pattern)); };
    static const QRegularExpression comment = re(R"(//[^\n]*)");
    static const QRegularExpression dotted = re(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re");
    static const QRegularExpression choice =
        re(R"re(\?\s*QStringLiteral\("([a-z][a-z0-9.]*)"\)\s*:\s*QStringLiteral\("([a-z][a-z0-9.]*)"\))re");
    static const QList<QRegularExpression> handed = {
        // The first literal of a call that takes a symbol (AppIcons::paint's comes after the painter).
        re(R"re((?:setSystemImage|setSymbol|setLeadingSymbol|symbolLabel|AppIcons::\w+|RepeatStepButton)\s*\([^;"]*"([a-z][a-z0-9.]*)")re"),
        // The shortcut row's setter, after the element.
        re(R"re(set\(Element::\w+,\s*[^;"]*"([a-z][a-z0-9.]*)")re"),
        // An assigned systemImage, a badge's second argument, a guide row's first member.
        re(R"re(systemImage\s*=\s*[^;"]*"([a-z][a-z0-9.]*)")re"),
        re(R"re(new\s+Badge\([^;]*?,\s*[^;",]*"([a-z][a-z0-9.]*)")re"),
        re(R"re(\{\s*"([a-z][a-z0-9.]*)",\s*&T::)re"),
    };
    QMap<QString, QString> found; // symbol → first file naming it
    QDirIterator files(kSourceDir + QStringLiteral("/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QStringLiteral("/src/Localization/")) || path.endsWith(QStringLiteral("/AppIcons.cpp")))
            continue;
        const QString where = path.mid(kSourceDir.size() + 1);
        QString text = readAll(path);
        text.remove(comment);
        const auto note = [&](const QString &symbol) {
            if (!found.contains(symbol))
                found.insert(symbol, where);
        };
        for (auto it = dotted.globalMatch(text); it.hasNext();) {
            const QString literal = it.next().captured(1);
            if (!isOtherDottedName(literal, keys))
                note(literal);
        }
        for (const QRegularExpression &pattern : handed)
            for (auto it = pattern.globalMatch(text); it.hasNext();)
                note(it.next().captured(1));
        for (auto it = choice.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            const QString a = match.captured(1), b = match.captured(2);
            const auto isSymbol = [&](const QString &s) { return s.contains(QLatin1Char('.')) && !isOtherDottedName(s, keys); };
            if (isSymbol(a) || isSymbol(b)) {
                note(a);
                note(b);
            }
        }
    }
    return found;
}

} // namespace

TEST(AppIconsTest, EveryTableSymbolDraws)
{
    const QStringList symbols = AppIcons::symbols();
    ASSERT_GT(symbols.size(), 50);
    for (const QString &symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString() + " → " + AppIcons::iconName(symbol).toStdString());
        ASSERT_TRUE(AppIcons::exists(symbol));
        // At the sizes the interface uses, down to the guides' 12 points.
        for (double size : {12.0, 20.0})
            EXPECT_GT(inkedPixels(symbol, size), 8) << size;
    }
}

TEST(AppIconsTest, EverySymbolTheSourcesNameIsInTheTable)
{
    const QMap<QString, QString> named = symbolsNamedInSources();
    // The scan finds the names it must: dotted, one-word and formerly missing ones.
    for (const char *known : {"play.fill", "film", "checkmark", "magnifyingglass", "xmark", "scissors", "eye",
                              "command", "play.rectangle.fill", "clock.arrow.circlepath", "doc.on.doc", "film.stack"})
        EXPECT_TRUE(named.contains(QString::fromLatin1(known))) << known;
    const QStringList table = AppIcons::symbols();
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        EXPECT_TRUE(table.contains(it.key())) << it.key().toStdString() << " named in " << it.value().toStdString();
    // Names kept in models rather than spelled at a call.
    for (AppearanceMode mode : {AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark})
        EXPECT_TRUE(table.contains(AppearanceModes::systemImage(mode)))
            << AppearanceModes::systemImage(mode).toStdString();
}

// On Linux the Command key is Ctrl: no guide text or key label shows a Mac
// key sign, and the Command symbol draws our Ctrl key, not the ⌘ loop.
TEST(AppIconsTest, KeysShowLinuxNamesNotMacSigns)
{
    const QString macSigns = QStringLiteral("\u2318\u2325\u2303"); // ⌘ ⌥ ⌃
    QDirIterator packs(kSourceDir + QStringLiteral("/resources/LanguagePacks"), {QStringLiteral("*.json")},
                       QDir::Files);
    int seen = 0;
    while (packs.hasNext()) {
        const QString path = packs.next();
        const QJsonObject strings =
            QJsonDocument::fromJson(readAll(path).toUtf8()).object().value(QStringLiteral("strings")).toObject();
        ASSERT_FALSE(strings.isEmpty()) << path.toStdString();
        ++seen;
        for (auto it = strings.begin(); it != strings.end(); ++it)
            for (QChar sign : macSigns)
                EXPECT_FALSE(it.value().toString().contains(sign))
                    << path.toStdString() << ": " << it.key().toStdString();
    }
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(AppIcons::iconName(QStringLiteral("command")), QStringLiteral("kadrel-ctrl-key"));
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/ui/icons/kadrel-command.svg")));
}

// The failure and remove symbol is a filled disc with the cross cut out of it,
// not the theme's clear icon (a backspace key): round, symmetric, clear at the
// centre where the cross's arms meet and inked between them.
TEST(AppIconsTest, TheFilledCrossInACircleIsADiscWithTheCrossCutOut)
{
    constexpr int size = 32;
    const QImage image = AppIcons::tinted(QStringLiteral("xmark.circle.fill"), size, Qt::black).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    const auto inked = [&](double x, double y) { return qAlpha(image.pixel(int(x * size / 16), int(y * size / 16))) > 160; };
    const auto clear = [&](double x, double y) { return qAlpha(image.pixel(int(x * size / 16), int(y * size / 16))) < 96; };
    // Outside the disc: the four corners.
    for (const QPointF corner : {QPointF(1, 1), QPointF(14.9, 1), QPointF(1, 14.9), QPointF(14.9, 14.9)})
        EXPECT_TRUE(clear(corner.x(), corner.y())) << corner.x() << "," << corner.y();
    // The disc between the arms, on all four sides.
    for (const QPointF between : {QPointF(8, 3), QPointF(8, 12.9), QPointF(3, 8), QPointF(12.9, 8)})
        EXPECT_TRUE(inked(between.x(), between.y())) << between.x() << "," << between.y();
    // The cross: its centre and a point on each arm.
    for (const QPointF arm : {QPointF(8, 8), QPointF(10, 6), QPointF(6, 6), QPointF(6, 10), QPointF(10, 10)})
        EXPECT_TRUE(clear(arm.x(), arm.y())) << arm.x() << "," << arm.y();
    // Mirror-symmetric left to right (give or take the edges' smoothing).
    const QImage mirrored = image.mirrored(true, false);
    int asymmetric = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            asymmetric += std::abs(qAlpha(image.pixel(x, y)) - qAlpha(mirrored.pixel(x, y))) > 48 ? 1 : 0;
    EXPECT_EQ(asymmetric, 0);
}
