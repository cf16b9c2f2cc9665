#pragma once
// The identifiers a data disc gives its entries. ISO 9660 names are d-characters (A-Z, 0-9
// and "_"), at most eight before a dot and three after it, folders without the dot. A name
// that is already such a name once upper-cased keeps it; any other gets a made-up name,
// "NAME_n.EXT": what fits of its own d-characters, a number, and its extension. The numbers
// are handed out over every entry of one source folder, in the order of their names, so a
// name always gets the same identifier and no two entries of a folder share one.

#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

struct TFolderEntry {
    QString Name;
    bool Directory = false;
};

// Name -> identifier for every entry of one source folder.
std::map<QString, QByteArray> FolderIdentifiers(std::vector<TFolderEntry> entries);
// The same for the entries of the folder on disk; empty when it cannot be read.
std::map<QString, QByteArray> FolderIdentifiers(const QString& folder);
