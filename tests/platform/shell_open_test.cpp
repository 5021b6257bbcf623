// Opening folders, files, web pages and mail addresses: what reaches the
// desktop's opener, and what is refused before it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "desktop_recorder.h"
#include "platform/shell_open.h"
#include "qt_test_application.h"
#include "temporary_folder.h"

namespace {

class ShellOpen : public testing::Test {
protected:
    // Each test runs in a fresh temporary folder holding an empty "QRVHelp.chm", the file the
    // bare-name case expects to find.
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
    // The WorkingFolder object is built on the temporary folder, against which the bare-name case
    // below is resolved.
    const WorkingFolder working(folder.path().toStdString());
    const struct {
        QString target;
        // From the cases, scheme names are lowered ("HTTP:" becomes "http:", "Mailto:" becomes
        // "mailto:"), and existing folders and files become file URLs with absolute paths.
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
        // A new recorder for each case makes each expectation count exactly one open request.
        DesktopRecorder desktop;
        EXPECT_TRUE(shell_open(expected.target));
        ASSERT_EQ(desktop.opened.size(), 1u);
        EXPECT_EQ(desktop.opened[0], expected.opened) << desktop.opened[0].toString().toStdString();
    }
}

TEST_F(ShellOpen, RefusesWhatNamesNothingWithoutAskingTheDesktop)
{
    const WorkingFolder working(folder.path().toStdString());
    // Each of these is refused before the opener is asked: empty text, schemes with nothing after
    // them, a missing file or folder, and the javascript and ftp schemes.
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
        DesktopRecorder desktop;
        EXPECT_FALSE(shell_open(target));
        EXPECT_TRUE(desktop.opened.empty());
    }
}

TEST_F(ShellOpen, ReportsTheOpenersFailure)
{
    DesktopRecorder desktop;
    // The recorder answers the request with failure. The call reaches the opener once and passes
    // the failure on as false.
    desktop.opener_answer = false;
    EXPECT_FALSE(shell_open("https://quorvane.example"));
    EXPECT_EQ(desktop.opened.size(), 1u);
}

}  // namespace
