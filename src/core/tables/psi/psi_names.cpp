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
        entry.control += "_" + std::to_string(i);
        entry.label += " " + std::to_string(i + 1);
        (void)entry.parseName(current[i], check);
    }
    return check.errors();
}

RomStatus ApplyNames(RomFile& rom, PsiNameTexts& shown, const PsiNameTexts& current)
{
    for (int i = 0; i < kEntryCount; ++i) {
        if (current[i] == shown[i])
            continue;
        const RomStatus status =
            ASCIIControl::WriteName(rom, entryPosition(i), kNameLastOffset, current[i]);
        if (!status.ok())
            return status;
        shown[i] = current[i];
    }
    return RomStatus::success();
}

} // namespace tervik::psi
