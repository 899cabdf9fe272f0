#include "widgets/editor_support.h"

#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/game_text.h"
#include "widgets/record_editor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QWidget>

namespace tervik {

namespace {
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
    if (!QFileInfo::exists(path)) {
        prompts.showError(window, reason);
        return;
    }
    switch (prompts.askReplaced(
        window, reason + tr("\n\nThe file at %1 is another file now. Open It opens that file in "
                            "place of the old one: the windows keep their edits, marked, and "
                            "nothing is written until you apply. Discard drops the edits and "
                            "opens it. Cancel leaves everything as it is.")
                             .arg(path))) {
    case UserPrompts::ReplacedChoice::OpenIt:
        emit events.replacedFileChosen(true);
        break;
    case UserPrompts::ReplacedChoice::Discard:
        emit events.replacedFileChosen(false);
        break;
    case UserPrompts::ReplacedChoice::Cancel:
        break;
    }
}

Overwrite askOverwrite(UserPrompts& prompts, QWidget* window,
                       const std::vector<tables::StaleField>& stale)
{
    if (stale.empty())
        return Overwrite::Mine;
    QString text = tr("Another program changed these fields in the file since they were shown:\n");
    for (const tables::StaleField& s : stale) {
        text += tr("\n%1: the file now holds %2; the form holds %3.")
                    .arg(QString::fromStdString(s.field->label), QString::fromStdString(s.inFile),
                         QString::fromStdString(s.typed));
    }
    text += tr("\n\nWrite Mine writes what the form holds over them. Use the File's keeps the "
               "file's values for them and writes your other edits. Cancel writes nothing.");
    switch (prompts.askOverwrite(window, text)) {
    case UserPrompts::OverwriteChoice::WriteMine:
        return Overwrite::Mine;
    case UserPrompts::OverwriteChoice::UseFiles:
        return Overwrite::Files;
    case UserPrompts::OverwriteChoice::Cancel:
        break;
    }
    return Overwrite::Cancel;
}

void keepFileValues(const std::vector<tables::StaleField>& stale, std::span<const Byte> now,
                    std::span<Byte> record)
{
    for (const tables::StaleField& s : stale) {
        const auto from = now.subspan(static_cast<std::size_t>(s.field->offset),
                                      static_cast<std::size_t>(s.field->width));
        std::copy(from.begin(), from.end(),
                  record.begin() + static_cast<std::ptrdiff_t>(s.field->offset));
    }
}

bool settleBeforePick(QComboBox* chooser, int shownRow, int pickedRow, bool edited,
                      const std::function<bool()>& apply, UserPrompts& prompts, QWidget* window)
{
    if (!edited || shownRow < 0 || pickedRow == shownRow)
        return true;
    const auto showRow = [chooser](int row) {
        const QSignalBlocker block(chooser);
        chooser->setCurrentIndex(row);
    };
    showRow(shownRow); // the edits belong to the record on show
    QString caption = window->windowTitle();
    if (caption.endsWith(QStringLiteral(" *")))
        caption.chop(2);
    switch (prompts.askAboutEdits(
        window, tr("%1 has changes to %2 that are not applied yet. Apply them, discard them, or "
                   "cancel?")
                    .arg(caption, chooser->itemText(shownRow)))) {
    case UserPrompts::EditChoice::Apply:
        if (!apply())
            return false;
        break;
    case UserPrompts::EditChoice::Discard:
        break;
    case UserPrompts::EditChoice::Cancel:
        return false;
    }
    showRow(pickedRow);
    return true;
}

bool settleEdits(RecordEditor& editor, UserPrompts& prompts, QWidget* window)
{
    if (!editor.isModified())
        return true;
    QString caption = window->windowTitle();
    if (caption.endsWith(QStringLiteral(" *")))
        caption.chop(2);
    switch (prompts.askAboutEdits(
        window, tr("%1 has changes that are not applied yet. Apply them, discard them, or "
                   "cancel?")
                    .arg(caption))) {
    case UserPrompts::EditChoice::Apply:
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
