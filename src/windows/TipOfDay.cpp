/*
 * Reads a tips file into trimmed, non-blank lines and shows them one at a time in a non-modal
 * window that starts at a random tip. ShowTips builds the window only after at least one tip was
 * read, because the constructor indexes the list and NextTip divides by its size. The "Show tips
 * at startup" box writes to the settings object on every toggle, so nothing is saved when the
 * window closes. The window frees itself when closed.
 */
#include "windows/TipOfDay.h"

#include "base/Text.h"
#include "shell/TMApplicationPropManager.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace qel {

namespace {

// A tips file is a short text; anything longer is not read whole.
constexpr qint64 kMaxTipsFileSize = 1024 * 1024;

QStringList readTips(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most kMaxTipsFileSize bytes, so a longer file is cut at that size and its last line
    // read may be partial.
    const QByteArray bytes = file.read(kMaxTipsFileSize);
    const std::string text =
        decodeFileText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QStringList tips;
    for (const std::string& line : splitLines(text)) {
        const std::string tip = trim(line);
        // Blank lines and lines of only whitespace are dropped, so they never show as empty tips.
        if (!tip.empty())
            tips << QString::fromStdString(tip);
    }
    return tips;
}

} // namespace

void TFrmTipOfDay::ShowTips(QWidget* parent, const QString& tipsFile, TTMApplicationPropManager& settings) {
    QStringList tips = readTips(tipsFile);
    // An unreadable or empty file gives no tips. Returning here keeps the constructor from running
    // on an empty list, where m_tips[m_current] and the modulo in NextTip would have nothing to
    // work on.
    if (tips.isEmpty())
        return;
    auto* window = new TFrmTipOfDay(parent, std::move(tips), settings);
    // No other owner deletes the window, so closing it frees it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

TFrmTipOfDay::TFrmTipOfDay(QWidget* parent, QStringList tips, TTMApplicationPropManager& settings)
    : TFrmBase(parent, "TFrmTipOfDay"), m_tips(std::move(tips)), m_settings(settings),
      m_text(new QLabel(this)), m_showAtStartup(new QCheckBox(tr("Show tips at startup"), this)) {
    setWindowTitle(tr("Tip of The Day"));
    setModal(false);
    m_text->setObjectName(QStringLiteral("TipText"));
    m_text->setWordWrap(true);
    m_text->setMinimumSize(360, 120);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The box gets its first state before the toggled connection is made, so this call does not
    // write back to the settings.
    m_showAtStartup->setChecked(settings.GetShowTipsAtStartup());
    connect(m_showAtStartup, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.SetShowTipsAtStartup(on); });
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next = buttons->addButton(tr("Next Tip"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    connect(next, &QPushButton::clicked, this, &TFrmTipOfDay::NextTip);
    connect(close, &QPushButton::clicked, this, [this] { Cancel(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_showAtStartup);
    layout->addWidget(buttons);
    // bounded(n) yields 0 to n-1, so with 5 tips the first one shown is at an index from 0 to 4.
    m_current = static_cast<int>(QRandomGenerator::global()->bounded(static_cast<quint32>(m_tips.size())));
    m_text->setText(m_tips[m_current]);
}

void TFrmTipOfDay::NextTip() {
    // Wraps around: with 5 tips, index 4 is followed by index 0.
    m_current = (m_current + 1) % static_cast<int>(m_tips.size());
    m_text->setText(m_tips[m_current]);
}

} // namespace qel
