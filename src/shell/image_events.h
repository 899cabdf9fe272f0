#pragma once

#include <QObject>

namespace tervik {

// Tells every open window what an apply changed in the open image, so that lists built from the
// image follow it. One per open image, owned by the desktop.
class ImageEvents : public QObject
{
    Q_OBJECT

public:
    explicit ImageEvents(QObject* parent = nullptr) : QObject(parent) {}

signals:
    // The name of enemy record `record` (0 to 229) was written.
    void enemyRenamed(int record);
    // The name of item `item` (1 to 253) was written.
    void itemRenamed(int item);
};

} // namespace tervik
