/*
 * Puts the captions between two "#0#" lines; an empty playlist leaves just the frame.
 */
#include "mainwindow/DesignerHandOver.h"

QStringList DesignerHandOver(const TPlaylist& playlist) {
    QStringList lines{"Templates\\DuvazIzir Full Coverage.cdt", "#0#"};
    for (const TPlaylistItem& item : playlist.Items())
        lines << item.Caption;
    lines << "#0#";
    return lines;
}
