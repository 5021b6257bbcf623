// The open-file dialog's filters, and the file and folder dialogs as the user
// answers them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "platform/file_dialogs.h"
#include "qt_test_application.h"

namespace {

// One row of the table below: a label printed on failure, a Win32-style string of
// description|patterns pairs, and the Qt name filters expected from it.
struct FilterCase {
    const char *what;
    const char *pattern_list;
    QStringList name_filters;
};

TEST(NameFilters, AreTheWin32PairsWithTheirPatternsInBothCases)
{
    // Tracing the second case: the blanks around the bars are trimmed, and "*.mp4;*.ogm;*.mp4"
    // gives each pattern in lower then upper case, with the repeated *.mp4 listed once. A
    // description that already holds parentheses keeps them ahead of the appended pattern group.
    const FilterCase cases[] = {
        {"two pairs", "Text Files|*.txt|All|*.*||", {"Text Files (*.txt *.TXT)", "All (*.*)"}},
        {"blanks around the bars, several patterns, one twice",
         "All Supported Files | *.mp4;*.ogm;*.mp4|MPEG-4 Video Files (*.mp4) | *.mp4||",
         {"All Supported Files (*.mp4 *.MP4 *.ogm *.OGM)", "MPEG-4 Video Files (*.mp4) (*.mp4 *.MP4)"}},
        {"no closing bars", "MP3 Files (*.mp3)|*.mp3", {"MP3 Files (*.mp3) (*.mp3 *.MP3)"}},
        {"an extension of any case and with a hyphen", "Recordings|*.Dvr-Ms;*.M4A",
         {"Recordings (*.dvr-ms *.DVR-MS *.m4a *.M4A)"}},
        {"ends at the first empty description", "A|*.a||B|*.b||", {"A (*.a *.A)"}},
        {"a filter without patterns is left out", "Nothing| ;|A|*.a||", {"A (*.a *.A)"}},
        {"a description without its patterns is left out", "A|*.a|B", {"A (*.a *.A)"}},
        {"empty", "", {}},
    };
    // EXPECT_EQ lets every case run after an earlier one fails, and the streamed label names the
    // failing case.
    for (const FilterCase &c : cases)
        EXPECT_EQ(name_filters_from_pattern_list(QString::fromUtf8(c.pattern_list)), c.name_filters)
            << c.what;
}

// Whether name matches a pattern of a Qt name filter, compared
// case-sensitively as some desktops' dialogs compare.
bool matches_case_sensitively(const QString &name_filter, const QString &name)
{
    // Qt keeps a filter's patterns in its last parenthesised group, so the match is anchored to
    // the end to skip parentheses inside the description, as in "MPEG-4 Video Files (*.mp4) (*.mp4
    // *.MP4)". A filter with no such group captures an empty string and matches no name.
    static const QRegularExpression last_parentheses(QStringLiteral("\\(([^()]*)\\)$"));
    const QString patterns = last_parentheses.match(name_filter).captured(1);
    for (const QString &pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // No case-insensitive option is set, so "*.mp4" does not match "CLIP.MP4". The converted
        // wildcard covers the whole name, which is why "CLIP.MP4.txt" fails "*.MP4".
        const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern));
        if (glob.match(name).hasMatch())
            return true;
    }
    return false;
}

TEST(NameFilters, TakeAnUpperCaseExtensionForItsFormat)
{
    // These are the combined filter, the MP4 filter and the MP3 filter. Upper-case names match the
    // first two only because the builder adds the upper-case form of each pattern.
    const QStringList filters = name_filters_from_pattern_list(
        "All Supported Files | *.mp4;*.mkv;*.mp3|MPEG-4 Video Files (*.mp4) | *.mp4|MP3 Files (*.mp3) | *.mp3||");
    ASSERT_EQ(filters.size(), 3);
    for (const char *name : {"CLIP.MP4", "clip.mp4"}) {
        EXPECT_TRUE(matches_case_sensitively(filters[0], name)) << name;
        EXPECT_TRUE(matches_case_sensitively(filters[1], name)) << name;
        EXPECT_FALSE(matches_case_sensitively(filters[2], name)) << name;
    }
    EXPECT_TRUE(matches_case_sensitively(filters[2], "SONG.MP3"));
    EXPECT_FALSE(matches_case_sensitively(filters[1], "CLIP.MP4.txt"));
}

// The dialogs run modally; the user's part is played from inside their loop.
class FileDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh folder holding two media files whose names differ in case, a text
        // file and an empty "output" subfolder.
        ensure_application();
        ASSERT_TRUE(folder.isValid());
        for (const char *name : {"CLIP.MP4", "song.mp3", "notes.txt"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir(folder.path()).mkdir("output"));
    }

    // Calls answer with the file dialog once it is open.
    static void when_dialog_opens(std::function<void(QFileDialog *)> answer)
    {
        // The function under test blocks in the dialog's modal loop, so the answer has to come
        // from a timer serviced by that loop. Parenting the timer to the application keeps it
        // alive after this function returns.
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Ticks that arrive before the dialog exists or is shown do nothing, and the poll
            // tries again 20 ms later.
            if (!dialog || !dialog->isVisible())
                return;
            // Stopping the timer before answering makes the answer run once, and deleteLater frees
            // the timer once control is back in the event loop.
            poll->deleteLater();
            poll->stop();
            answer(dialog);
        });
        poll->start(20);
    }

    // The folder is created with a unique name on construction and removed with its contents when
    // the fixture is destroyed.
    QTemporaryDir folder;
};

TEST_F(FileDialogs, FolderBrowserShowsFoldersOnlyAndGivesTheChosenOne)
{
    bool folders_only = false;
    when_dialog_opens([&](QFileDialog *dialog) {
        folders_only = dialog->fileMode() == QFileDialog::Directory &&
                       dialog->testOption(QFileDialog::ShowDirsOnly);
        dialog->setDirectory(folder.path());
        // "fileNameEdit" is the object name of the line edit in Qt's widget-based dialog. Typing
        // the subfolder's name and accepting chooses folder/output.
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText("output");
        static_cast<QDialog *>(dialog)->accept();
    });
    EXPECT_EQ(browse_for_folder(nullptr, folder.path()), folder.filePath("output"));
    EXPECT_TRUE(folders_only);
}

TEST_F(FileDialogs, CancelledFolderBrowserGivesNothing)
{
    // Rejecting stands for the user cancelling, and the helper then returns a null QString.
    when_dialog_opens([](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_EQ(browse_for_folder(nullptr, folder.path()), QString());
}

TEST_F(FileDialogs, OpenFileDialogShowsTheDescriptionsAndGivesEverySelectedFileInOrder)
{
    QStringList shown_filters;
    when_dialog_opens([&](QFileDialog *dialog) {
        auto *types = dialog->findChild<QComboBox *>("fileTypeCombo");
        // If the combo box is not found, the guard leaves shown_filters empty, so the comparison
        // below fails instead of dereferencing null.
        for (int i = 0; types && i < types->count(); ++i)
            shown_filters.append(types->itemText(i));
        dialog->setDirectory(folder.path());
        // Two quoted names select both files. The result keeps the typed order, song.mp3 first,
        // even though "CLIP.MP4" would sort ahead of it.
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText("\"song.mp3\" \"CLIP.MP4\"");
        static_cast<QDialog *>(dialog)->accept();
    });
    const QStringList chosen = choose_files_to_open(
        nullptr, "All Supported Files | *.mp4;*.mp3|MPEG-4 Video Files (*.mp4) | *.mp4||");
    EXPECT_EQ(chosen, (QStringList{folder.filePath("song.mp3"), folder.filePath("CLIP.MP4")}));
    // The combo shows only each description, without the pattern group appended to it.
    EXPECT_EQ(shown_filters, (QStringList{"All Supported Files", "MPEG-4 Video Files (*.mp4)"}));
}

TEST_F(FileDialogs, CancelledOpenFileDialogGivesNothing)
{
    when_dialog_opens([](QFileDialog *dialog) { dialog->reject(); });
    // A cancelled multi-file dialog gives an empty list.
    EXPECT_TRUE(choose_files_to_open(nullptr, "All|*.*||").isEmpty());
}

}  // namespace
