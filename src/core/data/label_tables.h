#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tervik {

// The fixed label tables that come with the editor, built from the files in data/. Row n of a
// table is line n + 1 of its file and names the stored value n; rows are never renumbered.
using LabelTable = std::vector<std::string>;

// 319 battle action names, action numbers 0 to 318; texts repeat, rows never do.
[[nodiscard]] const LabelTable& BattleActionLabels();
// 256 store item labels, item numbers 0 to 255: " Null", one space before each name, "null" last.
[[nodiscard]] const LabelTable& ItemLabelList();
// 65 store names, stores 0 to 64.
[[nodiscard]] const LabelTable& StoreNameList();
// 111 battle sprites, 464 pictures shown outside battle, 192 pieces of music.
[[nodiscard]] const LabelTable& BattleSpriteLabels();
[[nodiscard]] const LabelTable& OutsidePicLabels();
[[nodiscard]] const LabelTable& MusicLabels();
// The names written into the sample image: 230 enemies and 17 PSI entries.
[[nodiscard]] const LabelTable& SampleEnemyNames();
[[nodiscard]] const LabelTable& SamplePsiNames();
// The game's character table, a line per character: its code in two hexadecimal digits, a space,
// and the character (the word "space" for the space).
[[nodiscard]] const LabelTable& GameCharacterLines();
// The layouts of the game's further tables, data/tables.json as it stands.
[[nodiscard]] std::string_view MoreTablesJson();

} // namespace tervik
