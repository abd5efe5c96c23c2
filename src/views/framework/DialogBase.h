#pragma once

// The window base of the dialogs (TFrmBase) and the placement store that it and the main window
// share: a window's position, size and maximized state kept in an INI layout file of the "Dsk/"
// folder, section "Default" unless told otherwise.

#include <QDialog>
#include <string>

namespace qel {

class ITMPrompt;

class TFormPlacement {
public:
    explicit TFormPlacement(std::string fileName, std::string section = "Default");

    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetSection() const { return m_section; }
    // Writes the placement into the file, keeping its other sections; EWriteError on failure.
    void Save(const QWidget& window) const;
    // Applies the stored placement; false when none is stored (or the file cannot be read). A window
    // that would lie off every screen is moved onto the primary one.
    bool Restore(QWidget& window) const;

private:
    std::string m_fileName;
    std::string m_section;
};

// A dialog whose placement is kept in "Dsk/" + class name + ".dsk", section "Default"; its Ok and
// Cancel both close it.
class TFrmBase : public QDialog {
    Q_OBJECT
public:
    // className names the placement file ("TFrmPasswordCheck" keeps "Dsk/TFrmPasswordCheck.dsk").
    TFrmBase(QWidget* parent, std::string className);
    ~TFrmBase() override;

    // The layout folder ("Dsk/", ending in "/") of every dialog's placement file; set once by the
    // command module. Without it dialogs keep no placement.
    static void SetLayoutFolder(std::string folder);
    static const std::string& GetLayoutFolder();
    // Where dialogs show their messages (not owned; the command module's prompt, so that tests
    // answer them); nullptr means message boxes.
    static void SetPrompt(ITMPrompt* prompt);
    static ITMPrompt& GetPrompt();

    const std::string& GetClassName() const { return m_className; }
    std::string GetPlacementFileName() const;
    // Whether the stored placement is applied when the window first shows (on by default).
    void SetKeepPlacement(bool keep) { m_keepPlacement = keep; }

    // Ok and Cancel commands: both close the window (accepted and rejected).
    virtual void Ok();
    virtual void Cancel();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void storePlacement();

    std::string m_className;
    bool m_keepPlacement = true;
    bool m_placementRestored = false;
};

} // namespace qel
