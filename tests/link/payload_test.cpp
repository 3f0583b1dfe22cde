// SPDX-License-Identifier: MIT
// What an interface-unit payload gives: plain and JSON values, numbers in
// their row's range, on/off readings with their tripped value.
#include "platform/interface_unit/link/unit_payload.h"

#include <gtest/gtest.h>

namespace {

// Runs tables of sample inputs through the payload functions, each row saying whether the call
// must succeed and what it must then give. payloadValue picks a text out of the raw bytes;
// numberReading and flagReading turn such a text into an int16_t, though the tests call each
// function by itself. The loops use EXPECT and stream the input into the message, so a failing row
// is named and the later rows still run.
struct ValueCase {
    const char* payload;
    const char* field;
    bool ok;
    const char* value;  // or a part of the reason
};

TEST(UnitPayload, ValueOfAPlainOrJsonPayload)
{
    // An empty field takes the whole payload, trimmed at both ends. A dot steps into a nested
    // object, so "sensor.t" finds 19 in {"sensor":{"t":19}} but fails when sensor is the plain
    // number 5.
    const ValueCase cases[] = {
        {"21.5", "", true, "21.5"},
        {"  ON \n", "", true, "ON"},
        {"{\"temperature\":21.5,\"humidity\":40}", "temperature", true, "21.5"},
        {"{\"contact\":false}", "contact", true, "false"},
        {"{\"contact\":true}", "contact", true, "true"},
        {"{\"state\":\" ON \"}", "state", true, "ON"},
        {"{\"sensor\":{\"t\":19}}", "sensor.t", true, "19"},
        {"{\"humidity\":40}", "temperature", false, "no field \"temperature\""},
        {"{\"sensor\":5}", "sensor.t", false, "no field"},
        {"{\"t\":null}", "t", false, "no number, text or true/false"},
        {"{\"t\":[1,2]}", "t", false, "no number, text or true/false"},
        {"[1,2]", "t", false, "not a JSON object"},
        {"21.5", "temperature", false, "not a JSON object"},
        {"{\"t\":", "t", false, "not a JSON object"},
    };
    for (const ValueCase& c : cases) {
        QString value, reason;
        const bool ok = payloadValue(QByteArray(c.payload), c.field, &value, &reason);
        EXPECT_EQ(ok, c.ok) << c.payload;
        // On failure the value column is only searched for within the reason, so the wording
        // around it may change without breaking a row.
        if (c.ok)
            EXPECT_EQ(value.toStdString(), c.value) << c.payload;
        else
            EXPECT_NE(reason.toStdString().find(c.value), std::string::npos)
                << c.payload << ": " << reason.toStdString();
    }
}

TEST(UnitPayload, AHugePayloadIsNotLookedAt)
{
    QString value, reason;
    EXPECT_FALSE(payloadValue(QByteArray(LONGEST_UNIT_PAYLOAD + 1, '1'), "", &value, &reason));
    EXPECT_FALSE(reason.isEmpty());
    // The limit itself still passes, and blanks alone are no failure at this step; numberReading
    // and flagReading are the ones that refuse an empty text.
    EXPECT_TRUE(payloadValue(QByteArray(LONGEST_UNIT_PAYLOAD, ' '), "", &value, &reason));
}

struct NumberCase {
    const char* value;
    bool celsius;
    bool ok;
    int reading;
};

const UnitNumber& TEMPERATURE = UNIT_READINGS[UNIT_TEMPERATURE].number;

TEST(UnitPayload, NumbersAreRoundedAndMustFitTwoDigits)
{
    // Rounding comes before the range check: 99.4 becomes 99 and fits, 99.5 becomes 100 and is
    // refused, and -0.4 becomes 0. Celsius is converted first: 21 gives 69.8, so 70; 37.2 gives
    // 98.96, so 99; 38 gives 100.4, so 100, which is too large. The last row ends in a letter O,
    // so a number followed by other text is refused as well.
    const NumberCase cases[] = {
        {"70", false, true, 70},   {"70.4", false, true, 70}, {"70.5", false, true, 71}, {"0", false, true, 0},
        {"99.4", false, true, 99}, {"99.5", false, false, 0}, {"-0.4", false, true, 0},  {"-1", false, false, 0},
        {"100", false, false, 0},  {"21", true, true, 70},    {"21.5", true, true, 71},  {"-17.8", true, true, 0},
        {"37.2", true, true, 99},  {"38", true, false, 0},    {"-20", true, false, 0},   {"warm", false, false, 0},
        {"", false, false, 0},     {"nan", false, false, 0},  {"inf", false, false, 0},  {"1e400", false, false, 0},
        {"7O", false, false, 0},
    };
    for (const NumberCase& c : cases) {
        // No accepted row expects -1, so a call that reports success without writing a reading is
        // caught.
        int16_t reading = -1;
        QString reason;
        const bool ok = numberReading(QString::fromUtf8(c.value), TEMPERATURE, c.celsius, &reading, &reason);
        EXPECT_EQ(ok, c.ok) << c.value << (c.celsius ? " C" : " F");
        if (c.ok)
            EXPECT_EQ(reading, c.reading) << c.value << (c.celsius ? " C" : " F");
        else
            EXPECT_FALSE(reason.isEmpty()) << c.value;
    }
}

// Each row says its own range and whether it is a temperature: the humidity
// is never taken for Celsius, and a row of another range is read in it.
TEST(UnitPayload, TheRowSaysTheRangeAndWhetherCelsiusApplies)
{
    int16_t reading = -1;
    QString reason;
    // Celsius is asked for here, yet 21 must stay 21; a conversion would give 70.
    EXPECT_TRUE(numberReading("21", UNIT_READINGS[UNIT_HUMIDITY].number, true, &reading, &reason));
    EXPECT_EQ(reading, 21);
    // The last member marks the row as a temperature, so -10 C is converted: -10 * 9 / 5 + 32 =
    // 14.
    const UnitNumber outdoor{-40, 140, true};
    EXPECT_TRUE(numberReading("-10", outdoor, true, &reading, &reason));
    EXPECT_EQ(reading, 14);
    EXPECT_FALSE(numberReading("141", outdoor, false, &reading, &reason));
    EXPECT_EQ(reason, "141 is outside -40 to 140");
}

struct FlagCase {
    const char* value;
    const char* tripped;
    bool ok;
    int reading;
};

TEST(UnitPayload, OnOffReadingsWithAndWithoutTheirTrippedValue)
{
    // With no tripped value a fixed set of words is understood, in either case, and other texts
    // are refused. With one, a text equal to it apart from case reads as 1, which can turn the
    // usual meaning round: "true" reads as 0 when "false" is the tripped value.
    const FlagCase cases[] = {
        {"1", "", true, 1},
        {"ON", "", true, 1},
        {"true", "", true, 1},
        {"open", "", true, 1},
        {"0", "", true, 0},
        {"off", "", true, 0},
        {"False", "", true, 0},
        {"closed", "", true, 0},
        {"maybe", "", false, 0},
        {"", "", false, 0},
        {"2", "", false, 0},
        // A door contact that says false when the door is open.
        {"false", "false", true, 1},
        {"true", "false", true, 0},
        {"DETECTED", "detected", true, 1},
        {"clear", "detected", true, 0},
    };
    for (const FlagCase& c : cases) {
        int16_t reading = -1;
        QString reason;
        const bool ok = flagReading(QString::fromUtf8(c.value), c.tripped, &reading, &reason);
        EXPECT_EQ(ok, c.ok) << c.value << " / " << c.tripped;
        if (c.ok) {
            EXPECT_EQ(reading, c.reading) << c.value << " / " << c.tripped;
        }
    }
}

TEST(UnitPayload, ExcerptsArePrintableAndShort)
{
    // The newline and the control byte each become one question mark; a long payload is cut to 40
    // characters before the dots are added.
    EXPECT_EQ(payloadExcerpt(QByteArray("a\nb\x01")).toStdString(), "a?b?");
    EXPECT_EQ(payloadExcerpt(QByteArray(100, 'x')).toStdString(), std::string(40, 'x') + "...");
}

}  // namespace
