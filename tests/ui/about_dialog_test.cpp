// The About box: its texts and picture, its links' colour and targets, and
// closing it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "desktop_recorder.h"
#include "platform/dialog_units.h"
#include "qt_test_application.h"
#include "ui/about_dialog.h"
#include "ui/about_texts.h"
#include "ui/font_label.h"
#include "ui/link_button.h"

namespace {

using Control = AboutDialog::Control;

// The recorder is declared before the dialog, so it is built first and destroyed last, and it is
// there for every link click the tests make; desktop.opened and desktop.boxes are what the tests
// read back from it.
class AboutDialogTest : public testing::Test, protected WithApplication {
protected:
    LinkButton *link(int number) { return find_control_as<LinkButton>(&dialog, number); }

    // The texts of the box's plain labels.
    QStringList label_texts()
    {
        QStringList texts;
        // findChildren searches all descendants, so labels inside nested widgets are found too.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            texts.append(label->text());
        return texts;
    }

    DesktopRecorder desktop;
    AboutDialog dialog;
};

TEST_F(AboutDialogTest, ShowsTheNameInBoldAtHeightSixteenBesideTheProjectsVersion)
{
    EXPECT_EQ(dialog.windowTitle(), "About Quorvane");
    EXPECT_EQ(dialog.size(), QSize(512, 336));

    auto *name = find_control_as<FontLabel>(&dialog, Control::name_label);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Quorvane");
    EXPECT_GE(name->label_font().weight(), QFont::Bold);
    EXPECT_EQ(name->label_font().family(), "Tahoma");
    // The bound is only an upper one: any pixel size up to 16 passes.
    EXPECT_LE(name->label_font().pixelSize(), 16);
    EXPECT_EQ(name->text_colour(), QColor(Qt::black));
    EXPECT_TRUE(name->text_alignment() & Qt::AlignLeft);

    const QString version = find_control_as<QLabel>(&dialog, Control::version_label)->text();
    // The pattern checks the form first, for example "(version 2.4)", so a failure prints the
    // actual text before the exact match is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(version \\d+\\.\\d+\\)$")).match(version).hasMatch())
        << version.toStdString();
    EXPECT_EQ(version, QStringLiteral("(version %1)").arg(quorvane_version));
    // Beside the name, on its line.
    const QRect name_place = name->geometry();
    const QRect version_place = find_control(&dialog, Control::version_label)->geometry();
    EXPECT_GT(version_place.left(), name_place.left());
    // Vertical centres less than 6 pixels apart count as the same line.
    EXPECT_LT(std::abs(version_place.center().y() - name_place.center().y()), 6);
}

TEST_F(AboutDialogTest, ShowsTheBuildsNoticesAndTheSkinsPicture)
{
    const QStringList texts = label_texts();
    EXPECT_TRUE(texts.contains(QString::fromUtf8(quorvane_rights_notice)));
    EXPECT_TRUE(texts.contains(QString::fromUtf8(quorvane_legal_notice)));
    EXPECT_TRUE(texts.contains("Home Page:"));
    EXPECT_TRUE(texts.contains("Email:"));

    bool has_picture = false;
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        const QPixmap picture = label->pixmap();
        // Labels without a picture give a null pixmap and are skipped. The size is compared in
        // device-independent pixels, so a 326 by 628 picture at device ratio 2 still matches 163
        // by 314.
        if (!picture.isNull())
            has_picture = has_picture || picture.deviceIndependentSize().toSize() == QSize(163, 314);
    }
    EXPECT_TRUE(has_picture);
}

TEST_F(AboutDialogTest, LinksToTheHomePageAndTheMailAddressInBlue)
{
    struct LinkCase {
        int number;
        const char *caption;
        QUrl opens;
    };
    const LinkCase cases[] = {
        {Control::home_page_link, quorvane_home_page, QUrl(QString::fromUtf8(quorvane_home_page))},
        {Control::mail_link, quorvane_mail, QUrl(QStringLiteral("mailto:%1").arg(quorvane_mail))},
    };
    for (const LinkCase &c : cases) {
        LinkButton *button = link(c.number);
        ASSERT_NE(button, nullptr) << c.number;
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(button->text_colour(), QColor(0, 70, 213)) << c.number;
        EXPECT_EQ(button->size(), button->sizeHint()) << "sized to its text";
        // Cleared on each pass so that the single expected entry belongs to this link alone.
        desktop.opened.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(desktop.opened.size(), 1u) << c.number;
        EXPECT_EQ(desktop.opened[0], c.opens);
    }
    // The mail link comes last in cases, so back() holds its URL. Its scheme is mailto and its
    // path is the bare address.
    EXPECT_EQ(desktop.opened.back().scheme(), "mailto");
    EXPECT_EQ(desktop.opened.back().path(), QString::fromUtf8(quorvane_mail));
    // Neither click raised a message box.
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(AboutDialogTest, ClosesOnOkAndOnEscape)
{
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    auto *ok = find_control_as<QPushButton>(&dialog, Control::ok_button);
    EXPECT_TRUE(ok->isDefault());
    // open() shows the dialog without blocking, unlike exec(), so the test can go on to click in
    // it.
    dialog.open();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(dialog.isVisible());

    // Reopened because OK hid it; Escape rejects rather than accepts.
    dialog.open();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
