// Normalising before a burn: the playlist as the normalise window sees it, and the step of
// the burn request that lets the window convert the ticked items.

#include "audio/tools/mp3towav.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Modal.h"

int Tmaster::ItemCount() const {
    return FPlaylist.Count();
}

QString Tmaster::ItemPath(int index) const {
    return FPlaylist.Item(index).Path();
}

bool Tmaster::ItemQueued(int index) const {
    const TPlaylistItem& item = FPlaylist.Item(index);
    return item.CheckShown && item.Checked;
}

QString Tmaster::ItemConverted(int index) const {
    return FPlaylist.Item(index).Cells[pcConverted];
}

void Tmaster::SetItemConverted(int index, const QString& path) {
    FPlaylist.Item(index).Cells[pcConverted] = path;
}

void Tmaster::ConvertQueuedItems() {
    // Set while the window's runs leave it set; the window clears it when its run ends.
    for (int i = 0; i < FPlaylist.Count() && !FConvertPending; ++i)
        FConvertPending = ItemQueued(i);
    while (FConvertPending) {
        ProcessMessages();
        WithConnectorOff([this] {
            Tmp3towavx window(this);
            ShowModal(&window);
        });
    }
}
