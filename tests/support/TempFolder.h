// Test support: a temp folder that tests use as the program's folder.
#pragma once

#include <QDir>
#include <QTemporaryDir>

struct TempFolder {
    QTemporaryDir dir;
    // The folder with a trailing "/", the form the program's own folder has.
    QString Path() const { return dir.path() + QLatin1Char('/'); }
    QString File(const QString& name) const { return Path() + name; }
};
