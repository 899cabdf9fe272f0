/*
 * Puts each question of UserPrompts in a modal dialog and hands the answer back as a plain value:
 * a path, a bool, an enum value or an index. Each DialogPrompts method first creates an Asking,
 * declared before its dialog, so isAsking() stays true until that dialog is destroyed and the
 * answer is taken. The file choosers only pick a path and neither read nor write the file; a
 * cancelled one gives an empty text. Questions with three answers share askThreeWays, whose 0, 1
 * or 2 each caller turns into its own enum.
 */
#include "prompts/user_prompts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tervik {

namespace {
// DialogPrompts is no QObject and has no tr of its own, so the calls below find this one. The
// context text is what translations are looked up under; changed on its own, it would leave the
// existing ones unmatched.
QString tr(const char* text)
{
    return QCoreApplication::translate("tervik::DialogPrompts", text);
}
} // namespace

namespace {
// The standard open dialog with the filter of the game's images.
QString chooseFile(QWidget* parent, const QString& title, const QString& folder)
{
    QFileDialog cdMain(parent, title, folder);
    cdMain.setObjectName(QStringLiteral("cdMain"));
    // The game's images first, as before; then images without a copier header, then anything.
    cdMain.setNameFilters({tr("Earthbound ROMs (*.smc)"),
                           tr("Images without a copier header (*.sfc)"), tr("All files (*)")});
    // Limits the choice to a single file that exists, which is why the first selected path is the
    // whole answer.
    cdMain.setFileMode(QFileDialog::ExistingFile);
    cdMain.setAcceptMode(QFileDialog::AcceptOpen);
    // The check for an empty selection guards constFirst(), which must not be called on an empty
    // list.
    if (cdMain.exec() != QDialog::Accepted || cdMain.selectedFiles().isEmpty())
        return QString();
    return cdMain.selectedFiles().constFirst();
}
} // namespace

QString DialogPrompts::chooseImageFile(QWidget* parent)
{
    const Asking asking(*this);
    return chooseFile(parent, tr("Open ROM"), startFolder());
}

QString DialogPrompts::chooseReferenceFile(QWidget* parent)
{
    const Asking asking(*this);
    return chooseFile(parent, tr("Compare With"), startFolder());
}

void DialogPrompts::showError(QWidget* parent, const QString& text)
{
    const Asking asking(*this);
    QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

void DialogPrompts::showInformation(QWidget* parent, const QString& text)
{
    const Asking asking(*this);
    QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}

bool DialogPrompts::confirm(QWidget* parent, const QString& text)
{
    const Asking asking(*this);
    // No is passed as the default button, so Enter on a fresh question declines; only a click on
    // Yes gives true.
    return QMessageBox::question(parent, QCoreApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

namespace {

// A question of three answers: two buttons named by what they do, then Cancel, the default.
// 0 for the first, 1 for the second, 2 for Cancel (the window closed included).
int askThreeWays(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& first,
                 QMessageBox::ButtonRole firstRole, const QString& second,
                 QMessageBox::ButtonRole secondRole)
{
    // Starts with NoButton so that the box holds just the three buttons added below.
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::NoButton, parent);
    QPushButton* one = box.addButton(first, firstRole);
    QPushButton* two = box.addButton(second, secondRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    // Esc and closing the window then count as a click on Cancel, so clickedButton() gives that
    // button and the result is 2.
    box.setEscapeButton(cancel);
    box.exec();
    // The clicked button is compared by pointer because exec() gives no useful standard code for
    // buttons added with a text of their own. Example: in askAboutEdits a click on "Discard"
    // matches two, gives 1 and becomes EditChoice::Discard.
    return box.clickedButton() == one ? 0 : box.clickedButton() == two ? 1 : 2;
}

} // namespace

UserPrompts::EditChoice DialogPrompts::askAboutEdits(QWidget* parent, const QString& text)
{
    const Asking asking(*this);
    // The order of the two texts decides the number, and the cases below rely on it; the roles
    // only affect how the platform places the buttons. Swapping the texts means swapping the cases
    // too.
    switch (askThreeWays(parent, QMessageBox::Question, text, tr("Apply"), QMessageBox::AcceptRole,
                         tr("Discard"), QMessageBox::DestructiveRole)) {
    case 0:
        return EditChoice::Apply;
    case 1:
        return EditChoice::Discard;
    default:
        return EditChoice::Cancel;
    }
}

UserPrompts::OverwriteChoice DialogPrompts::askOverwrite(QWidget* parent, const QString& text)
{
    const Asking asking(*this);
    // Here the destructive answer comes first, so 0 is WriteMine and 1 is UseFiles, the reverse of
    // the role order in the other three-way questions.
    switch (askThreeWays(parent, QMessageBox::Warning, text, tr("Write Mine"),
                         QMessageBox::DestructiveRole, tr("Use the File's"),
                         QMessageBox::AcceptRole)) {
    case 0:
        return OverwriteChoice::WriteMine;
    case 1:
        return OverwriteChoice::UseFiles;
    default:
        return OverwriteChoice::Cancel;
    }
}

UserPrompts::ReplacedChoice DialogPrompts::askReplaced(QWidget* parent, const QString& text)
{
    const Asking asking(*this);
    switch (askThreeWays(parent, QMessageBox::Warning, text, tr("Open It"), QMessageBox::AcceptRole,
                         tr("Discard"), QMessageBox::DestructiveRole)) {
    case 0:
        return ReplacedChoice::OpenIt;
    case 1:
        return ReplacedChoice::Discard;
    default:
        return ReplacedChoice::Cancel;
    }
}

UserPrompts::RecoveryChoice DialogPrompts::askRecovery(QWidget* parent, const QString& text)
{
    const Asking asking(*this);
    switch (askThreeWays(parent, QMessageBox::Warning, text, tr("Finish"), QMessageBox::AcceptRole,
                         tr("Roll Back"), QMessageBox::DestructiveRole)) {
    case 0:
        return RecoveryChoice::Finish;
    case 1:
        return RecoveryChoice::RollBack;
    default:
        return RecoveryChoice::Cancel;
    }
}

namespace {
// Shared by export and import. The export dialog looks for a lower-case "json" in the chosen
// filter, so that pattern has to stay in the JSON entry and out of the CSV one.
const QString kTableFilters = QStringLiteral("CSV files (*.csv);;JSON files (*.json)");
} // namespace

QString DialogPrompts::chooseExportFile(QWidget* parent)
{
    const Asking asking(*this);
    QFileDialog dialog(parent, tr("Export Tables"));
    dialog.setObjectName(QStringLiteral("cdExport"));
    dialog.setNameFilter(kTableFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user type the name of a file that doesn't exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Matches the first filter, which is active when the dialog opens; filterSelected comes only
    // once the user picks another.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // Keeps the suffix in step with the filter: "items" typed under CSV becomes "items.csv", and
    // after a switch to "JSON files (*.json)" it becomes "items.json". A name with a suffix keeps
    // its own. Capturing the dialog by reference is sound because the connection ends with the
    // dialog.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         dialog.setDefaultSuffix(filter.contains(QStringLiteral("json"))
                                                     ? QStringLiteral("json")
                                                     : QStringLiteral("csv"));
                     });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString DialogPrompts::chooseImportFile(QWidget* parent)
{
    const Asking asking(*this);
    QFileDialog dialog(parent, tr("Import Tables"));
    dialog.setObjectName(QStringLiteral("cdImport"));
    dialog.setNameFilter(kTableFilters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString DialogPrompts::choosePatchToCreate(QWidget* parent)
{
    const Asking asking(*this);
    QFileDialog dialog(parent, tr("Create Patch"));
    dialog.setObjectName(QStringLiteral("cdCreatePatch"));
    dialog.setNameFilter(QStringLiteral("BPS patches (*.bps);;IPS patches (*.ips)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("bps"));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            // The test is case-sensitive: "IPS patches (*.ips)" matches through its pattern, not
            // its title, and "BPS patches (*.bps)" falls to "bps".
            dialog.setDefaultSuffix(filter.contains(QStringLiteral("ips")) ? QStringLiteral("ips")
                                                                           : QStringLiteral("bps"));
        });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString DialogPrompts::choosePatchToApply(QWidget* parent)
{
    const Asking asking(*this);
    QFileDialog dialog(parent, tr("Apply Patch"));
    dialog.setObjectName(QStringLiteral("cdApplyPatch"));
    dialog.setNameFilter(QStringLiteral("Patches (*.bps *.ips *.ebp);;All files (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString DialogPrompts::choosePictureFile(QWidget* parent)
{
    const Asking asking(*this);
    QFileDialog dialog(parent, tr("Save Picture"));
    dialog.setObjectName(QStringLiteral("cdSavePicture"));
    dialog.setNameFilter(QStringLiteral("PNG pictures (*.png)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With a single filter the suffix never has to change, so no filterSelected handler is needed
    // here.
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString DialogPrompts::chooseHackFile(QWidget* parent)
{
    const Asking asking(*this);
    QFileDialog dialog(parent, tr("Combine With Another Hack"));
    dialog.setObjectName(QStringLiteral("cdCombine"));
    // The first group is the one shown at the start and takes images and patches alike; the caller
    // gets only a path and has to tell the two kinds apart.
    dialog.setNameFilter(QStringLiteral("Images and patches (*.smc *.sfc *.bps *.ips *.ebp);;"
                                        "Images (*.smc *.sfc);;Patches (*.bps *.ips *.ebp);;"
                                        "All files (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

int DialogPrompts::chooseTable(QWidget* parent, const QString& question, const QStringList& tables)
{
    const Asking asking(*this);
    bool ok = false;
    // The list opens on entry 0 and is not editable, so an accepted text is one of the tables.
    const QString chosen = QInputDialog::getItem(parent, QCoreApplication::applicationName(),
                                                 question, tables, 0, false, &ok);
    // Turns the text back into its position, so picking the second of three tables gives 1.
    // indexOf finds the first match, so the texts need to be distinct.
    return ok ? static_cast<int>(tables.indexOf(chosen)) : -1;
}

bool DialogPrompts::confirmChanges(QWidget* parent, const QString& summary,
                                   const QStringList& changes, const QStringList& ignoredColumns)
{
    const Asking asking(*this);
    // The dialog lives on the stack and owns the widgets created below through their parent, so
    // they are freed when the method returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(tr("Import Tables"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(summary, &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstChanges"));
    list->addItems(changes);
    layout->addWidget(list, 1);
    // Created before the check box, which needs the Apply button, but added to the layout last so
    // that it stands at the bottom.
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* apply = buttons->addButton(tr("Apply"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    if (!ignoredColumns.isEmpty()) {
        auto* ignore = new QCheckBox(tr("Ignore the columns that are no fields of the table: %1")
                                         .arg(ignoredColumns.join(QStringLiteral(", "))),
                                     &dialog);
        ignore->setObjectName(QStringLiteral("chkIgnoreUnknown"));
        layout->addWidget(ignore);
        // The check box starts unticked and toggled reports only changes, so Apply has to be
        // disabled by hand first. After that the box's state drives it, and unticking disables it
        // again. Without ignored columns Apply is enabled from the start.
        apply->setEnabled(false);
        QObject::connect(ignore, &QCheckBox::toggled, apply, &QPushButton::setEnabled);
    }
    // The button box only emits signals; these two connections are what close the dialog and set
    // the result that exec() returns.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(720, 420);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tervik
