// Opening folders, files, web pages and mail addresses: what reaches the
// desktop's opener, and what is refused before it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "qt_test_application.h"
#include "platform/shell_open.h"
#include "temporary_folder.h"

namespace {

// Records what would be opened, answering as told.
class RecordingOpener {
public:
    explicit RecordingOpener(bool answer = true)
    {
        set_shell_opener([this, answer](const QUrl &url) {
            opened.push_back(url);
            return answer;
        });
    }
    ~RecordingOpener() { set_shell_opener({}); }

    std::vector<QUrl> opened;
};

class ShellOpen : public testing::Test {
protected:
    void SetUp() override
    {
        ensure_application();
        ASSERT_TRUE(folder.isValid());
        QFile help(folder.filePath("QRVHelp.chm"));
        ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    }

    QTemporaryDir folder;
};

TEST_F(ShellOpen, OpensWebPagesMailAddressesFoldersAndFiles)
{
    const WorkingFolder working(folder.path().toStdString());
    const struct {
        QString target;
        QUrl opened;
    } cases[] = {
        {"https://quorvane.example/support", QUrl("https://quorvane.example/support")},
        {"HTTP://quorvane.example", QUrl("http://quorvane.example")},
        {"Mailto:support@quorvane.example", QUrl("mailto:support@quorvane.example")},
        {"mailto:support@quorvane.example", QUrl("mailto:support@quorvane.example")},
        {folder.path(), QUrl::fromLocalFile(folder.path())},
        // A bare name counts from the working directory, as the help file does.
        {"QRVHelp.chm", QUrl::fromLocalFile(QDir(folder.path()).absoluteFilePath("QRVHelp.chm"))},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.target.toStdString());
        RecordingOpener opener;
        EXPECT_TRUE(shell_open(expected.target));
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened[0], expected.opened) << opener.opened[0].toString().toStdString();
    }
}

TEST_F(ShellOpen, RefusesWhatNamesNothingWithoutAskingTheDesktop)
{
    const WorkingFolder working(folder.path().toStdString());
    const QString refused[] = {
        "",
        "mailto:",
        "https://",
        "missing-help.chm",
        folder.filePath("no such folder"),
        "javascript:alert(1)",
        "ftp://quorvane.example/file",
    };
    for (const QString &target : refused) {
        SCOPED_TRACE(target.toStdString());
        RecordingOpener opener;
        EXPECT_FALSE(shell_open(target));
        EXPECT_TRUE(opener.opened.empty());
    }
}

TEST_F(ShellOpen, ReportsTheOpenersFailure)
{
    RecordingOpener opener(false);
    EXPECT_FALSE(shell_open("https://quorvane.example"));
    EXPECT_EQ(opener.opened.size(), 1u);
}

}  // namespace
