#pragma once

#include "core/image/rom_position.h"

#include <QString>
#include <string>
#include <vector>

namespace tervik {

// What a window can do beyond showing records, asked by the desktop without knowing the window.

// A window that shows a picture the desktop can save (File > Save Picture...).
class PictureWindow
{
public:
    virtual ~PictureWindow() = default;
    // The picture as the bytes of a PNG file; error says why when there is none.
    [[nodiscard]] virtual std::vector<Byte> pictureFile(std::string& error) const = 0;
    // What the status bar says it wrote: "the Encounter Map at 4 pixels a cell".
    [[nodiscard]] virtual QString pictureWords() const = 0;
};

// A window that shows where an enemy can appear (Where Does It Appear).
class WhereWindow
{
public:
    virtual ~WhereWindow() = default;
    virtual void showWhere(int enemy) = 0;
};

} // namespace tervik
