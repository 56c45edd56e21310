/*
 * Checks the JSON form of a saved project: reading, writing and the errors for damaged input. A
 * small valid document serves as the base; the tests read it as it is or change one field first.
 * Absent optional fields and explicit nulls both read as empty, and empty ones are left out on
 * writing. Read errors carry a slash-separated path to the failing value, so the error cases
 * compare that path and not a message.
 */
#include "Models/JsonFields.h"
#include "Models/Segment/ProjectData.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// The three segments differ on purpose: the first omits the optional fields, the second fills
// them, and the third sets two of them to null.
json minimalProject()
{
    return json::parse(R"({
        "version": 3, "videoPath": "/v/a.mp4", "segmentPrefix": "Clip",
        "cutPoints": [10.5, 20],
        "segments": [
            {"id":0,"isDiscarded":false,"videoExported":false,"audioExported":false},
            {"id":1,"name":"B","groupId":"C","isDiscarded":true,"videoExported":true,"audioExported":false,
             "exportSettings":{"type":"builtin-preset","presetId":"kadrel.builtin.p01","paramVersion":2}},
            {"id":2,"isDiscarded":false,"videoExported":false,"audioExported":true,"exportSettings":null,"name":null}
        ],
        "subtitlePointsOfInterest": [3, 7],
        "lastOpenedAt": "2025-03-01T08:15:30Z"
    })");
}

} // namespace

TEST(ProjectData, ReadsAndWritesTheFileForm)
{
    const ProjectData p = ProjectData::fromJson(minimalProject());
    EXPECT_EQ(p.version, 3);
    EXPECT_EQ(p.cutPoints, (QList<double>{10.5, 20}));
    // ASSERT stops the test here, because the lines below index into the list.
    ASSERT_EQ(p.segments.size(), 3);
    EXPECT_EQ(p.segments[1].name, QStringLiteral("B"));
    EXPECT_TRUE(p.segments[1].isDiscarded);
    ASSERT_TRUE(p.segments[1].exportSettings);
    EXPECT_EQ(p.segments[1].exportSettings->type, ExportType::builtinPreset);
    EXPECT_FALSE(p.segments[2].exportSettings);
    EXPECT_FALSE(p.segments[2].name);
    EXPECT_FALSE(p.videoModifiedAt);
    EXPECT_EQ(p.lastOpenedAt, QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC));

    const json written = p.toJson();
    EXPECT_FALSE(written.contains("videoModifiedAt"));
    EXPECT_FALSE(written["segments"][0].contains("name"));
    EXPECT_FALSE(written["segments"][0].contains("exportSettings"));
    EXPECT_FALSE(written["segments"][2].contains("exportSettings"));
    EXPECT_EQ(written["lastOpenedAt"], "2025-03-01T08:15:30Z");
    // nlohmann compares numbers by value, so 20 and 20.0 are equal here.
    EXPECT_EQ(written["cutPoints"], json::parse("[10.5, 20.0]"));
    // Comparing the dumped text is stricter: it would show 3.0 where an integer is expected, which
    // a comparison of JSON values would let through.
    EXPECT_EQ(written["subtitlePointsOfInterest"].dump(), "[3,7]");
    // Nothing is ever written as null.
    EXPECT_EQ(written.dump().find("null"), std::string::npos);
}

TEST(ProjectData, DatesAreWholeSecondsInUtc)
{
    // The first date is 09:15:30.750 at an offset of 3600 seconds, which is 08:15:30 in UTC.
    // Milliseconds are cut off, not rounded: 0.999 leaves the second at 00.
    ProjectData p("/v/a.mp4", QDateTime(QDate(2025, 3, 1), QTime(9, 15, 30, 750), QTimeZone(3600)), "",
                  {}, {SegmentProperties(0)}, {}, QDateTime(QDate(2025, 3, 1), QTime(8, 0, 0, 999), Qt::UTC));
    const json written = p.toJson();
    EXPECT_EQ(written["videoModifiedAt"], "2025-03-01T08:15:30Z");
    EXPECT_EQ(written["lastOpenedAt"], "2025-03-01T08:00:00Z");
    // The constructor is given no version; 3 is what a new project gets by itself.
    EXPECT_EQ(written["version"], 3);
    const ProjectData back = ProjectData::fromJson(written);
    // The round trip loses the 750 ms, so a date with a fraction does not compare equal to its
    // stored copy.
    EXPECT_EQ(back.videoModifiedAt, QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC));
}

TEST(ProjectData, BadFilesFailWithThePathOfWhatFailed)
{
    struct Case {
        const char *name;
        std::function<void(json &)> edit;
        std::string path;
    };
    // Each edit breaks one thing. A missing key is reported under the path it would have had, and
    // list elements appear by zero-based index, as in /cutPoints/1.
    const std::vector<Case> cases{
        {"fractional date", [](json &j) { j["lastOpenedAt"] = "2025-03-01T08:15:30.5Z"; }, "/lastOpenedAt"},
        {"date in another form", [](json &j) { j["videoModifiedAt"] = "01.03.2025"; }, "/videoModifiedAt"},
        {"missing prefix", [](json &j) { j.erase("segmentPrefix"); }, "/segmentPrefix"},
        {"prefix of wrong type", [](json &j) { j["segmentPrefix"] = 5; }, "/segmentPrefix"},
        {"cut point as text", [](json &j) { j["cutPoints"][1] = "20"; }, "/cutPoints/1"},
        {"segment without videoExported", [](json &j) { j["segments"][0].erase("videoExported"); }, "/segments/0/videoExported"},
        {"settings as a string", [](json &j) { j["segments"][1]["exportSettings"] = "master"; }, "/segments/1/exportSettings"},
        {"segments null", [](json &j) { j["segments"] = nullptr; }, "/segments"},
        {"missing version", [](json &j) { j.erase("version"); }, "/version"},
    };
    for (const Case &c : cases) {
        // Every case starts from a fresh document, so edits do not add up.
        json j = minimalProject();
        c.edit(j);
        try {
            ProjectData::fromJson(j);
            // Reached only when reading succeeds. An exception of another type is not caught below
            // and fails the test as well.
            ADD_FAILURE() << c.name << " did not fail";
        } catch (const JsonFields::ReadError &e) {
            EXPECT_EQ(e.path(), c.path) << c.name;
        }
    }
    // A date with an offset is still an internet date-time.
    json offset = minimalProject();
    // 09:15:30 at +01:00 is the same moment as 08:15:30Z, so the offset is applied and not
    // dropped.
    offset["lastOpenedAt"] = "2025-03-01T09:15:30+01:00";
    EXPECT_EQ(ProjectData::fromJson(offset).lastOpenedAt, QDateTime(QDate(2025, 3, 1), QTime(8, 15, 30), Qt::UTC));
    // The version is not looked at.
    json old = minimalProject();
    old["version"] = 1;
    EXPECT_NO_THROW(ProjectData::fromJson(old));
}
