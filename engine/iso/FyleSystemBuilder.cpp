/*
 * Builds the window around the visual builder and passes the user's actions on to it: drops go to
 * AddFiles, the buttons to BuildFileSystem and ClearLayout. The constructor creates and lays out
 * the widgets, connects the handlers and registers the tree view for drops last; the destructor
 * unregisters it. BigPanel's enabled state doubles as the mark of a drop in progress.
 */
#include "engine/iso/FyleSystemBuilder.h"

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QVBoxLayout>

TFileSystemBuilderForm* FileSystemBuilderForm = nullptr;

TFileSystemBuilderForm::TFileSystemBuilderForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FileSystemBuilderForm");
    setWindowTitle("MP3 Tarnwick Burn 3.4 - File System Builder");
    BigPanel = Named(new QWidget, "BigPanel");
    Panel1 =
        Named(new QLabel("Use Windows Explorer to drag and drop files and directories into the TreeView"),
              "Panel1");
    QFont bold = Panel1->font();
    bold.setBold(true);
    Panel1->setFont(bold);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setWordWrap(true);
    Panel2 = Named(new QWidget, "Panel2");
    BuildButton = Named(new QPushButton("Build Data Track"), "BuildButton");
    ClearBtn = Named(new QPushButton("Clear Layout"), "ClearBtn");
    VisualFileSystemBuilder = new TVisualFileSystemBuilder;
    DropFileTarget = Named(new TDropFileTarget(this), "DropFileTarget");

    // Adding the widgets to these layouts also gives them their parents, which then own them.
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->addStretch();
    buttons->addWidget(BuildButton);
    buttons->addWidget(ClearBtn);
    auto* panel = new QVBoxLayout(BigPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(Panel1);
    panel->addWidget(VisualFileSystemBuilder, 1);
    panel->addWidget(Panel2);
    auto* border = new QVBoxLayout(this);
    border->setContentsMargins(10, 10, 10, 10);
    border->addWidget(BigPanel);
    resize(520, 480);

    connect(BuildButton, &QPushButton::clicked, this, [this] { BuildButtonClick(); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
    DropFileTarget->OnDrop = [this] { DropFileTargetDrop(); };
    FormCreate();
}

TFileSystemBuilderForm::~TFileSystemBuilderForm() {
    FormDestroy();
}

void TFileSystemBuilderForm::FormCreate() {
    DropFileTarget->Register(VisualFileSystemBuilder->TreeView);
}

// Called from the destructor's body, before QWidget deletes the children.
void TFileSystemBuilderForm::FormDestroy() {
    DropFileTarget->Unregister();
}

void TFileSystemBuilderForm::DropFileTargetDrop() {
    // The window stays live while a big drop is read: nothing in it may change the tree
    // meanwhile (another drop, Delete, a build or a clear).
    if (!BigPanel->isEnabled())
        return;
    // Disabling the panel disables the tree and both buttons inside it; the guard enables them
    // again however the function is left.
    BigPanel->setEnabled(false);
    const auto done = qScopeGuard([this] { BigPanel->setEnabled(true); });
    // A copy, so the list being read stays the same if Files changes while messages are handled.
    const QStringList files = DropFileTarget->Files;
    VisualFileSystemBuilder->AddFiles(files);
}

void TFileSystemBuilderForm::BuildButtonClick() {
    if (VisualFileSystemBuilder->Tree().Empty())
        return;
    QString name = SaveFileDialog({}, "ISO|*.ISO");
    if (name.isEmpty())
        return;
    // "disc" becomes "disc.ISO", while "disc.img" keeps its own suffix.
    if (QFileInfo(name).suffix().isEmpty())
        name += ".ISO";
    VisualFileSystemBuilder->BuildFileSystem(name);
}

void TFileSystemBuilderForm::ClearBtnClick() {
    VisualFileSystemBuilder->ClearLayout();
}
