/*
 * Exercises a value type that can hold any JSON document, from decoding through comparison and
 * copying to encoding. Numbers are held as doubles, so whole values need care on output and
 * non-finite ones are refused with the place where they were found. Equality looks at content,
 * ignoring key order and differences in Unicode composition. Both conversions stop at the nesting
 * limit of the JSON reader, so a value built in memory is bound by the same depth as a parsed one.
 */
#include "Models/JSONValue.h"

#include "Foundation/JsonFileWriter.h"
#include "Foundation/JsonInput.h"
#include "Models/JsonFields.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

// Takes the get<JSONValue>() route, so the tests that use it cover the library hook as well as the
// conversion.
JSONValue decode(const char *text)
{
    return nlohmann::json::parse(text).get<JSONValue>();
}

} // namespace

TEST(JSONValue, DecodesEveryKindOfValue)
{
    EXPECT_EQ(decode("1"), JSONValue::number(1.0));
    EXPECT_EQ(decode("-7"), JSONValue::number(-7));
    // This is the largest unsigned 64-bit integer, which a double cannot hold exactly. Both sides
    // round to the same neighbour, so the test shows that the value is not read as negative, not
    // that its digits are kept.
    EXPECT_EQ(decode("18446744073709551615"), JSONValue::number(18446744073709551615.0));
    EXPECT_EQ(decode("2.5"), JSONValue::number(2.5));
    EXPECT_EQ(decode("true"), JSONValue::bool_(true));
    EXPECT_EQ(decode("false"), JSONValue::bool_(false));
    EXPECT_EQ(decode("null"), JSONValue::null());
    EXPECT_EQ(decode("\"caf\u00e9\""), JSONValue::string(QStringLiteral("café")));
    EXPECT_EQ(decode("[]"), JSONValue::array({}));
    EXPECT_EQ(decode("{}"), JSONValue::object({}));

    EXPECT_EQ(decode("1").valueCase(), JSONValue::Case::number);
    EXPECT_EQ(decode("true").valueCase(), JSONValue::Case::bool_);
    // Accessors do not convert between cases: 0 is not false, and true is not 1.
    EXPECT_EQ(decode("0").asBool(), std::nullopt);
    EXPECT_EQ(decode("true").asNumber(), std::nullopt);
    // Binary values have no JSON text form; they read as null.
    EXPECT_TRUE(JSONValue::fromJson(nlohmann::json::binary({1, 2, 3})).isNull());
}

TEST(JSONValue, EncodesWholeNumbersWithoutFractionAndRoundTripsNestedDocuments)
{
    // The number is stored as the double 1.0 but must be written as an integer, or the text would
    // be "1.0" and stored files would change on every rewrite.
    EXPECT_EQ(JSONValue::number(1).toJson().dump(), "1");
    EXPECT_EQ(JSONValue::number(-3).toJson().dump(), "-3");
    EXPECT_EQ(JSONValue::number(2.5).toJson().dump(), "2.5");
    // This value is whole but far beyond the integer range, so it must stay a floating-point
    // number in the output.
    EXPECT_EQ(JSONValue::number(1e300).toJson().dump(), "1e+300");
    EXPECT_EQ(JSONValue::bool_(true).toJson().dump(), "true");
    EXPECT_EQ(JSONValue::null().toJson().dump(), "null");

    const char *text = R"({"streams":[{"codec":"h264","tags":{"rotate":"90"},"fps":29.97,"index":0},
                                      {"codec":"aac","tags":{},"default":true,"extra":null}],
                          "format":{"duration":"12.5","size":1048576,"names":["a","b"]}})";
    const nlohmann::json original = nlohmann::json::parse(text);
    const JSONValue value = original.get<JSONValue>();
    const nlohmann::json encoded = value;
    EXPECT_EQ(encoded, original);
    EXPECT_EQ(encoded.get<JSONValue>(), value);
    // The library treats 1 and 1.0 as equal, so comparing the encoded text as well catches a
    // change of number format that the comparison above would miss.
    EXPECT_EQ(JsonFileWriter::encode(encoded), JsonFileWriter::encode(original));

    const auto *streams = value.asObject()->at(QStringLiteral("streams")).asArray();
    ASSERT_NE(streams, nullptr);
    ASSERT_EQ(streams->size(), 2u);
    EXPECT_EQ(*streams->at(0).asObject()->at(QStringLiteral("codec")).asString(), QStringLiteral("h264"));
    EXPECT_EQ(streams->at(1).asObject()->at(QStringLiteral("default")).asBool(), true);
}

TEST(JSONValue, RefusesNonFiniteNumbersWhenEncodingAndNamesWhere)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        // The bad number is the second element of the list under "a", which gives $.a[1]: the
        // root, then the key, then the index counted from zero. The 1 before it shows that the
        // index is real.
        const JSONValue value = JSONValue::object(
            {{QStringLiteral("a"), JSONValue::array({JSONValue::number(1), JSONValue::number(bad)})}});
        try {
            (void)value.toJson();
            FAIL() << "expected refusal";
        } catch (const JsonWriteError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("non-finite number at $.a[1]"));
        }
    }
}

TEST(JSONValue, EqualityIsStructural)
{
    const JSONValue a = decode(R"({"x":1,"y":[1,2],"z":{"k":"v"}})");
    const JSONValue reordered = decode(R"({"z":{"k":"v"},"y":[1,2],"x":1})");
    EXPECT_EQ(a, reordered);
    EXPECT_NE(decode("[1,2]"), decode("[2,1]"));
    // An extra key on one side makes the objects differ; it is not enough that the shared keys
    // agree.
    EXPECT_NE(decode(R"({"x":1})"), decode(R"({"x":1,"y":1})"));
    EXPECT_NE(decode(R"({"x":1})"), decode(R"({"y":1})"));
    EXPECT_NE(decode("[1]"), decode("[1,1]"));

    // Cases never equal each other whatever they hold.
    EXPECT_NE(JSONValue::number(1), JSONValue::bool_(true));
    EXPECT_NE(JSONValue::number(0), JSONValue::bool_(false));
    EXPECT_NE(JSONValue::number(1), JSONValue::string(QStringLiteral("1")));
    EXPECT_NE(JSONValue::null(), JSONValue::object({}));
    EXPECT_NE(JSONValue::array({}), JSONValue::object({}));

    // IEEE comparison of numbers.
    EXPECT_EQ(JSONValue::number(0.0), JSONValue::number(-0.0));
    const JSONValue nan = JSONValue::number(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(nan, nan);
    // Containers compare their elements by value, so a NaN inside makes even equal-looking arrays
    // differ.
    EXPECT_NE(JSONValue::array({nan}), JSONValue::array({nan}));

    // Canonically equivalent texts are equal, in values and in keys.
    const QString composed = QStringLiteral("caf\u00e9");
    // The first text uses a single code point for the accented letter, the second an e followed by
    // a combining accent. They look alike but differ in length, so a plain comparison of code
    // units would call them unequal.
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_EQ(JSONValue::string(composed), JSONValue::string(decomposed));
    EXPECT_EQ(JSONValue::object({{composed, JSONValue::number(1)}}),
              JSONValue::object({{decomposed, JSONValue::number(1)}}));
    EXPECT_NE(JSONValue::string(QStringLiteral("a")), JSONValue::string(QStringLiteral("A")));
}

TEST(JSONValue, CopiesAreIndependentAndMovedFromValuesAreNull)
{
    JSONValue original = decode(R"({"list":[1,{"deep":true}]})");
    JSONValue copy = original;
    EXPECT_EQ(copy, original);
    // Different addresses prove that the copy owns its own object, not a share of the original's.
    EXPECT_NE(copy.asObject(), original.asObject());

    original = JSONValue::string(QStringLiteral("replaced"));
    EXPECT_EQ(copy, decode(R"({"list":[1,{"deep":true}]})"));

    JSONValue moved = std::move(copy);
    EXPECT_TRUE(copy.isNull()); // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(moved, decode(R"({"list":[1,{"deep":true}]})"));

    moved = moved; // self-assignment keeps the value
    EXPECT_EQ(moved.asObject()->size(), 1u);
}

TEST(JSONValue, ConversionsStopAtTheReadersNestingLimit)
{
    // Built directly (not parsed), so only the conversion itself can refuse.
    auto nestedJson = [](int depth) {
        // Starts with the number 1 and wraps it once per turn, in an object on even turns and in
        // an array on odd ones. The result has exactly the asked number of levels, and both kinds
        // of container count towards the limit.
        nlohmann::json value = 1;
        for (int i = 0; i < depth; ++i) {
            nlohmann::json wrapper = (i % 2) ? nlohmann::json::array() : nlohmann::json::object();
            if (i % 2)
                wrapper.push_back(std::move(value));
            else
                wrapper["k"] = std::move(value);
            value = std::move(wrapper);
        }
        return value;
    };
    // The limit is inclusive: a value of exactly maxDepth levels passes in both directions.
    const nlohmann::json atLimit = nestedJson(JsonInput::maxDepth);
    const JSONValue fine = JSONValue::fromJson(atLimit);
    EXPECT_EQ(fine.toJson(), atLimit);

    // One level past the limit fixes the boundary, while 5000 shows that much deeper input also
    // ends in an exception.
    for (int depth : {JsonInput::maxDepth + 1, 5000}) {
        EXPECT_THROW(JSONValue::fromJson(nestedJson(depth)), nlohmann::json::exception) << depth;
        EXPECT_THROW(nestedJson(depth).get<JSONValue>(), JsonFields::ReadError) << depth;
    }

    // A value nested past the limit in memory is refused when written.
    JSONValue deep = JSONValue::number(1);
    // Each turn wraps the previous value in one more array, ending one level past the limit.
    // Building it is allowed; toJson() is what refuses.
    for (int i = 0; i < JsonInput::maxDepth + 1; ++i)
        deep = JSONValue::array({deep});
    try {
        deep.toJson();
        FAIL() << "written";
    } catch (const JsonWriteError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("nested deeper"))) << error.what();
    }
}
