#pragma once

#include "core/image/rom_file.h"

#include <QObject>

#include <QString>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QWidget;

class QAction;

namespace tervik {

class ImageEvents;
class UserPrompts;
namespace history {
class ImageHistory;
}

// The open image as every part of the desktop shares it: the file, its history and its events
// (with the index of links). Every write of the editors comes here on its way to the history,
// and after each step it tells what was written. No widget: the desktop's controllers use it.
class DesktopSession : public QObject, private WriteJournal
{
    Q_OBJECT

public:
    // Questions it puts (the history off) stand over dialogParent.
    DesktopSession(UserPrompts& prompts, QWidget* dialogParent, QObject* parent = nullptr);
    ~DesktopSession() override;

    [[nodiscard]] bool isOpen() const { return m_rom != nullptr; }
    // Menu actions that need an image: enabled while one is open, from now on.
    void offerWhileOpen(std::initializer_list<QAction*> actions);
    [[nodiscard]] RomFile* rom() const { return m_rom.get(); }
    [[nodiscard]] history::ImageHistory* history() const { return m_history.get(); }
    // The open image's events and links; null while no image is open.
    [[nodiscard]] ImageEvents* events() const { return m_events.get(); }

    // Takes the opened file as the open image, with new events; its history is not open yet.
    void setImage(std::unique_ptr<RomFile> file);
    // (Re)opens the history of the open file and sends its writes through it; the notices it
    // gave (lines set aside, a history off).
    std::vector<std::string> startHistory();
    // The file now at the image's path takes the open file's place; the history goes first.
    void replaceFile(RomFile& opened);
    // The index of links built from the image as it stands.
    void buildLinks();
    // Closes the image: the windows go first (closing), then the history, events and file.
    void close();
    // Menus and labels follow: an image opened or closed, a step written.
    void tellChanged() { emit stateChanged(); }

    // After a step was written: the links, the status bar's words, the History window, and the
    // windows that show the records it changed (every window when reloadEditors, else the
    // table windows only: a form that applied shows what it wrote).
    void afterStep(const char* done, bool reloadEditors);

signals:
    void imageOpened();
    void closing();
    // The history is about to go (a replaced file gets a new one).
    void historyClosing();
    void stateChanged();
    void statusMessage(const QString& text);
    void stepWritten();

private:
    RomStatus commit(RomFile& rom, const WriteSet& set) override;

    UserPrompts& m_prompts;
    QWidget* m_dialogParent;
    std::unique_ptr<RomFile> m_rom;
    std::unique_ptr<ImageEvents> m_events;
    std::unique_ptr<history::ImageHistory> m_history;
    bool m_historyOffTold = false; // the first apply without a history has said so
};

} // namespace tervik
