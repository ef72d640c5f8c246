#pragma once
// Where the benches find sim/sample-bus.txt: from this file's place or
// beside the build folder.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

inline QString sampleBusPath()
{
    const QString here = QFileInfo(QString::fromUtf8(__FILE__)).path();
    for (const QString& base : {here, QDir(QCoreApplication::applicationDirPath()).filePath(here),
                                QCoreApplication::applicationDirPath() + "/../bench"}) {
        const QString path = QDir(base).filePath("../sim/sample-bus.txt");
        if (QFileInfo::exists(path))
            return QDir::cleanPath(path);
    }
    return {};
}
