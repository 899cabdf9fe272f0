#pragma once

#include "desktop/desktop_context.h"

#include <QObject>

class QAction;

namespace tervik {

// Table files: File > Export Tables... (a table as CSV, or every table as JSON) and Import
// Tables... (checked, its changes shown, then written as one step).
class TableFilesController : public QObject
{
    Q_OBJECT

public:
    TableFilesController(DesktopContext& context, QAction* exportAction, QAction* importAction,
                         QObject* parent = nullptr);

    void exportTables();
    void importTables();

private:
    DesktopContext& m_context;
};

} // namespace tervik
