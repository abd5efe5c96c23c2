/*
 * Tests the system clipboard wrapper, which stores byte blocks under a MIME type built from a
 * format name, and uses it to carry tasks from one facade to another. A second facade pastes from
 * the same clipboard into its own category. The message prompt is driven through real modal
 * message boxes, which a queued timer answers because Ask and Tell block until a button is
 * pressed.
 */
#include "database/TMFacade.h"
#include "views/framework/TMMessagePrompt.h"
#include "views/framework/TMSystemClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(TTMSystemClipboardTest, BlocksTravelUnderTheNamedMimeType) {
    TTMSystemClipboard clipboard;
    EXPECT_EQ(TTMSystemClipboard::MimeType("Qel Taskpad Data"),
              QStringLiteral("application/x-qt-windows-mime;value=\"Qel Taskpad Data\""));
    // The bytes 0 and 255 check that binary data comes back unchanged, not cut at a zero byte.
    clipboard.SetData("Qel Taskpad Data", {1, 2, 0, 255});
    EXPECT_TRUE(clipboard.HasFormat("Qel Taskpad Data"));
    EXPECT_FALSE(clipboard.HasFormat("Other"));
    EXPECT_EQ(clipboard.GetData("Qel Taskpad Data"), (std::vector<std::uint8_t>{1, 2, 0, 255}));
    EXPECT_TRUE(
        QApplication::clipboard()->mimeData()->hasFormat(TTMSystemClipboard::MimeType("Qel Taskpad Data")));

    // Plain text replaces the whole clipboard content, so the named format disappears and GetData
    // gives an empty vector.
    QApplication::clipboard()->setText(QStringLiteral("plain text"));
    EXPECT_FALSE(clipboard.HasFormat("Qel Taskpad Data"));
    EXPECT_TRUE(clipboard.GetData("Qel Taskpad Data").empty());
}

TEST(TTMSystemClipboardTest, TasksCopiedInOneDatabasePasteIntoAnother) {
    TTMSystemClipboard clipboard;
    // Each facade has its own memory stream, so the task reaches the target only through the
    // shared clipboard.
    TTMFacade source;
    source.SetClipboard(&clipboard);
    source.SetStream(std::make_unique<TMemoryStream>());
    ITMTask& task = source.GetTaskManager()->NewTask();
    task.SetName("Write the report");
    task.SetCategory(&source.GetCategoryManager()->GetByIndex(1));
    source.GetTaskManager()->NotifyTaskAdded(task);
    source.CopyTasksToClipboard({&task});

    TTMFacade target;
    target.SetClipboard(&clipboard);
    target.SetStream(std::make_unique<TMemoryStream>());
    ASSERT_TRUE(target.CanPasteTasks());
    TTaskRefList pasted;
    target.PasteTasksFromClipboard(&target.GetCategoryManager()->GetByIndex(1), pasted);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->GetName(), "Write the report");
}

// Presses a button of the message box that is about to show.
void answerNextBox(QMessageBox::StandardButton button, QString* text) {
    // A zero-delay timer fires once the modal box's own event loop runs, so this must be set up
    // before Ask or Tell is called. ASSERT_NE inside the lambda leaves only the lambda.
    QTimer::singleShot(0, [button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *text = box->text();
        box->button(button)->click();
    });
}

TEST(TTMMessagePromptTest, AsksWithYesAndNoAndShowsLineBreaks) {
    TTMMessagePrompt prompt;
    QString shown;
    answerNextBox(QMessageBox::Yes, &shown);
    EXPECT_TRUE(prompt.Ask("Are you sure you want to delete this task?\r'Plan'"));
    // The carriage return in the question is shown as a line feed.
    EXPECT_EQ(shown, QStringLiteral("Are you sure you want to delete this task?\n'Plan'"));
    answerNextBox(QMessageBox::No, &shown);
    EXPECT_FALSE(prompt.Ask("Delete?"));
    answerNextBox(QMessageBox::Ok, &shown);
    prompt.Tell(EMessageKind::Error, "Error while reading file.");
    EXPECT_EQ(shown, QStringLiteral("Error while reading file."));
}

} // namespace
} // namespace qel
