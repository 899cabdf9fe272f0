#pragma once

#include "editors/encounters/encounter_support.h"
#include "widgets/editor_skeleton.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tervik {

// An encounter group: how often a battle starts in its cells (its chance, and another chance
// while an event flag is set) and which battle groups, each with a weight out of 8.
class frmEncounterGroup : public EditorSkeleton
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{560, 560};

    frmEncounterGroup(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                      QWidget* parent = nullptr);

    void showRecord(int number, const QString& field) override;
    bool applyEdits() override;

private:
    void reloadRows();
    [[nodiscard]] RomStatus readRecord(int number) override;
    void fillForm(int number) override;
    [[nodiscard]] Record recordOf(int number) const override;
    void onListsChanged();
    // The group the form shows, or why a box cannot be read.
    [[nodiscard]] encounters::EncounterGroup shownGroup(QStringList& refusals) const;

    EncounterImage m_image;
    QComboBox* m_cbEncounter = nullptr;
    QLineEdit* m_txtEventFlag = nullptr;
    QLineEdit* m_txtChance = nullptr;
    QLineEdit* m_txtAlternativeChance = nullptr;
    std::array<EntryGrid*, 2> m_lists{};
    std::array<QLineEdit*, 2> m_listText{}; // hidden: what each grid holds, for the edit marks
    std::array<QLabel*, 2> m_lblSum{};
    QLabel* m_lblRoom = nullptr;
    QLabel* m_lblDamage = nullptr;
    encounters::EncounterGroup m_loaded;
};

} // namespace tervik
