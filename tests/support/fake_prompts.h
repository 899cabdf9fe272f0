#pragma once

#include "prompts/user_prompts.h"

#include <QQueue>
#include <QStringList>

#include <functional>

namespace tervik::testing {

// Answers in place of the user: hands out queued file names (empty once the queue runs dry, as a
// cancelled dialog does), records every message and question, and answers questions as told.
class FakePrompts : public UserPrompts
{
public:
    QString chooseImageFile(QWidget*) override
    {
        ++fileDialogs;
        return files.isEmpty() ? QString() : files.dequeue();
    }
    QString chooseReferenceFile(QWidget* parent) override { return chooseImageFile(parent); }
    void showError(QWidget*, const QString& text) override { errors.append(text); }
    void showInformation(QWidget*, const QString& text) override { informations.append(text); }
    bool confirm(QWidget*, const QString& text) override
    {
        questions.append(text);
        asking();
        return answerYes;
    }

    EditChoice askAboutEdits(QWidget*, const QString& text) override
    {
        editQuestions.append(text);
        return editAnswers.isEmpty() ? EditChoice::Discard : editAnswers.dequeue();
    }

    OverwriteChoice askOverwrite(QWidget*, const QString& text) override
    {
        overwriteQuestions.append(text);
        return overwriteAnswer;
    }

    ReplacedChoice askReplaced(QWidget*, const QString& text) override
    {
        replacedQuestions.append(text);
        return replacedAnswer;
    }

    RecoveryChoice askRecovery(QWidget*, const QString& text) override
    {
        recoveryQuestions.append(text);
        return recoveryAnswer;
    }

    QString chooseExportFile(QWidget* parent) override { return chooseImageFile(parent); }
    QString chooseImportFile(QWidget* parent) override { return chooseImageFile(parent); }
    QString choosePatchToCreate(QWidget* parent) override { return chooseImageFile(parent); }
    QString choosePatchToApply(QWidget* parent) override { return chooseImageFile(parent); }
    QString choosePictureFile(QWidget* parent) override { return chooseImageFile(parent); }
    QString chooseHackFile(QWidget* parent) override { return chooseImageFile(parent); }
    int chooseTable(QWidget*, const QString& question, const QStringList&) override
    {
        questions.append(question);
        return tableAnswer;
    }
    bool confirmChanges(QWidget*, const QString& summary, const QStringList& changes,
                        const QStringList& ignoredColumns) override
    {
        shownChanges = changes;
        shownIgnored = ignoredColumns;
        questions.append(summary);
        asking();
        return answerYes && (ignoredColumns.isEmpty() || ignoreUnknownAnswer);
    }

    // Runs while a yes-or-no question or the changes are on show, as the events a real dialog's
    // own event loop delivers would (a request to quit, say).
    std::function<void()> whileAsking;
    void asking()
    {
        if (!whileAsking)
            return;
        const Asking open(*this);
        whileAsking();
    }

    int tableAnswer = 0;
    QStringList shownChanges;
    QStringList shownIgnored;
    bool ignoreUnknownAnswer = false; // ticks "Ignore the columns ..." in the import preview
    QQueue<QString> files;
    // Answers to the unapplied-edits question, in turn; Discard once they run dry.
    QQueue<EditChoice> editAnswers;
    QStringList editQuestions;
    RecoveryChoice recoveryAnswer = RecoveryChoice::Cancel;
    ReplacedChoice replacedAnswer = ReplacedChoice::Cancel;
    QStringList replacedQuestions;
    OverwriteChoice overwriteAnswer = OverwriteChoice::Cancel;
    QStringList overwriteQuestions;
    QStringList recoveryQuestions;
    bool answerYes = false;
    int fileDialogs = 0;
    QStringList errors;
    QStringList informations;
    QStringList questions;
};

} // namespace tervik::testing
