// The resource views without the main window: the item models checked by Qt's model tester, the
// grid's texts, the FTP file name field typed into, and the controllers' refusals.

#include "database/TMFacade.h"
#include "model/TMAssignment.h"
#include "support/ModelTesterLog.h"
#include "support/TestSupport.h"
#include "views/framework/DialogBase.h"
#include "views/resources/AssignmentList.h"
#include "views/resources/ResourceDialog.h"
#include "views/resources/ResourceGrid.h"
#include "views/resources/TMResourceViewController.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

// Each test builds its own facade and scripted prompt. The constructor hands the prompt both to
// the facade and to the static TFrmBase hook. The destructor clears both again, so that no later
// test is left holding a pointer to a prompt that has been destroyed.
class ResourceViewTest : public ::testing::Test {
protected:
    ResourceViewTest() {
        facade.SetPrompt(&prompt);
        TFrmBase::SetPrompt(&prompt);
    }
    ~ResourceViewTest() override {
        TFrmBase::SetPrompt(nullptr);
        facade.SetPrompt(nullptr);
    }

    // The resource is created and filled, and only then announced through NotifyResourceAdded. The
    // tests count rows and read cells only after that call, so a resource made with NewResource
    // alone is not expected to appear in a view.
    ITMResource& addResource(const std::string& name, const std::string& email) {
        ITMResourceManager& resources = *facade.GetResourceManager();
        ITMResource& resource = resources.NewResource();
        resource.SetName(name);
        resource.SetEMail(email);
        resources.NotifyResourceAdded(resource);
        return resource;
    }

    TTMFacade facade;
    ScriptedPrompt prompt;
};

TEST_F(ResourceViewTest, TheGridModelFollowsTheResourceManagerAndPassesTheModelTester) {
    TTMResourceViewController controller;
    controller.SetFacade(&facade);
    TTMResourceGridModel& model = controller.GetModel();
    // The log is created before the tester and the tester is attached before any row exists. That
    // way every insert, change and removal below is checked, and whatever is reported ends up in
    // log.failures(), which the test requires to be empty at the end.
    ModelTesterLog log;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    addResource("Ann", "ann@example.org");
    // The markup in the name checks that the cell hands back the raw text unchanged rather than
    // interpreting it.
    ITMResource& bob = addResource("<b>Bob</b>", "bob@example.org");
    bob.SetDepartment("Sales");
    // The department is set after the resource was announced, so the change has to be announced
    // separately before row 1 is expected to show "Sales".
    facade.GetResourceManager()->NotifyResourceChanged(bob);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 7);
    const char* const captions[] = {"Name",      "E-Mail",    "Address",   "Phone",
                                    "Job Title", "File Name", "Department"};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString().toStdString(), captions[column]);
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::Alignment(Qt::AlignCenter));
    }
    EXPECT_EQ(model.index(1, rcName).data().toString(), QStringLiteral("<b>Bob</b>"));
    EXPECT_EQ(model.index(1, rcDepartment).data().toString(), QStringLiteral("Sales"));
    // E-mail cells carry an underlined font; the test checks the FontRole of row 0.
    EXPECT_TRUE(model.index(0, rcEMail).data(Qt::FontRole).value<QFont>().underline()) << "drawn as a link";
    EXPECT_EQ(model.FooterText(rcName), QStringLiteral("Count: 2"));
    // Removing row 0 (Ann) must shrink the model from 2 rows to 1 and update the footer count to
    // match.
    facade.GetResourceManager()->DeleteResource(0);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.FooterText(rcName), QStringLiteral("Count: 1"));
    // Google Test evaluates the streamed message only when the expectation fails, so front() is
    // never called on an empty list.
    EXPECT_TRUE(log.failures().empty()) << log.failures().front();
}

// The link keeps the surrounding quotes and the angle brackets as they are, and encodes each blank
// separately. For example, the two blanks in "Ann  Lee" become "%20%20", not a single one.
TEST_F(ResourceViewTest, TheMailLinkReplacesEveryBlankOfTheName) {
    struct Case {
        std::string name;
        std::string email;
        const char* link;
    };
    const Case cases[] = {
        {"Ann", "ann@example.org", "\"mailto:Ann<ann@example.org>\""},
        {"Ann  Lee", "al@example.org", "\"mailto:Ann%20%20Lee<al@example.org>\""},
    };
    for (const Case& c : cases) {
        // All cases share one facade, so earlier resources stay in the manager; MailLinkText is
        // given the resource itself, so they do not affect the result.
        ITMResource& resource = addResource(c.name, c.email);
        EXPECT_EQ(TTMResourceViewController::MailLinkText(resource).toStdString(), c.link);
    }
}

// Each case is typed key by key rather than set, so it checks what the field keeps from
// keystrokes. Letters are lowered, as in "Team_List2" becoming "team_list2", and every other
// character is dropped, as in "x/y-z" becoming "xyz". An underscore and digits at the start, as in
// "_09", are kept.
TEST_F(ResourceViewTest, TheFtpFileNameTakesLettersDigitsAndUnderscoresInLowerCase) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"Team_List2", "team_list2"}, {"my.page", "mypage"}, {"a b", "ab"}, {"x/y-z", "xyz"}, {"_09", "_09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh data object and dialog per case keep text from earlier cases out of the field.
        TResourceDataObject data;
        TFrmResource dialog(nullptr, TFrmBaseEdit::EMode::New, data);
        QLineEdit& field = dialog.GetFtpFileNameEdit();
        field.setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(&field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field.text().toStdString(), c.kept);
    }
}

TEST_F(ResourceViewTest, TheDialogShowsItsTextsAndCopiesTheSevenFieldsOnlyOnOk) {
    TResourceDataObject data;
    data.Name = "Ann";
    data.EMail = "ann@example.org";
    data.Department = "R&D";
    // The dialog is given `data` and edits it; the mode decides the caption "Edit Resource".
    TFrmResource dialog(nullptr, TFrmBaseEdit::EMode::Edit, data);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Resource"));
    // The note label is found by its object name, and its text is compared word for word, as the
    // dialog shows it.
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("LabelFtpFileNameNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(),
              QStringLiteral("Using this field to setting name of file with To-Do lists of the resource"));
    // The department combo starts with the department from the data object.
    EXPECT_EQ(dialog.GetDepartmentCombo().currentText(), QStringLiteral("R&D"));
    dialog.GetPhoneEdit().setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(&dialog.GetPhoneEdit(), "555");
    // Typing "555" only changes the edit; the data object still has an empty phone until Ok.
    EXPECT_EQ(data.Phone, "") << "nothing is copied before Ok";
    // Ok accepts the dialog and writes the fields back. Name and Department keep their starting
    // values, which shows that the untouched fields come back unchanged along with the typed
    // phone.
    dialog.Ok();
    EXPECT_TRUE(dialog.IsAccepted());
    EXPECT_EQ(data.Phone, "555");
    EXPECT_EQ(data.Name, "Ann");
    EXPECT_EQ(data.Department, "R&D");
}

TEST_F(ResourceViewTest, TheAssignmentModelPassesTheModelTesterAndToggleWithoutARowDoesNothing) {
    // The task needs no category here; the assignment controller only needs it as the current
    // task.
    ITMTask& task = facade.GetTaskManager()->NewTask();
    task.SetName("t");
    TTMAssignmentListController controller;
    controller.SetFacade(&facade);
    // The selection model must be handed to the controller, because ToggleAssignment acts on the
    // row that this model marks as current.
    QItemSelectionModel selection(&controller.GetModel());
    controller.SetSelectionModel(&selection);
    ModelTesterLog log;
    QAbstractItemModelTester tester(&controller.GetModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    ITMResource& bob = addResource("bob", "b@x.org");
    addResource("Al", "a@x.org");
    controller.SetCurrentTask(&task);
    // Rows are ordered by name, so "Al" is in row 0 although it was added after "bob"; column 1
    // holds the name.
    EXPECT_EQ(controller.GetModel().index(0, 1).data().toString(), QStringLiteral("Al"));
    // No row is current yet, so the toggle must not create an assignment.
    controller.ToggleAssignment();
    EXPECT_EQ(facade.GetAssignmentManager()->GetCount(), 0) << "no focused row";
    // IndexOfResource maps bob's id to his row, which is row 1 after sorting; making it current is
    // what the next toggle acts on.
    selection.setCurrentIndex(controller.GetModel().IndexOfResource(bob.GetId()),
                              QItemSelectionModel::ClearAndSelect);
    controller.ToggleAssignment();
    EXPECT_TRUE(facade.GetAssignmentManager()->IsAssigned(&task, &bob));
    // Column 0 carries the check state for the current task.
    EXPECT_EQ(controller.GetModel().index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(controller.GetFocusedResource(), &bob) << "the focus stays on the toggled row";
    // With no current task, every row reads as unchecked, even bob's, whose assignment still
    // exists.
    controller.SetCurrentTask(nullptr);
    EXPECT_EQ(controller.GetModel().index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(log.failures().empty()) << log.failures().front();
}

} // namespace
} // namespace qel::test
