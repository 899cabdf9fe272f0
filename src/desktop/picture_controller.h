#pragma once

#include "desktop/desktop_context.h"

#include <QObject>

class QAction;
class QMdiArea;

namespace tervik {

// File > Save Picture...: the picture of the window on show (the Encounter Map) as a PNG file,
// on offer only while such a window is the one in front.
class PictureController : public QObject
{
    Q_OBJECT

public:
    PictureController(DesktopContext& context, QMdiArea& area, QAction* save,
                      QObject* parent = nullptr);

private:
    void savePicture();

    DesktopContext& m_context;
    QMdiArea& m_area;
};

} // namespace tervik
