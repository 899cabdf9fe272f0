#pragma once

#include "core/tables/psi/psi_names.h"
#include "widgets/record_editor.h"

#include <QWidget>
#include <array>
#include <vector>

class QLineEdit;
class QPushButton;

namespace tervik {

class EditMarks;
class ImageEvents;
class RomFile;
class UserPrompts;

// The PSI names editor: all 17 names at once, written back by "Apply Changes".
class frmPSINames : public QWidget, public RecordEditor
{
    Q_OBJECT

public:
    // 4890 x 4500 twips.
    static constexpr QSize kWindowSize{326, 300};

    frmPSINames(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent = nullptr);

    // Puts the focus on the entry's box.
    void showRecord(int number, const QString& field) override;
    [[nodiscard]] bool isModified() const override;
    bool applyEdits() override;
    void discardEdits() override;

    // Fills the 17 boxes from the image.
    void LoadNames();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createWidgets();
    bool onApply();

    RomFile& m_rom;
    UserPrompts& m_prompts;
    ImageEvents& m_events;
    EditMarks* m_marks = nullptr;
    std::vector<Byte> m_loaded; // the table's bytes as the boxes were loaded from them
    std::array<QLineEdit*, psi::kEntryCount> m_names{};
    QPushButton* m_apply = nullptr;
    psi::PsiNameTexts m_shown; // what each box showed when it was last loaded or applied
};

} // namespace tervik
