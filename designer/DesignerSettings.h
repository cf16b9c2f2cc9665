#pragma once
// The designer's seven settings, kept in "CDLabel.ini" in the program folder (the install
// folder's shipped one until the first save): the window
// wallpaper and the folders offered for templates, projects, pictures and backgrounds.

#include <QString>

struct TDesignerSettings {
    static constexpr const char* FileName = "CDLabel.ini";

    QString FBaseFolder; // ends in "/"
    QString FDefaultBackground;
    QString FDefaultMode;
    QString FCDBackgroundsFolder;
    QString FBackgroundsFolder;
    QString FTemplatesFolder;
    QString FProjectsFolder;
    QString FImagesFolder;

    // Takes the base folder and reads the file there when it exists. A file that cannot be
    // read is reported through the application's error handler and leaves the settings
    // empty.
    void LoadDesignerSettings(const QString& baseFolder);
    // Writes the seven lines whole or not at all; std::runtime_error when it cannot.
    void SaveDesignerSettings() const;

    // A stored folder or file below the base folder ("\" read as "/"), matched without
    // regard to case when it does not exist as written. When the base folder is the
    // program folder and lacks it, the install folder's shipped one.
    QString PathOf(const QString& value) const;
};
