// The source folders form layers, each resting on the ones below it: a file
// may include files of its own folder and of folders below it, never above.
// The build holds the order too (each layer is a library that sees only the
// headers below it); this test reads the same list, from src/CMakeLists.txt,
// and also says what the build cannot: where a project header is written
// <…>, where headers include each other (directly or round a circle), and
// where folders inside a layer include each other round a circle.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

// Bottom to top, as src/CMakeLists.txt builds them.
QStringList layers() { return QStringLiteral(KADREL_LAYERS).split(QLatin1Char(',')); }

QString sourceRoot() { return QStringLiteral(KADREL_SOURCE_DIR "/src/"); }

// The layer of a path relative to src/: its top folder's place in the order;
// -1 for a file directly in src/ (the entry point, above every layer), -2 for
// a folder no layer names.
int layerOf(const QStringList &order, const QString &path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return -1;
    const qsizetype found = order.indexOf(path.left(slash));
    return found < 0 ? -2 : int(found);
}

struct Include {
    QString written; // as between the quotes or brackets
    bool angled = false;
};

struct SourceFile {
    QString path; // relative to src/
    QList<Include> includes;
};

QList<SourceFile> readSources()
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([\"<])([^\">]+)[\">]"),
                                            QRegularExpression::MultilineOption);
    const QString root = sourceRoot();
    QList<SourceFile> files;
    for (QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        SourceFile source{path.mid(root.size()), {}};
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();) {
            const auto m = match.next();
            source.includes.append({m.captured(2), m.captured(1) == QLatin1String("<")});
        }
        files.append(source);
    }
    return files;
}

// The file of src/ an include names (relative to src/), or an empty text for
// a header from outside (Qt, the standard library). A quoted name is looked
// up beside the including file first, as the compiler does.
QString resolve(const SourceFile &from, const Include &include)
{
    const QString root = sourceRoot();
    if (!include.angled) {
        const QString beside = QDir::cleanPath(QFileInfo(from.path).path() + QLatin1Char('/') + include.written);
        if (!beside.startsWith(QLatin1String("../")) && QFileInfo::exists(root + beside))
            return beside;
    }
    const QString fromRoot = QDir::cleanPath(include.written);
    if (!fromRoot.startsWith(QLatin1String("../")) && QFileInfo::exists(root + fromRoot))
        return fromRoot;
    return {};
}

bool isHeader(const QString &path) { return path.endsWith(QLatin1String(".h")); }

// What includes what: node -> node it includes -> one include that shows it
// (empty where the two nodes say it all).
using IncludeGraph = QHash<QString, QHash<QString, QString>>;

// Every include from one node to another that leads back to it (directly or
// through others), as "from -> to  (the include that shows it)", sorted.
QStringList includesOnCircles(const IncludeGraph &uses)
{
    const auto reachable = [&uses](const QString &from) {
        QSet<QString> seen;
        QStringList queue{from};
        while (!queue.isEmpty()) {
            const QString node = queue.takeLast();
            const QHash<QString, QString> next = uses.value(node);
            for (auto it = next.cbegin(); it != next.cend(); ++it)
                if (!seen.contains(it.key())) {
                    seen.insert(it.key());
                    queue.append(it.key());
                }
        }
        return seen;
    };
    QHash<QString, QSet<QString>> reaches;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        reaches.insert(it.key(), reachable(it.key()));
    QStringList onCircles;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        for (auto edge = it.value().cbegin(); edge != it.value().cend(); ++edge)
            if (reaches.value(edge.key()).contains(it.key()))
                onCircles.append(it.key() + QStringLiteral(" -> ") + edge.key() +
                                 (edge.value().isEmpty() ? QString()
                                                         : QStringLiteral("  (") + edge.value() + QLatin1Char(')')));
    onCircles.sort();
    return onCircles;
}

TEST(IncludeLayers, TheOrderNamesEveryTopFolderOnce)
{
    const QStringList order = layers();
    EXPECT_GE(order.size(), 10) << QStringLiteral(KADREL_LAYERS).toStdString();
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), order.size());
    const QStringList folders = QDir(sourceRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders)
        EXPECT_TRUE(order.contains(folder)) << "src/" << folder.toStdString() << " is in no layer";
    for (const QString &layer : order)
        EXPECT_TRUE(folders.contains(layer)) << "no folder src/" << layer.toStdString();
}

TEST(IncludeLayers, EveryIncludeLooksDown)
{
    const QStringList order = layers();
    const QList<SourceFile> files = readSources();
    QStringList upward;
    QStringList angled;
    for (const SourceFile &file : files) {
        const int own = layerOf(order, file.path);
        for (const Include &include : file.includes) {
            const QString target = resolve(file, include);
            if (target.isEmpty())
                continue;
            // Project headers are written from src/ with quotes, so that a
            // reader (and this test) sees at once which layer they belong to.
            if (include.angled)
                angled.append(file.path + QStringLiteral(" -> <") + include.written + QLatin1Char('>'));
            const int theirs = layerOf(order, target);
            if (theirs < 0 || (own >= 0 && theirs > own))
                upward.append(file.path + QStringLiteral(" -> ") + include.written);
        }
    }
    EXPECT_GT(files.size(), 100) << "the sources were not found under " << sourceRoot().toStdString();
    EXPECT_TRUE(upward.isEmpty()) << upward.size() << " includes look up or outside the layers:\n"
                                  << upward.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(angled.isEmpty()) << "project headers written <…> rather than \"…\":\n"
                                  << angled.join(QLatin1Char('\n')).toStdString();
}

// Headers rest on each other: none includes a header that (directly or
// through others) includes it back, so each header can be read on top of the
// ones it names. Two units may still lean on each other through their
// sources: a helper's source includes the header of the class that owns it
// where it truly needs that class, while the helper's header only declares
// the owner's name.
TEST(IncludeLayers, NoTwoUnitsIncludeEachOther)
{
    IncludeGraph uses;
    for (const SourceFile &file : readSources()) {
        if (!isHeader(file.path))
            continue;
        for (const Include &include : file.includes) {
            const QString target = resolve(file, include);
            if (!target.isEmpty() && isHeader(target) && target != file.path)
                uses[file.path].insert(target, QString());
        }
    }
    const QStringList onCircles = includesOnCircles(uses);
    EXPECT_TRUE(onCircles.isEmpty()) << "headers that include each other round a circle:\n"
                                     << onCircles.join(QLatin1Char('\n')).toStdString();
}

// Inside a layer the folders rest on each other too: a folder's files include
// nothing from a folder that (directly or through others) includes them back.
// A parent folder counts as a folder of its own, so src/Services and
// src/Services/Storage may not lean on each other both ways either. Shared
// pieces go down to a folder both can see (e.g. Views/Shared), and what wires
// an area into the window goes up to the one that builds it (Views/App).
TEST(IncludeLayers, NoFoldersIncludeEachOtherRoundACircle)
{
    IncludeGraph uses;
    for (const SourceFile &file : readSources()) {
        const QString own = QFileInfo(file.path).path();
        for (const Include &include : file.includes) {
            const QString target = resolve(file, include);
            const QString theirs = QFileInfo(target).path();
            if (!target.isEmpty() && theirs != own && !uses[own].contains(theirs))
                uses[own].insert(theirs, file.path + QStringLiteral(" -> ") + target);
        }
    }
    const QStringList onCircles = includesOnCircles(uses);
    EXPECT_TRUE(onCircles.isEmpty()) << "folders that include each other round a circle:\n"
                                     << onCircles.join(QLatin1Char('\n')).toStdString();
}

} // namespace
