#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QTreeWidget;

namespace tervik {

class ImageEvents;
class RomFile;

// "Used By": every place in the image that uses the record a window shows, grouped by table with
// a count per table, each row in the words of the comparison ("enemies 31 Spiteful Crow: item").
// Enter or a double click opens that record in its editor, the focus on the field. Shown or
// hidden with its button (cmdUsedBy), which the window places among its own.
class UsedByPanel : public QWidget
{
    Q_OBJECT

public:
    // The panel's height: a window grows by it when the panel is on.
    static constexpr int kHeight = 170;

    UsedByPanel(RomFile& rom, ImageEvents& events, QWidget* parent);

    // The record whose uses to list (table key, the game's number); an empty table clears it.
    void showRecord(const QString& table, int number);
    [[nodiscard]] QTreeWidget* list() const { return m_list; }
    [[nodiscard]] QPushButton* button() const { return m_button; }

private:
    void refresh();

    RomFile& m_rom;
    ImageEvents& m_events;
    QTreeWidget* m_list;
    QPushButton* m_button;
    QString m_table;
    int m_number = 0;
};

// "Go to" on a control that shows a link (Ctrl+Enter, or its context menu): opens the record the
// control points at now, as target tells it (none: nothing happens).
struct GoToTarget
{
    QString table;
    int number = 0;
};
void addGoTo(QWidget* control, ImageEvents& events,
             std::function<std::optional<GoToTarget>()> target);

} // namespace tervik
