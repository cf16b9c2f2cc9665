// The label objects' background pictures and the window's own wallpaper.

#include "designer/frmMain.h"

#include "designer/LabelObject.h"
#include "designer/PictureCodec.h"
#include "platform/runtime/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

// The label may have been hidden by mnuDeleteCDBackgroundClick, so setting the picture is not
// enough; it must also be shown.
void TfrmMain::SetBackground(TfrmEdit* object, const QImage& picture) {
    object->CDBackgroundImage->setPixmap(QPixmap::fromImage(picture));
    object->CDBackgroundImage->show();
}

// Returns a null image when the user cancels, when the file does not exist and when it cannot be
// read, so callers need only test isNull().
QImage TfrmMain::PickCDBackground() {
    const QString file = PickImage(FSettings.PathOf(FSettings.FCDBackgroundsFolder));
    if (file.isEmpty() || !QFile::exists(file))
        return {};
    return LoadPictureFile(file);
}

void TfrmMain::mnuCDBackgroundClick() {
    TfrmEdit* object = CurrentObject();
    if (!object)
        return;
    const QImage picture = PickCDBackground();
    if (picture.isNull())
        return;
    SetBackground(object, picture);
    SetModified();
}

void TfrmMain::mnuBackgroundforallCDClick() {
    if (!CurrentObject())
        return;
    const QImage picture = PickCDBackground();
    if (picture.isNull())
        return;
    // The user picks once, and the picture goes on the objects of all sets and pages, not just
    // those on show.
    for (TfrmEdit* object : FDocument.FObjects)
        SetBackground(object, picture);
    SetModified();
}

void TfrmMain::mnuDeleteCDBackgroundClick() {
    if (TfrmEdit* object = CurrentObject()) {
        // The background is hidden, not erased; the next SetBackground replaces the picture and
        // shows it again.
        object->CDBackgroundImage->hide();
        SetModified();
    }
}

QString TfrmMain::WallpaperPath() const {
    const QString& stored = FSettings.FDefaultBackground;
    return QFileInfo(stored).isAbsolute() ? stored : FSettings.PathOf(stored);
}

void TfrmMain::LoadWallpaper() {
    // Emptied first, so a failed read does not leave the previous wallpaper in place.
    bmpBackground = QImage();
    // A wallpaper that is missing or does not read as a picture is no wallpaper.
    if (!FSettings.FDefaultBackground.isEmpty()) {
        QFile file(WallpaperPath());
        if (file.open(QIODevice::ReadOnly))
            bmpBackground = DecodePicture(file.readAll());
    }
    // Keeps the rule that an empty mode means no wallpaper, which SetWallpaperMode relies on. The
    // stored file name is kept.
    if (bmpBackground.isNull())
        FSettings.FDefaultMode.clear();
}

// A failed write is only reported: the new settings stay in force in this window.
void TfrmMain::SaveSettings() {
    try {
        FSettings.SaveDesignerSettings();
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    }
}

void TfrmMain::mnuChangeBackgroundClick() {
    const QString file = PickImage(FSettings.PathOf(FSettings.FBackgroundsFolder));
    if (file.isEmpty())
        return;
    FSettings.FDefaultBackground = file;
    const QString mode = FSettings.FDefaultMode;
    LoadWallpaper();
    // A first wallpaper starts out tiled, while a replacement keeps the mode in use, such as
    // "STRETCH". If the file is not a picture, the mode stays empty.
    if (!bmpBackground.isNull())
        FSettings.FDefaultMode = mode.isEmpty() ? "TILE" : mode;
    update();
    SaveSettings();
}

void TfrmMain::SetWallpaperMode(const QString& mode) {
    if (FSettings.FDefaultMode.isEmpty())
        return;
    FSettings.FDefaultMode = mode;
    update();
    SaveSettings();
}

void TfrmMain::mnuStretchBackgroundClick() {
    SetWallpaperMode("STRETCH");
}

void TfrmMain::mnuTileBackgroundClick() {
    SetWallpaperMode("TILE");
}

void TfrmMain::mnuDeleteBackgroundClick() {
    bmpBackground = QImage();
    FSettings.FDefaultBackground.clear();
    FSettings.FDefaultMode.clear();
    update();
    SaveSettings();
}

void TfrmMain::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    const int w = bmpBackground.width(), h = bmpBackground.height();
    // A null image has size 0. Returning here also protects the tiling loops, which would never
    // advance with a step of 0.
    if (w == 0 || h == 0)
        return;
    QPainter painter(this);
    if (FSettings.FDefaultMode == "TILE") {
        // Tiles start at the top left and are cut off at the far edges: a 300 by 200 picture in a
        // 760 by 580 window is drawn at x 0, 300, 600 and y 0, 200, 400, nine times in all.
        for (int x = 0; x < width(); x += w)
            for (int y = 0; y < height(); y += h)
                painter.drawImage(x, y, bmpBackground);
    } else if (FSettings.FDefaultMode == "STRETCH") {
        painter.drawImage(rect(), bmpBackground);
    }
}
