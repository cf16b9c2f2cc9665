#pragma once
// The properties of one file, for desktops whose file manager shows none of its own:
// name, folder, size, last change and permissions.

#include <QDialog>

class QLabel;
class QPushButton;

class TFilePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFilePropertiesDialog(const QString& path, QWidget* parent = nullptr);

    // Components, by their names.
    QLabel *NameValue, *FolderValue, *SizeValue, *ModifiedValue, *PermissionsValue;
    QPushButton* OkButton;
};

// "-rw-r--r--": the permissions as a directory listing shows them.
QString PermissionText(const QString& path);
