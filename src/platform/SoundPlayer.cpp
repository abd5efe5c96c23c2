#include "platform/SoundPlayer.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace qel {

bool PlaySoundFile(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    // One effect at a time: a new sound replaces the one still playing. The effect lives as long as
    // the program, so that nothing is torn down while the audio thread still reads it.
    static QSoundEffect* effect = nullptr;
    if (!effect)
        effect = new QSoundEffect;
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    effect->setLoopCount(1);
    effect->play();
    return true;
}

} // namespace qel
