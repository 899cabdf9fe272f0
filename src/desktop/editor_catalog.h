#pragma once

#include <QMap>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace tervik {

class ImageEvents;
class RomFile;
class UserPrompts;

// The border of a hosted window.
enum class WindowBorder
{
    Sizable,     // can be resized, minimised and maximised
    FixedSingle, // fixed size; can be minimised, not maximised
    FixedDialog, // fixed size; a close box only
};

// Twips, the unit window sizes are given in, at 15 to a pixel.
[[nodiscard]] constexpr int fromTwips(int twips)
{
    return twips / 15;
}

// How the desktop makes one table's editor window.
struct EditorSpec
{
    std::function<QWidget*(RomFile&, UserPrompts&, ImageEvents&)> create;
    QSize size; // the window's size in pixels, frame included
    WindowBorder border = WindowBorder::Sizable;
    // A node that opens another node's window (The World's Map is the Encounter Map): that
    // node's key, and what to do with the window once it is on show.
    QString opens = {};
    std::function<void(QWidget*)> then = {};
};

// The editors the tree can open, by node key. The list lives with the program (app/), the one
// place that knows every editor; the desktop only asks it.
[[nodiscard]] QMap<QString, EditorSpec> editorSpecs();

} // namespace tervik
