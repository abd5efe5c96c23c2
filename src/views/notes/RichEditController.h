#pragma once

// The formatting commands of one rich-text field (the main window's note panel, the "Note" page of
// the task dialog, any QTextEdit): bold, italic, underline, the three alignments, bullets, font size
// up and down as actions whose checked states follow the cursor, and the four toolbar lists (font
// name, font size, colour, character set). F5 in the field inserts the date and time.
//
// Actions may be plain QActions (the controller sets their enabled and checked states and runs them
// when triggered) or the command module's TTMActions (the controller installs their execute and
// update handlers, so the command module's idle update keeps them current as well). Every command is
// enabled only while the field exists and is enabled. The field is held weakly: when it is
// destroyed the controller simply has no field.

#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextEdit>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QComboBox;

namespace qel {

class TRichEditController : public QObject {
    Q_OBJECT
public:
    enum class ECommand {
        Bold,
        Italic,
        Underline,
        AlignLeft,
        AlignCenter,
        AlignRight,
        Bullets,
        FontSizeUp,
        FontSizeDown,
        // Only enabled and disabled with the field; whoever binds them gives them their behaviour.
        FontSize,
        FontColor,
        FontName,
        FontDialog,
    };

    // The character set identifiers are those of the rich-text format's "\fcharset" (0 ANSI,
    // 1 default, 2 symbol, 161 Greek ...). The current one is kept in the character format under
    // this property; the RTF writer itself chooses the character sets by the characters.
    static constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;
    static constexpr int kDefaultCharset = 1;
    // The sizes the size list offers, in points.
    static constexpr int kFirstListSize = 5;
    static constexpr int kLastListSize = 44;

    explicit TRichEditController(QObject* parent = nullptr);
    ~TRichEditController() override;
    TRichEditController(const TRichEditController&) = delete;
    TRichEditController& operator=(const TRichEditController&) = delete;

    // Binds the field (nullptr unbinds): the current text attributes get the default character
    // set, cursor and selection changes refresh the commands and lists, and F5 goes to the date
    // stamp.
    void SetField(QTextEdit* field);
    QTextEdit* GetField() const { return m_field.data(); }

    // Binds the action to the command (nullptr leaves the command without an action). The style
    // and alignment commands become checkable.
    void BindCommand(ECommand command, QAction* action);
    QAction* GetCommand(ECommand command) const;

    // The lists: each is filled, shows the value at the cursor, and applies what the user chooses.
    // The font name list may be a QFontComboBox.
    void BindFontNameList(QComboBox* list);
    void BindFontSizeList(QComboBox* list);
    void BindColorList(QComboBox* list);
    void BindCharsetList(QComboBox* list);

    // Whether the commands may run: a field is bound and enabled.
    bool CanFormat() const;

    // The commands.
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    void SetAlignment(Qt::Alignment alignment);
    void ToggleBullets();
    void FontSizeUp();
    // Nothing happens at a size of 1 point or less.
    void FontSizeDown();
    void SetFontName(const QString& name);
    void SetFontSize(double points);
    // No colour: the editor's text colour.
    void SetFontColor(const std::optional<QColor>& color);
    void SetCharset(int charset);
    // The current date (short date format), a blank and the current time (long time format) are
    // placed on the clipboard and pasted at the cursor.
    void InsertDateStamp();

    // The state at the cursor.
    bool IsBold() const;
    bool IsItalic() const;
    bool IsUnderline() const;
    Qt::Alignment GetAlignment() const;
    bool IsBullets() const;
    double GetFontSize() const;
    QString GetFontName() const;
    std::optional<QColor> GetFontColor() const;
    int GetCharset() const;

    // Brings the commands' enabled and checked states and the lists up to date.
    void Refresh();

    // The name the font name list shows for a font ("MS Sans Serif" is "Microsoft Sans Serif").
    static QString DisplayFontName(const QString& name);
    // The date stamp's text for now, as F5 inserts it.
    static QString DateStampText();
    // The character sets the platform knows: identifier and name, in the order the list shows them.
    struct TCharset {
        int id;
        QString name;
    };
    static const std::vector<TCharset>& Charsets();
    // The colours the colour list offers, after "Automatic".
    struct TNamedColor {
        const char* name;
        QColor color;
    };
    static const std::vector<TNamedColor>& ListColors();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TBinding {
        QPointer<QAction> action;
        QMetaObject::Connection triggered;
    };

    void execute(ECommand command);
    bool isChecked(ECommand command) const;
    void refreshCommand(ECommand command);
    void refreshLists();
    void attachListHandlers();
    void detachListHandlers();
    void mergeFormat(const QTextCharFormat& format);
    QTextCharFormat currentFormat() const;
    void unbindAll();

    QPointer<QTextEdit> m_field;
    std::vector<QMetaObject::Connection> m_fieldConnections;
    std::map<ECommand, TBinding> m_commands;
    QPointer<QComboBox> m_fontNames;
    QPointer<QComboBox> m_fontSizes;
    QPointer<QComboBox> m_colors;
    QPointer<QComboBox> m_charsets;
    std::vector<QMetaObject::Connection> m_listConnections;
    bool m_refreshing = false;
};

} // namespace qel
