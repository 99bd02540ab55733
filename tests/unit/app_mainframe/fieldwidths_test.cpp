/*
 * Checks the zero-filled text templates that set the width of value fields. DigitTemplate turns a
 * maximum and a count of decimals into a template. WidestValueTemplate gives each channel field
 * the template of the widest value any firmware allows it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mainframe/fieldwidths.h"
#include "device/channelfields.h"

namespace {

// There is one zero per integer digit of the maximum, with at least one, then the decimals, with a
// minus sign for a negative maximum. 100.0 with 2 decimals gives "000.00", 0.5 gives "0.00", and
// -12.5 with 1 gives "-00.0".
TEST(FieldWidths, DigitTemplates) {
    struct Case {
        double maximum;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {100.0, 2, "000.00"}, {10000000, 0, "00000000"}, {2000, 0, "0000"},
        {99, 0, "00"},        {0.5, 2, "0.00"},          {-12.5, 1, "-00.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigitTemplate(c.maximum, c.decimals), c.text) << c.maximum;
}

// Each value field of the parameter panel is as wide as the widest value any
// firmware allows for it.
TEST(FieldWidths, WidestValueOfEachChannelField) {
    struct Case {
        const char* field;
        const char* text;
    };
    const Case cases[] = {
        {"lowerLevel", "0000"}, {"upperLevel", "0000"}, {"bkg", "000.00"},
        {"smooth", "00"},       {"range", "00000000"},  // 10000000 from firmware 2.25
    };
    // Each field is found in ChannelFields() by its fileName. If no entry matches, the case stops
    // at the ASSERT.
    for (const Case& c : cases) {
        const ChannelField* found = nullptr;
        for (const ChannelField& f : ChannelFields())
            if (std::strcmp(f.fileName, c.field) == 0)
                found = &f;
        ASSERT_NE(found, nullptr) << c.field;
        EXPECT_EQ(WidestValueTemplate(*found), c.text) << c.field;
    }
}

}  // namespace
