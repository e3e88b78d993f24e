// The program as the window benchmarks start it: file types, the
// application's menu handlers, a scripted prompter and the main window shown
// in front. The QApplication is the caller's.
#pragma once

#include "app/app.h"
#include "mainwindow/window1.h"
#include "support/fakeprompter.h"
#include "ui/filetypes.h"
#include "ui/services.h"

namespace benchprogram {

inline Window1& start(Corvale::FakePrompter*& prompter)
{
    FileTypes1::_Initialize();
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
    prompter = &Corvale::installFakePrompter();
    Window1& w = window1();
    w.show();
    Corvale::setFrontmostWindow(&w);
    return w;
}

}  // namespace benchprogram
