/*
 * Holds the field rules of the cloud records, the configuration and the user presets in tables of
 * JSON input and expected failure text. Each row runs a reader through outcome(), which turns
 * success or an exception into one string that can be compared. The path in that string matters as
 * much as the reason, because it shows that nested readers add their keys and indexes to it.
 * Records with optional fields accept null as absent, while required fields tell a missing key
 * from a wrong type.
 */
#include "Models/Cloud/CloudAccount.h"
#include "Models/Cloud/CloudFeedback.h"
#include "Models/Cloud/CloudPricing.h"
#include "Models/Cloud/CloudTaskRecords.h"
#include "Models/Config/AppConfiguration.h"
#include "Models/Config/UserExportPreset.h"
#include "Models/JsonFields.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

// What each record's reader makes of an absent, null, wrong-typed or
// out-of-range field: the failure as "<JSON path> <reason>", or "" when the
// record reads. Stored files and server answers rely on these rules.
namespace {

using Reader = std::function<void(const nlohmann::json &)>;

// Success gives an empty string and a read error gives its path, a space and its reason. An error
// at the root has an empty path, which is why some expected texts begin with a space. Any other
// library exception gets the "other: " prefix, so it cannot pass for the expected read error and
// its own text still shows up in the test output.
std::string outcome(const Reader &read, const nlohmann::json &json)
{
    try {
        read(json);
    } catch (const JsonFields::ReadError &e) {
        return e.path() + " " + e.reason();
    } catch (const nlohmann::json::exception &e) {
        return std::string("other: ") + e.what();
    }
    return "";
}

// Wraps a record's static fromJson() in the common reader type. The result is dropped, since only
// whether it throws, and with what, is of interest here.
template <typename T>
Reader byFromJson()
{
    return [](const nlohmann::json &j) { T::fromJson(j); };
}

// Serves types read through the library's get<T>(), so a failure has to come through that
// conversion with its path intact.
template <typename T>
Reader byGet()
{
    return [](const nlohmann::json &j) { j.get<T>(); };
}

// One row of the table. The label is printed when the row fails and should tell rows with the same
// reader apart.
struct Case {
    const char *label;
    Reader read;
    // Kept as text and parsed in the loop, so number forms such as 6.0 and 1.5 reach the reader
    // just as they would from a file.
    std::string json;
    // An empty string means that the record must read without an error.
    std::string expected;
};

// Writes a valid preset to JSON and then changes a single key, so a failure can only come from
// that key. A discarded value stands for removal, because null is itself one of the inputs under
// test and could not mean "absent".
nlohmann::json presetWith(const char *key, const nlohmann::json &value)
{
    // Only the id and name are set; the other fields keep their defaults, and the preset's own
    // writer supplies their keys.
    UserExportPreset preset;
    preset.id = QStringLiteral("kadrel.user.1");
    preset.name = QStringLiteral("Web");
    nlohmann::json json = preset;
    if (value.is_discarded())
        json.erase(key);
    else
        json[key] = value;
    return json;
}

} // namespace

TEST(JsonRecordRules, EveryReaderKeepsItsFieldRules)
{
    const Reader snapshot = byFromJson<CloudTaskSnapshot>();
    const Reader ticket = byFromJson<CloudUploadTicket>();
    const Reader pricing = byFromJson<CloudPricing>();
    const Reader account = byFromJson<CloudAccount>();
    const Reader page = byFromJson<CloudFeedbackPage>();
    const Reader submission = byFromJson<CloudFeedbackSubmission>();
    // The configuration is read through get(), the other records through their fromJson(); both
    // routes must report errors in the same form.
    const Reader configuration = byGet<AppConfiguration>();
    // Several rows come in pairs that mark a boundary. For integers, 6.0 reads because it is
    // whole, while 1.5 is refused and the message quotes the value; 9223372036854775808 is one
    // more than the largest signed 64-bit integer and is out of range, not a wrong type. For
    // lists, the index in the path counts from zero, so /steps/1/code is the second step. An
    // absent required key says "missing key", whereas a null one is reported as a wrong type.
    // Where two fields are bad, only the first one read is told.
    const QList<Case> cases = {
        {"snapshot: not an object", snapshot, "[]", " expected an object, found array"},
        {"snapshot: nulls read as absent", snapshot,
         R"({"taskId":null,"status":null,"steps":null,"progress":null,"result":null,"progressEstimated":null})", ""},
        {"snapshot: code as text", snapshot, R"({"status":"10"})", "/status expected an integer, found string"},
        {"snapshot: fractional code", snapshot, R"({"stage":1.5})", "/stage expected an integer, found 1.5"},
        {"snapshot: whole float code", snapshot, R"({"stage":6.0})", ""},
        {"snapshot: integer beyond 64 bits", snapshot, R"({"frozenPoints":9223372036854775808})",
         "/frozenPoints integer out of range"},
        {"snapshot: flag as number", snapshot, R"({"progressEstimated":1})",
         "/progressEstimated expected a boolean, found number"},
        {"snapshot: bad step", snapshot, R"({"steps":[{"code":6},{"code":"6"}]})",
         "/steps/1/code expected an integer, found string"},
        {"snapshot: step not an object", snapshot, R"({"steps":[5]})", "/steps/0 expected an object, found number"},
        {"snapshot: steps not a list", snapshot, R"({"steps":{}})", "/steps expected an array, found object"},
        {"snapshot: nested record as text", snapshot, R"({"error":"boom"})", "/error expected an object, found string"},
        {"snapshot: deep field", snapshot, R"({"result":{"provider":{"id":5}}})",
         "/result/provider/id expected a string, found number"},
        {"snapshot: the first bad field is told", snapshot, R"({"taskId":1,"status":"x"})",
         "/taskId expected a string, found number"},
        {"ticket: header value not text", ticket, R"({"headers":{"a":1}})", "/headers/a expected a string, found number"},
        {"ticket: headers not an object", ticket, R"({"headers":[]})", "/headers expected an object, found array"},
        {"pricing: number as text", pricing, R"({"pointsPerYuan":"100"})",
         "/pointsPerYuan expected an integer, found string"},
        {"pricing: real as text", pricing, R"({"billing":{"priceLiPerMinute":"1"}})",
         "/billing/priceLiPerMinute expected a number, found string"},
        {"pricing: fractional points", pricing, R"({"presets":[{"points":1.5}]})",
         "/presets/0/points expected an integer, found 1.5"},
        {"pricing: any support", pricing, R"({"support":[1,{"a":null}]})", ""},
        {"account: wrong type", account, R"({"availablePoints":true})",
         "/availablePoints expected an integer, found boolean"},
        {"feedback page: no items", page, R"({"total":1,"page":1,"perPage":20})", "/items missing key"},
        {"feedback page: null items", page, R"({"items":null,"total":1,"page":1,"perPage":20})",
         "/items expected an array, found null"},
        {"feedback page: item without channel", page,
         R"({"items":[{"feedbackNo":"F","category":1,"status":1,"content":"c","createAt":1,"updateAt":2}],"total":1,"page":1,"perPage":20})",
         "/items/0/channel missing key"},
        {"feedback page: optional reply of a wrong type", page,
         R"({"items":[{"feedbackNo":"F","channel":1,"category":1,"status":1,"content":"c","replyContent":5,"createAt":1,"updateAt":2}],"total":1,"page":1,"perPage":20})",
         "/items/0/replyContent expected a string, found number"},
        {"feedback page: no total", page, R"({"items":[],"page":1,"perPage":20})", "/total missing key"},
        {"submission: required null", submission, R"({"feedbackNo":null,"feedbackToken":"t","createAt":1})",
         "/feedbackNo expected a string, found null"},
        {"submission: missing token", submission, R"({"feedbackNo":"1","createAt":5})", "/feedbackToken missing key"},
        {"configuration: not an object", configuration, "[]", " expected an object, found array"},
        {"configuration: version as text", configuration, R"({"version":"5"})",
         "/version expected an integer, found string"},
        {"configuration: folder name not text", configuration, R"({"exportSpecFolderNames":{"proxy":3}})",
         "/exportSpecFolderNames/proxy expected a string, found number"},
        {"configuration: hidden presets not texts", configuration, R"({"hiddenExportPresets":["a",1]})",
         "/hiddenExportPresets/1 expected a string, found number"},
        {"configuration: flag as text", configuration, R"({"landscapeSwapsSubtitleAndSegments":"yes"})",
         "/landscapeSwapsSubtitleAndSegments expected a boolean, found string"},
        {"configuration: storage without tos", configuration,
         R"({"storage":{"kind":"aliyun-oss","oss":{"accessKeyId":"","accessKeySecret":"","region":"","bucket":""},"presignExpirySeconds":1}})",
         "/storage/tos missing key"},
        {"configuration: oss key not text", configuration,
         R"({"storage":{"kind":"aliyun-oss","oss":{"accessKeyId":1}}})", "/storage/oss/accessKeyId expected a string, found number"},
        {"configuration: cloud flag as text", configuration, R"({"cloud":{"hasAcceptedPrivacy":"yes"}})",
         "/cloud/hasAcceptedPrivacy expected a boolean, found string"},
        {"configuration: cloud keys optional", configuration, R"({"cloud":{"apiKey":null}})", ""},
        {"configuration: api key validity missing", configuration, R"({"apiConfig":{"apiKey":"k"}})",
         "/apiConfig/apiKeyValid missing key"},
        {"configuration: group colour not text", configuration, R"({"segmentGroups":[{"letter":"A","colorHex":5}]})",
         "/segmentGroups/0/colorHex expected a string, found number"},
        {"configuration: speed preset without steps", configuration, R"({"speedPresets":[{"name":"n"}]})",
         "/speedPresets/0/fastForward missing key"},
        {"configuration: overlay size fractional", configuration,
         R"({"subtitleSettings":{"subtitleVisible":true,"subtitleFontSize":1.5}})",
         "/subtitleSettings/subtitleFontSize expected an integer, found 1.5"},
        {"configuration: nulls read as absent", configuration,
         R"({"hiddenExportPresets":null,"exportSpecFolderNames":null,"cloud":null,"activeSpeedPresetIndex":null})", ""},
    };
    // The text is parsed before outcome() is entered, so a typing mistake in a row surfaces as a
    // parser exception and not as a reader's result.
    for (const Case &c : cases)
        EXPECT_EQ(outcome(c.read, nlohmann::json::parse(c.json)), c.expected) << c.label;
}

TEST(JsonRecordRules, UserPresetFieldsAreStrict)
{
    // A preset is stricter than the segment export settings: a bad field fails the whole preset
    // rather than falling back to a default.
    const Reader preset = byGet<UserExportPreset>();
    // This marker tells presetWith() to remove the key instead of setting it.
    const nlohmann::json absent(nlohmann::json::value_t::discarded);
    // The rows separate required from optional keys. Both id and crf must be present, and a null
    // id is a wrong type. For size, absent and null both read, but text is still refused, so
    // optional does not mean unchecked. A bad list element is named by its index: in ["-tune", 3]
    // the second one gives /extraParams/1. An empty object among the hardware engines fails at its
    // first required key, where the segment settings would just drop the entry.
    const QList<std::tuple<const char *, nlohmann::json, std::string>> cases = {
        {"id", absent, "/id missing key"},
        {"id", nullptr, "/id expected a string, found null"},
        {"crf", absent, "/crf missing key"},
        {"crf", 23.5, "/crf expected an integer, found 23.5"},
        {"bitrate", "8", "/bitrate expected a number, found string"},
        {"faststart", "true", "/faststart expected a boolean, found string"},
        {"extraParams", nlohmann::json::array({"-tune", 3}), "/extraParams/1 expected a string, found number"},
        {"hardwareEngines", nlohmann::json::array({nlohmann::json::object()}), "/hardwareEngines/0/engine missing key"},
        {"size", absent, ""},
        {"size", nullptr, ""},
        {"size", "1080", "/size expected an integer, found string"},
        {"exportFolderName", 5, "/exportFolderName expected a string, found number"},
    };
    // Each row starts from a newly built preset, so one row's change does not carry over into the
    // next.
    for (const auto &[key, value, expected] : cases)
        EXPECT_EQ(outcome(preset, presetWith(key, value)), expected) << key << " = " << value.dump();
    // An unknown enumeration text fails the preset, at its key.
    EXPECT_EQ(outcome(preset, presetWith("codec", "vp9")).rfind("/codec ", 0), 0u);
}
