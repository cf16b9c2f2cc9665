#pragma once
// The window where the user assembles a data disc: files and folders dragged from a file
// manager land in the builder control's tree; "Build Data Track" asks for the image file's
// name and hands the tree to the data-disc dialog; "Clear Layout" empties the tree. Made
// once at start and shown modally by the main window; the tree stays between showings.

#include "engine/iso/FileSystemBuilder.h"
#include "platform/shell/DropFileTarget.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

class TFileSystemBuilderForm : public QWidget {
public:
    explicit TFileSystemBuilderForm(QWidget* parent = nullptr);
    ~TFileSystemBuilderForm() override;

    QWidget* BigPanel;
    QLabel* Panel1;
    QWidget* Panel2;
    QPushButton* BuildButton;
    QPushButton* ClearBtn;
    TVisualFileSystemBuilder* VisualFileSystemBuilder;
    TDropFileTarget* DropFileTarget;

    void FormCreate();
    void FormDestroy();
    void DropFileTargetDrop();
    void BuildButtonClick();
    void ClearBtnClick();
};

// The file-system builder the main program makes at start.
extern TFileSystemBuilderForm* FileSystemBuilderForm;
