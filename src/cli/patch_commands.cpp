// tervik-cli patch create, apply and info: hacks shared as BPS and IPS patches against the
// clean image, each checked before anything is written.
#include "cli/command_set.h"
#include "cli/commands.h"
#include "cli/image_access.h"
#include "core/codec/json_nesting.h"
#include "core/compare/image_diff.h"
#include "core/files/input_file.h"
#include "core/files/output_file.h"
#include "core/patch/patch_formats.h"
#include "core/patch/patch_plan.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <sstream>

namespace tervik::cli {

namespace {

// A file's game image and header; the editor's sentence on err when it is refused.
std::optional<patch::GameFile> readGameFile(const std::string& path, std::ostream& err)
{
    // Filled by the reader when it gives no file back, and printed as it stands, without the
    // program's name in front.
    std::string error;
    auto file = patch::readGameFile(path, error);
    if (!file)
        err << error << "\n";
    return file;
}

// Reads a whole file into bytes. On failure the reason goes to err and bytes keeps what it held.
bool readBytes(const std::string& path, std::vector<Byte>& bytes, std::ostream& err)
{
    files::Input in = files::readInputFile(path);
    if (!in.ok) {
        err << "tervik-cli: " << in.error << "\n";
        return false;
    }
    bytes = std::move(in.bytes);
    return true;
}

// A new file, never over an existing one unless force, never over an input or a locked image.
bool writeNew(const std::string& path, const std::vector<Byte>& head, const std::vector<Byte>& body,
              const files::OutputRules& rules, std::ostream& err)
{
    // An empty string from writeNewFile means success; otherwise it is the reason. head is written
    // in front of body: the copier header for an image, nothing for a patch.
    if (const std::string why = files::writeNewFile(path, head, body, rules); !why.empty()) {
        err << "tervik-cli: could not write " << path << ": " << why << "; nothing was written.\n";
        return false;
    }
    return true;
}

void printChanges(const compare::Comparison& comparison, std::ostream& out)
{
    for (const std::string& line : compare::comparisonLines(comparison))
        out << line << "\n";
}

} // namespace

// Settles the format and what it can carry first, then reads both images, builds the patch in
// memory and writes it last. Every refusal therefore comes before the output file is touched.
int patchCreate(const std::string& cleanPath, const std::string& imagePath,
                const PatchCreateOptions& o, std::ostream& out, std::ostream& err)
{
    enum class Kind
    {
        Bps,
        Ips,
        Ebp,
    };
    // Takes the last four characters of the output name, so "hack.BPS" gives ".bps" once lowered.
    // A name shorter than four characters gives an empty ending.
    std::string ending = o.output.size() >= 4 ? o.output.substr(o.output.size() - 4) : "";
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes outside ASCII can have in a plain char.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Drops the first character of the ending, normally its dot, and guards the empty case. A
    // given --format wins over the ending and is compared as typed, so only lower case is accepted
    // there.
    const std::string format = o.format.empty() ? ending.substr(ending.empty() ? 0 : 1) : o.format;
    // BPS stands unless something names another format. An ending that is not known, such as the
    // "tch" left of "hack.patch", also gives BPS; only an unknown --format is refused.
    Kind kind = Kind::Bps;
    if (format == "ips")
        kind = Kind::Ips;
    else if (format == "ebp")
        kind = Kind::Ebp;
    else if (!o.format.empty() && format != "bps") {
        err << "tervik-cli: --format takes bps, ips or ebp, not \"" << o.format << "\".\n";
        return kExitRefused;
    }
    // What each format can carry: a BPS one metadata text, an .ebp a title, an author and a
    // description, a plain IPS nothing.
    const auto refuse = [&](const char* what, const char* why) {
        err << "tervik-cli: " << what << " cannot be carried by " << why
            << "; nothing was written.\n";
        return kExitRefused;
    };
    // Refused instead of dropped, so nobody believes their title is in the file. With several
    // options given, only one is named: the description first, then the title, then the author.
    if (kind == Kind::Ips && (!o.title.empty() || !o.author.empty() || !o.description.empty()))
        return refuse(!o.description.empty() ? "--description"
                      : !o.title.empty()     ? "--title"
                                             : "--author",
                      "an IPS patch, which holds its records and nothing else (an .ebp, an IPS "
                      "with its metadata, carries a title, an author and a description)");
    // The description is not tested here, as createBps takes it as the metadata text.
    if (kind == Kind::Bps && (!o.title.empty() || !o.author.empty()))
        return refuse(!o.title.empty() ? "--title" : "--author",
                      "a BPS patch, whose one metadata text is its --description (an .ebp "
                      "carries a title and an author)");
    auto clean = readGameFile(cleanPath, err);
    // The second image is read only if the first was, so a failure prints one message and not two.
    auto image = clean ? readGameFile(imagePath, err) : std::nullopt;
    if (!clean || !image)
        return kExitRefused;
    // Comparing an image with itself would give a patch that changes nothing, so this is taken as
    // a mistake in the arguments.
    if (clean->rom->isFileAt(imagePath)) {
        err << "tervik-cli: the clean image and the image are the same file, " << imagePath
            << "; nothing was written.\n";
        return kExitRefused;
    }
    // Only a note: a patch can be made against any base, but whoever applies it needs that same
    // base. The sum is taken over the game image, without a copier header.
    if (const std::uint32_t crc = patch::crc32Of(clean->game); crc != patch::kRetailCrc) {
        err << "tervik-cli: note: the clean image " << cleanPath << " is not the retail image (its "
            << "CRC-32 is " << patch::crcText(crc) << "); the patch applies to a copy of it.\n";
    }
    std::string error;
    // An .ebp starts out as an IPS, and its metadata is added further down. Only createIps
    // receives error, so for a BPS it stays empty and the test below passes.
    std::vector<Byte> bytes = kind == Kind::Bps
                                  ? patch::createBps(clean->game, image->game, o.description)
                                  : patch::createIps(clean->game, image->game, error);
    if (!error.empty()) {
        err << "tervik-cli: " << imagePath << ": " << error << "; nothing was written.\n";
        return kExitRefused;
    }
    if (kind == Kind::Ebp) {
        // The metadata follows "EOF", where an IPS that shortens the image keeps its new length.
        if (image->game.size() < clean->game.size()) {
            err << "tervik-cli: an .ebp cannot describe an image shorter than its base (the "
                   "length an IPS cuts to stands where its metadata would); write a BPS; nothing "
                   "was written.\n";
            return kExitRefused;
        }
        // "patcher" is always present and comes first. The title, author and description follow in
        // that order, each only when it is not empty.
        nlohmann::ordered_json metadata = {{"patcher", "Tervik"}};
        // The pairs hold pointers to the option strings, so the texts are not copied just to loop
        // over them.
        for (const auto& [key, value] :
             {std::pair{"title", &o.title}, std::pair{"author", &o.author},
              std::pair{"description", &o.description}}) {
            if (!value->empty())
                metadata[key] = *value;
        }
        // An indent of -1 gives compact JSON on a single line, which is then appended as raw bytes
        // to the finished IPS.
        const std::string text = metadata.dump(-1, ' ', false);
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    // The head is empty because a patch has no copier header. Both images are passed as inputs, so
    // the patch cannot replace either of them, even with --force.
    if (!writeNew(o.output, {}, bytes, files::OutputRules{o.force, {cleanPath, imagePath}}, err))
        return kExitRefused;
    const char* words = kind == Kind::Bps   ? "BPS"
                        : kind == Kind::Ips ? "IPS"
                                            : "EBP (IPS and its "
                                              "metadata)";
    // The sizes and sums describe the game images and not the files: a file of 3146240 bytes with
    // a 512 byte header is reported as 3145728.
    out << "Wrote " << o.output << ": " << words << ", " << bytes.size() << " bytes; base "
        << clean->game.size() << " bytes, CRC-32 " << patch::crcWords(patch::crc32Of(clean->game))
        << "; result " << image->game.size() << " bytes, CRC-32 "
        << patch::crcText(patch::crc32Of(image->game)) << ".\n";
    return kExitSame;
}

// Reads the patch, opens the image, works out the result in memory, prints what changes, and then
// writes a new file or commits one step in place. Returns kExitDiffers when the image already
// holds the result.
int patchApply(const std::string& patchPath, const std::string& imagePath, const PatchOptions& o,
               std::ostream& out, std::ostream& err)
{
    std::vector<Byte> bytes;
    if (!readBytes(patchPath, bytes, err))
        return kExitRefused;
    // bytes is moved into the reader and must not be used afterwards; the patch keeps the data.
    patch::Read read = patch::readPatch(std::move(bytes));
    if (!read.patch) {
        err << "tervik-cli: " << patchPath << ": " << read.error << "; nothing was written.\n";
        return kExitRefused;
    }
    // A reference into read, which therefore has to stay in scope for the rest of the function.
    const patch::Patch& p = *read.patch;
    // --output naming the image itself (by any path or link) is the in-place apply.
    const bool toItself = !o.output.empty() && sameFile(o.output, imagePath);
    const bool inPlace = o.output.empty() || toItself;
    if (toItself)
        err << "tervik-cli: note: --output names " << imagePath
            << " itself: it is patched in place, as one step of its history.\n";
    // In place, the image is locked before it is read: what the patch is planned from is what
    // the file holds when it is written, whatever another program tries in between.
    std::optional<OpenImage> locked;
    // The image is owned either by locked or by readOnly, and rom merely borrows from the one that
    // is filled. Both are declared out here so that the owner outlives every use of rom.
    std::unique_ptr<RomFile> readOnly;
    const RomFile* rom = nullptr;
    if (inPlace && !o.dryRun) {
        locked = openImage(imagePath, Use{true, o.noHistory, false, o.force}, err);
        if (!locked)
            return kExitRefused;
        rom = locked->rom.get();
    } else {
        // Reached for a new output file and for every dry run. Nothing will be written to the
        // image, so read access is enough.
        RomFile::Opened opened = RomFile::open(imagePath, RomFile::Access::ReadOnly);
        if (!opened.file) {
            err << opened.error << "\n";
            return kExitRefused;
        }
        readOnly = std::move(opened.file);
        rom = readOnly.get();
    }
    std::vector<Byte> header;
    std::vector<Byte> game;
    // Splits the file into copier header and game image. The two are kept apart because the patch
    // may have been made with or without the header, and applyToImage needs both to decide.
    if (std::string error; !patch::readGame(*rom, header, game, error)) {
        err << error << "\n";
        return kExitRefused;
    }
    // An IPS carries no check of what it was made against: one made against a headered file
    // lands 512 bytes off unless told.
    if (p.format == patch::Format::Ips && !o.headeredPatch && !header.empty())
        err << "tervik-cli: note: an IPS carries no check of the file it was made against; if "
               "it was made against a file with the copier header, apply it with "
               "--headered-patch.\n";
    // Works on memory only. Its outcome is read in a fixed order: error first, then
    // alreadyApplied, then the note and the resulting bytes, which matter only when the first two
    // do not hold.
    patch::Outcome outcome = patch::applyToImage(p, header, game, o.headeredPatch);
    if (!outcome.error.empty()) {
        err << "tervik-cli: " << patchPath << " does not fit " << imagePath << ": " << outcome.error
            << "; nothing was written.\n";
        return kExitRefused;
    }
    // Ends the command even when --output was given, so no copy is written. The separate status
    // lets a script tell this from a fresh apply.
    if (outcome.alreadyApplied) {
        out << patchPath << " is applied already: " << imagePath << " holds its result. Nothing "
            << "was written.\n";
        return kExitDiffers;
    }
    if (!outcome.note.empty())
        err << "tervik-cli: note: " << patchPath << ": " << outcome.note << ".\n";
    for (const std::string& line : patch::metadataLines(p))
        out << line << "\n";
    const std::vector<Byte>& result = outcome.game;
    const auto before = compare::ImageSnapshot::read(*rom);
    // The comparison is for the reader only. When no snapshot can be made of the image, the list
    // of changes is left out and the patch is still applied.
    if (before.snapshot) {
        printChanges(compare::compareImages(
                         *before.snapshot,
                         compare::ImageSnapshot::fromGame(result, rom->layout(), imagePath)),
                     out);
    }
    // Lengths are those of the game images. This is printed ahead of the dry run exit, so a
    // preview also tells of a longer or shorter result.
    if (result.size() != game.size())
        out << "The result is " << result.size() << " bytes of game image; " << imagePath << " has "
            << game.size() << ".\n";
    if (o.dryRun) {
        out << "Dry run: nothing was written.\n";
        return kExitSame;
    }
    // A new file may have any length and takes the header from the outcome, so the in-place limits
    // below do not apply. The patch and the image are both protected as inputs.
    if (!inPlace) {
        if (!writeNew(o.output, outcome.header, result,
                      files::OutputRules{o.force, {patchPath, imagePath}}, err))
            return kExitRefused;
        out << "Wrote " << o.output << ".\n";
        return kExitSame;
    }
    // The step built below covers the game image alone, so it can express neither a new length nor
    // a changed header. A result that grows from 3145728 to 4194304 bytes, for example, must go to
    // a new file.
    if (result.size() != game.size() || outcome.header != header) {
        err << "tervik-cli: the result is of another length than " << imagePath
            << ", which is never changed in place: write it with --output to a new file; nothing "
               "was written.\n";
        return kExitRefused;
    }
    // In place: one step of the history, the changed runs of the game image.
    const WriteSet set = patch::inPlaceStep(game, result);
    beforeWrite();
    // locked is set at this point, since the dry run and the new file have both returned above.
    if (const RomStatus status = locked->rom->commit(set); !status.ok()) {
        err << "tervik-cli: could not write " << imagePath << ": " << status.reason() << ".\n";
        return kExitRefused;
    }
    out << "Patched " << imagePath << " as one step: tervik-cli undo takes it back.\n";
    return kExitSame;
}

// Gathers the facts first and prints them after, as JSON or text. A patch that does not fit is
// still described in full; only the last lines turn the misfit into an error and an exit status.
int patchInfo(const std::string& patchPath, const std::string& cleanPath, bool json,
              std::ostream& out, std::ostream& err)
{
    std::vector<Byte> bytes;
    if (!readBytes(patchPath, bytes, err))
        return kExitRefused;
    const patch::Read read = patch::readPatch(std::move(bytes));
    if (!read.patch) {
        err << "tervik-cli: " << patchPath << ": " << read.error << ".\n";
        return kExitRefused;
    }
    const patch::Patch& p = *read.patch;
    const bool bps = p.format == patch::Format::Bps;
    // Against the clean image, by the rule apply goes by (a BPS made against the whole headered
    // file is told by its base CRC); the patch's own facts are told whether it fits or not.
    std::optional<compare::Comparison> changes;
    std::string misfit;
    std::string note;
    if (!cleanPath.empty()) {
        // A clean image that cannot be read ends the command before anything about the patch is
        // printed, unlike one that the patch merely does not fit.
        auto clean = readGameFile(cleanPath, err);
        if (!clean)
            return kExitRefused;
        // The last argument is the --headered-patch choice of patch apply. This command has no
        // such option, so an IPS is tried here as made without the header.
        patch::Outcome outcome = patch::applyToImage(p, clean->header, clean->game, false);
        // One of three ends: a misfit text, a note that the result is there already, or a
        // comparison. changes stays empty in the first two, and also when no snapshot can be read.
        if (!outcome.error.empty()) {
            misfit = outcome.error;
        } else if (outcome.alreadyApplied) {
            note = cleanPath + " holds its result already";
        } else {
            // The note is copied before the game image is moved out of outcome for the comparison.
            note = outcome.note;
            const auto before = compare::ImageSnapshot::read(*clean->rom);
            if (before.snapshot)
                changes = compare::compareImages(
                    *before.snapshot, compare::ImageSnapshot::fromGame(std::move(outcome.game),
                                                                       clean->layout, cleanPath));
        }
    }
    if (json) {
        // The count goes under "actions" for a BPS and under "records" for an IPS, so a reader
        // should look at "format" before choosing the key.
        nlohmann::ordered_json document = {{"format", bps ? "BPS" : "IPS"},
                                           {"size", p.bytes.size()},
                                           {bps ? "actions" : "records", p.actions}};
        // Only a BPS states the sizes and sums of its source and target, so an IPS document has
        // none of these four keys.
        if (bps) {
            document["source_size"] = p.sourceSize;
            document["source_crc32"] = patch::crcText(p.sourceCrc);
            document["target_size"] = p.targetSize;
            document["target_crc32"] = patch::crcText(p.targetCrc);
        }
        if (p.truncateTo)
            document["truncate_to"] = *p.truncateTo;
        if (!p.metadata.empty()) {
            // Metadata is free text that may or may not be JSON. The nesting is checked before
            // parsing, since very deep input could exhaust the parser or what handles its result.
            // Parsing runs without exceptions, and both failures end as a discarded value.
            const auto parsed = jsonNestsWithin(p.metadata)
                                    ? nlohmann::json::parse(p.metadata, nullptr, false)
                                    : nlohmann::json(nlohmann::json::value_t::discarded);
            // Metadata that parses is embedded as JSON, so {"title":"X"} becomes an object.
            // Anything else, such as plain words, is kept as one string.
            document["metadata"] = parsed.is_discarded() ? nlohmann::json(p.metadata) : parsed;
        }
        // Present only with --clean: without an image to try, a "fits" of false would be read as a
        // failure. "error" and "note" appear only when there is something to say.
        if (!cleanPath.empty()) {
            document["fits"] = misfit.empty();
            if (!misfit.empty())
                document["error"] = misfit;
            if (!note.empty())
                document["note"] = note;
        }
        // When no comparison was made the key is missing, whereas an empty array means that one
        // was made and listed nothing. Table changes come first, then encounter changes, in one
        // list of text lines.
        if (changes) {
            document["changes"] = nlohmann::ordered_json::array();
            for (const compare::Change& c : changes->changes)
                document["changes"].push_back(compare::changeLine(c));
            for (const encounters::EncounterChange& c : changes->encounterChanges)
                document["changes"].push_back(c.line());
            document["other_bytes"] = changes->otherBytes;
        }
        // Metadata may hold bytes that are not valid UTF-8; the replace handler prints a
        // substitute character where dump would otherwise throw.
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        out << "Format: " << (bps ? "BPS" : "IPS") << ", " << p.bytes.size() << " bytes, "
            << p.actions << (bps ? " actions" : " records") << "\n";
        if (bps) {
            out << "Base: " << p.sourceSize << " bytes, CRC-32 " << patch::crcWords(p.sourceCrc)
                << "\n"
                << "Result: " << p.targetSize << " bytes, CRC-32 " << patch::crcText(p.targetCrc)
                << "\n";
        } else {
            out << "Base: not checked (an IPS patch carries no check)\n";
            if (p.truncateTo)
                out << "Result: cut to " << *p.truncateTo << " bytes\n";
        }
        for (const std::string& line : patch::metadataLines(p))
            out << line << "\n";
        if (!note.empty())
            out << "Note: " << note << "\n";
        if (changes)
            printChanges(*changes, out);
    }
    // Comes after the facts in both forms. The message goes to err, so standard output still holds
    // one complete JSON document, with "fits" set to false.
    if (!misfit.empty()) {
        err << "tervik-cli: " << patchPath << " does not fit " << cleanPath << ": " << misfit
            << ".\n";
        return kExitRefused;
    }
    return kExitSame;
}

// Adds patch with its three subcommands and registers a runner for each one. The parent itself
// gets no runner, as it never acts alone.
void addPatchCommands(CLI::App& app, CommandSet& commands)
{
    CLI::App* patchCommand =
        app.add_subcommand("patch", "hacks as BPS or IPS patches: create, apply, info");
    // Exactly one of create, apply and info has to follow; a bare "patch" is a parse error, which
    // run() turns into kExitRefused.
    patchCommand->require_subcommand(1, 1);

    struct Create
    {
        std::string clean;
        std::string image;
        PatchCreateOptions options;
    };
    // The options are bound by reference and filled during parsing, after this function ends. The
    // runner's copy of the pointer keeps them alive; apply and info below do the same.
    const auto c = std::make_shared<Create>();
    CLI::App* createCommand =
        patchCommand->add_subcommand("create", "the patch that turns the clean image into IMAGE");
    createCommand->add_option("--clean", c->clean, "the clean image")->required();
    createCommand->add_option("IMAGE", c->image, "the changed image")->required();
    createCommand->add_option("--output", c->options.output, "the patch to write")->required();
    createCommand->add_option("--format", c->options.format,
                              "bps, ips or ebp (else the extension; bps)");
    createCommand->add_option("--title", c->options.title, "an .ebp's title");
    createCommand->add_option("--author", c->options.author, "an .ebp's author");
    createCommand->add_option("--description", c->options.description,
                              "an .ebp's description, or a BPS's metadata text (an IPS carries "
                              "none)");
    createCommand->footer("Exit status: 0 written, 2 refused (nothing is written).");
    createCommand->add_flag("--force", c->options.force,
                            "write over an existing file (never over one of the images read)");
    // Called only after a successful parse, so the required paths are already set when patchCreate
    // sees them.
    commands.add(createCommand, [c](std::ostream& out, std::ostream& err) {
        return patchCreate(c->clean, c->image, c->options, out, err);
    });

    struct Apply
    {
        std::string patch;
        std::string image;
        PatchOptions options;
    };
    // PatchOptions starts with its defaults, so a flag not given on the line keeps the value the
    // struct sets for it.
    const auto a = std::make_shared<Apply>();
    CLI::App* applyCommand = patchCommand->add_subcommand(
        "apply", "applies a patch, checked first, as one step of the history");
    applyCommand->add_option("PATCH", a->patch, "the patch (.bps, .ips, .ebp)")->required();
    applyCommand->add_option("IMAGE", a->image, "the image")->required();
    applyCommand->add_option("--output", a->options.output,
                             "write the result to this new file instead of in place");
    applyCommand->add_flag("--dry-run", a->options.dryRun,
                           "print the changes (in the words of diff) and write nothing");
    applyCommand->add_flag("--force", a->options.force,
                           "--output may write over an existing file (never over PATCH or "
                           "IMAGE); in place, write into a file the editor would ask about");
    applyCommand->add_flag("--headered-patch", a->options.headeredPatch,
                           "an IPS made against a file with the copier header");
    applyCommand->add_flag("--no-history", a->options.noHistory, kNoHistoryHelp);
    applyCommand->footer("Exit status: 0 applied (or the dry run printed), 1 applied already, 2 "
                         "refused; nothing is written on a refusal.");
    commands.add(applyCommand, [a](std::ostream& out, std::ostream& err) {
        return patchApply(a->patch, a->image, a->options, out, err);
    });

    struct Info
    {
        std::string patch;
        std::string clean;
        bool json = false;
    };
    // An empty clean path is how patchInfo knows that --clean was not given, so the option needs
    // no flag of its own.
    const auto i = std::make_shared<Info>();
    CLI::App* patchInfoCommand = patchCommand->add_subcommand(
        "info", "a patch's format, sizes, CRC-32s and metadata; with --clean, its changes");
    patchInfoCommand->add_option("PATCH", i->patch, "the patch")->required();
    patchInfoCommand->add_option("--clean", i->clean, "the clean image to apply it to");
    patchInfoCommand->add_flag("--json", i->json, "print one JSON document");
    patchInfoCommand->footer("With --clean, the patch is checked by the rule patch apply goes by; "
                             "its own facts are printed whether it fits or not. Exit status: 0 "
                             "shown (and fits), 2 refused or does not fit.");
    patchCommand->footer("Exit status: each command's own (--help after it).");
    commands.add(patchInfoCommand, [i](std::ostream& out, std::ostream& err) {
        return patchInfo(i->patch, i->clean, i->json, out, err);
    });
}

} // namespace tervik::cli
