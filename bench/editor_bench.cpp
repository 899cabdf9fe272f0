// Times the editor windows on a full-size sample image: opening (the whole load sequence),
// picking another record, and one apply. Every load reads the image afresh.
#include "core/history/image_history.h"
#include "core/image/rom_file.h"
#include "core/links/link_index.h"
#include "core/sample/sample_image.h"
#include "desktop/frm_desktop.h"
#include "editors/encounters/frm_battle_group.h"
#include "editors/encounters/frm_encounter_map.h"
#include "editors/enemies/frm_enemies.h"
#include "editors/items/frm_items.h"
#include "editors/stores/frm_store.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/used_by_panel.h"
#include "windows/changes/frm_changes.h"
#include "windows/history/frm_history.h"
#include "windows/table/frm_table.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <type_traits>

namespace {

using namespace tervik;

// Stands in for the user while the windows are timed. Each question is answered at once from code,
// without a dialog that would wait for a click and stop the run. The answers choose no file,
// refuse confirmations and cancel, except that edits are discarded when asked about.
class QuietPrompts : public UserPrompts
{
public:
    QString chooseImageFile(QWidget*) override { return QString(); }
    QString chooseReferenceFile(QWidget*) override { return QString(); }
    void showError(QWidget*, const QString& text) override
    {
        // An error message means that the operation being timed has failed, so the whole process
        // ends here with the text on stderr and no figure is printed for work that was not done.
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        std::abort();
    }
    void showInformation(QWidget*, const QString&) override {}
    QString choosePictureFile(QWidget*) override { return QString(); }
    QString chooseHackFile(QWidget*) override { return QString(); }
    bool confirm(QWidget*, const QString&) override { return false; }
    // This is the one enum answer that is not Cancel: fields left changed by a benchmark are given
    // up when a window asks about them.
    EditChoice askAboutEdits(QWidget*, const QString&) override { return EditChoice::Discard; }
    OverwriteChoice askOverwrite(QWidget*, const QString&) override
    {
        return OverwriteChoice::Cancel;
    }
    ReplacedChoice askReplaced(QWidget*, const QString&) override { return ReplacedChoice::Cancel; }
    RecoveryChoice askRecovery(QWidget*, const QString&) override { return RecoveryChoice::Cancel; }
    QString chooseExportFile(QWidget*) override { return QString(); }
    QString chooseImportFile(QWidget*) override { return QString(); }
    QString choosePatchToCreate(QWidget*) override { return QString(); }
    QString choosePatchToApply(QWidget*) override { return QString(); }
    // -1 is no valid index into the offered list, so no table is chosen.
    int chooseTable(QWidget*, const QString&, const QStringList&) override { return -1; }
    bool confirmChanges(QWidget*, const QString&, const QStringList&, const QStringList&) override
    {
        return false;
    }
};

// The sample image in a temporary file, opened once for all benchmarks.
struct Image
{
    Image()
    {
        path = (std::filesystem::temp_directory_path() / "tervik-bench.smc").string();
        const std::vector<Byte> contents = sample::buildSampleImage();
        // The stream is a temporary: it is destroyed, and with that flushed and closed, at the end
        // of this statement. The open that follows therefore reads the complete image. The same
        // form is used wherever this code writes a sample.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(contents.data()),
                   static_cast<std::streamsize>(contents.size()));
        rom = std::move(RomFile::open(path).file);
        // Every apply goes through the history, with its flushes, as in the program.
        std::vector<std::string> notices;
        history = history::ImageHistory::open(*rom, notices);
        // The journal is handed over as a plain pointer and the history stays owned by this
        // struct, which is why the destructor has to detach it before destroying it.
        rom->setJournal(history.get());
    }
    ~Image()
    {
        // The order matters. The image file lets go of its journal first, then the history is
        // destroyed while the image it was opened on still exists, then the image itself. Only
        // then are the two files deleted, when no object here works on them any more.
        rom->setJournal(nullptr);
        history.reset();
        rom.reset();
        std::filesystem::remove(path);
        std::filesystem::remove(history::ImageHistory::historyPath(path));
    }
    std::string path;
    std::unique_ptr<RomFile> rom;
    std::unique_ptr<history::ImageHistory> history;
    // The windows are constructed with references to prompts and events, so both live here, as
    // long as the image does, and not in the single benchmarks.
    QuietPrompts prompts;
    ImageEvents events;
};

// Points to the Image that main holds on its stack and does not own it. It is set just before the
// benchmarks run and cleared after them, so code that uses it may only run in between.
Image* image = nullptr;

// The windows whose lists follow names written elsewhere take the image's events.
template <typename Window> std::unique_ptr<Window> makeWindow()
{
    // The choice is made at compile time from the constructors Window has. As this is a template,
    // the branch not taken is not instantiated, so a window without the ImageEvents parameter
    // compiles as well as one with it.
    if constexpr (std::is_constructible_v<Window, RomFile&, UserPrompts&, ImageEvents&>)
        return std::make_unique<Window>(*image->rom, image->prompts, image->events);
    else
        return std::make_unique<Window>(*image->rom, image->prompts);
}

template <typename Window> void openWindow(benchmark::State& state)
{
    // The window is local to the loop body, so each iteration constructs a new one and the time
    // also includes its destruction.
    for (auto _ : state) {
        auto window = makeWindow<Window>();
        benchmark::DoNotOptimize(window.get());
    }
}

// Opening as the user sees it: the load sequence, then laying out and showing the window.
template <typename Window> void openAndShowWindow(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = makeWindow<Window>();
        window->show();
        // show() leaves painting to the event loop, which does not run on its own in a benchmark.
        // Handling the pending events here brings that work into the timed body.
        QApplication::processEvents();
    }
}

// One window for each type, made on the first call and shared by all pick and apply benchmarks of
// that type. The library may call a benchmark function several times to settle its iteration
// count, and the static keeps those calls from loading the window again. The pointer is released
// on purpose: the window is not deleted, so no destructor runs at exit after the image is gone.
template <typename Window> Window& openedWindow()
{
    static Window* window = makeWindow<Window>().release();
    return *window;
}

// Picks two records in turn on the page's chooser, so that each pick loads a record.
template <typename Window> void pickRecord(benchmark::State& state, int page, const char* chooser)
{
    Window& window = openedWindow<Window>();
    // Because the window is shared, an earlier benchmark may have left another page in front. A
    // window without a tab widget of this name skips the step and page has no effect. The word
    // template is needed since Window is a dependent type; without it the < would be read as a
    // comparison.
    if (auto* strip = window.template findChild<QTabWidget*>(QStringLiteral("strpMain")))
        strip->setCurrentIndex(page);
    // The chooser is looked up by object name in the whole window, not just on the current page.
    // The name passed in must therefore be that of a combo box which belongs to the page given
    // beside it.
    auto* list = window.template findChild<QComboBox*>(QLatin1String(chooser));
    int row = 0;
    for (auto _ : state) {
        // Goes 0, 1, 2, 1, 2 and so on. A combo box reports a change only when the index really
        // differs, so picking the same row twice in a row would time nothing.
        row = row == 1 ? 2 : 1;
        list->setCurrentIndex(row);
    }
}

template <typename Window> void applyRecord(benchmark::State& state, int page)
{
    Window& window = openedWindow<Window>();
    if (auto* strip = window.template findChild<QTabWidget*>(QStringLiteral("strpMain")))
        strip->setCurrentIndex(page);
    // Apply is clicked with whatever the fields hold; nothing is edited in between.
    // BM_EnemiesApplyWithHistory is the counterpart that changes a field before each click.
    auto* apply = window.template findChild<QPushButton*>(QStringLiteral("cmdApply"));
    for (auto _ : state)
        apply->click();
}

void BM_EnemiesOpen(benchmark::State& state)
{
    openWindow<frmEnemies>(state);
}
void BM_EnemiesOpenAndShow(benchmark::State& state)
{
    openAndShowWindow<frmEnemies>(state);
}
// The three pick benchmarks of this window differ in the page and in the chooser on it: 0 with
// cbEnemy, 1 with cbActEnemy, 2 with cbGfxEnemies. Page and name have to be changed together.
void BM_EnemiesPickStats(benchmark::State& state)
{
    pickRecord<frmEnemies>(state, 0, "cbEnemy");
}
void BM_EnemiesPickActions(benchmark::State& state)
{
    pickRecord<frmEnemies>(state, 1, "cbActEnemy");
}
void BM_EnemiesPickGfx(benchmark::State& state)
{
    pickRecord<frmEnemies>(state, 2, "cbGfxEnemies");
}
void BM_EnemiesApplyStats(benchmark::State& state)
{
    applyRecord<frmEnemies>(state, 0);
}
void BM_EnemiesApplyActions(benchmark::State& state)
{
    applyRecord<frmEnemies>(state, 1);
}
void BM_EnemiesApplyGfx(benchmark::State& state)
{
    applyRecord<frmEnemies>(state, 2);
}

void BM_ItemsOpen(benchmark::State& state)
{
    openWindow<frmItems>(state);
}
void BM_ItemsOpenAndShow(benchmark::State& state)
{
    openAndShowWindow<frmItems>(state);
}
// The page is given as 0 here and for the stores; it only counts if the window has the strpMain
// tabs.
void BM_ItemsPick(benchmark::State& state)
{
    pickRecord<frmItems>(state, 0, "cbItem");
}
void BM_ItemsApply(benchmark::State& state)
{
    applyRecord<frmItems>(state, 0);
}
void BM_StoresOpen(benchmark::State& state)
{
    openWindow<frmStore>(state);
}
void BM_StoresOpenAndShow(benchmark::State& state)
{
    openAndShowWindow<frmStore>(state);
}
void BM_StoresPick(benchmark::State& state)
{
    pickRecord<frmStore>(state, 0, "cmbstores");
}
void BM_StoresApply(benchmark::State& state)
{
    applyRecord<frmStore>(state, 0);
}

// An apply that changes a field: the history entry written ahead, the image written, both
// flushed to the disk.
void BM_EnemiesApplyWithHistory(benchmark::State& state)
{
    frmEnemies& window = openedWindow<frmEnemies>();
    if (auto* strip = window.findChild<QTabWidget*>(QStringLiteral("strpMain")))
        strip->setCurrentIndex(0);
    auto* hp = window.findChild<QLineEdit*>(QStringLiteral("txtHP"));
    auto* apply = window.findChild<QPushButton*>(QStringLiteral("cmdApply"));
    int value = 0;
    for (auto _ : state) {
        // The text alternates between 100 and 101, so within a run each click finds a value other
        // than the one applied just before and has something to write.
        hp->setText(QString::number(100 + (value++ % 2)));
        apply->click();
    }
}

// The table window of the 484 battle groups: the records read, the grid filled and shown.
void BM_TableWindowOpen484(benchmark::State& state)
{
    // The table is found by its key and the pointer is dereferenced directly, so the key must be
    // one that findTable knows.
    const tables::TableDescription& table = *tables::findTable("battle_entries");
    for (auto _ : state) {
        frmTable window(*image->rom, image->prompts, image->events, table);
        window.show();
        QApplication::processEvents();
    }
}

// Sorting those 484 records by a field, one way and back.
void BM_TableWindowSort484(benchmark::State& state)
{
    frmTable window(*image->rom, image->prompts, image->events,
                    *tables::findTable("battle_entries"));
    window.show();
    // Drains what show() has queued before the loop starts, so the first sort is not charged with
    // the window's first layout and paint.
    QApplication::processEvents();
    bool down = false;
    for (auto _ : state) {
        // The direction flips each time, ascending first, so each sort has to reorder the rows the
        // previous one left. Events are not processed in the loop, which keeps repainting out of
        // the figure.
        window.view()->sortByColumn(3, down ? Qt::DescendingOrder : Qt::AscendingOrder);
        down = !down;
    }
}

// 100 changed records of the experience table applied as one step, with its history entry.
void BM_TableWindowApply100(benchmark::State& state)
{
    frmTable window(*image->rom, image->prompts, image->events, *tables::findTable("exp_table"));
    auto* apply = window.findChild<QPushButton*>(QStringLiteral("cmdApply"));
    QAbstractItemModel* model = window.view()->model();
    int round = 0;
    for (auto _ : state) {
        // Filling the cells goes through the model a hundred times and is not what is measured, so
        // the clock stands still until the changes are ready to be applied.
        state.PauseTiming();
        ++round;
        // The values depend on the round: row 5 gets 1005 in round 1 and 2005 in round 2. Each of
        // the 100 rows thus differs from what the round before applied, and the step always covers
        // them all.
        for (int row = 0; row < 100; ++row)
            model->setData(model->index(row, 2), QString::number(round * 1000 + row), Qt::EditRole);
        state.ResumeTiming();
        apply->click();
    }
}

// The History window over 100,000 steps: it reads the rows it shows.
void BM_HistoryWindowWithLongHistory(benchmark::State& state)
{
    // A file of its own keeps these steps out of the history of the shared image, whose applies
    // are timed by other benchmarks.
    const std::string path =
        (std::filesystem::temp_directory_path() / "tervik-bench-history-window.smc").string();
    const std::vector<Byte> contents = sample::buildSampleImage();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    // A history left beside the file by an interrupted run would be read in by the open below and
    // add to the 100,000 steps. Removing a file that does not exist is no error.
    std::filesystem::remove(history::ImageHistory::historyPath(path));
    auto rom = std::move(RomFile::open(path).file);
    std::vector<std::string> notices;
    auto steps = history::ImageHistory::open(*rom, notices);
    rom->setJournal(steps.get());
    history::setFlushing(false); // the flushes change nothing of what is written
    for (int i = 0; i < 100000; ++i) {
        WriteSet set;
        set.table = "enemies";
        // The steps go round the 230 enemies, and record numbers start at 1 where e starts at 0.
        // An enemy comes up again 230 steps later, with a low byte that must differ: enemy 1 gets
        // 0 at i = 0, 230 at i = 230 and 204 at i = 460, since 460 - 256 = 204.
        const int e = i % 230;
        set.records = {e + 1};
        set.writes.push_back(
            PendingWrite{RomPosition(1415144 + 94 * e + 33), {static_cast<Byte>(i), 1}});
        (void)rom->commit(set);
    }
    // The switch is not tied to this history, so it is turned back on before anything else runs;
    // benchmarks that time an apply count the flushes in.
    history::setFlushing(true);
    for (auto _ : state) {
        frmHistory window(*rom, *steps);
        window.show();
        QApplication::processEvents();
    }
    // The same order as in ~Image: detach, destroy the history, then the image, then delete the
    // files. The windows of the loop are gone by now.
    rom->setJournal(nullptr);
    steps.reset();
    rom.reset();
    std::filesystem::remove(path);
    std::filesystem::remove(history::ImageHistory::historyPath(path));
}

// A history of 100 whole-table steps (each an import of every enemy's HP and offense) and then
// one-field applies: the History window on it shown; a one-field apply with the window open,
// against the same apply with it closed; and reverts of 1,000 steps, one after another.
struct WholeTableHistory
{
    std::string path;
    std::unique_ptr<RomFile> rom;
    std::unique_ptr<history::ImageHistory> steps;

    // Writes the 100 whole-table steps and then as many one-field steps as asked for, so the
    // newest steps on the undo stack are the small ones. With applies = 0 only the 100 imports are
    // there.
    explicit WholeTableHistory(int applies)
    {
        path = (std::filesystem::temp_directory_path() / "tervik-bench-whole-table.smc").string();
        const std::vector<Byte> contents = sample::buildSampleImage();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(contents.data()),
                   static_cast<std::streamsize>(contents.size()));
        std::filesystem::remove(history::ImageHistory::historyPath(path));
        rom = std::move(RomFile::open(path).file);
        std::vector<std::string> notices;
        steps = history::ImageHistory::open(*rom, notices);
        rom->setJournal(steps.get());
        // Off only while the history is being built. It is on again when the constructor returns,
        // so commits and reverts made by the benchmarks are flushed.
        history::setFlushing(false);
        for (int i = 0; i < 100; ++i) {
            WriteSet set;
            set.what = "import";
            set.table = "enemies";
            // One step holds 230 records and 460 writes, two for each enemy. The first value is i
            // + e cut to a byte, so at i = 99 and e = 229 the sum 328 is stored as 72. Each import
            // raises every value by one over the import before, so no record stays the same from
            // step to step.
            for (int e = 0; e < 230; ++e) {
                set.records.push_back(e + 1);
                set.writes.push_back(PendingWrite{RomPosition(1415144 + 94 * e + 33),
                                                  {static_cast<Byte>(i + e), 1}});
                set.writes.push_back(
                    PendingWrite{RomPosition(1415144 + 94 * e + 41), {static_cast<Byte>(i)}});
            }
            (void)rom->commit(set);
        }
        for (int i = 0; i < applies; ++i)
            (void)rom->commit(oneField(i));
        history::setFlushing(true);
    }
    // The struct owns the files and both objects, and the journal must be detached before the
    // history goes. A window on this history has to be declared after the struct, so that it is
    // destroyed first.
    ~WholeTableHistory()
    {
        rom->setJournal(nullptr);
        steps.reset();
        rom.reset();
        std::filesystem::remove(path);
        std::filesystem::remove(history::ImageHistory::historyPath(path));
    }
    // Builds the small step for any i, used by the constructor and by the timed loop alike. At i =
    // 231, e is 1, so record 2 is written at 1415144 + 94 + 35 = 1415273 with the bytes 231 and 2.
    // These bytes do not overlap those the imports write at 33 and 41, so the two kinds of step
    // touch different fields.
    static WriteSet oneField(int i)
    {
        WriteSet set;
        set.table = "enemies";
        const int e = i % 230;
        set.records = {e + 1};
        set.writes.push_back(
            PendingWrite{RomPosition(1415144 + 94 * e + 35), {static_cast<Byte>(i), 2}});
        return set;
    }
};

void BM_HistoryWindowWholeTableShow(benchmark::State& state)
{
    WholeTableHistory h(0);
    for (auto _ : state) {
        frmHistory window(*h.rom, *h.steps);
        window.show();
        QApplication::processEvents();
    }
}

// An apply with the History window open: the step written, the window told (as the desktop
// tells it), and painted; the same apply with the window closed beside it.
void BM_HistoryWindowApplyWhileOpen(benchmark::State& state)
{
    WholeTableHistory h(0);
    frmHistory window(*h.rom, *h.steps);
    window.show();
    QApplication::processEvents();
    // The counter runs on through the loop and into the closed part below, so the applies keep
    // moving to the next enemy and do not start again with values already written.
    int i = 0;
    for (auto _ : state) {
        (void)h.rom->commit(WholeTableHistory::oneField(i++));
        // The commit is made directly on the image, with no desktop between, so the window has to
        // be told by hand that there are new steps.
        window.stepsWritten();
        QApplication::processEvents();
    }
    window.close();
    // Comes after the timed loop and goes to a counter instead: the mean of 100 commits with
    // nobody told and nothing painted. The gap between it and the benchmark's own time is what the
    // open window costs.
    const auto started = std::chrono::steady_clock::now();
    for (int k = 0; k < 100; ++k)
        (void)h.rom->commit(WholeTableHistory::oneField(i++));
    state.counters["closed_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count() /
        100;
}

// Twelve reverts of 1,000 steps each in a row, with the window open: the slowest of them.
void BM_HistoryWindowReverts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Built afresh for each iteration with the clock stopped, because the twelve reverts use
        // up the steps. 12,000 small steps are twelve times 1,000.
        WholeTableHistory h(12000);
        frmHistory window(*h.rom, *h.steps);
        window.show();
        QApplication::processEvents();
        state.ResumeTiming();
        // Three figures in milliseconds: slowest is the longest whole round, first is round 0, and
        // core is the longest revertTo alone. The two maxima are taken separately and may come
        // from different rounds.
        double slowest = 0;
        double first = 0;
        double core = 0;
        for (int r = 0; r < 12; ++r) {
            const auto started = std::chrono::steady_clock::now();
            // The step 1,000 back on the undo stack, and every later one.
            const std::uint64_t id = h.steps->undoable()->id - 1000;
            // A second clock, started after the step has been looked up. The outer one also covers
            // that lookup, telling the window and painting it.
            const auto reverting = std::chrono::steady_clock::now();
            if (!h.steps->revertTo(*h.rom, id).ok())
                state.SkipWithError("a revert was refused");
            core = std::max(core, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - reverting)
                                      .count());
            window.stepsWritten();
            QApplication::processEvents();
            const double ms = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
            slowest = std::max(slowest, ms);
            if (r == 0)
                first = ms;
        }
        state.counters["first_ms"] = first;
        state.counters["slowest_ms"] = slowest;
        state.counters["slowest_revert_alone_ms"] = core;
    }
}

// An apply in an editor as the program makes it: in the desktop, a field changed, Apply,
// the step written, the links kept current, every window told and painted; with the History
// window closed and open. Beside it the core's share: the same step committed alone.
void BM_DesktopApply(benchmark::State& state, const char* key, const char* field, bool historyOpen)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / "tervik-bench-desktop.smc").string();
    const std::vector<Byte> contents = sample::buildSampleImage();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    std::filesystem::remove(history::ImageHistory::historyPath(path));
    {
        // The enclosing block ends the desktop, and with it its hold on the image, before the
        // second half opens the same file itself. The prompts are declared first so that they
        // outlive the desktop that refers to them.
        QuietPrompts prompts;
        frmDesktop desktop(prompts);
        desktop.show();
        (void)desktop.openRomFile(path);
        desktop.openEditor(QLatin1String(key));
        QWidget* editor = desktop.editorWindow(QLatin1String(key));
        // Triggers the menu's action, as a click on the menu would. The events handled next settle
        // the newly opened windows before the first apply is timed.
        if (historyOpen)
            desktop.findChild<QAction*>(QStringLiteral("mnuHistory"))->trigger();
        QApplication::processEvents();
        auto* edited = editor->findChild<QLineEdit*>(QLatin1String(field));
        auto* apply = editor->findChild<QPushButton*>(QStringLiteral("cmdApply"));
        int value = 100;
        double applying = 0;
        double painting = 0;
        for (auto _ : state) {
            // Runs from 101 up to 249, then 0, 1 and so on. The text always differs from the one
            // before and stays below 250, so it fits in one byte.
            edited->setText(QString::number(++value % 250));
            const auto started = std::chrono::steady_clock::now();
            apply->click();
            const auto applied = std::chrono::steady_clock::now();
            // Reads the clock before and after this call to split an iteration in two: the click
            // up to its return, and the events it left behind.
            QApplication::processEvents();
            applying += std::chrono::duration<double, std::milli>(applied - started).count();
            painting += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                  applied)
                            .count();
        }
        // The apply until the editor has the control back, and the paint after it.
        const auto runs =
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        // Means over the iterations. The divisor is held at 1 or more, so a run without iterations
        // does not divide by zero.
        state.counters["apply_ms"] = applying / runs;
        state.counters["paint_ms"] = painting / runs;
    }
    // The core's share: a two-byte step through the history, three flushes included.
    auto rom = std::move(RomFile::open(path).file);
    std::vector<std::string> notices;
    // The history file has not been removed in between, so this open takes up the steps the
    // desktop has just written. It happens before the clock below starts.
    auto steps = history::ImageHistory::open(*rom, notices);
    rom->setJournal(steps.get());
    const auto started = std::chrono::steady_clock::now();
    for (int k = 0; k < 200; ++k) {
        WriteSet set;
        // The step is the same for every variant of this benchmark, also when the editor above was
        // the items editor, so core_ms can be compared between them.
        set.table = "enemies";
        set.records = {1};
        set.writes.push_back(PendingWrite{RomPosition(1415144 + 33), {static_cast<Byte>(k), 3}});
        (void)rom->commit(set);
    }
    state.counters["core_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count() /
        200;
    rom->setJournal(nullptr);
    steps.reset();
    rom.reset();
    std::filesystem::remove(path);
    std::filesystem::remove(history::ImageHistory::historyPath(path));
}

// The Changes window against a reference with 500 differing fields: the reference image read,
// both compared and the list filled.
void BM_ChangesWindowWith500Differences(benchmark::State& state)
{
    std::vector<Byte> contents = sample::buildSampleImage();
    for (int e = 0; e < 230; ++e) {
        // Positions count from 1 and the vector from 0, hence the - 1: the first enemy's byte is
        // at 1415144 + 33 - 1 = 1415176. An XOR with a value other than zero changes the byte
        // whatever it held. Two bytes for each of 230 enemies and one for each of 40 items make
        // the 500.
        contents[static_cast<std::size_t>(1415144 + 94 * e + 33 - 1)] ^= 0x5A;
        contents[static_cast<std::size_t>(1415144 + 94 * e + 35 - 1)] ^= 0x5A;
    }
    for (int k = 1; k <= 40; ++k)
        contents[static_cast<std::size_t>(1397249 + 39 * k + 26 - 1)] ^= 0x5A;
    const std::string path =
        (std::filesystem::temp_directory_path() / "tervik-bench-reference.smc").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    for (auto _ : state) {
        frmChanges window(*image->rom, image->prompts);
        window.setReference(QString::fromStdString(path));
        window.show();
        QApplication::processEvents();
    }
    std::filesystem::remove(path);
}

// The Used By list of the record the most places use: its uses, their names read, shown.
void BM_UsedByMostUsed(benchmark::State& state)
{
    links::LinkIndex& index = image->events.links();
    // No desktop is running here to build the links, so they are built from the image's present
    // bytes before anything is counted.
    index.build(links::LinkIndex::readerOf(*image->rom));
    std::string table;
    int number = 0;
    std::size_t most = 0;
    for (const char* key :
         {"items", "battle_actions", "enemies", "psi", "battle_entries", "encounter_groups"}) {
        // Tries the numbers 0 to 511 in each table. Only a larger count replaces the best so far,
        // so among equals the first one found is kept.
        for (int n = 0; n < 512; ++n) {
            const std::size_t count = index.countOf(key, n);
            if (count > most) {
                most = count;
                table = key;
                number = n;
            }
        }
    }
    QWidget window;
    // The panel is a child of window but lives on the stack. Declared after it, it is destroyed
    // first and takes itself off its parent, which would otherwise delete it a second time.
    UsedByPanel panel(*image->rom, image->events, &window);
    panel.button()->setChecked(true);
    window.show();
    for (auto _ : state) {
        panel.showRecord(QString::fromStdString(table), number);
        QApplication::processEvents();
    }
    state.counters["uses"] = static_cast<double>(most);
}

// The Encounter Map window: the encounter data read, the picture built and shown.
void BM_EncounterMapOpen(benchmark::State& state)
{
    for (auto _ : state) {
        frmEncounterMap window(*image->rom, image->prompts, image->events);
        window.show();
        QApplication::processEvents();
    }
}

// "Where Does It Appear" in the open map window: found, listed and drawn.
void BM_EncounterMapWhere(benchmark::State& state)
{
    frmEncounterMap window(*image->rom, image->prompts, image->events);
    window.show();
    QApplication::processEvents();
    int enemy = 1;
    for (auto _ : state) {
        window.showWhere(enemy);
        // Steps through 1 to 230 and then returns to 1, so the figure is a mean over different
        // enemies and not the cost of one.
        enemy = enemy % 230 + 1;
    }
}

// The map window with the people layer on: every placement of the game's size (1,582 markers)
// drawn over the cells, the whole map at 4 pixels a cell.
void BM_EncounterMapPeoplePaint(benchmark::State& state)
{
    frmEncounterMap window(*image->rom, image->prompts, image->events);
    window.show();
    window.showPeople(true);
    std::vector<world::Marker> all;
    // Spreads the markers by fixed multipliers, so every run paints the same picture. For k = 100
    // the place is 9700 % 8192 = 1508 and 33100 % 10240 = 2380, and the kind is 1 + 100 % 3 = 2.
    // The kinds stay within 1 to 3.
    for (int k = 0; k < 1582; ++k)
        all.push_back(
            {(k * 97) % 8192, (k * 331) % 10240, 0, 0, k, static_cast<world::NpcKind>(1 + k % 3)});
    window.view()->setMarkers(std::move(all));
    QApplication::processEvents();
    for (auto _ : state) {
        // grab() paints the view into a pixmap before it returns, so the whole paint falls into
        // the timed body without going through the event loop.
        const QPixmap shot = window.view()->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}

// The Battle Groups window: 484 groups named by their members, the first shown.
void BM_BattleGroupOpen(benchmark::State& state)
{
    for (auto _ : state) {
        frmBattleGroup window(*image->rom, image->prompts, image->events);
        window.show();
        QApplication::processEvents();
    }
}

} // namespace

// Repeats the whole measurement five times and prints only the mean, median and spread, which
// suits the window openings, whose times vary. Benchmarks run in the order they are registered,
// and many share one image and one window of each type, so moving a line can change the state a
// later one starts from.
BENCHMARK(BM_TableWindowOpen484)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TableWindowSort484)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWindowApply100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnemiesApplyWithHistory)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_HistoryWindowWithLongHistory)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryWindowWholeTableShow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryWindowApplyWhileOpen)->Unit(benchmark::kMillisecond);
// The values after the variant's name become the arguments after state: the editor's key, the
// object name of the field to edit, and whether the History window is open.
BENCHMARK_CAPTURE(BM_DesktopApply, enemies_history_closed, "root|enemies", "txtHP", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DesktopApply, enemies_history_open, "root|enemies", "txtHP", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DesktopApply, items_history_closed, "root|items", "txtCost", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DesktopApply, items_history_open, "root|items", "txtCost", true)
    ->Unit(benchmark::kMillisecond);
// Fixed at one iteration, since each one builds 12,100 steps first and the library would otherwise
// repeat that to gather enough time.
BENCHMARK(BM_HistoryWindowReverts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChangesWindowWith500Differences)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnemiesOpen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnemiesOpenAndShow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnemiesPickStats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemiesPickActions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemiesPickGfx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemiesApplyStats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemiesApplyActions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemiesApplyGfx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsOpen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ItemsOpenAndShow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ItemsPick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoresOpen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StoresOpenAndShow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StoresPick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoresApply)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EncounterMapOpen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_UsedByMostUsed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncounterMapWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncounterMapPeoplePaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleGroupOpen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. With offscreen no
    // display is needed; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Declared after app, so it is destroyed before it. It is opened even when a filter on the
    // command line selects benchmarks that do not use it.
    Image sample;
    image = &sample;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The Image is destroyed when main returns, so the pointer is cleared first and does not
    // outlast it.
    image = nullptr;
    return 0;
}
