/*
 * Checks the one shared set of sound cue names that getSoundCueNames() returns. Each index leads
 * to a text and to the name interned from it, and fields such as Use_Rain reach the same names
 * without an index. Texts are matched exactly, so respelling one of those listed here, or changing
 * its case, makes a test fail.
 */
#include "game/shell/SoundCueNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using game::SoundCueNames;
using tov::core::CName;

TEST(SoundCueNamesTest, OneSharedSetOf101NamesAnd99Texts) {
    const SoundCueNames& names = game::getSoundCueNames();
    EXPECT_EQ(&names, &game::getSoundCueNames());
    std::set<int32_t> ids;
    std::set<std::string> texts;
    for (uint32_t i = 0; i < SoundCueNames::COUNT; ++i) {
        const char* text = SoundCueNames::getText(i);
        ASSERT_NE(text, nullptr) << i;
        // Interned under its text exactly: a lookup of the text finds the same id.
        EXPECT_EQ(names[i], CName(text)) << text;
        EXPECT_EQ(names[i].getString(), text) << text;
        EXPECT_FALSE(names[i].empty()) << text;
        ids.insert(names[i].getId());
        texts.insert(text);
    }
    // The 101 entries give 99 names, because Use_Lightning shares its text with Use_Rain and
    // Use_Snow with Use_Wind: 101 - 2 = 99.
    EXPECT_EQ(ids.size(), 99u);
    EXPECT_EQ(texts.size(), 99u);
    EXPECT_EQ(SoundCueNames::getText(SoundCueNames::COUNT), nullptr);
    EXPECT_STREQ(SoundCueNames::getText(0), "ObjectivesWindow");
    EXPECT_STREQ(SoundCueNames::getText(100), "GetKitty");
}

TEST(SoundCueNamesTest, RepeatedTextsAreOneNameAndOthersDifferByOneLetter) {
    const SoundCueNames& names = game::getSoundCueNames();
    EXPECT_EQ(names.Use_Lightning, names.Use_Rain);
    EXPECT_EQ(names.Use_Snow, names.Use_Wind);
    EXPECT_EQ(CName("Use_Rain"), names.Use_Rain);
    EXPECT_NE(names.Use_Rain, names.Use_Wind);
    // Addresses are compared because equal names could not tell Use_Snow from Use_Wind; the order
    // of the fields has to match the indices.
    EXPECT_EQ(&names[22], &names.Use_Snow);
    EXPECT_EQ(&names[23], &names.Use_Lightning);
    // The texts hold exactly as given, misspellings and case included.
    const std::pair<const char*, const CName*> exact[] = {
        {"Magma_Golem_Fiire", &names.Magma_Golem_Fiire},
        {"Flower_magic", &names.Flower_magic},
        {"Infernus_gone", &names.Infernus_gone},
        {"Comix_DayNighCampFire", &names.Comix_DayNighCampFire},
    };
    for (const auto& [text, name] : exact) {
        EXPECT_EQ(name->getString(), text);
    }
    EXPECT_NE(CName("Magma_Golem_Fire"), names.Magma_Golem_Fiire);
    EXPECT_NE(CName("magma_golem_fiire"), names.Magma_Golem_Fiire);
    EXPECT_NE(CName("Flower_Magic"), names.Flower_magic);
}
