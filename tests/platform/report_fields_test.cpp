// SPDX-License-Identifier: MIT
// The report whole by name, as a console of the service takes it: every
// field of the report has a name, none two, and the report made from the
// names is the report told.
#include "platform/kernel/report_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// Where each named field lies in the report, byte by byte.
std::vector<std::string> namesByByte()
{
    SupervisorReport report{};
    std::vector<std::string> owner(sizeof report);
    const auto* start = reinterpret_cast<const char*>(&report);
    eachReportField(report, [&](const std::string& name, int16_t* number, char* digits) {
        const char* at = number ? reinterpret_cast<const char*>(number) : digits;
        const std::size_t size = number ? sizeof *number : 3;
        for (std::size_t i = 0; i < size; ++i) {
            EXPECT_TRUE(owner[at - start + i].empty()) << name << " and " << owner[at - start + i] << " overlap";
            owner[at - start + i] = name;
        }
    });
    return owner;
}

TEST(ReportFields, EveryByteOfEveryFieldOfTheReportIsNamedOnce)
{
    const std::vector<std::string> owner = namesByByte();
    for (std::size_t i = 0; i < sizeof(SupervisorReport); ++i) {
        // A byte that changes what the report compares to belongs to a
        // field; the others are the record's padding.
        SupervisorReport changed{};
        reinterpret_cast<unsigned char*>(&changed)[i] = 0x5a;
        const bool inAField = !(changed == SupervisorReport{});
        if (inAField) {
            EXPECT_FALSE(owner[i].empty()) << "byte " << i << " of the report: a field no console is told";
        }
    }
}

TEST(ReportFields, EachNameIsOneFieldAndTheReportComesBackWhole)
{
    SupervisorReport told{};
    std::set<std::string> names;
    int16_t next = 1;
    eachReportField(told, [&](const std::string& name, int16_t* number, char* digits) {
        EXPECT_TRUE(names.insert(name).second) << name << " names two fields";
        if (number) {
            *number = static_cast<int16_t>(next * 7);  // above 0 and 1: a number is carried whole
        } else {
            digits[0] = static_cast<char>('0' + next % 10);
            digits[1] = static_cast<char>('0' + (next / 10) % 10);
        }
        ++next;
    });
    const QVariantMap byName = reportByName(told);
    EXPECT_EQ(byName.size(), static_cast<qsizetype>(names.size()));
    EXPECT_EQ(reportFromNames(byName), told);
    EXPECT_EQ(byName.value(QStringLiteral("temperature")).toString().size(), 2) << "the panel's two digits";
}

TEST(ReportFields, AFieldNotToldIsQuietAndItsDigitsAreNotHeard)
{
    const SupervisorReport none = reportFromNames({});
    EXPECT_EQ(std::string(none.temperature), "--");
    EXPECT_EQ(std::string(none.setHumidity), "--");
    EXPECT_EQ(none.fireInput, 0);
    EXPECT_EQ(none.zoneEnabled[3], 0);
}

}  // namespace
