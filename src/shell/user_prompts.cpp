/*
 * Puts the program's questions to the user through modal Qt dialogs and returns the answers as
 * plain values. Each call blocks until its dialog is closed. Backing out gives the answer that
 * changes nothing: no file name, false, or Cancel.
 */
#include "shell/user_prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tervik {

namespace {
// Gives the free function chooseFile() its translations under the fixed context
// "tervik::DialogPrompts".
QString tr(const char* text)
{
    return QCoreApplication::translate("tervik::DialogPrompts", text);
}
} // namespace

namespace {
// The standard open dialog with the filter of the game's images.
QString chooseFile(QWidget* parent, const QString& title)
{
    QFileDialog cdMain(parent, title);
    cdMain.setObjectName(QStringLiteral("cdMain"));
    cdMain.setNameFilter(tr("Earthbound ROMs (*.smc)"));
    cdMain.setFileMode(QFileDialog::ExistingFile);
    cdMain.setAcceptMode(QFileDialog::AcceptOpen);
    // Backing out and an empty selection both end in a null string, so callers need only test for
    // an empty name.
    if (cdMain.exec() != QDialog::Accepted || cdMain.selectedFiles().isEmpty())
        return QString();
    return cdMain.selectedFiles().constFirst();
}
} // namespace

QString DialogPrompts::chooseImageFile(QWidget* parent)
{
    return chooseFile(parent, tr("Open ROM"));
}

QString DialogPrompts::chooseReferenceFile(QWidget* parent)
{
    return chooseFile(parent, tr("Compare With"));
}

void DialogPrompts::showError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

bool DialogPrompts::confirm(QWidget* parent, const QString& text)
{
    // No is the default button, so pressing Enter without reading does not confirm.
    return QMessageBox::question(parent, QCoreApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

UserPrompts::EditChoice DialogPrompts::askAboutEdits(QWidget* parent, const QString& text)
{
    // Starts with no standard buttons, so the box has just the three added below.
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::NoButton, parent);
    QPushButton* apply = box.addButton(tr("Apply"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(tr("Discard"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    // Escape and the title bar's close button count as Cancel, which keeps the edits.
    box.setEscapeButton(cancel);
    box.exec();
    // The box owns its buttons and lives until this function returns, so the pointers can still be
    // compared after exec().
    if (box.clickedButton() == apply)
        return EditChoice::Apply;
    if (box.clickedButton() == discard)
        return EditChoice::Discard;
    return EditChoice::Cancel;
}

} // namespace tervik
