// The reference for the program's start: a bare Qt window with a menu bar and a tree in an MDI
// area, built with the same flags. With --measure-start it prints the time of its first paint
// (nanoseconds of the real-time clock) and quits, as tervik does.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        m_seen = true;
        QTimer::singleShot(0, this, [] {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            std::printf("first-paint %lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
    QMainWindow window;
    for (const char* title : {"&File", "&Edit", "&Window"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int k = 0; k < 6; ++k)
            menu->addAction(QStringLiteral("Item %1").arg(k));
    }
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("Root")});
    for (int k = 0; k < 7; ++k)
        new QTreeWidgetItem(root, {QStringLiteral("Node %1").arg(k)});
    root->setExpanded(true);
    area->addSubWindow(tree)->resize(340, 460);
    window.resize(1100, 720);
    window.show();
    return QApplication::exec();
}
