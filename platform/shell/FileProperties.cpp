/*
 * Builds a fixed-size window of selectable texts about one file and works out the permission
 * string shown in it. The constructor reads the file once through QFileInfo and PermissionText, so
 * later changes on the disk do not show in an open window.
 */
#include "platform/shell/FileProperties.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <sys/stat.h>

namespace {
// The form hands the label to the dialog it lays out, which then deletes it.
QLabel* Value(QFormLayout* form, const QString& caption, const QString& name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, label);
    return label;
}
} // namespace

QString PermissionText(const QString& path) {
    struct stat st {};
    // lstat describes a link itself instead of its target, which is what lets the 'l' below
    // appear.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    QString text(10, '-');
    if (S_ISDIR(st.st_mode))
        text[0] = 'd';
    else if (S_ISLNK(st.st_mode))
        text[0] = 'l';
    const char letters[] = "rwxrwxrwx";
    // Mode 0644 matches at bit 0, 1, 3 and 6, which gives "-rw-r--r--".
    for (int bit = 0; bit < 9; ++bit)
        if (st.st_mode & (0400 >> bit))
            text[1 + bit] = letters[bit];
    // Set-id and sticky bits show in the execute places.
    const auto special = [&](int at, mode_t flag, char withX, char withoutX) {
        if (st.st_mode & flag)
            text[at] = text[at] == '-' ? withoutX : withX;
    };
    special(3, S_ISUID, 's', 'S');
    special(6, S_ISGID, 's', 'S');
    special(9, S_ISVTX, 't', 'T');
    return text;
}

TFilePropertiesDialog::TFilePropertiesDialog(const QString& path, QWidget* parent) : QDialog(parent) {
    setObjectName("FileProperties");
    const QFileInfo info(path);
    setWindowTitle(info.fileName() + " Properties");
    auto* form = new QFormLayout(this);
    NameValue = Value(form, "Name:", "NameValue", info.fileName());
    FolderValue = Value(form, "Folder:", "FolderValue", info.absolutePath());
    const QLocale english(QLocale::English);
    SizeValue = Value(form, "Size:", "SizeValue", english.toString(info.size()) + " bytes");
    ModifiedValue =
        Value(form, "Modified:", "ModifiedValue", info.lastModified().toString("yyyy-MM-dd HH:mm:ss"));
    PermissionsValue = Value(form, "Permissions:", "PermissionsValue", PermissionText(path));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    OkButton->setObjectName("OkButton");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Comes after the last row, so that the size counts them all.
    setFixedSize(sizeHint());
}
