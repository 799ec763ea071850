#pragma once
// Install folders and databases for the GUI tests, made from the template database of the
// build under a temporary directory; nothing touches the user's own files.

#include <QString>

// Lays out an install folder at `folder`: Vexmoor.md and DB/Vexmoor.mdb, both copies of the
// template database. False when a copy fails.
bool MakeInstallFolder(const QString& folder);

// Copies the template database to `path`. False when the copy fails.
bool CopyTemplateDatabase(const QString& path);
