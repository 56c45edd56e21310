/*
 * Checks how typed values such as export kinds, speed slots, cancel results and recognition
 * backends turn into display text. The fixture writes one set of marker texts into every built-in
 * language pack, builds a store over them and installs it as the shared one, because the functions
 * under test take no store and reach their texts through that global. The first three tests pin
 * which key is chosen, what its arguments are and when a fallback is used. The last one switches
 * the language and checks list punctuation. The globals are reset after each test so that no
 * selection leaks into the next.
 */
#include "Localization/L10n.h"
#include "Localization/L10nRuntimeSnapshot.h"
#include "Localization/LanguagePackCatalog.h"
#include "Localization/LocalizationStore.h"
#include "Models/Export/ExportPresetCatalog.h"
#include "Models/Export/ExportTypeLabel.h"
#include "Models/LocalizedDomain.h"

#include "Localization/LanguagePackTestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace LanguagePackTestSupport;
using namespace LocalizedDomain;

namespace {

// Each text is its own key with the arguments shown, so the tests read which
// key and which arguments were used.
class DomainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const nlohmann::json strings{
            {"segment.export.presetShare720", "share720"},
            {"segment.export.lostPreset", "lost"},
            {"segment.export.master", "master"},
            {"segment.export.custom", "custom"},
            {"segment.export.unknownPreset", "unknown"},
            {"segment.export.audio", "audio"},
            {"segment.export.proxy", "proxy"},
            {"templateManager.presets", "builtins"},
            {"progress.export.preset", "preset"},
            {"speed.default.frameByFrame", "frame"},
            {"speed.default.browse", "browse"},
            {"speed.default.fallback", "speed %d"},
            {"task.batch.proxyTitle", "proxy title"},
            {"task.batch.subtitleName", "subtitle name"},
            {"appearance.mode.dark", "dark"},
            {"exportParams.preset.veryslow", "very slow"},
            {"manual.step.fillResult", "fill"},
            {"cloud.cancel.summaryRefund", "charged %lld refunded %lld"},
            {"cloud.cancel.summaryNoRefund", "charged %lld"},
            {"recognition.cancel.stateInterrupted", "interrupted"},
            {"recognition.cancel.stateFinal", "final %lld"},
            {"recognition.cancel.stateFinalRefund", "final %lld/%lld"},
            {"recognition.cancel.stateFinalFree", "free"},
            {"recognition.cancel.stateAlreadyExpired", "expired"},
            {"recognition.resume.detail.cloud", "resume cloud"},
            {"recognition.resume.detail.doubao", "resume remote"},
            {"quit.recognition.body.cloud", "quit cloud"},
            {"quit.recognition.body.remote", "quit remote"},
        };
        // Whichever built-in language the store settles on, the same marker texts come back. They
        // are written before the catalog is requested below.
        for (const QString &id : LanguagePackCatalog::builtInIDs())
            fx.writeBuiltIn(id.toStdString(), strings);
        settings = fx.settings();
        // The store receives a raw pointer to the settings, so the settings must outlive it. The
        // language list comes from a lambda fixed at en-US, which keeps the outcome independent of
        // the machine.
        store = std::make_unique<LocalizationStore>(fx.catalog(), settings.get(),
                                                    [] { return QStringList{QStringLiteral("en-US")}; });
        LocalizationStore::setShared(store.get());
    }
    void TearDown() override
    {
        // The fixture's unique_ptr owns the store, so the shared pointer has to be cleared before
        // the members are destroyed, or it would dangle.
        LocalizationStore::setShared(nullptr);
        L10nRuntimeSnapshot::shared().publish({}, QLocale::c());
    }

    // Members are destroyed in reverse order: the store first, then the settings it points to,
    // then the fixture that both were made from. Keep this order.
    Fixture fx;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<LocalizationStore> store;
};

} // namespace

TEST_F(DomainTest, PresetAndExportTypeNames)
{
    EXPECT_EQ(ExportPresetCatalog::name(QStringLiteral("kadrel.builtin.p01")), QStringLiteral("share720"));
    // An id that names no built-in preset gives the "lost" text, and the match is case-sensitive,
    // so the upper-case spelling below is lost too.
    EXPECT_EQ(ExportPresetCatalog::name(QStringLiteral("kadrel.user.abc")), QStringLiteral("lost"));
    EXPECT_EQ(ExportPresetCatalog::name(QStringLiteral("KADREL.builtin.p01")), QStringLiteral("lost"));

    // The enum form has no preset id to look up, so a user preset reads "lost" here, while the
    // stored text "user-preset" reads "preset" in the table below.
    EXPECT_EQ(exportType(ExportType::userPreset), QStringLiteral("lost"));
    EXPECT_EQ(exportType(ExportType::builtinPreset), QStringLiteral("builtins"));
    EXPECT_EQ(exportType(ExportType::proxy), QStringLiteral("proxy"));

    // Stored type texts and preset ids go through the same lookup. A user id is recognised by its
    // form, whatever its ending, but a built-in id has to exist: p01 gives its name and p09 gives
    // the caller's fallback, as do wrong case and empty text.
    const std::pair<const char *, const char *> labels[] = {
        {"master", "master"},          {"custom", "custom"},        {"user-preset", "preset"},
        {"builtin-preset", "preset"},  {"unknown-preset", "unknown"}, {"audio", "audio"},
        {"proxy", "proxy"},            {"kadrel.builtin.p01", "share720"}, {"kadrel.user.123", "preset"},
        {"Master", "fallback"},        {"kadrel.builtin.p09", "fallback"}, {"", "fallback"},
    };
    for (const auto &[id, expected] : labels)
        EXPECT_EQ(ExportTypeLabel::text(QString::fromLatin1(id), QStringLiteral("fallback")), QString::fromLatin1(expected)) << id;

    EXPECT_EQ(encoderPreset(EncoderPreset::veryslow), QStringLiteral("very slow"));
    // No marker text was written for this key, so the key itself comes back.
    EXPECT_EQ(encoderPreset(EncoderPreset::medium), QStringLiteral("exportParams.preset.medium"));
    EXPECT_EQ(appearanceMode(AppearanceMode::dark), QStringLiteral("dark"));
    EXPECT_EQ(manualRecognitionStep(ManualRecognitionStep::fillResult), QStringLiteral("fill"));
}

TEST_F(DomainTest, SpeedPresetAndBatchNames)
{
    EXPECT_EQ(speedPresetDefaultName(0), QStringLiteral("frame"));
    EXPECT_EQ(speedPresetDefaultName(4), QStringLiteral("browse"));
    // Slots without a name of their own show the zero-based index plus one: 5 gives 6. A negative
    // index is not rejected, so -1 gives 0.
    EXPECT_EQ(speedPresetDefaultName(5), QStringLiteral("speed 6"));
    EXPECT_EQ(speedPresetDefaultName(-1), QStringLiteral("speed 0"));

    EXPECT_EQ(batchOperationTitle(QStringLiteral("generate-proxy"), QStringLiteral("fb")), QStringLiteral("proxy title"));
    EXPECT_EQ(batchOperationName(QStringLiteral("recognize-subtitle"), QStringLiteral("fb")), QStringLiteral("subtitle name"));
    // A missing operation and an unknown one both end in the caller's fallback.
    EXPECT_EQ(batchOperationName(std::nullopt, QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(batchOperationTitle(QStringLiteral("other"), QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST_F(DomainTest, CancelTexts)
{
    // Half of 5 is 2.5. The charge rounds up to 3 and the refund is the remainder, 2, so the two
    // always add up to the cost.
    EXPECT_EQ(cloudCancelSummary(CancelBillingTier::half, 5), QStringLiteral("charged 3 refunded 2"));
    // Half of 1 rounds up to 1, which leaves nothing to refund, so the text without a refund is
    // chosen.
    EXPECT_EQ(cloudCancelSummary(CancelBillingTier::half, 1), QStringLiteral("charged 1"));
    EXPECT_EQ(cloudCancelSummary(CancelBillingTier::full, 5), QStringLiteral("charged 5"));
    EXPECT_EQ(cloudCancelSummary(CancelBillingTier::free, 5), QStringLiteral("charged 0"));
    // An unknown cost counts as 0, and the negative cost below is raised to 0 rather than shown.
    EXPECT_EQ(cloudCancelSummary(CancelBillingTier::half, std::nullopt), QStringLiteral("charged 0"));
    EXPECT_EQ(cloudCancelSummary(CancelBillingTier::full, -3), QStringLiteral("charged 0"));

    using O = RecognitionCancelOutcome;
    using B = RecognitionBackend;
    // The same amounts give different texts by backend: this one shows only that the run was
    // interrupted, while the cloud backend states 4 charged, and the refund as well when it is not
    // 0.
    EXPECT_EQ(recognitionCancelResultText(B::doubao, {O::final, 4, 2}), QStringLiteral("interrupted"));
    EXPECT_EQ(recognitionCancelResultText(B::cloud, {O::final, 4, 0}), QStringLiteral("final 4"));
    EXPECT_EQ(recognitionCancelResultText(B::cloud, {O::final, 4, 2}), QStringLiteral("final 4/2"));
    EXPECT_EQ(recognitionCancelResultText(B::appleSpeech, {O::final, 0, 0}), QStringLiteral("free"));
    EXPECT_EQ(recognitionCancelResultText(B::doubao, {O::alreadyExpired, 0, 0}), QStringLiteral("expired"));

    EXPECT_EQ(recognitionResumeDetail(B::cloud), QStringLiteral("resume cloud"));
    // This backend shares the text stored under the "doubao" key; only the cloud backend has its
    // own.
    EXPECT_EQ(recognitionResumeDetail(B::appleSpeech), QStringLiteral("resume remote"));
    EXPECT_EQ(recognitionQuitBody(B::doubao), QStringLiteral("quit remote"));
    EXPECT_EQ(recognitionQuitBody(B::cloud), QStringLiteral("quit cloud"));
}

TEST_F(DomainTest, ListsAreJoinedTheWayEachLanguageWritesThem)
{
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Every pack holds the same marker texts, so the differences here come from the selected
    // language alone: English puts a comma before the last word, Korean and Russian do not, and
    // Japanese uses no joining word.
    const std::pair<const char *, const char *> expected[] = {
        {"en", "a, b, and c"}, {"zh-Hans", "a、b和c"}, {"ja", "a、b、c"}, {"ko", "a, b 및 c"}, {"ru", "a, b и c"},
    };
    for (const auto &[id, text] : expected) {
        store->setSelection(LocalizationStore::Selection::language(QString::fromLatin1(id)));
        EXPECT_EQ(L10n::list(abc), QString::fromUtf8(text)) << id;
    }
    // Runs with Russian still selected from the loop. Neither an empty list nor a single item may
    // pick up a separator or a joining word.
    EXPECT_EQ(L10n::list({}), QString());
    EXPECT_EQ(L10n::list({QStringLiteral("only")}), QStringLiteral("only"));
}
