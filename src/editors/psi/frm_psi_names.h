#pragma once

#include "core/tables/psi/psi_names.h"
#include "widgets/editor_skeleton.h"

#include <array>
#include <vector>

class QLineEdit;

namespace tervik {

// The PSI names editor: all 17 names at once, written back by "Apply Changes".
class frmPSINames : public EditorSkeleton
{
    Q_OBJECT

public:
    // 4890 x 4500 twips.
    static constexpr QSize kWindowSize{326, 300};

    frmPSINames(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent = nullptr);

    // Puts the focus on the entry's box.
    void showRecord(int number, const QString& field) override;
    bool applyEdits() override;

    // Fills the 17 boxes from the image.
    void LoadNames();

private:
    void createWidgets();
    // The whole table is the one record on show.
    [[nodiscard]] RomStatus readRecord(int row) override;
    void fillForm(int row) override;
    [[nodiscard]] Record recordOf(int row) const override;

    std::vector<Byte> m_loaded; // the table's bytes as the boxes were loaded from them
    std::array<QLineEdit*, psi::kEntryCount> m_names{};
    psi::PsiNameTexts m_shown; // what each box showed when it was last loaded or applied
};

} // namespace tervik
