#pragma once

#include "desktop/desktop_context.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMdiSubWindow;
class QWidget;

namespace tervik {

// Comparison: File > Compare With... asks for a reference image and shows the Changes window.
class ComparisonController : public QObject
{
    Q_OBJECT

public:
    ComparisonController(DesktopContext& context, QAction* compare, QObject* parent = nullptr);

    void compareWith(const QString& referencePath);
    [[nodiscard]] QWidget* changesWindow() const;

private:
    void onCompare();

    DesktopContext& m_context;
    QPointer<QMdiSubWindow> m_changes;
};

} // namespace tervik
