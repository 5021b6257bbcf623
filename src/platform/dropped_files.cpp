/*
 * Collects the paths of local files among a drop's addresses, in drop order, leaving out other
 * addresses and empty paths.
 */
#include "platform/dropped_files.h"

#include <QMimeData>
#include <QUrl>

QStringList dropped_local_files(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url.toLocalFile());
    }
    return files;
}
