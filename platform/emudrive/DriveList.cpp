/*
 * Turns the user's setting into drive entries, stopping at the first wrong one so that the caller
 * gets the whole list or none of it.
 */
#include "platform/emudrive/DriveList.h"

#include <QStringList>

std::optional<std::vector<TEmulatedDriveEntry>> ParseEmulatedDrives(const QString& list, QString* error) {
    auto fail = [&](const QString& message) -> std::optional<std::vector<TEmulatedDriveEntry>> {
        if (error)
            *error = "TARNWICK_EMULATED_DRIVES: " + message;
        return std::nullopt;
    };
    std::vector<TEmulatedDriveEntry> drives;
    // Empty parts are skipped, so a trailing ';' is harmless, but a part of blanks only fails as
    // an unknown profile.
    for (const QString& raw : list.split(';', Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        // Only the first '=' splits, so the image path may contain more of them.
        const int equals = entry.indexOf('=');
        const QString kind = (equals < 0 ? entry : entry.left(equals)).trimmed();
        // With "mmc3/cdr74=a.cue" these are "mmc3" and "cdr74". Further slashes stay in the medium
        // name and make it unknown.
        const QString profileName = kind.section('/', 0, 0), mediumName = kind.section('/', 1);
        const std::optional<TDriveProfile> profile = ProfileByName(profileName);
        if (!profile)
            return fail(QString("unknown drive profile \"%1\" (known: %2)")
                            .arg(profileName, ProfileNames().join(", ")));
        TEmulatedDriveEntry drive{*profile, TMedium::CdR80,
                                  equals < 0 ? QString() : entry.mid(equals + 1).trimmed()};
        if (mediumName == "cdr74")
            drive.Medium = TMedium::CdR74;
        else if (mediumName == "cdrw")
            drive.Medium = TMedium::CdRw;
        else if (!mediumName.isEmpty() && mediumName != "cdr80")
            return fail(QString("unknown medium \"%1\" (known: cdr80, cdr74, cdrw)").arg(mediumName));
        drives.push_back(std::move(drive));
    }
    return drives;
}

QString EmulatedDrivesSetting() {
    return qEnvironmentVariable("TARNWICK_EMULATED_DRIVES");
}
