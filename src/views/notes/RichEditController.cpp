/*
 * Links one QTextEdit's character and block formats to bound actions and up to four combo boxes.
 * The field's cursor, selection and format signals call Refresh. Refresh updates each bound action
 * (a TTMAction through its Update, a plain QAction directly), then sets the lists to the values at
 * the cursor. The list handlers are detached while the lists are set, so showing a value never
 * applies it to the text. Commands run through execute or the public setters, which change the
 * field, mostly by merging a format, and refresh afterwards. An event filter on the field sends F5
 * to the date stamp and refreshes when the field is enabled or disabled.
 */
#include "views/notes/RichEditController.h"

#include "base/Clock.h"
#include "base/FormatSettings.h"
#include "richtext/RichText.h"
#include "views/framework/TMAction.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

namespace qel {
namespace {

// Refresh visits exactly these commands, so a new ECommand must be added here or its bound action
// is never refreshed by Refresh.
constexpr TRichEditController::ECommand kAllCommands[] = {
    TRichEditController::ECommand::Bold,         TRichEditController::ECommand::Italic,
    TRichEditController::ECommand::Underline,    TRichEditController::ECommand::AlignLeft,
    TRichEditController::ECommand::AlignCenter,  TRichEditController::ECommand::AlignRight,
    TRichEditController::ECommand::Bullets,      TRichEditController::ECommand::FontSizeUp,
    TRichEditController::ECommand::FontSizeDown, TRichEditController::ECommand::FontSize,
    TRichEditController::ECommand::FontColor,    TRichEditController::ECommand::FontName,
    TRichEditController::ECommand::FontDialog,
};

// BindCommand makes these actions checkable, and refreshing sets their checked state from
// isChecked.
bool isCheckable(TRichEditController::ECommand command) {
    using E = TRichEditController::ECommand;
    switch (command) {
    case E::Bold:
    case E::Italic:
    case E::Underline:
    case E::AlignLeft:
    case E::AlignCenter:
    case E::AlignRight:
    case E::Bullets:
        return true;
    default:
        return false;
    }
}

// Only enabled with the field: nothing to run here.
bool isEnableOnly(TRichEditController::ECommand command) {
    using E = TRichEditController::ECommand;
    // A plain QAction for one of these gets no triggered connection in BindCommand, and execute's
    // default case ignores them too.
    return command == E::FontSize || command == E::FontColor || command == E::FontName ||
           command == E::FontDialog;
}

// Sizes keep to what a note can store (half points).
constexpr double kMaxPoints = rtf::kMaxHalfPoints / 2.0;

// An invalid QColor, as for the "Automatic" entry, gives a transparent 12 by 12 swatch.
QIcon swatch(const QColor& color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    return QIcon(pixmap);
}

} // namespace

TRichEditController::TRichEditController(QObject* parent) : QObject(parent) {}

// Disconnects every lambda that captures this and removes the TTMActions' handlers before the
// controller is gone.
TRichEditController::~TRichEditController() {
    unbindAll();
}

// Only connections and the event filter are removed; m_field and the list pointers keep their
// values.
void TRichEditController::unbindAll() {
    detachListHandlers();
    for (auto& [command, binding] : m_commands) {
        QObject::disconnect(binding.triggered);
        if (auto* tm = qobject_cast<TTMAction*>(binding.action.data()))
            tm->Unbind(this);
    }
    m_commands.clear();
    for (const QMetaObject::Connection& connection : m_fieldConnections)
        QObject::disconnect(connection);
    m_fieldConnections.clear();
    if (m_field)
        m_field->removeEventFilter(this);
}

// --- binding ---

void TRichEditController::SetField(QTextEdit* field) {
    // Binding the same field again returns here, so its connections are never doubled.
    if (field == m_field)
        return;
    // The old field's connections and filter go first, so it no longer refreshes this controller.
    for (const QMetaObject::Connection& connection : m_fieldConnections)
        QObject::disconnect(connection);
    m_fieldConnections.clear();
    if (m_field)
        m_field->removeEventFilter(this);
    m_field = field;
    if (field) {
        // The charset property is merged into the typing attributes, so text typed next carries
        // kCharsetProperty before the user picks a set.
        QTextCharFormat charset;
        charset.setProperty(kCharsetProperty, kDefaultCharset);
        field->mergeCurrentCharFormat(charset);
        field->installEventFilter(this);
        const auto refresh = [this] { Refresh(); };
        m_fieldConnections.push_back(connect(field, &QTextEdit::cursorPositionChanged, this, refresh));
        m_fieldConnections.push_back(connect(field, &QTextEdit::selectionChanged, this, refresh));
        m_fieldConnections.push_back(connect(field, &QTextEdit::currentCharFormatChanged, this, refresh));
        // The field going away leaves the commands disabled.
        m_fieldConnections.push_back(connect(field, &QObject::destroyed, this, [this, refresh] {
            // Queued so the refresh runs after destruction has finished, when the QPointer m_field
            // reads null and CanFormat is false.
            QMetaObject::invokeMethod(this, refresh, Qt::QueuedConnection);
        }));
    }
    // Runs on unbinding too, so the actions become disabled and the lists show the empty state.
    Refresh();
}

void TRichEditController::BindCommand(ECommand command, QAction* action) {
    // Rebinding drops the old triggered connection and TTMAction handlers, so one trigger never
    // runs the command twice.
    if (auto it = m_commands.find(command); it != m_commands.end()) {
        QObject::disconnect(it->second.triggered);
        if (auto* tm = qobject_cast<TTMAction*>(it->second.action.data()))
            tm->Unbind(this);
        m_commands.erase(it);
    }
    // A null action leaves the command unbound; refreshCommand then skips it.
    if (!action)
        return;
    TBinding binding;
    binding.action = action;
    if (isCheckable(command))
        action->setCheckable(true);
    if (auto* tm = qobject_cast<TTMAction*>(action)) {
        // The command module runs these: the update step after its own conditions, the execute
        // step when the command is triggered.
        tm->Bind(
            this,
            [this, command](TTMAction& a) {
                a.setEnabled(CanFormat());
                if (isCheckable(command))
                    a.setChecked(CanFormat() && isChecked(command));
            },
            [this, command](TTMAction&) { execute(command); });
    } else if (!isEnableOnly(command)) {
        // Enable-only commands get no connection here, so the binder's own handler is the only
        // one. A TTMAction binds execute even for them, where it does nothing.
        binding.triggered = connect(action, &QAction::triggered, this, [this, command] { execute(command); });
    }
    // The QPointer in the binding lets refreshCommand skip an action that was deleted since.
    m_commands[command] = binding;
    // The new action gets its enabled and checked state at once.
    refreshCommand(command);
}

// Returns nullptr both for an unbound command and for a bound action that has been destroyed.
QAction* TRichEditController::GetCommand(ECommand command) const {
    const auto it = m_commands.find(command);
    return it == m_commands.end() ? nullptr : it->second.action.data();
}

// Each Bind*List detaches all list handlers before changing a list. Otherwise filling a list would
// apply a value: adding 5 to an empty size list makes it current and would merge 5 pt into the
// text.
void TRichEditController::BindFontNameList(QComboBox* list) {
    detachListHandlers();
    m_fontNames = list;
    attachListHandlers();
    refreshLists();
}

void TRichEditController::BindFontSizeList(QComboBox* list) {
    detachListHandlers();
    m_fontSizes = list;
    if (list) {
        list->clear();
        // Adds sizes 5 to 44, 40 entries, each carrying its size as item data, which refreshLists
        // looks up with findData.
        for (int size = kFirstListSize; size <= kLastListSize; ++size)
            list->addItem(QString::number(size), size);
    }
    attachListHandlers();
    refreshLists();
}

void TRichEditController::BindColorList(QComboBox* list) {
    detachListHandlers();
    m_colors = list;
    if (list) {
        list->clear();
        // Entry 0 is "Automatic" with an invalid QColor. The handler maps it to nullopt, and
        // refreshLists selects it when the text has no colour.
        list->addItem(swatch({}), tr("Automatic"), QColor());
        for (const TNamedColor& entry : ListColors())
            list->addItem(swatch(entry.color), QLatin1String(entry.name), entry.color);
    }
    attachListHandlers();
    refreshLists();
}

void TRichEditController::BindCharsetList(QComboBox* list) {
    detachListHandlers();
    m_charsets = list;
    if (list) {
        list->clear();
        // The item data is the charset id, which SetCharset receives and refreshLists finds with
        // findData.
        for (const TCharset& charset : Charsets())
            list->addItem(charset.name, charset.id);
    }
    attachListHandlers();
    refreshLists();
}

// The lists apply only what the user chooses: their handlers are detached while the lists are
// brought up to date from the cursor.
void TRichEditController::attachListHandlers() {
    // Every attach follows a detach, so m_listConnections holds at most one connection per list.
    if (m_fontNames)
        m_listConnections.push_back(
            connect(m_fontNames, &QComboBox::textActivated, this, [this](const QString& name) {
                // textActivated fires only on a user choice. The display name is mapped back to
                // "MS Sans Serif", the reverse of DisplayFontName.
                SetFontName(name == QLatin1String("Microsoft Sans Serif") ? QStringLiteral("MS Sans Serif")
                                                                          : name);
            }));
    if (m_fontSizes)
        m_listConnections.push_back(
            connect(m_fontSizes, &QComboBox::currentIndexChanged, this, [this](int index) {
                // Index -1, a cleared list or no selection, applies nothing.
                if (index >= 0)
                    SetFontSize(m_fontSizes->itemData(index).toInt());
            }));
    if (m_colors)
        m_listConnections.push_back(
            connect(m_colors, &QComboBox::currentIndexChanged, this, [this](int index) {
                if (index < 0)
                    return;
                // The Automatic entry's invalid colour becomes nullopt, which clears the text's
                // own colour.
                const QColor color = m_colors->itemData(index).value<QColor>();
                SetFontColor(color.isValid() ? std::optional<QColor>(color) : std::nullopt);
            }));
    if (m_charsets)
        m_listConnections.push_back(
            connect(m_charsets, &QComboBox::currentIndexChanged, this, [this](int index) {
                if (index >= 0)
                    SetCharset(m_charsets->itemData(index).toInt());
            }));
}

void TRichEditController::detachListHandlers() {
    for (const QMetaObject::Connection& connection : m_listConnections)
        QObject::disconnect(connection);
    m_listConnections.clear();
}

// --- state ---

bool TRichEditController::CanFormat() const {
    // m_field is a QPointer, so a destroyed field counts as no field.
    return m_field && m_field->isEnabled();
}

QTextCharFormat TRichEditController::currentFormat() const {
    // Without a field the empty format makes the getters return their defaults.
    return m_field ? m_field->currentCharFormat() : QTextCharFormat();
}

bool TRichEditController::IsBold() const {
    // Any weight from DemiBold up counts as bold, so semi-bold text shows checked and ToggleBold
    // sets it to Normal.
    return currentFormat().fontWeight() >= QFont::DemiBold;
}

bool TRichEditController::IsItalic() const {
    return currentFormat().fontItalic();
}

bool TRichEditController::IsUnderline() const {
    return currentFormat().fontUnderline();
}

Qt::Alignment TRichEditController::GetAlignment() const {
    if (!m_field)
        return Qt::AlignLeft;
    // Flags are tested in the order centre, right, justify; anything else reads as left. Justified
    // text gives AlignJustify, which checks none of the three alignment commands.
    const Qt::Alignment alignment = m_field->textCursor().blockFormat().alignment();
    if (alignment & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    if (alignment & Qt::AlignRight)
        return Qt::AlignRight;
    if (alignment & Qt::AlignJustify)
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

bool TRichEditController::IsBullets() const {
    if (!m_field)
        return false;
    // Only disc lists count as bullets. A numbered paragraph reads false, so ToggleBullets
    // replaces its list with a disc one.
    const QTextList* list = m_field->textCursor().currentList();
    return list && list->format().style() == QTextListFormat::ListDisc;
}

double TRichEditController::GetFontSize() const {
    // fontPointSize is 0 when the format sets no size. The document's default font is used
    // instead, and 0 is returned without a field.
    const double points = currentFormat().fontPointSize();
    if (points > 0)
        return points;
    return m_field ? m_field->document()->defaultFont().pointSizeF() : 0;
}

QString TRichEditController::GetFontName() const {
    // The first family listed wins; without one, the document default, and an empty name without a
    // field.
    const QStringList families = currentFormat().fontFamilies().toStringList();
    if (!families.isEmpty())
        return families.front();
    return m_field ? m_field->document()->defaultFont().family() : QString();
}

std::optional<QColor> TRichEditController::GetFontColor() const {
    const QTextCharFormat format = currentFormat();
    // A missing foreground property or a NoBrush foreground both mean the automatic colour.
    if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.foreground().style() == Qt::NoBrush)
        return std::nullopt;
    return format.foreground().color();
}

int TRichEditController::GetCharset() const {
    const QTextCharFormat format = currentFormat();
    return format.hasProperty(kCharsetProperty) ? format.intProperty(kCharsetProperty) : kDefaultCharset;
}

bool TRichEditController::isChecked(ECommand command) const {
    switch (command) {
    case ECommand::Bold:
        return IsBold();
    case ECommand::Italic:
        return IsItalic();
    case ECommand::Underline:
        return IsUnderline();
    case ECommand::AlignLeft:
        return GetAlignment() == Qt::AlignLeft;
    case ECommand::AlignCenter:
        return GetAlignment() == Qt::AlignHCenter;
    case ECommand::AlignRight:
        return GetAlignment() == Qt::AlignRight;
    case ECommand::Bullets:
        return IsBullets();
    default:
        return false;
    }
}

// --- refreshing ---

void TRichEditController::Refresh() {
    // Every command is visited; refreshCommand skips those with no live action.
    for (ECommand command : kAllCommands)
        refreshCommand(command);
    refreshLists();
}

void TRichEditController::refreshCommand(ECommand command) {
    const auto it = m_commands.find(command);
    if (it == m_commands.end() || !it->second.action)
        return;
    QAction* action = it->second.action;
    // A TTMAction's Update runs the update handler installed in BindCommand, so both kinds of
    // action follow the same rules.
    if (auto* tm = qobject_cast<TTMAction*>(action)) {
        tm->Update();
        return;
    }
    action->setEnabled(CanFormat());
    // The checked state is tied to CanFormat, so a disabled action never shows checked.
    if (isCheckable(command))
        action->setChecked(CanFormat() && isChecked(command));
}

void TRichEditController::refreshLists() {
    // Re-entrant calls made while the lists are being set return at once.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // With the handlers detached, setting an index only shows the cursor's value; they are
    // reattached at the end.
    detachListHandlers();
    const bool enabled = CanFormat();
    if (m_fontNames) {
        m_fontNames->setEnabled(enabled);
        const QString name = DisplayFontName(GetFontName());
        // An editable list gets edit text. A fixed list selects the matching item, or appends the
        // name so a font missing from the list still shows.
        if (m_fontNames->isEditable()) {
            m_fontNames->setEditText(name);
        } else {
            int index = m_fontNames->findText(name);
            if (index < 0 && !name.isEmpty()) {
                m_fontNames->addItem(name);
                index = m_fontNames->count() - 1;
            }
            m_fontNames->setCurrentIndex(index);
        }
    }
    if (m_fontSizes) {
        m_fontSizes->setEnabled(enabled);
        const double size = GetFontSize();
        // 12.0 pt gives whole 12 and selects the entry with data 12. 10.5 gives 10, not equal, so
        // index -1 and empty edit text. 48 lies beyond 44, so nothing is selected either.
        const int whole = static_cast<int>(size);
        const bool listed = whole == size && whole >= kFirstListSize && whole <= kLastListSize;
        const int index = listed ? m_fontSizes->findData(whole) : -1;
        m_fontSizes->setCurrentIndex(index);
        if (m_fontSizes->isEditable())
            m_fontSizes->setEditText(index >= 0 ? QString::number(whole) : QString());
    }
    if (m_colors) {
        m_colors->setEnabled(enabled);
        const std::optional<QColor> color = GetFontColor();
        // Index 0, Automatic, when there is no colour. Otherwise entries from 1 on are compared by
        // RGB, ignoring alpha, and the last match wins.
        int index = 0;
        if (color) {
            index = -1;
            for (int i = 1; i < m_colors->count(); ++i)
                if (m_colors->itemData(i).value<QColor>().rgb() == color->rgb())
                    index = i;
            if (index < 0) {
                // A colour of the note that the list does not offer: shown as its own entry.
                m_colors->addItem(swatch(*color), color->name(), *color);
                index = m_colors->count() - 1;
            }
        }
        m_colors->setCurrentIndex(index);
    }
    if (m_charsets) {
        m_charsets->setEnabled(enabled);
        // findData gives -1 for a charset the list lacks, leaving nothing selected.
        m_charsets->setCurrentIndex(m_charsets->findData(GetCharset()));
    }
    attachListHandlers();
    m_refreshing = false;
}

// --- commands ---

void TRichEditController::execute(ECommand command) {
    // Enable-only commands reach the default case and only refresh.
    if (!CanFormat())
        return;
    switch (command) {
    case ECommand::Bold:
        ToggleBold();
        break;
    case ECommand::Italic:
        ToggleItalic();
        break;
    case ECommand::Underline:
        ToggleUnderline();
        break;
    case ECommand::AlignLeft:
        SetAlignment(Qt::AlignLeft);
        break;
    case ECommand::AlignCenter:
        SetAlignment(Qt::AlignHCenter);
        break;
    case ECommand::AlignRight:
        SetAlignment(Qt::AlignRight);
        break;
    case ECommand::Bullets:
        ToggleBullets();
        break;
    case ECommand::FontSizeUp:
        FontSizeUp();
        break;
    case ECommand::FontSizeDown:
        FontSizeDown();
        break;
    default:
        break;
    }
    Refresh();
}

void TRichEditController::mergeFormat(const QTextCharFormat& format) {
    if (!CanFormat())
        return;
    // With a selection the selected text changes, otherwise the attributes of what is typed next.
    m_field->mergeCurrentCharFormat(format);
    Refresh();
}

void TRichEditController::ToggleBold() {
    QTextCharFormat format;
    // The format at the cursor decides, so in a mixed selection the cursor's run picks bold or
    // normal for all of it.
    format.setFontWeight(IsBold() ? QFont::Normal : QFont::Bold);
    mergeFormat(format);
}

void TRichEditController::ToggleItalic() {
    QTextCharFormat format;
    format.setFontItalic(!IsItalic());
    mergeFormat(format);
}

void TRichEditController::ToggleUnderline() {
    QTextCharFormat format;
    format.setFontUnderline(!IsUnderline());
    mergeFormat(format);
}

void TRichEditController::SetAlignment(Qt::Alignment alignment) {
    if (!CanFormat())
        return;
    // Applies to every block the selection touches, or to the cursor's block.
    m_field->setAlignment(alignment);
    Refresh();
}

void TRichEditController::ToggleBullets() {
    if (!CanFormat())
        return;
    QTextCursor cursor = m_field->textCursor();
    QTextDocument* document = m_field->document();
    // From the block holding the selection start to the one holding its end; without a selection
    // both are the cursor's block.
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    // Decided once from the cursor. If it is in a disc list every block in range is taken out;
    // otherwise the first block starts a new disc list and the rest join it.
    const bool remove = IsBullets();
    // One edit block lets a single undo revert the whole toggle.
    cursor.beginEditBlock();
    QTextList* list = nullptr;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (remove) {
            if (QTextList* own = block.textList())
                own->remove(block);
            QTextCursor at(block);
            QTextBlockFormat format = block.blockFormat();
            // Indent 0 returns the paragraph to the margin rather than keeping an indent.
            format.setIndent(0);
            at.setBlockFormat(format);
        } else if (list) {
            list->add(block);
        } else {
            // A block already in another list, such as a numbered one, is taken out before the new
            // list is created.
            if (QTextList* own = block.textList())
                own->remove(block);
            QTextCursor at(block);
            list = at.createList(QTextListFormat::ListDisc);
        }
        // Stops after the last selected block; otherwise the loop would run to the document's end.
        if (block == last)
            break;
    }
    cursor.endEditBlock();
    Refresh();
}

void TRichEditController::FontSizeUp() {
    const double size = GetFontSize();
    // One point per step while the result fits kMaxPoints; at the limit nothing happens. Fractions
    // stay fractional: 10.5 becomes 11.5.
    if (size + 1 <= kMaxPoints)
        SetFontSize(size + 1);
}

void TRichEditController::FontSizeDown() {
    const double size = GetFontSize();
    // 1.5 goes down to 0.5; 1 or less stays as it is.
    if (size > 1)
        SetFontSize(size - 1);
}

void TRichEditController::SetFontName(const QString& name) {
    // An empty name, such as cleared edit text, is ignored.
    if (name.isEmpty())
        return;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{name});
    mergeFormat(format);
}

void TRichEditController::SetFontSize(double points) {
    // Non-positive sizes are ignored; larger ones are capped at kMaxPoints.
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(std::min(points, kMaxPoints));
    mergeFormat(format);
}

void TRichEditController::SetFontColor(const std::optional<QColor>& color) {
    if (!CanFormat())
        return;
    if (color) {
        QTextCharFormat format;
        format.setForeground(*color);
        mergeFormat(format);
        return;
    }
    // The automatic colour: the property goes, so the editor's text colour shows.
    QTextCursor cursor = m_field->textCursor();
    // mergeCharFormat cannot remove a property, so the foreground has to be cleared from each
    // format and the format set back in full.
    if (cursor.hasSelection()) {
        // Fragment by fragment, keeping every other attribute.
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        QTextCursor walker(m_field->document());
        walker.beginEditBlock();
        for (QTextBlock block = m_field->document()->findBlock(start);
             block.isValid() && block.position() <= end; block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int from = std::max(start, fragment.position());
                // Clips the fragment to the selection: selection 5 to 12 and a fragment at 10 of
                // length 6 give 10 to 12.
                const int to = std::min(end, fragment.position() + fragment.length());
                // Fragments outside the selection are skipped.
                if (from >= to)
                    continue;
                QTextCharFormat format = fragment.charFormat();
                format.clearForeground();
                walker.setPosition(from);
                walker.setPosition(to, QTextCursor::KeepAnchor);
                walker.setCharFormat(format);
            }
        }
        walker.endEditBlock();
    } else {
        QTextCharFormat format = m_field->currentCharFormat();
        format.clearForeground();
        // setCurrentCharFormat replaces rather than merges, so the cleared foreground sticks for
        // typed text.
        m_field->setCurrentCharFormat(format);
    }
    Refresh();
}

void TRichEditController::SetCharset(int charset) {
    QTextCharFormat format;
    format.setProperty(kCharsetProperty, charset);
    mergeFormat(format);
}

QString TRichEditController::DateStampText() {
    // now() is read once, so the date and time come from the same instant.
    const TDateTime current = now();
    return QString::fromStdString(dateToText(current) + " " + timeToText(current));
}

void TRichEditController::InsertDateStamp() {
    // A read-only field gets no stamp.
    if (!CanFormat() || m_field->isReadOnly())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // The clipboard's previous content is replaced by the stamp, and paste inserts it at the
    // cursor.
    clipboard->setText(DateStampText());
    m_field->paste();
}

bool TRichEditController::eventFilter(QObject* watched, QEvent* event) {
    // Only Shift, Ctrl and Alt are considered, so other modifiers such as the keypad flag do not
    // stop F5.
    if (watched == m_field &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_F5 && held == Qt::NoModifier) {
            // The field takes F5 before any command's shortcut.
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting ShortcutOverride makes the key arrive as a KeyPress to the field
                // instead of triggering a shortcut; returning false lets it go on.
                event->accept();
                return false;
            }
            InsertDateStamp();
            // Returning true consumes the key press, so the field itself does not handle F5.
            return true;
        }
    }
    // Enabling or disabling the field changes CanFormat without any cursor signal, so the filter
    // refreshes here.
    if (watched == m_field && event->type() == QEvent::EnabledChange)
        Refresh();
    return QObject::eventFilter(watched, event);
}

// --- tables ---

QString TRichEditController::DisplayFontName(const QString& name) {
    // Only this exact name is mapped; every other name shows as stored.
    if (name == QLatin1String("MS Sans Serif"))
        return QStringLiteral("Microsoft Sans Serif");
    return name;
}

const std::vector<TRichEditController::TCharset>& TRichEditController::Charsets() {
    // The character sets are those of the rich-text format's "\fcharset". On this platform Qt knows
    // writing systems rather than code pages, so the list is made of Qt's writing systems, each
    // under the character set that serves it:
    //   Any 1 (default), Latin 0 (ANSI), Greek 161, Cyrillic 204, Hebrew 177, Arabic 178, Thai 222,
    //   Vietnamese 163, Simplified Chinese 134 (GB2312), Traditional Chinese 136 (Big5),
    //   Japanese 128 (Shift JIS), Korean 129 (Hangul), Symbol 2;
    // the Latin code pages that have no writing system of their own follow the Latin one:
    //   Central European 238, Turkish 162, Baltic 186;
    // and every other writing system Qt knows gets 256 plus its number in QFontDatabase.
    static const std::vector<TCharset> charsets = [] {
        const std::map<QFontDatabase::WritingSystem, int> windows = {
            {QFontDatabase::Any, 1},
            {QFontDatabase::Latin, 0},
            {QFontDatabase::Greek, 161},
            {QFontDatabase::Cyrillic, 204},
            {QFontDatabase::Hebrew, 177},
            {QFontDatabase::Arabic, 178},
            {QFontDatabase::Thai, 222},
            {QFontDatabase::Vietnamese, 163},
            {QFontDatabase::SimplifiedChinese, 134},
            {QFontDatabase::TraditionalChinese, 136},
            {QFontDatabase::Japanese, 128},
            {QFontDatabase::Korean, 129},
            {QFontDatabase::Symbol, 2},
        };
        std::vector<TCharset> out;
        // The static vector is built once, on the first call, by walking every writing system from
        // Any up to WritingSystemsCount.
        for (int ws = QFontDatabase::Any; ws < QFontDatabase::WritingSystemsCount; ++ws) {
            const auto system = static_cast<QFontDatabase::WritingSystem>(ws);
            const auto it = windows.find(system);
            out.push_back(
                {it != windows.end() ? it->second : 256 + ws, QFontDatabase::writingSystemName(system)});
            if (system == QFontDatabase::Latin) {
                out.push_back({238, QStringLiteral("Central European")});
                out.push_back({162, QStringLiteral("Turkish")});
                out.push_back({186, QStringLiteral("Baltic")});
            }
        }
        return out;
    }();
    return charsets;
}

const std::vector<TRichEditController::TNamedColor>& TRichEditController::ListColors() {
    // The 16 entries follow "Automatic" in the colour list, in this order.
    static const std::vector<TNamedColor> colors = {
        {"Black", QColor(0, 0, 0)},       {"Maroon", QColor(128, 0, 0)},    {"Green", QColor(0, 128, 0)},
        {"Olive", QColor(128, 128, 0)},   {"Navy", QColor(0, 0, 128)},      {"Purple", QColor(128, 0, 128)},
        {"Teal", QColor(0, 128, 128)},    {"Gray", QColor(128, 128, 128)},  {"Silver", QColor(192, 192, 192)},
        {"Red", QColor(255, 0, 0)},       {"Lime", QColor(0, 255, 0)},      {"Yellow", QColor(255, 255, 0)},
        {"Blue", QColor(0, 0, 255)},      {"Fuchsia", QColor(255, 0, 255)}, {"Aqua", QColor(0, 255, 255)},
        {"White", QColor(255, 255, 255)},
    };
    return colors;
}

} // namespace qel
