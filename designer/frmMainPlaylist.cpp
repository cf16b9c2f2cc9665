// Labels handed over with the designer: the main window's playlist written onto a label.

#include "designer/frmMain.h"

#include "platform/runtime/Dialogs.h"

#include <QDir>
#include <QTimer>

namespace {

bool IsMarker(const QString& line) {
    return !line.isEmpty() && line.front() == '#' && line.back() == '#';
}

} // namespace

void TfrmMain::LoadPlaylistLabels(const QStringList& list) {
    if (list.isEmpty())
        return;
    FPlaylistLines = list;
    const QString name = list.first();
    // An empty template leaves the choice to the start-up picker; the labels follow it.
    if (name.isEmpty())
        return;
    tmrStartup->stop();
    FProjectPath.clear();
    ClearDocument();
    // The list names the template as the program's folder sees it.
    QString path = QString(name).replace('\\', '/');
    if (QDir::isRelativePath(path))
        path = FSettings.PathOf(path);
    try {
        FDocument.LoadTemplate(path);
    } catch (const ELabelFormat& e) {
        ClearDocument();
        MessageDlg("Error in [" + name + "] template\r\n" + e.Message(), mtError, mbOK);
        return;
    }
    BuildPlaylistLabels();
    ShowDocument();
}

void TfrmMain::BuildPlaylistLabels() {
    // Nothing to write on: the picker was cancelled or the template could not be read.
    if (FDocument.FObjects.empty())
        return;
    const int count = int(FDocument.FObjects.size());
    int object = 0;
    QString text;
    for (int i = 1; i < FPlaylistLines.size(); ++i) {
        const QString& line = FPlaylistLines[i];
        if (!IsMarker(line)) {
            text += line + "\r\n";
            continue;
        }
        if (!text.isEmpty()) {
            PlaceLabel(FDocument.FObjects[object], text, false);
            text.clear();
        }
        bool ok = false;
        int next = line.mid(1, line.size() - 2).toInt(&ok);
        // The object count itself stands for the last object.
        if (ok && next == count)
            next = count - 1;
        if (!ok || next < 0 || next >= count) {
            MessageDlg("Wrong playlist format!", mtInformation, mbOK);
            break;
        }
        object = next;
    }
    UpdateEditCommands();
}
