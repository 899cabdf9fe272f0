/*
 * Checks the item editor's conversion between a 39-byte item record and its form. showItem fills
 * the form, with unpackFlags giving the check boxes of the flags byte; storeItem checks the form
 * and either writes it or returns the refused fields and leaves the bytes alone. packFlags takes
 * the old flags byte besides the new boxes, because the boxes alone do not say which of the two
 * permanent bits was set.
 */
#include "core/tables/items/item_form.h"

#include <gtest/gtest.h>

#include <random>

using namespace tervik;
using namespace tervik::items;

// Items count from 1, so item n starts at 1397288 + 39 * (n - 1). For item 253 that adds 252 * 39
// = 9828 and gives 1407116; its last byte lies 38 further on.
TEST(ItemTable, RecordsLieWhereTheGameKeepsThem)
{
    EXPECT_EQ(recordPosition(1).value(), 1397288);
    EXPECT_EQ(recordPosition(1).value() + kRecordSize - 1, 1397326);
    EXPECT_EQ(recordPosition(253).value(), 1407116);
    EXPECT_EQ(recordPosition(253).value() + kRecordSize - 1, 1407154);
}

TEST(ItemFlags, CheckBoxesOfTheFlagsByte)
{
    using P = ItemFlags::Permanent;
    // Bit 0x80 works in reverse: set means not infinite, so a zero byte shows infinite as true.
    // Bits 0x20 and 0x40 together form one three-state box: none, one or both set. 0x9F has
    // everything set except those two.
    const struct
    {
        Byte stored;
        ItemFlags shown; // ness, paula, jeff, poo, chicken, permanent, infinite
    } cases[] = {
        {0x00, {false, false, false, false, false, P::Neither, true}},
        {0x80, {false, false, false, false, false, P::Neither, false}},
        {0x08, {false, false, false, true, false, P::Neither, true}},
        {0x20, {false, false, false, false, false, P::One, true}},
        {0x40, {false, false, false, false, false, P::One, true}},
        {0x60, {false, false, false, false, false, P::Both, true}},
        {0x9F, {true, true, true, true, true, P::Neither, false}},
        {0xFF, {true, true, true, true, true, P::Both, false}},
    };
    for (const auto& c : cases) {
        const ItemFlags flags = unpackFlags(c.stored);
        EXPECT_EQ(flags.ness, c.shown.ness) << int(c.stored);
        EXPECT_EQ(flags.paula, c.shown.paula) << int(c.stored);
        EXPECT_EQ(flags.jeff, c.shown.jeff) << int(c.stored);
        EXPECT_EQ(flags.poo, c.shown.poo) << int(c.stored);
        EXPECT_EQ(flags.chicken, c.shown.chicken) << int(c.stored);
        EXPECT_EQ(flags.permanent, c.shown.permanent) << int(c.stored);
        EXPECT_EQ(flags.infinite, c.shown.infinite) << int(c.stored);
        // Shown and stored back unchanged, every byte is written as it was.
        EXPECT_EQ(packFlags(flags, c.stored), c.stored) << int(c.stored);
    }
}

TEST(ItemFlags, ThePermanentBitsChangeOnlyWhenTheBoxIsSetOrCleared)
{
    using P = ItemFlags::Permanent;
    // With the box at One, the stored bit stays whichever it was. Both sets 0x60 and Neither
    // clears it, and the remaining bits are kept: 0x41 becomes 0x61 and 0xC5 becomes 0x85.
    const struct
    {
        Byte stored;
        P box;
        Byte written;
    } cases[] = {
        {0x40, P::One, 0x40},     {0x20, P::One, 0x20},     {0x40, P::Both, 0x60},
        {0x20, P::Neither, 0x00}, {0x00, P::Both, 0x60},    {0x60, P::Neither, 0x00},
        {0x41, P::Both, 0x61},    {0xC5, P::Neither, 0x85},
    };
    for (const auto& c : cases) {
        ItemFlags flags = unpackFlags(c.stored);
        flags.permanent = c.box;
        EXPECT_EQ(packFlags(flags, c.stored), c.written) << int(c.stored);
    }
}

TEST(ItemForm, ShowsAndStoresItsFields)
{
    ItemBytes bytes{};
    bytes[26] = 0xE8; // cost 1000
    bytes[27] = 0x03;
    bytes[29] = 0x05; // effect 261
    bytes[30] = 0x01;
    bytes[35] = 0x0A; // help C5000A
    bytes[36] = 0x00;
    bytes[37] = 0xC5;
    bytes[31] = 1; // strength
    bytes[32] = 2; // E.P. increase
    bytes[33] = 3; // extra power
    // Cost is 0x03E8 = 1000 and effect 0x0105 = 261, low byte first. Effect is a number in the
    // form, while cost, strength and the help address are text.
    ItemForm form = showItem(bytes);
    EXPECT_EQ(form.cost, "1000");
    EXPECT_EQ(form.effect, 261);
    EXPECT_EQ(form.help, "C5000A");
    EXPECT_EQ(form.strength, "1");
    EXPECT_EQ(form.ep, "2");
    EXPECT_EQ(form.power, "3");

    form.cost = "65535";
    // Lower-case digits are accepted, and the address is stored low byte first, so 0B lands in
    // byte 35 and C5 in byte 37.
    form.help = "c5000b";
    form.type = "123";
    ASSERT_TRUE(storeItem(form, bytes).empty());
    EXPECT_EQ(bytes[26], 0xFF);
    EXPECT_EQ(bytes[27], 0xFF);
    EXPECT_EQ(bytes[35], 0x0B);
    EXPECT_EQ(bytes[37], 0xC5);
    EXPECT_EQ(bytes[25], 123);
}

TEST(ItemForm, TypeIsAWholeNumberFrom0To255)
{
    const struct
    {
        const char* text;
        // -1 can mark a refusal because a stored byte lies between 0 and 255. Texts such as "2555"
        // and "12x" must be refused whole, not cut down to a leading part that would fit.
        int stored; // -1: refused
    } cases[] = {
        {"1000", -1}, {"2555", -1}, {"12 3", -1}, {"255", 255}, {" 7 ", 7},  {"12x", -1},
        {"256", -1},  {"", -1},     {"-1", -1},   {"25.5", -1}, {"abc", -1}, {"0", 0},
    };
    for (const auto& c : cases) {
        ItemBytes bytes{};
        ItemForm form = showItem(bytes);
        form.type = c.text;
        const auto errors = storeItem(form, bytes);
        if (c.stored < 0) {
            ASSERT_EQ(errors.size(), 1u) << c.text;
            EXPECT_EQ(errors[0].control, "txtType");
        } else {
            EXPECT_TRUE(errors.empty()) << c.text;
            EXPECT_EQ(bytes[25], c.stored) << c.text;
        }
    }
}

TEST(ItemForm, RefusedFieldsChangeNothing)
{
    const struct
    {
        std::string ItemForm::*field;
        const char* text;
        const char* label;
    } cases[] = {
        {&ItemForm::cost, "65536", "Cost"},
        {&ItemForm::cost, "", "Cost"},
        {&ItemForm::strength, "256", "Strength"},
        {&ItemForm::power, "-3", "Extra Power"},
        {&ItemForm::ep, "1.0", "E.P. Increase"},
        {&ItemForm::special, "x", "Special"},
        {&ItemForm::help, "C5000", "Help Text Address"},
        {&ItemForm::help, "C5000AA", "Help Text Address"},
        {&ItemForm::help, "Z5000A", "Help Text Address"},
    };
    for (const auto& c : cases) {
        ItemBytes bytes{};
        // One permanent bit is set beforehand, so the comparison also catches a refused store that
        // rewrote the flags byte.
        bytes[28] = 0x20;
        const ItemBytes before = bytes;
        ItemForm form = showItem(bytes);
        form.*c.field = c.text;
        const auto errors = storeItem(form, bytes);
        // The other fields come from showItem unchanged, so exactly one error is due, and ASSERT
        // guards the access to errors[0].
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0].label, c.label);
        EXPECT_EQ(bytes, before) << c.text;
    }
}

// Bytes to form and back, on random records: only the permanent bits are normalised.
TEST(ItemForm, RoundTripOnRandomRecords)
{
    std::mt19937 random(39);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 500; ++i) {
        ItemBytes original{};
        for (Byte& b : original)
            b = static_cast<Byte>(byte(random));
        ItemBytes bytes = original;
        // The form is stored over the record it was read from. All 39 bytes are then compared, so
        // the name in bytes 0 to 24 has to survive as well.
        ASSERT_TRUE(storeItem(showItem(bytes), bytes).empty());
        ASSERT_EQ(bytes, original) << i; // the permanent bits too, one set or both
    }
}
