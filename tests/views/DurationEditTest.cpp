// The duration field of a task's estimated and actual time, typed into as a user would.

#include "views/framework/DurationEdit.h"

#include "support/TestSupport.h"
#include "views/framework/DialogBase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace qel {
namespace {

class DurationEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        TFrmBase::SetPrompt(&prompt);
        window.resize(300, 80);
        field = new TDurationEdit(&window);
        other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
    }
    void TearDown() override { TFrmBase::SetPrompt(nullptr); }

    // Types the text into the field and leaves it with Tab, as a user would.
    void type(const QString& text) {
        field->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), text);
        other->setFocus();
        QApplication::processEvents();
    }

    test::ScriptedPrompt prompt;
    QWidget window;
    TDurationEdit* field = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DurationEditTest, TypedDurationsAreReadWhenTheFieldIsLeftAndWrittenInWords) {
    const struct {
        const char* typed;
        std::int64_t minutes;
        const char* shown;
    } cases[] = {{"1h 30m", 90, "1 hour 30 minutes"},
                 {"2.5d", 3600, "2 days 12 hours"},
                 {"2w", 20160, "2 weeks"},
                 {"45", 45, "45 minutes"}};
    for (const auto& c : cases) {
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(field->Minutes(), c.minutes) << c.typed;
        EXPECT_EQ(field->currentText(), QString::fromLatin1(c.shown));
    }
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(field->toolTip(), QStringLiteral("Example: 1m or 3h or 2.5d or 2w"));
}

TEST_F(DurationEditTest, TextThatIsNoDurationIsRefusedAndTheValueStays) {
    type(QStringLiteral("3h"));
    type(QStringLiteral("three hours"));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, "Invalid number");
    EXPECT_EQ(field->Minutes(), 180);
    EXPECT_EQ(field->currentText(), QStringLiteral("three hours")) << "left for correcting";
}

TEST_F(DurationEditTest, TheListHighlightsTheNearestPresetAndAPickIsTheValue) {
    field->SetDays(100.0 / 1440.0);
    EXPECT_EQ(field->Minutes(), 100);
    field->showPopup();
    QApplication::processEvents();
    EXPECT_EQ(field->view()->currentIndex().data().toString(), QStringLiteral("2 hours"));
    EXPECT_EQ(field->currentText(), QStringLiteral("1 hour 40 minutes")) << "the field keeps the exact value";
    // A click on "1 day" in the open list.
    const QModelIndex day = field->model()->index(field->findText(QStringLiteral("1 day")), 0);
    field->view()->scrollTo(day);
    QTest::mouseClick(field->view()->viewport(), Qt::LeftButton, {}, field->view()->visualRect(day).center());
    QApplication::processEvents();
    EXPECT_EQ(field->Minutes(), 1440);
    EXPECT_DOUBLE_EQ(field->Days(), 1.0);
}

} // namespace
} // namespace qel
