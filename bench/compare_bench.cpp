// Times the comparison of two full-size images, reading both files included, as
// "tervik-cli diff" does it. The core only.
#include "cli/commands.h"
#include "core/compare/image_diff.h"
#include "core/encounters/encounter_data.h"
#include "core/encounters/map_picture.h"
#include "core/files/output_file.h"
#include "core/history/image_history.h"
#include "core/image/image_facts.h"
#include "core/links/link_index.h"
#include "core/patch/patch_formats.h"
#include "core/sample/sample_image.h"
#include "core/tables/field.h"
#include "core/transfer/table_files.h"
#include "core/world/npc_placements.h"
#include "core/world/people_layer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

namespace {

using namespace tervik;

std::string writeImage(const std::string& name, const std::vector<Byte>& contents)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
    return path;
}

// 500 differing fields: every enemy's HP and PP, and the cost of 40 items.
std::vector<Byte> withFiveHundredChanges(std::vector<Byte> image)
{
    for (int e = 0; e < 230; ++e) {
        image[static_cast<std::size_t>(1415144 + 94 * e + 33 - 1)] ^= 0x5A;
        image[static_cast<std::size_t>(1415144 + 94 * e + 35 - 1)] ^= 0x5A;
    }
    for (int k = 1; k <= 40; ++k)
        image[static_cast<std::size_t>(1397249 + 39 * k + 26 - 1)] ^= 0x5A;
    return image;
}

void BM_DiffTwoFullSizeImages(benchmark::State& state)
{
    const std::vector<Byte> sample = sample::buildSampleImage();
    const std::string reference = writeImage("tervik-bench-reference.smc", sample);
    const std::string image = writeImage("tervik-bench-image.smc", withFiveHundredChanges(sample));
    std::size_t changes = 0;
    for (auto _ : state) {
        const auto a = compare::ImageSnapshot::load(reference);
        const auto b = compare::ImageSnapshot::load(image);
        changes = compare::compareImages(*a.snapshot, *b.snapshot).changes.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = static_cast<double>(changes);
    std::filesystem::remove(reference);
    std::filesystem::remove(image);
}

// What a history's step i is: an apply, or an undo or a redo (each taken only when there is
// one to take; else the step is an apply).
enum class Move
{
    Apply,
    Undo,
    Redo,
    UndoAndRedo,
};

// A history of so many steps, as applies make them (enemy records, a field or two at a time)
// among undos and redos as move says. Built without flushes, which change nothing of what is
// written.
void buildHistory(const std::string& path, int steps, const std::function<Move(int)>& move,
                  bool twoFields)
{
    history::setFlushing(false);
    auto rom = std::move(RomFile::open(path).file);
    std::vector<std::string> notices;
    auto history = history::ImageHistory::open(*rom, notices);
    rom->setJournal(history.get());
    for (int i = 0; i < steps; ++i) {
        const Move m = move(i);
        if (m == Move::UndoAndRedo) {
            (void)history->undo(*rom);
            (void)history->redo(*rom);
            continue;
        }
        if ((m == Move::Undo && history->undo(*rom).ok()) ||
            (m == Move::Redo && history->redo(*rom).ok()))
            continue;
        WriteSet set;
        set.table = "enemies";
        const int e = i % 230;
        set.records = {e + 1};
        std::vector<Byte> record(94);
        (void)rom->read(RomPosition(1415144 + 94 * e), record);
        record[33] = static_cast<Byte>(i);
        if (twoFields)
            record[41] = static_cast<Byte>(i >> 3);
        set.writes.push_back(PendingWrite{RomPosition(1415144 + 94 * e), record});
        (void)rom->commit(set);
    }
    history::setFlushing(true);
}

// Applies with now and then an undo and a redo.
void buildHistory(const std::string& path, int steps)
{
    buildHistory(
        path, steps, [](int i) { return i % 50 == 49 ? Move::UndoAndRedo : Move::Apply; }, true);
}

// A mix that breaks the undo stack into many runs: of ten steps, six applies, three undos and
// one redo, by a fixed sequence of random choices.
void buildMixedHistory(const std::string& path, int steps)
{
    std::uint32_t random = 12345;
    buildHistory(
        path, steps,
        [&random](int) {
            random = random * 1103515245u + 12345u;
            const unsigned pick = (random >> 16) % 10;
            return pick == 9 ? Move::Redo : pick >= 6 ? Move::Undo : Move::Apply;
        },
        false);
}

// The history file's size and the checkpoints' share of it after so many steps of that mix; the
// time is that of writing them all, and then of opening the image with its history.
void BM_HistoryCheckpointShare(benchmark::State& state)
{
    const int steps = static_cast<int>(state.range(0));
    const std::string image = writeImage("tervik-bench-mixed.smc", sample::buildSampleImage());
    const std::string historyFile = history::ImageHistory::historyPath(image);
    for (auto _ : state) {
        std::filesystem::remove(historyFile);
        buildMixedHistory(image, steps);
    }
    std::ifstream in(historyFile, std::ios::binary);
    std::string line;
    double total = 0;
    double checkpoints = 0;
    while (std::getline(in, line)) {
        total += static_cast<double>(line.size() + 1);
        if (line.starts_with("K "))
            checkpoints += static_cast<double>(line.size() + 1);
    }
    state.counters["file_mb"] = total / 1e6;
    state.counters["checkpoint_percent"] = 100 * checkpoints / total;
    const auto started = std::chrono::steady_clock::now();
    auto rom = std::move(RomFile::open(image).file);
    std::vector<std::string> notices;
    const auto opened = history::ImageHistory::open(*rom, notices);
    benchmark::DoNotOptimize(opened->undoable());
    state.counters["open_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    std::filesystem::remove(historyFile);
    std::filesystem::remove(image);
}

constexpr int kLongHistory = 100000;

std::string imageWithLongHistory()
{
    static const std::string path = [] {
        const std::string image =
            writeImage("tervik-bench-history.smc", sample::buildSampleImage());
        std::filesystem::remove(history::ImageHistory::historyPath(image));
        buildHistory(image, kLongHistory);
        return image;
    }();
    return path;
}

// Opening an image whose history holds 100,000 steps: read, checked and settled.
void BM_OpenImageWithLongHistory(benchmark::State& state)
{
    const std::string path = imageWithLongHistory();
    for (auto _ : state) {
        auto rom = std::move(RomFile::open(path).file);
        std::vector<std::string> notices;
        auto history = history::ImageHistory::open(*rom, notices);
        benchmark::DoNotOptimize(history->undoable());
        benchmark::DoNotOptimize(history->redoable());
    }
}

// An apply on that image: its step written ahead, the image written, each flushed to the disk.
void BM_ApplyWithLongHistory(benchmark::State& state)
{
    const std::string path = imageWithLongHistory();
    auto rom = std::move(RomFile::open(path).file);
    std::vector<std::string> notices;
    auto history = history::ImageHistory::open(*rom, notices);
    rom->setJournal(history.get());
    int i = 0;
    for (auto _ : state) {
        WriteSet set;
        set.table = "enemies";
        set.records = {1};
        set.writes.push_back(PendingWrite{RomPosition(1415144 + 33), {static_cast<Byte>(++i), 1}});
        benchmark::DoNotOptimize(rom->commit(set).ok());
    }
}

// The newest ten steps of that history in the words of tervik-cli history, as "| head" reads
// them: the listing stops when its output does.
void BM_HistoryHeadWithLongHistory(benchmark::State& state)
{
    const std::string path = imageWithLongHistory();
    // Goes bad after ten lines, as a pipe to head does.
    class Head : public std::streambuf
    {
    public:
        int overflow(int c) override
        {
            if (c == '\n' && ++m_lines >= 10)
                return traits_type::eof();
            return c;
        }
        int m_lines = 0;
    };
    for (auto _ : state) {
        Head head;
        std::ostream out(&head);
        std::ostringstream err;
        benchmark::DoNotOptimize(cli::history(path, false, out, err));
    }
}

// Image Information of a 6 MiB (ExHiROM) image: the file read, both headers, the checksum of the
// header that counts and the CRC-32.
void BM_ImageFactsOf6MiB(benchmark::State& state)
{
    const std::string path = writeImage("tervik-bench-6mib.smc", sample::buildSampleImage(6));
    for (auto _ : state) {
        auto rom = std::move(RomFile::open(path, RomFile::Access::ReadOnly).file);
        std::vector<Byte> game;
        (void)rom->readGameImage(game);
        benchmark::DoNotOptimize(imageFacts(*rom, game).computed);
    }
    std::filesystem::remove(path);
}

// Patches of a 3 MiB image with 1,000 changed bytes and of a 6 MiB expansion: made, and applied.
std::vector<Byte> changedThousand(std::vector<Byte> game)
{
    for (std::size_t k = 0; k < 1000; ++k)
        game[(k * 2654435761u) % game.size()] ^= 0x5A;
    return game;
}

std::vector<Byte> gameOf(std::vector<Byte> file)
{
    file.erase(file.begin(), file.begin() + 512);
    return file;
}

void BM_CreateBps(benchmark::State& state, bool expansion)
{
    const std::vector<Byte> base = gameOf(sample::buildSampleImage(3));
    const std::vector<Byte> target =
        expansion ? gameOf(sample::buildSampleImage(6)) : changedThousand(base);
    std::size_t size = 0;
    for (auto _ : state)
        size = patch::createBps(base, target, "").size();
    state.counters["patch_bytes"] = static_cast<double>(size);
}

// The IPS of the same: runs of one byte become run-length records wherever they stand (the
// expansion's fill around its copied header); the BPS's size beside it for reference.
void BM_CreateIps(benchmark::State& state, bool expansion)
{
    const std::vector<Byte> base = gameOf(sample::buildSampleImage(3));
    const std::vector<Byte> target =
        expansion ? gameOf(sample::buildSampleImage(6)) : changedThousand(base);
    std::size_t size = 0;
    std::string error;
    for (auto _ : state)
        size = patch::createIps(base, target, error).size();
    state.counters["patch_bytes"] = static_cast<double>(size);
    state.counters["bps_bytes"] = static_cast<double>(patch::createBps(base, target, "").size());
}

void BM_ApplyBps(benchmark::State& state, bool expansion)
{
    const std::vector<Byte> base = gameOf(sample::buildSampleImage(3));
    const std::vector<Byte> target =
        expansion ? gameOf(sample::buildSampleImage(6)) : changedThousand(base);
    const patch::Read read = patch::readPatch(patch::createBps(base, target, ""));
    for (auto _ : state)
        benchmark::DoNotOptimize(patch::applyPatch(*read.patch, base).result.size());
}

// Every table out: the four CSV files, or one JSON document; the image read included.
void BM_ExportAllTables(benchmark::State& state, transfer::Format format)
{
    const std::string path = writeImage("tervik-bench-export.smc", sample::buildSampleImage());
    std::size_t size = 0;
    for (auto _ : state) {
        const auto image = compare::ImageSnapshot::load(path);
        size = 0;
        if (format == transfer::Format::Csv) {
            for (const tables::TableDescription* table : tables::allTables())
                size += transfer::exportCsv(*image.snapshot, *table).size();
        } else {
            size = transfer::exportJson(*image.snapshot, tables::allTables()).size();
        }
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = static_cast<double>(size);
    std::filesystem::remove(path);
}

// A full export read back with every cell checked: the JSON of all tables, and the enemies'
// CSV.
void BM_ImportFullExport(benchmark::State& state, transfer::Format format)
{
    const std::string path = writeImage("tervik-bench-import.smc", sample::buildSampleImage());
    const auto image = compare::ImageSnapshot::load(path);
    const std::string text = format == transfer::Format::Csv
                                 ? transfer::exportCsv(*image.snapshot, tables::enemyTable())
                                 : transfer::exportJson(*image.snapshot, tables::allTables());
    for (auto _ : state) {
        const transfer::ImportPlan plan = transfer::planImport(*image.snapshot, text, format);
        benchmark::DoNotOptimize(plan.changedRecords);
    }
    std::filesystem::remove(path);
}

// The experience table's 400 records as CSV, the image read included.
void BM_ExportExperienceTable(benchmark::State& state)
{
    const std::string path = writeImage("tervik-bench-exp.smc", sample::buildSampleImage());
    for (auto _ : state) {
        const auto image = compare::ImageSnapshot::load(path);
        benchmark::DoNotOptimize(
            transfer::exportCsv(*image.snapshot, *tables::findTable("exp_table")).size());
    }
    std::filesystem::remove(path);
}

// The index of links of an image built from its bytes: every table, every link.
void timeIndexBuild(benchmark::State& state, const std::vector<Byte>& image)
{
    const auto read = links::LinkIndex::readerOf(std::span<const Byte>(image).subspan(512));
    for (auto _ : state) {
        links::LinkIndex index;
        index.build(read);
        benchmark::DoNotOptimize(index);
    }
}

// Of a full-size image.
void BM_LinkIndexBuild(benchmark::State& state)
{
    timeIndexBuild(state, sample::buildSampleImage());
}

// Keeping it current on an apply: an enemy record rewritten, its links read again.
void BM_LinkIndexUpdateOnApply(benchmark::State& state)
{
    const std::vector<Byte> sample = sample::buildSampleImage();
    const auto read = links::LinkIndex::readerOf(std::span<const Byte>(sample).subspan(512));
    links::LinkIndex index;
    index.build(read);
    const tables::TableDescription& enemies = *tables::findTable("enemies");
    int number = 1;
    for (auto _ : state) {
        index.update(read, {{enemies.recordPosition(number), enemies.recordSize}});
        number = number % 230 + 1;
    }
}

// The member lists and encounter groups of a full-size image read, every address checked.
void BM_ReadEncounterLists(benchmark::State& state)
{
    const std::vector<Byte> sample = sample::buildSampleImage();
    const std::span<const Byte> game = std::span<const Byte>(sample).subspan(512);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encounters::readMemberLists(game));
        benchmark::DoNotOptimize(encounters::readEncounterGroups(game));
    }
}

// "Where does it appear" for an enemy, from the bytes: lists, groups and map read, then found.
void BM_WhereEnemyAppears(benchmark::State& state)
{
    const std::vector<Byte> sample = sample::buildSampleImage();
    const std::span<const Byte> game = std::span<const Byte>(sample).subspan(512);
    std::size_t cells = 0;
    for (auto _ : state) {
        const auto where =
            encounters::whereEnemy(encounters::readMap(game), encounters::readMemberLists(game),
                                   encounters::readEncounterGroups(game), 8);
        cells = where.cells.size();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = static_cast<double>(cells);
}

// The map as a PNG file, four pixels a cell, an enemy highlighted.
void BM_EncounterMapPng(benchmark::State& state)
{
    const std::vector<Byte> sample = sample::buildSampleImage();
    const std::span<const Byte> game = std::span<const Byte>(sample).subspan(512);
    const std::string path =
        (std::filesystem::temp_directory_path() / "tervik-bench-map.png").string();
    for (auto _ : state) {
        const std::vector<std::uint16_t> map = encounters::readMap(game);
        const std::vector<int> cells =
            encounters::whereEnemy(map, encounters::readMemberLists(game),
                                   encounters::readEncounterGroups(game), 8)
                .cells;
        std::string why;
        const std::vector<Byte> png = encounters::encodePng(
            encounters::drawMap(map, encounters::kDefaultMapScale, &cells), why);
        why += files::writeNewFile(path, png, files::OutputRules{true, {}});
        benchmark::DoNotOptimize(why);
    }
    std::filesystem::remove(path);
}

// The people and objects at the game's own size: 1,086 people, 177 item boxes and 321 objects;
// 627 areas with a list and 1,582 placements, filling the lists' area to its last byte.
std::vector<Byte> sampleWithWholeWorld()
{
    std::vector<Byte> file = sample::buildSampleImage();
    const std::span<Byte> game = std::span<Byte>(file).subspan(512);
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    for (int n = 1; n < npcs.count; ++n) {
        const auto at = static_cast<std::size_t>(npcs.recordPosition(n).value() - 513);
        const Byte type = n <= 1086 ? 1 : n <= 1086 + 177 ? 2 : 3;
        game[at] = type;
        if (type == 2) {
            const int holds = n % 9 == 0 ? 0x100 + n : 1 + n % 253;
            game[at + 13] = static_cast<Byte>(holds & 0xFF);
            game[at + 14] = static_cast<Byte>(holds >> 8);
        }
    }
    std::fill(game.begin() + world::kPlacementTable, game.begin() + world::kListArea, Byte{0});
    std::int64_t list = world::kListArea;
    int npc = 1;
    for (int k = 0; k < 627; ++k) {
        const int area = k * 2 + (k % 3 == 0 ? 1 : 0); // spread over the map
        const int count = k < 1582 - 2 * 627 ? 3 : 2;  // 328 lists of 3, 299 of 2: 1,582
        const auto value = static_cast<std::uint16_t>(list - world::kListBank);
        game[static_cast<std::size_t>(world::kPlacementTable + 2 * area)] =
            static_cast<Byte>(value & 0xFF);
        game[static_cast<std::size_t>(world::kPlacementTable + 2 * area + 1)] =
            static_cast<Byte>(value >> 8);
        game[static_cast<std::size_t>(list)] = static_cast<Byte>(count);
        game[static_cast<std::size_t>(list + 1)] = 0;
        for (int e = 0; e < count; ++e) {
            const auto at = static_cast<std::size_t>(list + 2 + 4 * e);
            game[at] = static_cast<Byte>(npc & 0xFF);
            game[at + 1] = static_cast<Byte>(npc >> 8);
            game[at + 2] = static_cast<Byte>(40 + 60 * e);
            game[at + 3] = static_cast<Byte>(30 + 70 * e);
            npc = npc % 1583 + 1;
        }
        list += 2 + 4 * count;
    }
    return file;
}

// The map with the people layer as tervik-cli map --npcs draws it: the cells, every placement's
// marker, the PNG file written.
void BM_MapWithPeopleLayer(benchmark::State& state)
{
    const std::vector<Byte> sample = sampleWithWholeWorld();
    const std::span<const Byte> game = std::span<const Byte>(sample).subspan(512);
    const std::string path =
        (std::filesystem::temp_directory_path() / "tervik-bench-people.png").string();
    std::size_t shown = 0;
    for (auto _ : state) {
        encounters::MapPicture picture =
            encounters::drawMap(encounters::readMap(game), encounters::kDefaultMapScale, nullptr);
        const std::vector<world::Marker> all = world::markers(game);
        shown = all.size();
        world::drawMarkers(picture, all);
        std::string why;
        const std::vector<Byte> png = encounters::encodePng(picture, why);
        why += files::writeNewFile(path, png, files::OutputRules{true, {}});
        benchmark::DoNotOptimize(why);
    }
    state.counters["markers"] = static_cast<double>(shown);
    std::filesystem::remove(path);
}

// The index of links with the boxes and placements at the game's size: built, then kept current
// when one area's list is written.
void BM_LinkIndexWithWorld(benchmark::State& state)
{
    timeIndexBuild(state, sampleWithWholeWorld());
}

void BM_LinkIndexUpdateOnPlacement(benchmark::State& state)
{
    const std::vector<Byte> sample = sampleWithWholeWorld();
    const auto read = links::LinkIndex::readerOf(std::span<const Byte>(sample).subspan(512));
    links::LinkIndex index;
    index.build(read);
    const RomPosition list(static_cast<std::int32_t>(513 + world::kListArea));
    for (auto _ : state)
        index.update(read, {{list, 14}});
}

// Two hacks of the sample (3 MiB, or both expanded to 6 MiB alike): 5,000 changed fields each,
// first bytes of fields across every table, 50 of them changed by both, differently; merged as
// tervik-cli merge does it, the files read and the result written.
void BM_MergeCommand(benchmark::State& state, int mebibytes)
{
    const std::vector<Byte> base = sample::buildSampleImage(3);
    std::vector<Byte> ours = mebibytes == 3 ? base : sample::buildSampleImage(mebibytes);
    std::vector<Byte> theirs = ours;
    std::vector<std::int64_t> fields; // file offsets of every field's first byte
    for (const tables::TableDescription* t : tables::allTables())
        for (int n = t->firstNumber; n <= t->lastNumber(); ++n)
            for (const tables::Field& f : t->fields)
                fields.push_back(t->recordPosition(n).value() - 1 + f.offset);
    for (std::size_t k = 0; k < 5000; ++k) {
        ours[static_cast<std::size_t>(fields[(2 * k) % fields.size()])] ^= 0x21;
        theirs[static_cast<std::size_t>(fields[(2 * k + 1) % fields.size()])] ^= 0x42;
    }
    for (std::size_t k = 0; k < 50; ++k)
        theirs[static_cast<std::size_t>(fields[(2 * k * 97) % fields.size()])] ^= 0x42;
    const std::string basePath = writeImage("tervik-merge-base.smc", base);
    const std::string oursPath = writeImage("tervik-merge-ours.smc", ours);
    const std::string theirsPath = writeImage("tervik-merge-theirs.smc", theirs);
    const std::string output =
        (std::filesystem::temp_directory_path() / "tervik-merge-out.smc").string();
    cli::MergeOptions options;
    options.base = basePath;
    options.ours = oursPath;
    options.theirs = theirsPath;
    options.output = output;
    options.prefer = "ours";
    options.force = true;
    int status = 0;
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        status = cli::mergeImages(options, out, err);
        benchmark::DoNotOptimize(status);
    }
    state.counters["exit_status"] = status;
    for (const std::string& path : {basePath, oursPath, theirsPath, output})
        std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_ExportExperienceTable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportAllTables, csv, transfer::Format::Csv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportAllTables, json, transfer::Format::Json)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportFullExport, csv_enemies, transfer::Format::Csv)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportFullExport, json_all, transfer::Format::Json)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffTwoFullSizeImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenImageWithLongHistory)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ApplyWithLongHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageFactsOf6MiB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateBps, thousand_changes, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateBps, expansion_6mib, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyBps, thousand_changes, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateIps, thousand_changes, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateIps, expansion_6mib, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyBps, expansion_6mib, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryHeadWithLongHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryCheckpointShare)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergeCommand, hacks_3mib, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergeCommand, expansions_6mib, 6)->Unit(benchmark::kMillisecond);

// "tervik_core_bench --write-history IMAGE STEPS" builds such a history beside an image, for the
// timings of whole commands; anything else runs the benchmarks.
int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--write-history") {
        buildHistory(argv[2], std::stoi(argv[3]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
BENCHMARK(BM_LinkIndexBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkIndexUpdateOnApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEncounterLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhereEnemyAppears)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncounterMapPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWithPeopleLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkIndexWithWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkIndexUpdateOnPlacement)->Unit(benchmark::kMillisecond);
