/*
 * Shows the program's picture, version, credits and legal text in a small window of fixed size.
 * The constructor records the box in aboutx, fills it from top to bottom and centres it on the
 * primary screen. Ok merely closes the window; the delete-on-close attribute then frees it, and
 * the destructor clears aboutx again.
 */
#include "mainwindow/about.h"

#include "mainwindow/splasher.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

Taboutx* aboutx = nullptr;

namespace {
const QString LegalText = QStringLiteral(
    "MP3 Tarnwick Burn 3.4 ZQ Edition\n"
    "Copyright (c) Quarvel Studios. All rights reserved.\n\n"
    "This program is provided \"as is\", without warranty of any kind, express or implied, "
    "including but not limited to the warranties of merchantability, fitness for a particular "
    "purpose and noninfringement. In no event shall the authors be liable for any claim, damages "
    "or other liability arising from the use of this program.\n\n"
    "Make copies only of recordings that you own or that you have the right to copy. Copying "
    "protected music, films or software without permission may be against the law where you "
    "live.\n\n"
    "The Kelbrook CD ripper and the Solvane DVD recorder are parts of this program and are "
    "covered by this notice.");

// Hands the label back so that it can be created, named and stored in one expression.
QLabel* Named(QLabel* label, const QString& name) {
    label->setObjectName(name);
    return label;
}
} // namespace

Taboutx::Taboutx(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
    aboutx = this;
    setObjectName("aboutx");
    setWindowTitle("About MP3 Tarnwick Burn");
    // Qt deletes the object on closing, so the box must be created with new, not as a local
    // variable.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program even while this box is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    Image1 = Named(new QLabel, "Image1");
    Image1->setPixmap(SplashPicture());
    Label1 = Named(new QLabel("VERSION- 3.4.0.0"), "Label1");
    Label2 = Named(new QLabel("Engine and interface: Quarvel Studios Development"), "Label2");
    Label3 = Named(new QLabel("Kelbrook CD ripping and Solvane DVD recording"), "Label3");
    Label4 = Named(new QLabel("Vantry CD LabelPRO label design"), "Label4");
    Memo1 = new QPlainTextEdit(LegalText);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFixedHeight(110);
    Button1 = new QPushButton("&Ok");
    Button1->setObjectName("Button1");
    Button1->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(Image1);
    for (QLabel* label : {Label1, Label2, Label3, Label4})
        column->addWidget(label);
    column->addWidget(Memo1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Button1);
    column->addLayout(row);
    // Taken once the layout is complete, as the size hint depends on it. It must also precede the
    // centring, which uses the window's size.
    setFixedSize(sizeHint());
    // With an available area of 1920 x 1040 at the origin and a box of 400 x 300, the centres are
    // (959, 519) and (199, 149), so the box moves to (760, 370). Without a screen it stays where
    // it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(Button1, &QPushButton::clicked, this, &Taboutx::Button1Click);
}

Taboutx::~Taboutx() {
    // If a second box has been opened meanwhile, aboutx points to that one and must survive the
    // end of the first.
    if (aboutx == this)
        aboutx = nullptr;
}

void Taboutx::Button1Click() {
    close();
}
