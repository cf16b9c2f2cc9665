#pragma once
// The lines the cover designer is opened with to put the playlist on a label: the
// template to use, then the items' captions in list order as one block on its first
// object.

#include "mainwindow/Playlist.h"

#include <QStringList>

QStringList DesignerHandOver(const TPlaylist& playlist);
