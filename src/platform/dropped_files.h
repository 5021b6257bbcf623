// Files dropped on a window.
#pragma once

#include <QStringList>

class QMimeData;

// The local files among the dropped items of data, as paths, in the order of
// the drop; other items (web addresses, text) are left out. None when data
// is null or holds no addresses.
QStringList dropped_local_files(const QMimeData *data);
