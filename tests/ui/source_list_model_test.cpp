// The source list's rows as the batch and the engine's progress see them:
// named by ids that survive the removal of other rows.
#include <gtest/gtest.h>

#include "qt_test_application.h"
#include "ui/source_list_model.h"

namespace {

TEST(SourceListModel, NamesRowsByIdsThatOutliveTheRemovalOfOthers)
{
    SourceListModel model;
    const int first = model.append_source("/m/a.mp4", "00:00:02");
    const int second = model.append_source("/m/b.mp4");
    const int third = model.append_source("/m/a.mp4");
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_NE(first, second);
    EXPECT_NE(first, third);

    model.removeRow(0);
    EXPECT_EQ(model.row_of(first), -1);
    EXPECT_EQ(model.row_of(second), 0);
    EXPECT_EQ(model.row_of(third), 1);
    const int fourth = model.append_source("/m/c.mp4");
    EXPECT_NE(fourth, first) << "an id is never given twice";

    const std::vector<BatchRow> rows = model.batch_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, second);
    EXPECT_EQ(rows[0].source_path, "/m/b.mp4");
    EXPECT_EQ(rows[2].id, fourth);

    model.set_duration(third, "01:30:00");
    EXPECT_EQ(model.duration_at(1), "01:30:00");
    model.set_duration(first, "00:00:09");  // gone: nothing happens
    EXPECT_EQ(model.duration_at(0), "");
}

// The Progress cell takes percents only while its file converts, so a
// percent still queued when the final status is written cannot replace it.
TEST(SourceListModel, ShowsPercentsOnlyBetweenTheStartAndTheFinalStatusOfAConversion)
{
    SourceListModel model;
    model.append_source("/m/a.mp4");
    model.append_source("/m/b.mp4");
    const int third = model.append_source("/m/c.mp4");

    model.show_percent(third, 10);
    EXPECT_EQ(model.progress_at(2), "") << "not converting yet";

    ASSERT_TRUE(model.begin_conversion(third));
    model.show_percent(third, 45);
    EXPECT_EQ(model.progress_at(2), "45%");
    model.show_percent(third, 104);
    EXPECT_EQ(model.progress_at(2), "104%") << "shown as it comes, not clamped";
    EXPECT_EQ(model.progress_at(0), "");
    EXPECT_EQ(model.progress_at(1), "");

    model.end_conversion(third, JobState::ended(JobStatus::done));
    model.show_percent(third, 100);
    EXPECT_EQ(model.progress_at(2), "Done") << "a late percent overwrote the final status";

    // A later batch converts the row again.
    ASSERT_TRUE(model.begin_conversion(third));
    model.show_percent(third, 3);
    EXPECT_EQ(model.progress_at(2), "3%");

    model.removeRow(2);
    EXPECT_FALSE(model.begin_conversion(third));
    model.show_percent(third, 50);  // a removed row: nothing to write
    model.end_conversion(third, JobState::failed("gone"));
    EXPECT_EQ(model.rowCount(), 2);
}

// Each ended state has its text, and a failed row tells why in the tool tip
// of its Progress cell; a later batch that converts the row again clears it.
TEST(SourceListModel, ShowsHowEachFileEndedAndWhyItFailed)
{
    struct Case {
        JobState state;
        const char *text;
        const char *tip;  // the Progress cell's tool tip
    } cases[] = {
        {JobState::ended(JobStatus::done), "Done", ""},
        {JobState::failed("Invalid data found when processing input"), "Failed",
         "Invalid data found when processing input"},
        {JobState::failed("the conversion process ended unexpectedly (signal 11, Segmentation fault)"), "Failed",
         "the conversion process ended unexpectedly (signal 11, Segmentation fault)"},
        {JobState::ended(JobStatus::stopped), "Stopped", ""},
    };
    for (const Case &c : cases) {
        SourceListModel model;
        const int id = model.append_source("/m/a.wav");
        const QModelIndex progress = model.index(0, SourceListModel::progress_column);
        ASSERT_TRUE(model.begin_conversion(id));
        model.show_percent(id, 30);
        model.end_conversion(id, c.state);
        EXPECT_EQ(model.progress_at(0), c.text);
        EXPECT_EQ(model.data(progress, Qt::ToolTipRole).toString(), c.tip) << c.text;
        EXPECT_EQ(model.state_at(0).status, c.state.status);

        ASSERT_TRUE(model.begin_conversion(id));
        model.show_percent(id, 5);
        EXPECT_EQ(model.data(progress, Qt::ToolTipRole).toString(), "") << "a reason outlived its failure";
    }
}

TEST(SourceListModel, ShowsThePathLeftAndTheOtherColumnsCentred)
{
    SourceListModel model;
    model.append_source("/m/a.mp4", "00:03:05");
    const auto alignment = [&](int column) {
        return model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    EXPECT_EQ(model.index(0, 0).data().toString(), "/m/a.mp4");
    EXPECT_EQ(model.index(0, 1).data().toString(), "00:03:05");
    EXPECT_TRUE(alignment(0) & Qt::AlignLeft);
    EXPECT_TRUE(alignment(1) & Qt::AlignHCenter);
    EXPECT_TRUE(alignment(2) & Qt::AlignHCenter);
}

}  // namespace
