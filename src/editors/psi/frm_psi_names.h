#pragma once

#include "core/tables/psi/psi_names.h"
#include "shell/record_editor.h"

#include <QWidget>
#include <array>

class QLineEdit;
class QPushButton;

namespace tervik {

class RomFile;
class UserPrompts;

// The PSI names editor: all 17 names at once, written back by "Apply Changes".
class frmPSINames : public QWidget, public RecordEditor
{
    Q_OBJECT

public:
    // 4890 x 4500 twips.
    static constexpr QSize kWindowSize{326, 300};

    frmPSINames(RomFile& rom, UserPrompts& prompts, QWidget* parent = nullptr);

    // Picks the record and puts the focus on the field's control.
    void showRecord(int number, const QString& field) override;

    // Fills the 17 boxes from the image.
    void LoadNames();

private:
    void createWidgets();
    void onApply();

    RomFile& m_rom;
    UserPrompts& m_prompts;
    std::array<QLineEdit*, psi::kEntryCount> m_names{};
    QPushButton* m_apply = nullptr;
    psi::PsiNameTexts m_shown; // what each box showed when it was last loaded or applied
};

} // namespace tervik
