#pragma once

// The one application object of a widget test program (on the offscreen platform the test main
// chooses), made on first use and deleted when the tests are done, before the process's exit
// handlers run: Qt's input devices, which a simulated click makes, must not outlive it.

#include <QApplication>

namespace qel::test {

QApplication& guiApplication();

} // namespace qel::test
