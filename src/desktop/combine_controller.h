#pragma once

#include "desktop/desktop_context.h"

#include <QObject>
#include <QPointer>
#include <vector>

#include "core/image/rom_position.h"

class QAction;
class QMdiSubWindow;
class QWidget;

namespace tervik {

class frmCombine;

// File > Combine With Another Hack...: the open image (ours) and another hack (theirs, an image
// or a patch) merged from the clean image of the settings (base), shown in the Combine window,
// and written as one step of the history once every conflict has a choice.
class CombineController : public QObject
{
    Q_OBJECT

public:
    CombineController(DesktopContext& context, QAction* combine, QObject* parent = nullptr);

    // With theirs given (the file dialog's choice otherwise).
    void combineWith(const QString& theirsPath);
    [[nodiscard]] QWidget* combineWindow() const;

private:
    void onCombine();
    void apply();

    DesktopContext& m_context;
    QPointer<QMdiSubWindow> m_window;
    std::vector<Byte> m_oursGame; // the open image's game image the merge was made from
};

} // namespace tervik
