#pragma once
// A program folder for the cover designer as it ships: "CDLabel.ini" and the templates,
// copied from the build's program folder.

#include <QString>

// Copies them into folder (which must exist); false when one could not be copied.
bool CopyShippedDesignerFiles(const QString& folder);
