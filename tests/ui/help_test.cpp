// Where Help finds the manual, and that it stays silent without one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "desktop_recorder.h"
#include "qt_test_application.h"
#include "ui/help.h"

namespace {

// Three temporary folders stand for the working folder, the folder beside the program and the
// installed data folder. DesktopRecorder catches what would be opened and any message box.
class HelpTest : public testing::Test, protected WithApplication {
protected:
    void SetUp() override
    {
        // Every path below is built inside these folders, so the test stops here if any of them
        // could not be made.
        for (const QTemporaryDir *folder : {&working, &beside_program, &installed})
            ASSERT_TRUE(folder->isValid());
    }

    // Puts a manual under folder (its translation when name is given:
    // "help/index.de.html") and returns its path.
    static QString put_manual(const QTemporaryDir &folder, const char *name = help_file_name)
    {
        // The help subfolder is made first because QFile does not create missing folders. The
        // absolute path returned is what find_help_file's result is compared with.
        QDir(folder.path()).mkpath(QStringLiteral("help"));
        const QString path = QDir(folder.path()).filePath(QString::fromUtf8(name));
        QFile manual(path);
        EXPECT_TRUE(manual.open(QIODevice::WriteOnly));
        manual.write("<html></html>");
        return QFileInfo(path).absoluteFilePath();
    }

    std::vector<std::string> data_folders() const
    {
        // The order of this list is the search order after the working folder: beside the program
        // first, then installed.
        return {beside_program.path().toStdString(), installed.path().toStdString()};
    }

    QTemporaryDir working, beside_program, installed;
    DesktopRecorder desktop;
};

// Manuals are added from the last folder in the search order to the first. Each lookup then shows
// the newly filled folder winning over those that already hold a manual.
TEST_F(HelpTest, FindsTheManualInTheWorkingFolderBeforeTheDataFolders)
{
    const QString in_installed = put_manual(installed);
    EXPECT_EQ(find_help_file(working.path(), data_folders()), in_installed) << "the installed data folder";

    const QString beside = put_manual(beside_program);
    EXPECT_EQ(find_help_file(working.path(), data_folders()), beside) << "beside the program comes first";

    const QString in_working = put_manual(working);
    EXPECT_EQ(find_help_file(working.path(), data_folders()), in_working) << "the working folder comes first";

    // When a manual is found, open_help_from returns true and hands its local-file URL to the
    // desktop once.
    EXPECT_TRUE(open_help_from(working.path(), data_folders()));
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(in_working));
}

// Languages are tried in the user's order: "fr-CA" finds index.fr.html after "it-IT" found
// nothing. English tags, languages without a translation and an empty list all fall back to the
// untranslated index.html.
TEST_F(HelpTest, TakesTheManualInTheFirstOfTheUsersLanguagesThatHasOne)
{
    const QString english = put_manual(installed);
    const QString german = put_manual(installed, "help/index.de.html");
    const QString french = put_manual(installed, "help/index.fr.html");
    const struct {
        QStringList languages;
        QString manual;
    } cases[] = {
        {{QStringLiteral("de-DE"), QStringLiteral("en-US")}, german},
        {{QStringLiteral("it-IT"), QStringLiteral("fr-CA"), QStringLiteral("de")}, french},
        {{QStringLiteral("en-GB")}, english},
        {{QStringLiteral("it")}, english},
        {{}, english},
    };
    for (const auto &c : cases)
        EXPECT_EQ(find_help_file(working.path(), data_folders(), c.languages), c.manual)
            << c.languages.join(u',').toStdString();
}

TEST_F(HelpTest, StaysSilentWhenNoFolderHasTheManual)
{
    // A folder of the manual's name is no manual.
    QDir(working.path()).mkpath(QString::fromUtf8(help_file_name));
    // Only a regular file counts. The folder named like the manual is passed over and the result
    // is an empty string.
    EXPECT_EQ(find_help_file(working.path(), data_folders()), QString());
    EXPECT_FALSE(open_help_from(working.path(), data_folders()));
    // An empty list of data folders, with nothing usable in the working folder, also fails.
    EXPECT_FALSE(open_help_from(working.path(), {}));
    // Failure stays silent: nothing is opened and no message box is raised.
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_TRUE(desktop.boxes.empty());
}

// Started from a launcher, the program works in the home folder: the
// manual the build put beside it is what opens.
TEST_F(HelpTest, OpensTheManualBesideTheProgramFromAnyWorkingFolder)
{
    const QString previous = QDir::currentPath();
    // The working folder is switched to an empty temporary one and restored before any assertion
    // can end the test, so later tests keep the original one.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    open_help();
    QDir::setCurrent(previous);
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_TRUE(desktop.opened[0].isLocalFile());
    EXPECT_TRUE(desktop.opened[0].toLocalFile().endsWith(QStringLiteral("/help/index.html")));
    EXPECT_TRUE(QFileInfo(desktop.opened[0].toLocalFile()).isFile());
    // The opened file must exist, end in help/index.html and lie outside the working folder, so
    // open_help found it through the program's own data folders.
    EXPECT_FALSE(desktop.opened[0].toLocalFile().startsWith(working.path()));
}

}  // namespace
