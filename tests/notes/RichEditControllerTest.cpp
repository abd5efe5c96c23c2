// The formatting commands of a field: toolbar clicks change what the selection shows, the checked
// states follow the cursor, the lists show and apply, F5 stamps the date and time.

#include "views/notes/RichEditController.h"

#include "NoteTestSupport.h"
#include "support/TestSupport.h"
#include "views/framework/TMAction.h"
#include "views/notes/RichTextDocument.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace qel::test {
namespace {

using E = TRichEditController::ECommand;

// A window with a toolbar of the commands, the four lists and the field.
class RichEditTest : public ::testing::Test {
protected:
    // The commands are bound and the field and four lists are handed to the controller before the
    // window is shown. Waiting until the window is active lets the final setFocus give the field
    // the keyboard focus that the key clicks below rely on.
    RichEditTest() {
        guiApplication();
        auto* layout = new QVBoxLayout(&window);
        bar = new QToolBar(&window);
        field = new QTextEdit(&window);
        layout->addWidget(bar);
        // The loop writes each new combo box through a pointer to its member, so names, sizes,
        // colors and charsets are created and laid out in that order, all above the field.
        for (QComboBox** list : {&names, &sizes, &colors, &charsets}) {
            *list = new QComboBox(&window);
            layout->addWidget(*list);
        }
        // Only the font-name list is editable; ChoosingFromTheListsAppliesToTheSelection types a
        // family name into its line edit.
        names->setEditable(true);
        layout->addWidget(field);
        const std::pair<E, const char*> commands[] = {
            {E::Bold, "Bold"},
            {E::Italic, "Italic"},
            {E::Underline, "Underline"},
            {E::AlignLeft, "Align Left"},
            {E::AlignCenter, "Align Center"},
            {E::AlignRight, "Align Right"},
            {E::Bullets, "Bullets"},
            {E::FontSizeUp, "Font Size Up"},
            {E::FontSizeDown, "Font Size Down"},
            {E::FontDialog, "Font"},
        };
        // Each caption becomes a toolbar button. The action is stored in actions under its
        // command, so click and checked can find it, and BindCommand hands the same action to the
        // controller.
        for (const auto& [command, caption] : commands) {
            QAction* action = bar->addAction(QLatin1String(caption));
            actions[command] = action;
            controller.BindCommand(command, action);
        }
        controller.SetField(field);
        controller.BindFontNameList(names);
        controller.BindFontSizeList(sizes);
        controller.BindColorList(colors);
        controller.BindCharsetList(charsets);
        window.resize(600, 400);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }

    // Fails the test when the toolbar has no button for the action or the action is disabled, so a
    // disabled command is reported instead of becoming a click that does nothing.
    void click(E command) {
        QWidget* button = bar->widgetForAction(actions.at(command));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(actions.at(command)->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Putting the cursor at the start makes every case begin from the same position, whatever
    // loadRtf left behind.
    void load(const std::string& rtf) {
        loadRtf(*field->document(), rtf);
        field->moveCursor(QTextCursor::Start);
    }
    // Selects the first occurrence of the text as shift and arrow keys would.
    void select(const QString& text) {
        // The offset comes from the plain text, where a paragraph break is one character. For
        // example, "words" in "plain words here" is at 6, giving six Right presses and then five
        // Shift+Right presses after Ctrl+Home.
        const int at = field->toPlainText().indexOf(text);
        ASSERT_GE(at, 0) << text.toStdString();
        QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < at; ++i)
            QTest::keyClick(field, Qt::Key_Right);
        for (int i = 0; i < text.size(); ++i)
            QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
    }
    // shown, blockOf and checked only read state: the format and block that findShown reports for
    // the text, and the check state the controller has set on the action.
    QTextCharFormat shown(const QString& text) const { return findShown(*field->document(), text).format; }
    QTextBlock blockOf(const QString& text) const { return findShown(*field->document(), text).block; }
    bool checked(E command) const { return actions.at(command)->isChecked(); }

    // The application object comes before every widget.
    QApplication& app = guiApplication();
    QWidget window;
    QToolBar* bar = nullptr;
    QTextEdit* field = nullptr;
    QComboBox* names = nullptr;
    QComboBox* sizes = nullptr;
    QComboBox* colors = nullptr;
    QComboBox* charsets = nullptr;
    // Holds every bound command's action. click and checked use at, which throws for a command
    // missing from the table in the constructor.
    std::map<E, QAction*> actions;
    // Declared after the widgets, so it is destroyed before the window and the widgets it was
    // bound to.
    TRichEditController controller;
};

// There are three paragraphs. "plain words here" uses f0 at \fs20, which is 10 pt because RTF
// sizes are in half-points. The centred bold title is \fs32, so 16 pt. "sans red" uses f1 at \fs24
// (12 pt) with colour 1 of the table, the red entry. ListsShowTheTextAtTheCursorWithoutWritingBack
// expects exactly these values.
const char* const kNote = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 MS Sans Serif;}}"
                          "{\\colortbl ;\\red255\\green0\\blue0;}"
                          "\\pard\\f0\\fs20 plain words here\\par"
                          "\\pard\\qc\\b\\fs32 big title\\b0\\par"
                          "\\pard\\f1\\fs24\\cf1 sans red\\cf0\\par}";

// Each case reloads the note, so the previous style cannot carry over. It then checks three
// things: the click styles only the selected "words" and not the neighbouring "plain", the check
// state follows the cursor, and a second click on the styled selection removes the style again.
TEST_F(RichEditTest, StyleCommandsToggleTheSelectionAndShowItsState) {
    struct Case {
        E command;
        std::function<bool(const QTextCharFormat&)> shows;
    };
    const Case cases[] = {
        {E::Bold, [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }},
        {E::Italic, [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {E::Underline, [](const QTextCharFormat& f) { return f.fontUnderline(); }},
    };
    for (const Case& c : cases) {
        load(kNote);
        select(QStringLiteral("words"));
        EXPECT_FALSE(checked(c.command));
        click(c.command);
        EXPECT_TRUE(c.shows(shown(QStringLiteral("words"))));
        EXPECT_FALSE(c.shows(shown(QStringLiteral("plain"))));
        EXPECT_TRUE(checked(c.command));
        // The cursor elsewhere: the state of the text there.
        QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
        // One Right press from the start puts the cursor after the "p" of "plain", which is
        // unstyled, so the action has to uncheck.
        QTest::keyClick(field, Qt::Key_Right);
        EXPECT_FALSE(checked(c.command));
        select(QStringLiteral("words"));
        EXPECT_TRUE(checked(c.command));
        // The whole selection now carries the style, so this click is expected to remove it rather
        // than apply it again.
        click(c.command);
        EXPECT_FALSE(c.shows(shown(QStringLiteral("words"))));
        EXPECT_FALSE(checked(c.command));
    }
}

// All cases work on the first paragraph in turn, so each click has to replace the previous
// alignment. Right comes first so that the very first click changes the loaded left alignment.
TEST_F(RichEditTest, AlignmentCommandsSetTheParagraphAndOneOfThemIsChecked) {
    struct Case {
        E command;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {E::AlignRight, Qt::AlignRight}, {E::AlignCenter, Qt::AlignHCenter}, {E::AlignLeft, Qt::AlignLeft}};
    load(kNote);
    // The first paragraph carries no \qc, so with the cursor at the start "Align Left" is the
    // checked one.
    EXPECT_TRUE(checked(E::AlignLeft));
    for (const Case& c : cases) {
        click(c.command);
        // The mask keeps only the horizontal bits, so any vertical flags on the block cannot fail
        // the comparison.
        EXPECT_EQ(blockOf(QStringLiteral("plain")).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  c.alignment);
        // Exactly one of the three alignment actions may be checked, and it is the one just
        // clicked.
        for (E other : {E::AlignLeft, E::AlignCenter, E::AlignRight})
            EXPECT_EQ(checked(other), other == c.command);
    }
    // The centred title checks "Align Center" when the cursor goes there.
    QTest::keyClick(field, Qt::Key_Down);
    // The title paragraph is loaded with \qc and \b, so both its centring and its bold show in the
    // actions.
    EXPECT_TRUE(checked(E::AlignCenter));
    EXPECT_TRUE(checked(E::Bold));
}

TEST_F(RichEditTest, BulletsToggleTheSelectedParagraphsAsOneDiscList) {
    load(kNote);
    // The "\n" matches the paragraph break as toPlainText shows it, so the selection runs from
    // "plain" across the break into "big" and touches two paragraphs.
    select(QStringLiteral("plain words here\nbig"));
    click(E::Bullets);
    const QTextBlock first = blockOf(QStringLiteral("plain"));
    const QTextBlock second = blockOf(QStringLiteral("title"));
    ASSERT_NE(first.textList(), nullptr);
    EXPECT_EQ(first.textList(), second.textList());
    EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDisc);
    // The third paragraph lies outside the selection and must stay out of the list.
    EXPECT_EQ(blockOf(QStringLiteral("sans")).textList(), nullptr);
    EXPECT_TRUE(checked(E::Bullets));
    // richTextOf converts the document back to the model; paragraphs[1] is the title, and it must
    // carry the bullet flag.
    EXPECT_TRUE(richTextOf(*field->document()).paragraphs[1].bullet);

    // The same click on paragraphs that already form a list takes both of them out of it.
    click(E::Bullets);
    EXPECT_EQ(blockOf(QStringLiteral("plain")).textList(), nullptr);
    EXPECT_EQ(blockOf(QStringLiteral("title")).textList(), nullptr);
    EXPECT_FALSE(checked(E::Bullets));
}

TEST_F(RichEditTest, FontSizeUpAndDownStopAtOnePoint) {
    // \fs4 is 2 pt, which GetFontSize reports. Up goes to 3, two downs go to 2 and then 1, and the
    // third down stays at 1.
    load("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs4 tiny\\par}");
    select(QStringLiteral("tiny"));
    EXPECT_EQ(controller.GetFontSize(), 2);
    click(E::FontSizeUp);
    EXPECT_EQ(shown(QStringLiteral("tiny")).fontPointSize(), 3);
    click(E::FontSizeDown);
    click(E::FontSizeDown);
    EXPECT_EQ(shown(QStringLiteral("tiny")).fontPointSize(), 1);
    click(E::FontSizeDown);
    EXPECT_EQ(shown(QStringLiteral("tiny")).fontPointSize(), 1);
    EXPECT_EQ(controller.GetFontSize(), 1);
}

TEST_F(RichEditTest, ListsShowTheTextAtTheCursorWithoutWritingBack) {
    // The size list holds 40 entries, with 5 first and 44 last; the colour list starts with
    // "Automatic".
    ASSERT_EQ(sizes->count(), 40);
    EXPECT_EQ(sizes->itemText(0), QStringLiteral("5"));
    EXPECT_EQ(sizes->itemText(39), QStringLiteral("44"));
    EXPECT_EQ(colors->itemText(0), QStringLiteral("Automatic"));
    EXPECT_NE(charsets->findText(QStringLiteral("Cyrillic")), -1);
    // The Cyrillic entry carries its charset number as item data, which is what currentData reads
    // below.
    EXPECT_EQ(charsets->itemData(charsets->findText(QStringLiteral("Cyrillic"))).toInt(), 204);

    load(kNote);
    // The RTF taken before moving the cursor shows, at the end, that updating the lists wrote
    // nothing back into the document.
    const std::string before = rtfOf(*field->document());
    struct Case {
        const char* at;
        const char* name;
        const char* size;
        const char* color;
    };
    const Case cases[] = {
        {"words", "Arial", "10", "Automatic"},
        {"title", "Arial", "16", "Automatic"},
        {"red", "Microsoft Sans Serif", "12", "Red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        select(QLatin1String(c.at));
        EXPECT_EQ(names->currentText(), QLatin1String(c.name));
        EXPECT_EQ(sizes->currentText(), QLatin1String(c.size));
        EXPECT_EQ(colors->currentText(), QLatin1String(c.color));
        // Every case expects the charset list to sit on the controller's default charset.
        EXPECT_EQ(charsets->currentData().toInt(), TRichEditController::kDefaultCharset);
    }
    EXPECT_EQ(rtfOf(*field->document()), before);
}

TEST_F(RichEditTest, ChoosingFromTheListsAppliesToTheSelection) {
    load(kNote);
    select(QStringLiteral("words"));
    sizes->setFocus();
    // The Down key moves the size list from the shown 10 to the next item, 11. Only the selected
    // "words" changes, and "plain" keeps 10.
    QTest::keyClick(sizes, Qt::Key_Down); // 10 -> 11
    EXPECT_EQ(shown(QStringLiteral("words")).fontPointSize(), 11);
    EXPECT_EQ(shown(QStringLiteral("plain")).fontPointSize(), 10);

    colors->setFocus();
    colors->setCurrentIndex(colors->findText(QStringLiteral("Blue")));
    EXPECT_EQ(shown(QStringLiteral("words")).foreground().color(), QColor(0, 0, 255));
    // Index 0 is "Automatic", which removes the foreground property instead of setting a colour.
    colors->setCurrentIndex(0);
    EXPECT_FALSE(shown(QStringLiteral("words")).hasProperty(QTextFormat::ForegroundBrush));

    names->setFocus();
    // Selecting the whole line edit first makes the typing replace the shown name, and Return
    // commits it.
    names->lineEdit()->selectAll();
    QTest::keyClicks(names, QStringLiteral("Courier"));
    QTest::keyClick(names, Qt::Key_Return);
    EXPECT_EQ(shown(QStringLiteral("words")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Courier")});
    EXPECT_EQ(shown(QStringLiteral("plain")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Arial")});
}

TEST_F(RichEditTest, CommandsAreEnabledOnlyWithAnEnabledField) {
    for (const auto& [command, action] : actions)
        EXPECT_TRUE(action->isEnabled());
    // Disabling the field disables every bound action and the size list; enabling the field again
    // brings the actions back.
    field->setEnabled(false);
    for (const auto& [command, action] : actions)
        EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(sizes->isEnabled());
    field->setEnabled(true);
    EXPECT_TRUE(actions.at(E::Bold)->isEnabled());
    delete field;
    // Clearing the fixture member keeps it from pointing to the deleted widget.
    field = nullptr;
    // Processing events lets queued handling of the deletion run before the controller is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.GetField(), nullptr);
    for (const auto& [command, action] : actions)
        EXPECT_FALSE(action->isEnabled());
}

TEST_F(RichEditTest, F5StampsDateAndTimeThroughTheClipboard) {
    // With the clock and the format settings pinned, the stamp text is fixed: day/month/year, then
    // hours, minutes and seconds with two digits each.
    ScopedClock clock(at(2024, 5, 15, 9, 7, 3));
    ScopedFormatSettings formats;
    load("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Called: \\par}");
    // End puts the cursor after "Called: ", so the stamp is appended to the line.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Called: 15/05/2024 09:07:03"));
    // The stamp is inserted by way of the clipboard, which keeps holding it afterwards.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("15/05/2024 09:07:03"));

    // With Shift, Ctrl or Alt F5 is not the stamp.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    for (Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
        QTest::keyClick(field, Qt::Key_F5, modifier);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Called: 15/05/2024 09:07:03"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// This uses a TTMAction with no toolbar. Before a field is set the action is disabled. Once the
// field is set it is enabled and checkable, and trigger runs the bound Bold handler. Binding
// nullptr for the command removes that handler again.
TEST(RichEditCommand, CommandModuleActionsGetHandlersAndFollowTheField) {
    guiApplication();
    QTextEdit field;
    TTMAction bold;
    TRichEditController controller;
    controller.BindCommand(E::Bold, &bold);
    // The action's enabled state is read only after Update refreshes it.
    bold.Update();
    EXPECT_FALSE(bold.isEnabled());
    controller.SetField(&field);
    bold.Update();
    EXPECT_TRUE(bold.isEnabled());
    EXPECT_TRUE(bold.isCheckable());
    field.setPlainText(QStringLiteral("text"));
    field.selectAll();
    bold.trigger();
    EXPECT_EQ(findShown(*field.document(), QStringLiteral("text")).format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(bold.isChecked());
    controller.BindCommand(E::Bold, nullptr);
    EXPECT_FALSE(bold.HasExecuteHandler());
}

} // namespace
} // namespace qel::test
