#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tervik {

// Everything the program asks or tells the user in a dialog goes through this, so that tests
// can answer in place of a person and no test ever waits on a modal dialog.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    // Marks a question as open while it lives. A dialog runs an event loop of its own, in which a
    // request to quit can arrive (a session ending, the desktop's own Quit); the desktop waits
    // for the question to be answered before it closes anything the asking code still uses.
    class Asking
    {
    public:
        explicit Asking(UserPrompts& prompts) : m_prompts(prompts) { ++m_prompts.m_asking; }
        ~Asking() { --m_prompts.m_asking; }
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;

    private:
        UserPrompts& m_prompts;
    };
    [[nodiscard]] bool isAsking() const { return m_asking > 0; }

    // The "Open ROM" file chooser; an empty text when the user cancels.
    [[nodiscard]] virtual QString chooseImageFile(QWidget* parent) = 0;
    // The folder the image choosers start in: that of the last image opened.
    virtual void setStartFolder(const QString& folder) { m_startFolder = folder; }
    [[nodiscard]] const QString& startFolder() const { return m_startFolder; }
    // The same chooser for the reference image of "Compare With...".
    [[nodiscard]] virtual QString chooseReferenceFile(QWidget* parent) = 0;
    // A message that something failed; the user can only acknowledge it.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // A message that tells something nothing went wrong with ("applied already").
    virtual void showInformation(QWidget* parent, const QString& text) = 0;
    // A yes-or-no question whose default answer is No.
    [[nodiscard]] virtual bool confirm(QWidget* parent, const QString& text) = 0;

    // What to do with edits not yet applied.
    enum class EditChoice
    {
        Apply,
        Discard,
        Cancel,
    };
    // Asks "Apply", "Discard" or "Cancel" (the default).
    [[nodiscard]] virtual EditChoice askAboutEdits(QWidget* parent, const QString& text) = 0;

    // What to do with fields another program changed in the file since the form showed them.
    enum class OverwriteChoice
    {
        WriteMine, // write what the form holds over them
        UseFiles,  // keep the file's values for them, write the other edits
        Cancel,    // write nothing
    };
    // Asks "Write Mine", "Use the File's" or "Cancel" (the default).
    [[nodiscard]] virtual OverwriteChoice askOverwrite(QWidget* parent, const QString& text) = 0;

    // What to do when the file at the image's path is another file now.
    enum class ReplacedChoice
    {
        OpenIt,  // open it in place of the old one; the forms keep their edits, nothing written
        Discard, // drop the edits and open it
        Cancel,
    };
    // Asks "Open It", "Discard" or "Cancel" (the default).
    [[nodiscard]] virtual ReplacedChoice askReplaced(QWidget* parent, const QString& text) = 0;

    // What to do with a step the program was stopped in the middle of.
    enum class RecoveryChoice
    {
        Finish,
        RollBack,
        Cancel,
    };
    // Asks "Finish", "Roll Back" or "Cancel" (the default).
    [[nodiscard]] virtual RecoveryChoice askRecovery(QWidget* parent, const QString& text) = 0;

    // The save dialog of "Export Tables..." and the open dialog of "Import Tables...", with the
    // filters "CSV files (*.csv)" and "JSON files (*.json)"; empty when cancelled.
    [[nodiscard]] virtual QString chooseExportFile(QWidget* parent) = 0;
    [[nodiscard]] virtual QString chooseImportFile(QWidget* parent) = 0;
    // The save dialog of "Create Patch..." ("BPS patches (*.bps)", "IPS patches (*.ips)") and the
    // open dialog of "Apply Patch..." (.bps, .ips, .ebp, all files); empty when cancelled.
    [[nodiscard]] virtual QString choosePatchToCreate(QWidget* parent) = 0;
    [[nodiscard]] virtual QString choosePatchToApply(QWidget* parent) = 0;
    // The save dialog of "Save Picture..." ("PNG pictures (*.png)"); empty when cancelled.
    [[nodiscard]] virtual QString choosePictureFile(QWidget* parent) = 0;
    // File > Combine With Another Hack...: an image or a patch; empty when cancelled.
    [[nodiscard]] virtual QString chooseHackFile(QWidget* parent) = 0;
    // Which of these tables; -1 when cancelled.
    [[nodiscard]] virtual int chooseTable(QWidget* parent, const QString& question,
                                          const QStringList& tables) = 0;
    // The changes an import would make, with "Apply" and "Cancel"; true for Apply. With columns
    // that are no fields of the table, a check box "Ignore ..." (chkIgnoreUnknown) lists them,
    // and Apply waits for it to be ticked.
    [[nodiscard]] virtual bool confirmChanges(QWidget* parent, const QString& summary,
                                              const QStringList& changes,
                                              const QStringList& ignoredColumns = {}) = 0;

private:
    QString m_startFolder;
    int m_asking = 0;
};

// The real dialogs: the platform's file chooser and message boxes.
class DialogPrompts : public UserPrompts
{
public:
    QString chooseImageFile(QWidget* parent) override;
    QString chooseReferenceFile(QWidget* parent) override;
    void showError(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    EditChoice askAboutEdits(QWidget* parent, const QString& text) override;
    RecoveryChoice askRecovery(QWidget* parent, const QString& text) override;
    ReplacedChoice askReplaced(QWidget* parent, const QString& text) override;
    OverwriteChoice askOverwrite(QWidget* parent, const QString& text) override;
    QString chooseExportFile(QWidget* parent) override;
    QString chooseImportFile(QWidget* parent) override;
    QString choosePatchToCreate(QWidget* parent) override;
    QString choosePatchToApply(QWidget* parent) override;
    QString choosePictureFile(QWidget* parent) override;
    QString chooseHackFile(QWidget* parent) override;
    int chooseTable(QWidget* parent, const QString& question, const QStringList& tables) override;
    bool confirmChanges(QWidget* parent, const QString& summary, const QStringList& changes,
                        const QStringList& ignoredColumns) override;
};

} // namespace tervik
