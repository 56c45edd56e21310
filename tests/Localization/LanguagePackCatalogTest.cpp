/*
 * Drives LanguagePackCatalog against real folders: loading built-in and user packs, importing,
 * deleting and measuring completeness. Each test lays out files first and then builds the
 * catalogue, because the catalogue reflects the user folder as it was when last loaded. Many
 * checks compare the catalogue and the folder's full contents with copies taken earlier, so a
 * failed operation has to leave both as they were. Special files, name clashes in letter case and
 * files changed behind the catalogue's back are covered as well.
 */
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LanguagePackError.h"

#include "LanguagePackTestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

using namespace LanguagePackTestSupport;
using E = LanguagePackError;
using nlohmann::json;

namespace {

// Gives each test its own temporary folder with two built-in packs, zh-Hans with three keys and en
// with two, and an empty user folder. Several expected counts and orders below rest on exactly
// this set.
class CatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fx.dir.isValid());
        fx.writeBuiltIn("zh-Hans", {{"common.ok", "好"}, {"common.cancel", "取消"}, {"common.save", "保存"}});
        fx.writeBuiltIn("en", {{"common.ok", "OK"}, {"common.cancel", "Cancel"}});
        QDir().mkpath(fx.userDir());
    }

    // Every file of the user folder with its contents.
    QMap<QString, QByteArray> folderContents() const
    {
        QMap<QString, QByteArray> files;
        // Hidden and system entries are included, so temporary files with a leading dot and FIFOs
        // left in the folder show up in comparisons.
        QDirIterator it(fx.userDir(), QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QByteArray data;
            // A FIFO is not a regular file and is left unopened, since opening it could block; it
            // is still listed, with empty data.
            if (QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly))
                data = f.readAll();
            files.insert(QFileInfo(path).fileName(), data);
        }
        return files;
    }

    // Runs an import that is expected to fail and returns its error for comparison. An exception
    // of another type is not caught here.
    static LanguagePackError importError(LanguagePackCatalog &catalog, const QString &path)
    {
        try {
            catalog.importPack(path);
        } catch (const LanguagePackError &error) {
            return error;
        }
        ADD_FAILURE() << "import succeeded: " << path.toStdString();
        // Reached only after the failure above is recorded. The value merely satisfies the return
        // type, so a case that expects unreadable() still fails when the import succeeds.
        return E::unreadable();
    }

    Fixture fx;
};

QStringList ids(const QList<LanguagePack> &packs)
{
    QStringList out;
    for (const LanguagePack &p : packs)
        out.append(p.id);
    return out;
}

} // namespace

TEST_F(CatalogTest, BuiltInPacksLoadInOrderAndBrokenOnesAreLeftOut)
{
    // "ja" is at the top of the root instead of in LanguagePacks/; "ko" is broken;
    // "pt.json" holds another id; "de" is a pack file like the others, and so a
    // built-in language of its own.
    writeFile(fx.builtInRoot() + QStringLiteral("/ja.json"), bytes(pack("ja", {{"common.ok", "OK"}})));
    writeFile(fx.builtInRoot() + QStringLiteral("/LanguagePacks/ko.json"), QByteArrayLiteral("{"));
    fx.writeBuiltIn("de", {{"common.ok", "OK"}});
    writeFile(fx.builtInRoot() + QStringLiteral("/LanguagePacks/pt.json"), bytes(pack("uk", {{"common.ok", "OK"}})));
    // The ids come from the file names without judging the contents, so ko and pt are listed too.
    // The reference zh-Hans comes first and the others follow alphabetically.
    EXPECT_EQ(LanguagePackCatalog::builtInIDs(fx.builtInRoot()), (QStringList{"zh-Hans", "de", "en", "ja", "ko", "pt"}));
    const QList<LanguagePack> packs = LanguagePackCatalog::loadBuiltInPacks(fx.builtInRoot());
    // Loading does look inside: ko does not parse, and pt is dropped because its file holds the id
    // uk.
    EXPECT_EQ(ids(packs), (QStringList{"zh-Hans", "de", "en", "ja"}));
    for (const LanguagePack &p : packs)
        EXPECT_TRUE(p.isBuiltIn());
}

TEST_F(CatalogTest, ReloadAcceptsGoodFilesAndListsEveryRejectedOne)
{
    // Accepted here because this fixture has no built-in German pack.
    fx.writeUser(QStringLiteral("de.json"), bytes(pack("de", {{"common.ok", "OK"}})));
    // Together with ab-2 this checks the sort order: numbers inside an id are compared as numbers,
    // so ab-2 comes before ab-10.
    fx.writeUser(QStringLiteral("ab-10.json"), bytes(pack("ab-10", {{"common.ok", "OK"}})));
    fx.writeUser(QStringLiteral("ab-2.json"), bytes(pack("ab-2", {{"common.ok", "OK"}})));
    fx.writeUser(QStringLiteral("fr.JSON"), bytes(pack("fr", {{"common.ok", "OK"}})));
    // One byte over the limit is refused, while the next file, exactly at the limit, is accepted.
    fx.writeUser(QStringLiteral("big.json"), packOfSize("big", LanguagePackCatalog::maxUserPackBytes + 1));
    fx.writeUser(QStringLiteral("edge.json"), packOfSize("edge", LanguagePackCatalog::maxUserPackBytes));
    fx.writeUser(QStringLiteral("EN.json"), bytes(pack("EN", {{"common.ok", "OK"}})));
    // PT and pt are the same id in different letter case. PT.json sorts first and keeps the id,
    // and pt.json is reported as the duplicate. The two files can exist side by side only on a
    // case-sensitive file system.
    fx.writeUser(QStringLiteral("PT.json"), bytes(pack("PT", {{"common.ok", "OK"}})));
    fx.writeUser(QStringLiteral("pt.json"), bytes(pack("pt", {{"common.ok", "OK"}})));
    fx.writeUser(QStringLiteral("garbage.json"), QByteArrayLiteral("not json"));
    fx.writeUser(QStringLiteral("named.json"), bytes(pack("other", {{"common.ok", "OK"}})));
    // Hidden files and files without the .json ending are passed over silently: neither this one
    // nor notes.txt appears among the issues, although their contents are broken.
    fx.writeUser(QStringLiteral(".hidden.json"), QByteArrayLiteral("{"));
    fx.writeUser(QStringLiteral("notes.txt"), QByteArrayLiteral("{"));
    // A FIFO with no writer would block a plain open or read for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fx.userDir() + QStringLiteral("/fifo.json")).constData(), 0600), 0);

    const LanguagePackCatalog catalog = fx.catalog();
    EXPECT_EQ(ids(catalog.customPacks()), (QStringList{"ab-2", "ab-10", "de", "edge", "PT"}));
    // Built-in packs come first in their own order, followed by the user packs in theirs.
    EXPECT_EQ(ids(catalog.allPacks()), (QStringList{"zh-Hans", "en", "ab-2", "ab-10", "de", "edge", "PT"}));

    // What each rejected file must report. For a wrong name the error carries the name the file
    // should have had: fr.json for fr.JSON, and other.json for named.json, which holds the id
    // other.
    QMap<QString, LanguagePackError> expected{
        {QStringLiteral("big.json"), E::tooLarge()},
        {QStringLiteral("EN.json"), E::reservedID(QStringLiteral("EN"))},
        {QStringLiteral("fifo.json"), E::unreadable()},
        {QStringLiteral("fr.JSON"), E::invalidFileName(QStringLiteral("fr.json"))},
        {QStringLiteral("garbage.json"), E::invalidJSON()},
        {QStringLiteral("named.json"), E::invalidFileName(QStringLiteral("other.json"))},
        {QStringLiteral("pt.json"), E::duplicateID(QStringLiteral("pt"))},
    };
    QStringList issueFiles;
    for (const LanguagePackIssue &issue : catalog.issues()) {
        issueFiles.append(issue.fileName());
        ASSERT_TRUE(issue.error().has_value()) << issue.fileName().toStdString();
        // No row expects writeFailed(), so a file missing from the table cannot match by accident.
        EXPECT_EQ(*issue.error(), expected.value(issue.fileName(), E::writeFailed())) << issue.fileName().toStdString();
        EXPECT_FALSE(issue.message().isEmpty());
    }
    // Issues are ordered by file name without regard to letter case, which puts EN.json between
    // big.json and fifo.json.
    EXPECT_EQ(issueFiles, (QStringList{"big.json", "EN.json", "fifo.json", "fr.JSON", "garbage.json", "named.json", "pt.json"}));
}

TEST_F(CatalogTest, MissingUserFolderThatCannotBeMadeGivesBuiltInsOnlyAndImportFailsToWrite)
{
    // A regular file stands where a parent folder is needed, so the user folder below it cannot be
    // created.
    writeFile(fx.dir.filePath(QStringLiteral("blocker")), QByteArrayLiteral("x"));
    LanguagePackCatalog catalog =
        LanguagePackCatalog::load(fx.builtInRoot(), fx.dir.filePath(QStringLiteral("blocker/LanguagePacks")));
    EXPECT_EQ(ids(catalog.allPacks()), (QStringList{"zh-Hans", "en"}));
    // A folder that cannot be made is not an issue by itself; the trouble surfaces at the first
    // import.
    EXPECT_TRUE(catalog.issues().isEmpty());
    const QString source = fx.writeOutside(QStringLiteral("de.json"), bytes(pack("de", {{"common.ok", "OK"}})));
    const LanguagePackCatalog before = catalog;
    EXPECT_EQ(importError(catalog, source), E::writeFailed());
    // The pack was valid and only the save failed, so it must not remain in the catalogue either.
    EXPECT_EQ(catalog, before);
}

TEST_F(CatalogTest, FailedImportsLeaveCatalogueAndFolderUnchanged)
{
    // One good and one broken file give the catalogue both a pack and an issue, so the comparisons
    // below cover both lists.
    fx.writeUser(QStringLiteral("de.json"), bytes(pack("de", {{"common.ok", "Alt"}})));
    fx.writeUser(QStringLiteral("garbage.json"), QByteArrayLiteral("{"));
    LanguagePackCatalog catalog = fx.catalog();
    const LanguagePackCatalog before = catalog;
    const auto folderBefore = folderContents();

    // The FIFO lies outside the user folder and has no writer, so an import that opened it plainly
    // would hang instead of failing.
    const QString fifo = fx.dir.filePath(QStringLiteral("outside-fifo.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char *what;
        QString path;
        LanguagePackError expected;
    };
    // One row for each reason to refuse a file: size, kind of file, schema, id, values and a clash
    // with an existing pack. Building the array writes the source files outside the user folder,
    // before the first import runs.
    const Case cases[] = {
        {"too large", fx.writeOutside(QStringLiteral("big.json"), packOfSize("big", LanguagePackCatalog::maxUserPackBytes + 1)), E::tooLarge()},
        {"FIFO", fifo, E::unreadable()},
        {"folder", fx.dir.path(), E::unreadable()},
        {"missing file", fx.dir.filePath(QStringLiteral("nope.json")), E::unreadable()},
        {"schema 2", fx.writeOutside(QStringLiteral("s2.json"), bytes(pack("de", {{"common.ok", "x"}}, {{"schemaVersion", 2}}))), E::unsupportedSchema(2)},
        {"schema as text", fx.writeOutside(QStringLiteral("s1.json"), bytes(pack("de", {{"common.ok", "x"}}, {{"schemaVersion", "1"}}))), E::invalidJSON()},
        {"reserved id", fx.writeOutside(QStringLiteral("EN.json"), bytes(pack("EN", {{"common.ok", "x"}}))), E::reservedID(QStringLiteral("EN"))},
        {"bad id", fx.writeOutside(QStringLiteral("x.json"), bytes(pack("x_y", {{"common.ok", "x"}}))), E::invalidID(QStringLiteral("x_y"))},
        {"blank value", fx.writeOutside(QStringLiteral("b.json"), bytes(pack("fr", {{"common.ok", " "}}))), E::invalidValue(QStringLiteral("common.ok"))},
        {"plural without other", fx.writeOutside(QStringLiteral("p.json"), bytes(pack("fr", {{"common.ok", {{"one", "x"}}}}))), E::invalidJSON()},
        {"id differing only in case", fx.writeOutside(QStringLiteral("DE.json"), bytes(pack("DE", {{"common.ok", "x"}}))), E::duplicateID(QStringLiteral("DE"))},
    };
    // The same catalogue goes through every case, so anything a failed import left behind would
    // also disturb the cases after it.
    for (const Case &c : cases) {
        EXPECT_EQ(importError(catalog, c.path), c.expected) << c.what;
        EXPECT_EQ(catalog, before) << c.what;
        EXPECT_EQ(folderContents(), folderBefore) << c.what;
    }
}

TEST_F(CatalogTest, ImportCopiesBytesAndReplacesAPackOfTheSameId)
{
    LanguagePackCatalog catalog = fx.catalog();
    const QByteArray first = bytes(pack("de", {{"common.ok", "Okay"}}, {{"name", "Deutsch"}}));
    // The name of the source file does not matter: the pack is stored under its id, so
    // anything.json becomes de.json.
    const LanguagePack imported = catalog.importPack(fx.writeOutside(QStringLiteral("anything.json"), first));
    EXPECT_EQ(imported.id, QStringLiteral("de"));
    const QString target = fx.userDir() + QStringLiteral("/de.json");
    EXPECT_EQ(imported.source, LanguagePack::Source::imported(target));
    // The file is copied byte for byte, not parsed and written out again.
    EXPECT_EQ(folderContents().value(QStringLiteral("de.json")), first);

    const QByteArray second = bytes(pack("de", {{"common.ok", "Gut"}}, {{"name", "Deutsch 2"}}));
    // The same id in the same letter case replaces the pack, while DE against de is refused as a
    // duplicate in the failure cases above.
    catalog.importPack(fx.writeOutside(QStringLiteral("again.json"), second));
    EXPECT_EQ(ids(catalog.customPacks()), QStringList{"de"});
    EXPECT_EQ(catalog.pack(QStringLiteral("de"))->name, QStringLiteral("Deutsch 2"));
    EXPECT_EQ(folderContents(), (QMap<QString, QByteArray>{{QStringLiteral("de.json"), second}}));

    // The size limit is inclusive.
    const LanguagePack edge = catalog.importPack(
        fx.writeOutside(QStringLiteral("edge.json"), packOfSize("edge", LanguagePackCatalog::maxUserPackBytes)));
    EXPECT_EQ(edge.id, QStringLiteral("edge"));
}

// An import saves through the application's one file writer: what a save of
// the same pack killed halfway left behind is swept, and nothing of its own
// is left beside the pack.
TEST_F(CatalogTest, ImportSavesThroughTheSharedWriterAndSweepsLeftovers)
{
    // The catalogue is loaded before the leftover is created, so it is the import that has to
    // remove it.
    LanguagePackCatalog catalog = fx.catalog();
    // A dot, the target's file name and a suffix mark the file as an unfinished save of de.json.
    const QString leftover = fx.userDir() + QStringLiteral("/.de.json.kadrel-save-Ab12Cd34");
    {
        // The inner scope closes the file before the import runs.
        QFile stale(leftover);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("{\"half\":");
    }
    const QByteArray content = bytes(pack("de", {{"common.ok", "Okay"}}, {{"name", "Deutsch"}}));
    catalog.importPack(fx.writeOutside(QStringLiteral("de.json"), content));
    // The listing includes hidden files, so this fails if the leftover or a new temporary file
    // remains.
    EXPECT_EQ(folderContents(), (QMap<QString, QByteArray>{{QStringLiteral("de.json"), content}}));

    // A write that fails says why, in the system's words, after the usual text.
    const QString why = QStringLiteral("The disk is full.");
    EXPECT_EQ(E::writeFailed(why).localizedMessage(), E::writeFailed().localizedMessage() + QLatin1Char(' ') + why);
}

TEST_F(CatalogTest, DeleteRemovesUserPacksOnly)
{
    fx.writeUser(QStringLiteral("de.json"), bytes(pack("de", {{"common.ok", "OK"}})));
    LanguagePackCatalog catalog = fx.catalog();
    const LanguagePackCatalog before = catalog;
    // A built-in pack, an unknown id and the id of an existing pack in the wrong letter case.
    // Deletion matches the id exactly: DE must not remove de.
    for (const auto &[id, expected] : {std::pair{QStringLiteral("en"), E::deleteBuiltIn()},
                                       std::pair{QStringLiteral("nope"), E::deleteFailed()},
                                       std::pair{QStringLiteral("DE"), E::deleteFailed()}}) {
        try {
            catalog.deletePack(id);
            ADD_FAILURE() << "deleted " << id.toStdString();
        } catch (const LanguagePackError &error) {
            EXPECT_EQ(error, expected) << id.toStdString();
        }
        // A refused deletion leaves packs and issues as they were.
        EXPECT_EQ(catalog, before);
    }
    catalog.deletePack(QStringLiteral("de"));
    EXPECT_TRUE(catalog.customPacks().isEmpty());
    EXPECT_FALSE(QFile::exists(fx.userDir() + QStringLiteral("/de.json")));

    // A pack whose file was already removed by other hands is deleted, not stuck.
    fx.writeUser(QStringLiteral("fr.json"), bytes(pack("fr", {{"common.ok", "OK"}})));
    // The file was written after the catalogue was built, so a reload is needed before fr can be
    // deleted.
    catalog.reloadCustomPacks();
    ASSERT_TRUE(QFile::remove(fx.userDir() + QStringLiteral("/fr.json")));
    // Must not throw: the file is gone, which is what deletion is for, and the entry has to leave
    // the catalogue as well.
    catalog.deletePack(QStringLiteral("fr"));
    EXPECT_TRUE(catalog.customPacks().isEmpty());
}

TEST_F(CatalogTest, CompletenessAgainstTheReferencePack)
{
    // common.more is not in the reference pack, so it earns nothing: de lacks all three reference
    // keys.
    fx.writeUser(QStringLiteral("de.json"), bytes(pack("de", {{"common.more", "Mehr"}})));
    fx.writeUser(QStringLiteral("fr.json"), bytes(pack("fr", {{"common.ok", "OK"}, {"common.more", "Plus"}})));
    const LanguagePackCatalog catalog = fx.catalog();
    ASSERT_EQ(catalog.referencePack()->id, QStringLiteral("zh-Hans"));
    const auto self = catalog.completeness(*catalog.referencePack());
    // The first number is the count of reference keys, the second how many of them the pack lacks.
    EXPECT_EQ(self, (LanguagePackCompleteness{3, 0}));
    EXPECT_TRUE(self.isComplete());
    const auto none = catalog.completeness(*catalog.pack(QStringLiteral("de")));
    EXPECT_EQ(none, (LanguagePackCompleteness{3, 3}));
    EXPECT_DOUBLE_EQ(none.ratio(), 0.0);
    // fr has common.ok but neither common.cancel nor common.save, so one key of three is present.
    EXPECT_DOUBLE_EQ(catalog.completeness(*catalog.pack(QStringLiteral("fr"))).ratio(), 1.0 / 3.0);

    // Without built-in packs there is no reference and nothing to lack: the total is 0 and the
    // ratio is defined as 1 instead of dividing by zero.
    const LanguagePackCatalog empty({}, fx.userDir());
    const auto nothing = empty.completeness(*catalog.pack(QStringLiteral("fr")));
    EXPECT_EQ(nothing, (LanguagePackCompleteness{0, 0}));
    EXPECT_DOUBLE_EQ(nothing.ratio(), 1.0);
}

TEST_F(CatalogTest, PlatformKeysDoNotCountTowardsCompleteness)
{
    // A pack made for another build has the shared keys only; it is still complete.
    fx.writeBuiltIn("zh-Hans", {{"common.ok", "好"}, {"common.more", "更多"}, {"platform.menu.file", "文件(&F)"}});
    fx.writeUser(QStringLiteral("de.json"), bytes(pack("de", {{"common.ok", "OK"}, {"common.more", "Mehr"}})));
    fx.writeUser(QStringLiteral("fr.json"), bytes(pack("fr", {{"common.ok", "OK"}, {"platform.menu.file", "&Fichier"}})));
    const LanguagePackCatalog catalog = fx.catalog();
    // The reference holds three keys here, but the one starting with "platform." is left out, so
    // the total is 2.
    EXPECT_EQ(catalog.completeness(*catalog.referencePack()), (LanguagePackCompleteness{2, 0}));
    EXPECT_EQ(catalog.completeness(*catalog.pack(QStringLiteral("de"))), (LanguagePackCompleteness{2, 0}));
    // fr has two keys as well, but its platform key does not make up for the missing common.more.
    EXPECT_EQ(catalog.completeness(*catalog.pack(QStringLiteral("fr"))), (LanguagePackCompleteness{2, 1}));
}

TEST_F(CatalogTest, ImportThatDoesNotLoadBackPutsThePreviousFileBack)
{
    const QByteArray previous = bytes(pack("de", {{"common.ok", "Alt"}}));
    fx.writeUser(QStringLiteral("de.json"), previous);
    LanguagePackCatalog catalog = fx.catalog();
    // Added by hand after the catalogue was built: it sorts first and claims the id.
    const QByteArray intruder = bytes(pack("DE", {{"common.ok", "Hand"}}));
    // The loaded catalogue does not know this file, so the import below passes the duplicate check
    // and the clash appears only when the folder is read again.
    fx.writeUser(QStringLiteral("DE.json"), intruder);

    const QString source = fx.writeOutside(QStringLiteral("de.json"), bytes(pack("de", {{"common.ok", "Neu"}})));
    // The new de.json is written, but on reading back DE.json claims the id and the imported pack
    // is not accepted. The import then counts as a failed write, not as a duplicate id.
    EXPECT_EQ(importError(catalog, source), E::writeFailed());
    // The earlier bytes with "Alt" are back instead of "Neu", and the file added by hand is
    // untouched.
    EXPECT_EQ(folderContents(), (QMap<QString, QByteArray>{{QStringLiteral("DE.json"), intruder},
                                                           {QStringLiteral("de.json"), previous}}));
    // The catalogue shows the folder as it now is, the earlier file restored.
    EXPECT_EQ(ids(catalog.customPacks()), QStringList{"DE"});
    ASSERT_EQ(catalog.issues().size(), 1);
    // The restored de.json is now the duplicate itself, because DE.json comes before it.
    EXPECT_EQ(catalog.issues().first().error(), E::duplicateID(QStringLiteral("de")));
}
