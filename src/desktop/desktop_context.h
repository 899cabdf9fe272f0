#pragma once

class QMainWindow;

namespace tervik {

class DesktopSession;
class EditorWindows;
class UserPrompts;
class WindowPlaces;

// What every controller of the desktop is given: the open image, the questions, the frame (the
// parent of every question, with the status bar), where windows stand, and the editor windows.
struct DesktopContext
{
    DesktopSession& session;
    UserPrompts& prompts;
    QMainWindow& frame;
    WindowPlaces& places;
    EditorWindows& editors;
};

} // namespace tervik
