/*
 * Keeps window placements in INI files and gives dialogs a base that applies the stored placement
 * on first show and stores it on close. TFormPlacement reads and writes the Left, Top, Width,
 * Height and Maximized keys of one section. TFrmBase builds its file name from a layout folder
 * shared by every dialog plus its own class name. A shared prompt pointer picks where dialog
 * messages go, with a static message-box prompt when none is set. Placement is restored in
 * showEvent at most once per dialog, and saved in done before the base class hides the window.
 */
#include "views/framework/DialogBase.h"

#include "shell/IniFile.h"
#include "views/framework/TMMessagePrompt.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

namespace qel {

namespace {

constexpr const char* kLeft = "Left";
constexpr const char* kTop = "Top";
constexpr const char* kWidth = "Width";
constexpr const char* kHeight = "Height";
constexpr const char* kMaximized = "Maximized";

// A stored size larger than any screen is damaged, not a placement.
constexpr int kMaxExtent = 32767;

// A function-local static shared by every TFrmBase; while it is empty, no dialog reads or writes a
// placement file.
std::string& layoutFolder() {
    static std::string folder;
    return folder;
}

ITMPrompt*& dialogPrompt() {
    static ITMPrompt* prompt = nullptr;
    return prompt;
}

// A frame that overlaps any screen's available area, even by one pixel, counts as visible and is
// left where it is.
bool isOnSomeScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            return true;
    return false;
}

} // namespace

TFormPlacement::TFormPlacement(std::string fileName, std::string section)
    : m_fileName(std::move(fileName)), m_section(std::move(section)) {}

void TFormPlacement::Save(const QWidget& window) const {
    TIniFile ini = TIniFile::Load(m_fileName);
    // While maximized or minimized, geometry() is not the restored frame, so the normal geometry
    // is stored; un-maximizing after a restore then returns to the user's size.
    const QRect normal =
        window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    ini.WriteInteger(m_section, kLeft, normal.x());
    ini.WriteInteger(m_section, kTop, normal.y());
    ini.WriteInteger(m_section, kWidth, normal.width());
    ini.WriteInteger(m_section, kHeight, normal.height());
    ini.WriteBool(m_section, kMaximized, window.isMaximized());
    ini.Save(m_fileName);
}

bool TFormPlacement::Restore(QWidget& window) const {
    TIniFile ini;
    try {
        ini = TIniFile::Load(m_fileName);
    } catch (const std::exception&) {
        return false; // an unreadable layout file is a missing one
    }
    // Without a stored width and height there is no placement; a missing Left or Top only defaults
    // to 0.
    if (!ini.HasKey(m_section, kWidth) || !ini.HasKey(m_section, kHeight))
        return false;
    const int width = ini.ReadInteger(m_section, kWidth, 0);
    const int height = ini.ReadInteger(m_section, kHeight, 0);
    // A width of 0 or of 40000 is refused, and the window keeps its own size.
    if (width <= 0 || height <= 0 || width > kMaxExtent || height > kMaxExtent)
        return false;
    QRect frame(ini.ReadInteger(m_section, kLeft, 0), ini.ReadInteger(m_section, kTop, 0), width, height);
    // The size is kept and only the top-left moves to the primary screen; with no primary screen
    // the frame stays off-screen.
    if (!isOnSomeScreen(frame)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            frame.moveTopLeft(screen->availableGeometry().topLeft());
    }
    window.setGeometry(frame);
    // The maximized state is set after setGeometry, so un-maximizing returns to the stored frame.
    if (ini.ReadBool(m_section, kMaximized, false))
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

TFrmBase::TFrmBase(QWidget* parent, std::string className)
    : QDialog(parent), m_className(std::move(className)) {
    setObjectName(QString::fromStdString(m_className));
}

TFrmBase::~TFrmBase() = default;

void TFrmBase::SetLayoutFolder(std::string folder) {
    layoutFolder() = std::move(folder);
}

const std::string& TFrmBase::GetLayoutFolder() {
    return layoutFolder();
}

void TFrmBase::SetPrompt(ITMPrompt* prompt) {
    dialogPrompt() = prompt;
}

ITMPrompt& TFrmBase::GetPrompt() {
    static TTMMessagePrompt messageBoxes;
    return dialogPrompt() ? *dialogPrompt() : messageBoxes;
}

std::string TFrmBase::GetPlacementFileName() const {
    // The folder is joined to the name as is, so it must end in a separator: "Dsk/" and "TFrmX"
    // give "Dsk/TFrmX.dsk".
    return layoutFolder().empty() ? std::string() : layoutFolder() + m_className + ".dsk";
}

void TFrmBase::Ok() {
    accept();
}

void TFrmBase::Cancel() {
    reject();
}

void TFrmBase::showEvent(QShowEvent* event) {
    // The flag is set before restoring, so a failed restore is not retried and a dialog shown
    // again keeps wherever the user left it. A dialog embedded as a child widget is not a window
    // and is never placed.
    if (!m_placementRestored && m_keepPlacement && isWindow() && !GetPlacementFileName().empty()) {
        m_placementRestored = true;
        TFormPlacement(GetPlacementFileName()).Restore(*this);
    }
    QDialog::showEvent(event);
}

void TFrmBase::done(int result) {
    // Saving must come before QDialog::done hides the window, because storePlacement skips
    // invisible windows.
    storePlacement();
    QDialog::done(result);
}

void TFrmBase::storePlacement() {
    // A dialog closed without ever being shown writes nothing.
    if (!m_keepPlacement || !isWindow() || !isVisible() || GetPlacementFileName().empty())
        return;
    try {
        TFormPlacement(GetPlacementFileName()).Save(*this);
    } catch (const std::exception&) {
        // A dialog's placement is a convenience; failing to keep it is not worth an error box.
    }
}

} // namespace qel
