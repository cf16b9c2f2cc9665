#pragma once
// The folders another file-sharing program shares, read from its registry keys under
// HKEY_LOCAL_MACHINE: "\Software\Napster" names the current user ("CurrentUser"), and
// the value names of "\Software\Napster\" + user + "\Shared" are the folders. The keys are
// only read, never created.

#include <QStringList>

// The shared folders in the order the registry gives them; empty when a key is missing.
QStringList NapsterSharedFolders();
