#pragma once

// The tip-of-the-day window: one tip at a time from "Help/tips.txt" (one tip per line), "Next Tip",
// and whether the tips show when the program starts. Not modal.

#include "views/framework/DialogBase.h"

class QCheckBox;
class QLabel;

namespace qel {

class TTMApplicationPropManager;

class TFrmTipOfDay final : public TFrmBase {
    Q_OBJECT
public:
    // Shows the window over parent with the tips of the file; nothing when the file holds no tip.
    static void ShowTips(QWidget* parent, const QString& tipsFile, TTMApplicationPropManager& settings);

    TFrmTipOfDay(QWidget* parent, QStringList tips, TTMApplicationPropManager& settings);
    void NextTip();

private:
    QStringList m_tips;
    int m_current = 0;
    TTMApplicationPropManager& m_settings;
    QLabel* m_text;
    QCheckBox* m_showAtStartup;
};

} // namespace qel
