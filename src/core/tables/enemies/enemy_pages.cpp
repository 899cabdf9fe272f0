/*
 * Moves one enemy record between the image, a 94-byte buffer and the values of three forms. A
 * caller reads the record into a buffer, a show function fills a form from it, and the matching
 * store function puts the edited form back into the buffer, which is then committed to the image.
 * Offsets, widths and limits come from the enemy table's description, looked up by key; the name's
 * offset is the one taken straight from the record's constants. The pages share one buffer layout
 * but set different bytes, so stores for different pages can be applied to the same buffer one
 * after another.
 */
#include "core/tables/enemies/enemy_pages.h"

#include "core/codec/ascii_control.h"
#include "core/codec/record_bytes.h"
#include "core/tables/field.h"

#include <algorithm>
#include <span>

namespace tervik::enemies {

namespace {

// The field of the enemy table's description with this key.
const tables::Field& field(std::string_view key)
{
    // The reference points into a table that lives until the program ends, so callers may keep it.
    // A key the table lacks throws std::logic_error.
    return tables::enemyTable().field(key);
}

std::string slotKey(const char* prefix, int k)
{
    // Slots count from 0 in the code and from 1 in the keys: slot 0 of "action_" is "action_1".
    return prefix + std::to_string(k + 1);
}

} // namespace

// The enemy index counts from 0 and is not checked here; index 2 is read from 1415144 + 94 * 2 =
// 1415332.
RomStatus readRecord(const RomFile& rom, int enemy, RecordBuffer& buffer)
{
    return rom.read(recordPosition(enemy), buffer);
}

RomStatus writeRecord(RomFile& rom, int enemy, const RecordBuffer& buffer)
{
    // One step of the history: the record of the game's enemy enemy + 1.
    WriteSet set;
    // The set names the record by the table's key and the game's number, which is one more than
    // the index that gives the write's position.
    set.table = "enemies";
    set.records = {enemy + 1};
    // All 94 bytes go out, those no page shows included, so the buffer must have been filled by
    // readRecord before a form was stored into it.
    set.writes.push_back(PendingWrite{recordPosition(enemy), {buffer.begin(), buffer.end()}});
    return rom.commit(set);
}

std::string recordText(const RecordBuffer& buffer)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Three characters a byte, so the text grows without a second allocation.
    text.reserve(buffer.size() * 3);
    for (const Byte b : buffer) {
        // The high half of the byte comes first: 47 is 2 * 16 + 15 and gives "2F ".
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
        text += ' ';
    }
    return text;
}

// Text boxes get a field's text, while the flag and the drop-downs get the bare number, which
// storeStats can put back without knowing the rows. nameChanged stays false until the caller sets
// it.
StatsForm showStats(const RecordBuffer& buffer)
{
    StatsForm form;
    form.theFlag = static_cast<int>(field("the_flag").value(buffer));
    form.name = field("name").text(buffer);
    form.hp = field("hp").text(buffer);
    form.pp = field("pp").text(buffer);
    form.exp = field("exp").text(buffer);
    form.money = field("money").text(buffer);
    form.speed = field("speed").text(buffer);
    form.offense = field("offense").text(buffer);
    form.defense = field("defense").text(buffer);
    form.item = static_cast<int>(field("item").value(buffer));
    form.itemFreq = static_cast<int>(field("item_freq").value(buffer));
    form.status = field("status").text(buffer);
    form.level = field("level").text(buffer);
    form.guts = field("guts").text(buffer);
    form.luck = field("luck").text(buffer);
    form.iq = field("iq").text(buffer);
    form.missRate = field("miss_rate").text(buffer);
    form.type = static_cast<int>(field("type").value(buffer));
    return form;
}

// Works in two passes: the first parses into locals and collects the refusals, the second sets
// bytes once there are none. An empty result means the buffer now holds the form.
std::vector<FieldError> storeStats(const StatsForm& form, RecordBuffer& buffer)
{
    InputCheck check;
    std::vector<Byte> name;
    // Parsing the name only when it was edited also means that a stored name the user left alone
    // cannot be refused.
    if (form.nameChanged)
        name = field("name").parseName(form.name, check);
    // Pairs each key with a reference to the form's text, so nothing is copied. The table serves
    // both loops below, which keeps values[i] matched to numbers[i].
    const struct
    {
        const char* key;
        const std::string& text;
    } numbers[] = {
        {"hp", form.hp},
        {"pp", form.pp},
        {"exp", form.exp},
        {"money", form.money},
        {"speed", form.speed},
        {"offense", form.offense},
        {"defense", form.defense},
        {"status", form.status},
        {"level", form.level},
        {"guts", form.guts},
        {"luck", form.luck},
        {"iq", form.iq},
        {"miss_rate", form.missRate},
    };
    std::uint32_t values[std::size(numbers)];
    // Parsing runs on after a refusal, so that one call reports the faults of all the boxes. A
    // refused text leaves 0 in its place, which is why values must not be stored before the check
    // below.
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        values[i] = field(numbers[i].key).parse(numbers[i].text, check);
    const tables::Field& type = field("type");
    // -1 stands for typed text that matches no row. Cast to unsigned it would turn into a huge
    // number, so it has to be refused before the second pass.
    if (form.type < 0)
        check.refuse(type.control, type.label, "one of its rows: Normal, Insect or Metal");
    if (!check.ok())
        return check.errors();

    field("the_flag").setValue(buffer, static_cast<std::uint32_t>(form.theFlag));
    // The parsed bytes cover offsets 1 to 25 of the record, the whole name field, so nothing of
    // the old name is left behind.
    if (form.nameChanged)
        std::copy(name.begin(), name.end(), buffer.begin() + kNameOffset);
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        field(numbers[i].key).setValue(buffer, values[i]);
    field("item").setValue(buffer, static_cast<std::uint32_t>(form.item));
    field("item_freq").setValue(buffer, static_cast<std::uint32_t>(form.itemFreq));
    type.setValue(buffer, static_cast<std::uint32_t>(form.type));
    return {};
}

ActionsForm showActions(const RecordBuffer& buffer)
{
    ActionsForm form;
    // Action k is a word at 70 + 2 * k and its argument a byte at 80 + k: for slot 2 that is
    // offset 74 and offset 82.
    for (int k = 0; k < kActionSlots; ++k) {
        form.actions[k] = static_cast<int>(field(slotKey("action_", k)).value(buffer));
        form.arguments[k] = static_cast<int>(field(slotKey("argument_", k)).value(buffer));
    }
    form.startText = field("start_text").text(buffer);
    form.deathText = field("death_text").text(buffer);
    form.maxCall = field("max_call").text(buffer);
    form.finalAction = static_cast<int>(field("final_action").value(buffer));
    form.order = static_cast<int>(field("order").value(buffer));
    return form;
}

std::vector<FieldError> storeActions(const ActionsForm& form, RecordBuffer& buffer)
{
    InputCheck check;
    for (int k = 0; k < kActionSlots; ++k) {
        // The temporary key ends with this statement, but the reference is to the field in the
        // table and stays valid.
        const tables::Field& argument = field(slotKey("argument_", k));
        // The sign is tested first, so the cast that follows sees no negative number.
        if (form.arguments[k] < 0 || static_cast<std::uint32_t>(form.arguments[k]) > argument.max)
            check.refuse(argument.control, argument.label, argument.rule());
    }
    // The two texts are read as hexadecimal addresses, the call limit as a decimal number; the
    // field's kind decides which.
    const std::uint32_t start = field("start_text").parse(form.startText, check);
    const std::uint32_t death = field("death_text").parse(form.deathText, check);
    const std::uint32_t maxCall = field("max_call").parse(form.maxCall, check);
    if (!check.ok())
        return check.errors();

    // An argument byte takes its meaning from the action in the same slot, so the two are stored
    // together.
    for (int k = 0; k < kActionSlots; ++k) {
        field(slotKey("action_", k)).setValue(buffer, static_cast<std::uint32_t>(form.actions[k]));
        field(slotKey("argument_", k))
            .setValue(buffer, static_cast<std::uint32_t>(form.arguments[k]));
    }
    field("start_text").setValue(buffer, start);
    field("death_text").setValue(buffer, death);
    field("max_call").setValue(buffer, maxCall);
    field("final_action").setValue(buffer, static_cast<std::uint32_t>(form.finalAction));
    field("order").setValue(buffer, static_cast<std::uint32_t>(form.order));
    return {};
}

GfxForm showGfx(const RecordBuffer& buffer)
{
    GfxForm form;
    // The outside picture is a word with its low byte first: bytes 44 and 1 at offsets 30 and 31
    // give 44 + 256 = 300.
    form.outsidePic = static_cast<int>(field("outside_pic").value(buffer));
    form.battleSprite = static_cast<int>(field("battle_sprite").value(buffer));
    form.movement = field("movement").text(buffer);
    form.palette = field("palette").text(buffer);
    form.deathSound = static_cast<int>(field("death_sound").value(buffer));
    form.music = static_cast<int>(field("music").value(buffer));
    return form;
}

std::vector<FieldError> storeGfx(const GfxForm& form, RecordBuffer& buffer)
{
    InputCheck check;
    // Movement and palette are the two typed boxes of this page, so the refusals come from them;
    // the other fields arrive as numbers.
    const std::uint32_t movement = field("movement").parse(form.movement, check);
    const std::uint32_t palette = field("palette").parse(form.palette, check);
    if (!check.ok())
        return check.errors();

    field("outside_pic").setValue(buffer, static_cast<std::uint32_t>(form.outsidePic));
    field("battle_sprite").setValue(buffer, static_cast<std::uint32_t>(form.battleSprite));
    field("movement").setValue(buffer, movement);
    field("palette").setValue(buffer, palette);
    field("death_sound").setValue(buffer, static_cast<std::uint32_t>(form.deathSound));
    field("music").setValue(buffer, static_cast<std::uint32_t>(form.music));
    return {};
}

} // namespace tervik::enemies
