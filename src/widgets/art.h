#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tervik {

// The program's own small drawings, painted in code: the tree's node icons, the tree window's
// background picture and the window icon.

// A 16 x 16 node icon under one of the keys "tervik", "fobby", "present", "openpresent", "atm"
// and "butterfly"; an empty pixmap for any other key.
[[nodiscard]] QPixmap nodePixmap(const QString& key);
// The 384 x 512 background picture of the tree window.
[[nodiscard]] QPixmap treeBackground();
// The icon of every window.
[[nodiscard]] QIcon programIcon();

} // namespace tervik
