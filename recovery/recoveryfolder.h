#pragma once

#include <QString>

// Where recovery copies are kept: one folder for every editor of the user,
// whatever the application calls itself, so that a copy left by one
// process is found by the next.
QString RecoveryFolder();

// A path in the folder for a new copy, unique to this editor and this
// keeper: "<pid>-<time>-<n>.db".
QString NewRecoveryCopyPath();
// The lock file beside a copy, held by the editor that writes it.
QString RecoveryLockOf(const QString &copyFile);
// Whether a file name in the folder is that of a copy: copies set aside,
// locks and the writer's temporary files are not.
bool IsRecoveryCopyName(const QString &fileName);
