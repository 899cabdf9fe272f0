#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tervik {

class RomFile;
class UserPrompts;

// The Changes window: what differs between a reference image and the open image, field by
// field, as "tervik-cli diff" lists it. Compares afresh when opened and on Refresh.
class frmChanges : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{720, 420};
    // Roles of the first column's data: which record and field a row is.
    enum Role
    {
        TableRole = Qt::UserRole,
        NumberRole,
        FieldRole,
    };

    frmChanges(RomFile& rom, UserPrompts& prompts, QWidget* parent = nullptr);

    // Compares with this reference image; false (and a message) when it is refused.
    bool setReference(const QString& path);
    // Compares again; false (and a message) when an image cannot be read.
    bool refresh();

signals:
    // A double-click on a row: open the table's editor on that record and field.
    void recordRequested(const QString& table, int number, const QString& field);

private:
    void onRowActivated(QTreeWidgetItem* item);

    RomFile& m_rom;
    UserPrompts& m_prompts;
    QString m_reference;
    QTreeWidget* m_lstChanges = nullptr;
    QLabel* m_lblOtherBytes = nullptr;
    QPushButton* m_cmdRefresh = nullptr;
};

} // namespace tervik
