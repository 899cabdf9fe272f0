#include "desktop/desktop_session.h"

#include "core/history/image_history.h"
#include "core/history/step_words.h"
#include "core/links/link_index.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"

#include <QAction>

namespace tervik {

DesktopSession::DesktopSession(UserPrompts& prompts, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_prompts(prompts), m_dialogParent(dialogParent)
{}

DesktopSession::~DesktopSession()
{
    if (m_rom)
        m_rom->setJournal(nullptr);
}

void DesktopSession::setImage(std::unique_ptr<RomFile> file)
{
    m_rom = std::move(file);
    m_events = std::make_unique<ImageEvents>();
    emit imageOpened();
}

std::vector<std::string> DesktopSession::startHistory()
{
    if (m_rom)
        m_rom->setJournal(nullptr);
    std::vector<std::string> notices;
    m_history = history::ImageHistory::open(*m_rom, notices);
    // The program writes on without a history, having said so; the command line refuses.
    m_history->setWritesWithoutHistory(true);
    m_historyOffTold = false;
    m_rom->setJournal(this);
    return notices;
}

void DesktopSession::replaceFile(RomFile& opened)
{
    emit historyClosing();
    m_rom->setJournal(nullptr);
    m_history.reset();
    m_rom->takeOver(opened); // the old file is closed with opened
}

void DesktopSession::buildLinks()
{
    m_events->links().build(links::LinkIndex::readerOf(*m_rom));
}

void DesktopSession::close()
{
    if (!m_rom)
        return;
    // Windows go before the file they read from; unapplied edits are dropped.
    emit historyClosing();
    emit closing();
    m_rom->setJournal(nullptr);
    m_history.reset();
    m_events.reset();
    m_rom.reset();
    emit stateChanged();
}

RomStatus DesktopSession::commit(RomFile& rom, const WriteSet& set)
{
    if (!m_history->isOn() && !m_historyOffTold) {
        m_historyOffTold = true;
        m_prompts.showError(m_dialogParent,
                            tr("History off: %1. This write and those after it cannot be "
                               "undone.")
                                .arg(QString::fromLocal8Bit(m_history->offReason())));
    }
    const RomStatus status = m_history->commit(rom, set);
    if (status.ok()) {
        const bool import = set.what == "import" || set.what == "patch" || set.what == "merge";
        // An import reloads every window that shows its records; an apply only the table
        // windows, since the form that applied shows what it wrote.
        afterStep(set.what == "patch"   ? "Patched"
                  : set.what == "merge" ? "Merged"
                  : import              ? "Imported"
                                        : "Applied",
                  import);
        if (!import) {
            emit m_events->recordsWritten(QString::fromStdString(set.table),
                                          QList<int>(set.records.begin(), set.records.end()));
        }
    }
    return status;
}

void DesktopSession::offerWhileOpen(std::initializer_list<QAction*> actions)
{
    for (QAction* action : actions) {
        action->setEnabled(isOpen());
        connect(this, &DesktopSession::stateChanged, action,
                [this, action] { action->setEnabled(isOpen()); });
    }
}

void DesktopSession::afterStep(const char* done, bool reloadEditors)
{
    emit stateChanged();
    const history::Entry* entry = m_history ? m_history->lastWritten() : nullptr;
    if (!entry) {
        emit statusMessage(tr("Nothing to write: the image holds these values already."));
        return;
    }
    // The index follows the step's bytes.
    std::vector<links::LinkIndex::Run> runs;
    for (const history::Span& s : entry->spans)
        runs.push_back({s.position, static_cast<std::int32_t>(s.after.size())});
    m_events->links().update(links::LinkIndex::readerOf(*m_rom), runs);
    emit m_events->linksChanged();
    const history::StepWords words =
        history::describeStep(*entry, *m_rom, history::currentNames(*m_rom));
    const auto count = static_cast<int>(words.fieldChanges.size());
    const QString subject = QString::fromStdString(words.subject());
    QString message = count == 1
                          ? tr("%1: %2, 1 field").arg(tr(done), subject)
                          : tr("%1: %2, %3 fields").arg(tr(done), subject, QString::number(count));
    // How far it reaches: the places that use the records it changed.
    if (links::LinkIndex::isTarget(entry->table)) {
        std::size_t uses = 0;
        for (const int number : entry->records)
            uses += m_events->links().countOf(entry->table, number);
        if (uses > 0)
            message += uses == 1 ? tr("; used in 1 place") : tr("; used in %1 places").arg(uses);
    }
    emit statusMessage(message);
    emit stepWritten();
    if (reloadEditors) {
        QList<int> numbers(entry->records.begin(), entry->records.end());
        if (!entry->table.empty()) {
            emit m_events->recordsChanged(QString::fromStdString(entry->table), numbers);
        } else {
            // A revert over several tables: every table reloads what it shows.
            for (const tables::TableDescription* table : tables::allTables()) {
                QList<int> all;
                for (int n = table->firstNumber; n <= table->lastNumber(); ++n)
                    all.append(n);
                emit m_events->recordsChanged(QString::fromStdString(table->key), all);
            }
            // ... and the windows of the encounter data, which reload whatever they show.
            emit m_events->recordsChanged(QString(), {});
        }
    }
}

} // namespace tervik
