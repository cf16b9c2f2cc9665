#pragma once
// The image picker ("Find Images"): a folder tree on the left, the pictures of the chosen
// folder as thumbnails on the right, two to a row, the selected one framed in red. Masks
// match names ignoring case ("*.jpg" finds "IMG_0001.JPG") and each mask's files come in
// name order; a file that does not decode is left out and the others still show.

#include <QImage>
#include <QList>
#include <QWidget>
#include <functional>

class QComboBox;
class QModelIndex;
class QPushButton;
class QScrollArea;
class TFolderTree;

// One thumbnail: the picture stretched over the control, with its file.
class TMyImage : public QWidget {
    Q_OBJECT

public:
    TMyImage(const QImage& picture, QWidget* parent);

    QString FPath;
    bool FSelected = false;
    std::function<void(TMyImage*)> OnClick, OnDblClick;

    const QImage& Picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
};

class TfrmFindImage : public QWidget {
public:
    explicit TfrmFindImage(QWidget* parent = nullptr);

    TFolderTree* ft;
    QComboBox* cbSelectExtension;
    QScrollArea* sb; // the thumbnails, their names and shpBack are children of sb->widget()
    QWidget* shpBack;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    QString FFolder;   // set by the caller, then the folder shown
    QString FFileName; // the chosen picture

    void ShowStartFolder();
    void ftChange(const QModelIndex& node);
    void cbSelectExtensionChange();
    void AddThumbnails(const QString& mask);
    void SelectThumbnail(TMyImage* image);
    void ChooseThumbnail(TMyImage* image);
    void cmdOkClick();
    void cmdCancelClick();

    // The thumbnails shown, in the order they were made.
    QList<TMyImage*> Thumbnails() const;

private:
    // Where the next thumbnail goes, shared by every picker as the picker always had it.
    static int FCursorX, FCursorY;
};

// The picture of the file decoded straight to thumbnail size (a JPEG is decoded at a
// reduced scale); a null image when the file is not a picture that decodes.
QImage LoadThumbnail(const QString& path);
