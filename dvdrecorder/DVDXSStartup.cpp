// The main window's start-up (creation and first show), its picture buttons, the help
// command and the video's trips to the full-screen window.
#include "dvdrecorder/DVDXS.h"

#include "dvdrecorder/BigScreen.h"
#include "dvdrecorder/Image1X.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/ProgramFolders.h"
#include "platform/runtime/PropertySaver.h"
#include "platform/runtime/Registry.h"
#include "platform/shell/Launcher.h"

#include <QFrame>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>

namespace {
enum class TLook { Up, Down };

// A button's picture in one state, drawn around the glyph the button was made with.
QPixmap ButtonPicture(const QSize& size, const QString& glyph, TLook look) {
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool down = look == TLook::Down;
    QLinearGradient face(0, 0, 0, size.height());
    face.setColorAt(0, down ? QColor(20, 24, 44) : QColor(70, 82, 130));
    face.setColorAt(1, down ? QColor(44, 52, 90) : QColor(24, 28, 52));
    painter.fillRect(pixmap.rect(), face);
    painter.setPen(QPen(down ? QColor(12, 14, 26) : QColor(150, 160, 210), 1));
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    QFont font(QStringLiteral("Sans"), 8, QFont::Bold);
    painter.setFont(font);
    painter.setPen(down ? QColor(255, 210, 80) : QColor(235, 240, 255));
    painter.drawText(pixmap.rect().translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, glyph);
    return pixmap;
}

// Where a picture button takes its pictures from: hidden holder images, by number.
struct TPictureRow {
    TImage1X* TSolvane::*Button;
    int Down, Up;
    bool DownOnEnter; // the mouse entering shows the "down" picture too
};
constexpr TPictureRow PictureRows[] = {
    {&TSolvane::Image1X10, 12, 11, false}, {&TSolvane::Image1X13, 15, 14, false},
    {&TSolvane::Image1X16, 18, 17, false}, {&TSolvane::Image1X19, 21, 20, false},
    {&TSolvane::Image1X22, 24, 23, false}, {&TSolvane::Image1X25, 27, 26, false},
    {&TSolvane::Image1X28, 30, 29, false}, {&TSolvane::Image1X4, 6, 5, true},
    {&TSolvane::Image1X1, 3, 2, true},
};

TImage1X* Holder(QWidget* window, int number, const QPixmap& picture) {
    auto* holder = new TImage1X(window);
    holder->setObjectName(QStringLiteral("Image1X%1").arg(number));
    holder->setPixmap(picture);
    holder->hide();
    return holder;
}

void Show(TImage1X* button, const TImage1X* holder) {
    button->setPixmap(holder->pixmap());
}
} // namespace

// Each picture button shows its holders' pictures as the mouse presses, releases, enters
// and leaves it. It starts with its "up" picture.
void TSolvane::GivePictures() {
    for (const TPictureRow& row : PictureRows) {
        TImage1X* button = this->*row.Button;
        const QString glyph = button->text();
        TImage1X* down = Holder(this, row.Down, ButtonPicture(button->size(), glyph, TLook::Down));
        TImage1X* up = Holder(this, row.Up, ButtonPicture(button->size(), glyph, TLook::Up));
        Show(button, up);
        button->OnMouseDown = [button, down] { Show(button, down); };
        button->OnMouseUp = [button, up] { Show(button, up); };
        button->OnExit = [button, up] { Show(button, up); };
        if (row.DownOnEnter)
            button->OnEnter = [button, down] { Show(button, down); };
    }
}

// The window is made; what it needs before it shows, in this order.
void TSolvane::FormCreate() {
    ShowCaptureDevice();
    RecordingFlag = QStringLiteral("no");
    PausedFlag = false;
    TakeMasterVolume();
    // The DVD graph was made with the window and lives as long as it.
    if (!MixerTurnedOff())
        SetupRecordingMixer();
}

void TSolvane::FormShow() {
    setFixedHeight(400);
    LoadSettings();
}

// Coming back from the task bar is no new show. The window shows centred on the desktop,
// at the height FormShow gives it.
void TSolvane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    RunGuarded([this] { FormShow(); });
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// "Turn OFF" on the options window, as the settings keep it.
bool TSolvane::MixerTurnedOff() const {
    TRegistry registry;
    if (!registry.OpenKey(DataStreamKey, false))
        return false;
    return registry.ReadString(QStringLiteral("CheckBox2.Checked")) == BooleanText(true);
}

// The help page the program ships (or the user's copy of it).
void TSolvane::Help1Click() {
    const QString name = QStringLiteral("asw.html");
    const QString page = ShippedFile(name);
    OpenForUser(name, page.left(page.lastIndexOf('/') + 1));
}

// The video moves to FormX; the cover hides the empty panel here.
void TSolvane::ViewMovieFullScreen1Click() {
    if (!FormX)
        return;
    FormX->show();
    ElPanel2->show();
    if (FAttachedVideo)
        FormX->AttachVideo(FAttachedVideo);
}

// FormX closes: the video comes back to the panel, at the panel's size.
void TSolvane::LeaveFullScreen() {
    ElPanel2->hide();
    if (!FAttachedVideo)
        return;
    VideoWindow->layout()->addWidget(FAttachedVideo);
    FAttachedVideo->show();
    FAttachedVideo->resize(VideoWindow->size());
}

void TSolvane::CloseFullScreen() {
    if (FormX && FormX->isVisible())
        FormX->close();
}

// --- Steps that the meters, statistics and settings fill --------------------------------
