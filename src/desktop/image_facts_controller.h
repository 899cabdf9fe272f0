#pragma once

#include "desktop/desktop_context.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMdiSubWindow;
class QWidget;

namespace tervik {

// The image's facts: File > Image Information... and its Fix Checksum, written as one step.
class ImageFactsController : public QObject
{
    Q_OBJECT

public:
    ImageFactsController(DesktopContext& context, QAction* info, QObject* parent = nullptr);

    void showImageInfo();
    [[nodiscard]] QWidget* imageInfoWindow() const;

private:
    void fixChecksum();

    DesktopContext& m_context;
    QPointer<QMdiSubWindow> m_infoWindow;
};

} // namespace tervik
