// The local files of a drop.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include "platform/dropped_files.h"

namespace {

// The drop mixes a percent-encoded file URL, web and ftp addresses, a local file, a non-ASCII name
// and the first file again. Only the four file URLs come back, decoded to local paths in drop
// order, and the duplicate is kept.
TEST(DroppedFiles, AreTheLocalFilesInDropOrder)
{
    QMimeData data;
    data.setUrls({QUrl("file:///music/b%20side.mp3"), QUrl("https://example.org/clip.mp4"),
                  QUrl::fromLocalFile("/videos/a.mkv"), QUrl("ftp://host/c.avi"),
                  QUrl::fromLocalFile(QString::fromUtf8("/music/Ünïcode ♪.flac")),
                  QUrl::fromLocalFile("/music/b side.mp3")});
    EXPECT_EQ(dropped_local_files(&data),
              (QStringList{"/music/b side.mp3", "/videos/a.mkv", QString::fromUtf8("/music/Ünïcode ♪.flac"),
                           "/music/b side.mp3"}));
}

TEST(DroppedFiles, AreNoneWithoutAddresses)
{
    QMimeData text;
    text.setText("/videos/a.mkv");
    // Plain text that reads like a path is not a URL list, so it yields no files, and a null mime
    // data pointer yields none either.
    EXPECT_TRUE(dropped_local_files(&text).isEmpty());
    EXPECT_TRUE(dropped_local_files(nullptr).isEmpty());
}

}  // namespace
