/*
 * Moves the PSI names between the image and the editor's text boxes. The shown and current arrays
 * are compared entry by entry in both the check and the apply, so only edited names are validated,
 * encoded and written, and a successful apply brings shown up to date for the next round.
 */
#include "core/tables/psi/psi_names.h"

#include "core/codec/ascii_control.h"
#include "core/tables/field.h"

namespace tervik::psi {

PsiNameTexts LoadNames(const RomFile& rom)
{
    PsiNameTexts names;
    for (int i = 0; i < kEntryCount; ++i)
        names[i] = ASCIIControl::ReadName(rom, entryPosition(i), kNameLastOffset);
    return names;
}

std::vector<FieldError> CheckNames(const PsiNameTexts& shown, const PsiNameTexts& current)
{
    InputCheck check;
    for (int i = 0; i < kEntryCount; ++i) {
        if (current[i] == shown[i])
            continue;
        // Each entry has its own box and is named by its number.
        tables::Field entry = tables::psiTable().field("name");
        // The field is a copy, so the suffixes stay out of the shared description; i = 3 gives box
        // txtNames_3 and label number 4.
        entry.control.append("_").append(std::to_string(i));
        entry.label.append(" ").append(std::to_string(i + 1));
        (void)entry.parseName(current[i], check);
    }
    return check.errors();
}

RomStatus ApplyNames(RomFile& rom, PsiNameTexts& shown, const PsiNameTexts& current)
{
    // Every changed entry in one step, so that one undo takes the apply back.
    WriteSet set;
    set.table = "psi";
    for (int i = 0; i < kEntryCount; ++i) {
        if (current[i] == shown[i])
            continue;
        const ASCIIControl::EncodedName name = ASCIIControl::EncodeName(current[i], kEntrySize);
        if (!name.ok())
            return RomStatus::failure(name.error);
        set.records.push_back(i + 1);
        set.writes.push_back(PendingWrite{entryPosition(i), name.bytes});
    }
    if (set.writes.empty())
        return RomStatus::success();
    if (RomStatus status = rom.commit(set); !status.ok())
        return status;
    // Only after the commit: on failure shown must still differ, so that a retry writes the
    // entries again.
    for (int i = 0; i < kEntryCount; ++i)
        shown[i] = current[i];
    return RomStatus::success();
}

} // namespace tervik::psi
