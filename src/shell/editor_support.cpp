/*
 * Puts questions and failure messages into words, asks them through UserPrompts and turns the
 * answer into a bool or an action. settleEdits acts on the RecordEditor it is given.
 * reportWriteFailure only emits openRequested on ImageEvents; frmDesktop is connected to that
 * signal and does the opening.
 */
#include "shell/editor_support.h"

#include "shell/game_text.h"
#include "shell/image_events.h"
#include "shell/record_editor.h"
#include "shell/user_prompts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

namespace tervik {

namespace {
// Free functions have no QObject::tr, so the strings are looked up under the fixed context
// "tervik".
QString tr(const char* text)
{
    return QCoreApplication::translate("tervik", text);
}
} // namespace

void reportWriteFailure(UserPrompts& prompts, QWidget* window, const RomFile& rom,
                        const RomStatus& status, ImageEvents& events)
{
    if (!status.isReplaced()) {
        prompts.showError(window, writeFailureMessage(rom, status));
        return;
    }
    const QString path = QString::fromLocal8Bit(rom.path());
    const QString reason = QString::fromLocal8Bit(status.reason()) + QStringLiteral(".");
    // With nothing at the path there is nothing to open, so a deleted file gets the reason alone.
    if (!QFileInfo::exists(path)) {
        prompts.showError(window, reason);
        return;
    }
    if (prompts.confirm(window, reason + tr("\n\nOpen the file now at %1? Edits not yet applied "
                                            "can be applied to it after it opens.")
                                             .arg(path)))
        emit events.openRequested(path);
}

bool confirmOverwrite(UserPrompts& prompts, QWidget* window,
                      const std::vector<tables::StaleField>& stale)
{
    if (stale.empty())
        return true;
    QString text = tr("Another program changed these fields in the file since they were shown:\n");
    for (const tables::StaleField& s : stale) {
        text += tr("\n%1: the file now holds %2; you typed %3.")
                    .arg(QString::fromStdString(s.field->label), QString::fromStdString(s.inFile),
                         QString::fromStdString(s.typed));
    }
    text += tr("\n\nWrite what you typed over them? No writes nothing.");
    return prompts.confirm(window, text);
}

bool settleEdits(RecordEditor& editor, UserPrompts& prompts, QWidget* window)
{
    if (!editor.isModified())
        return true;
    QString caption = window->windowTitle();
    // The mark is a space and a star, two characters: "Enemies *" is asked about as "Enemies".
    if (caption.endsWith(QStringLiteral(" *")))
        caption.chop(2);
    switch (prompts.askAboutEdits(
        window, tr("%1 has changes that are not applied yet. Apply them, discard them, or "
                   "cancel?")
                    .arg(caption))) {
    case UserPrompts::EditChoice::Apply:
        // A failed apply gives false, so the window stays, as it does after Cancel.
        return editor.applyEdits();
    case UserPrompts::EditChoice::Discard:
        editor.discardEdits();
        return true;
    case UserPrompts::EditChoice::Cancel:
        break;
    }
    return false;
}

} // namespace tervik
