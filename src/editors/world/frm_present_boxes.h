#pragma once

#include "core/world/present_boxes.h"
#include "widgets/editor_skeleton.h"

#include <QMap>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tervik {

// Present Boxes: every item box of the world in one list, what it holds, where it stands; the
// contents of boxes changed (an item, or money) and applied as one step; Go To shows a box on
// the map.
class frmPresentBoxes : public EditorSkeleton
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{760, 520};

    // The list's columns.
    enum Column
    {
        NpcColumn,
        HoldsColumn,
        SpriteColumn,
        WhereColumn,
        FlagColumn,
        AppearanceColumn,
    };

    frmPresentBoxes(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                    QWidget* parent = nullptr);

    // number: an NPC; selects its row (a box the filters hide is shown again).
    void showRecord(int number, const QString& field) override;
    [[nodiscard]] bool isModified() const override;
    bool applyEdits() override;
    void discardEdits() override;

    // The boxes as the image holds them (edits not applied aside).
    [[nodiscard]] const std::vector<world::PresentBox>& boxes() const { return m_boxes; }
    // The contents a box shows: as edited, or as the image holds it.
    [[nodiscard]] std::uint16_t shownContents(int npc) const;
    // Opens the selected box on the map.
    void goToSelected();

private:
    void reload();
    void fillList();
    void applyFilter();
    void onSelected();
    void onContentsEdited();
    [[nodiscard]] int selectedNpc() const;
    [[nodiscard]] QTreeWidgetItem* rowOf(int npc) const;

    std::vector<world::PresentBox> m_boxes;
    QMap<int, std::uint16_t> m_edited; // NPC -> contents, not applied yet
    tables::NameLists m_names;
    QLineEdit* m_txtFilter = nullptr;
    QComboBox* m_cbFilterItem = nullptr;
    QTreeWidget* m_lstBoxes = nullptr;
    QLabel* m_lblBox = nullptr;
    QComboBox* m_cbContents = nullptr;
    QLineEdit* m_txtMoney = nullptr;
    QPushButton* m_cmdGoTo = nullptr;
    QLineEdit* m_txtEdited = nullptr; // hidden: the edited boxes, for the edit marks
    bool m_filling = false;
};

} // namespace tervik
