// The group tree's three 16-pixel images, drawn by the program: a folder
// for a group, a grey camera for an offline camera, a green one for an
// online camera.
#pragma once

#include <QPixmap>

QPixmap GroupFolderImage();
QPixmap CameraImage(bool online);
