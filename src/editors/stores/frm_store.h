#pragma once

#include "core/tables/stores/md_store.h"
#include "widgets/editor_skeleton.h"

#include <array>

class QComboBox;

namespace tervik {

// The store editor: the seven items one store sells, one store at a time.
class frmStore : public EditorSkeleton
{
    Q_OBJECT

public:
    // 6840 x 6015 twips.
    static constexpr QSize kWindowSize{456, 401};

    frmStore(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent = nullptr);

    // Picks the record and puts the focus on the field's control.
    void showRecord(int number, const QString& field) override;
    bool applyEdits() override;

private:
    void createWidgets();
    [[nodiscard]] RomStatus readRecord(int store) override;
    void fillForm(int store) override;
    [[nodiscard]] Record recordOf(int store) const override;
    // The slots' rows: the image's item names, the fixed labels where it holds none.
    void showItemNames();

    mdStore::StoreSlots m_loaded{}; // the slots as the lists were loaded from them
    QComboBox* m_cmbstores = nullptr;
    std::array<QComboBox*, stores::kSlotCount> m_cmbitem{};
};

} // namespace tervik
