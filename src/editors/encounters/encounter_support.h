#pragma once

#include "core/encounters/encounter_data.h"
#include "core/image/rom_file.h"

#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tervik {

class ImageEvents;

// The stretch of the game image that holds the encounter data (the map, the encounter groups,
// the battle group records and the member lists), read from the file in one go and kept at its
// own game-image offsets; the bytes before it are zero.
struct EncounterImage
{
    std::vector<Byte> game;
    RomStatus status = RomStatus::success();
    std::vector<encounters::MemberList> lists;
    std::vector<encounters::EncounterGroup> groups;
    std::vector<std::uint16_t> map;
    std::vector<std::string> enemyNames; // row k is enemy k, 1 to 230
};
[[nodiscard]] EncounterImage readEncounters(const RomFile& rom);

// "012: 2 x Spiteful Crow, Insane Cultist" for every battle group.
[[nodiscard]] QStringList battleGroupRows(const EncounterImage& image);
// "005: Spiteful Crow x2 / Insane Cultist (10%); Runaway Dog (30% while flag 105)" for every
// encounter group: who can be met, then how often.
[[nodiscard]] QStringList encounterGroupRows(const EncounterImage& image);
// "1: Insane Cultist" for enemies 1 to 230: row k - 1 is enemy k.
[[nodiscard]] QStringList enemyChoiceRows(const EncounterImage& image);

// A grid of entries edited in place: each row a number box and a drop-down list, with buttons
// to add a row and to remove the selected one.
class EntryGrid
{
public:
    // names: the objectNames of the grid, its number boxes' prefix, its lists' prefix and the
    // two buttons ("grdMembers", "txtCount", "cbMember", "cmdAddEntry", "cmdRemoveEntry").
    EntryGrid(QWidget* parent, const QString& gridName, const QString& numberPrefix,
              const QString& listPrefix, const QString& addName, const QString& removeName,
              const QStringList& headers);

    QTableWidget* grid = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    QStringList choices;

    struct Row
    {
        QString number;
        int choice = -1;
    };
    [[nodiscard]] QList<Row> rows() const;
    // Tab walks from the grid's place in its window through each row's number and list, then
    // the two buttons; the grid itself takes the focus only when clicked or named, and Tab never
    // cycles inside it.
    void chainTabs();
    void setRows(const QList<Row>& rows);
    void addRow(const Row& row);
    void removeSelected();
    // Called with every change of a row, an added or a removed row.
    std::function<void()> changed;
    // Go To on each row's list: the record its choice is (table key, the choice's row plus
    // offset); set before rows are added.
    QString linkTable;
    int linkOffset = 0;
    ImageEvents* events = nullptr;

private:
    QWidget* m_parent;
    QString m_numberPrefix;
    QString m_listPrefix;
};

} // namespace tervik
