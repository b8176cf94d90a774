#pragma once
// Small pictures drawn at run time: the toolbar buttons' pictures and the program's icon.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tez {

// The picture of a main-window toolbar button by its key; a null icon for an unknown key.
QIcon ToolbarPicture(const QString& key);
// The program's icon: a chequered flag over a rev-counter arc.
QPixmap ProgramIcon(int size);

} // namespace tez
