// What the tests of the tensor window and of the chains through the main
// window, its files and the tensor window share: the scripted prompter, the
// menu commands chosen by name, the tensor window opened and in front, the
// text of a table cell, analysis files written into a temporary folder, Open
// and Save through the prompter, and the tensor window brought in front as
// Ctrl+T does.
#pragma once

#include "mainwindow/windowfixture.h"

#include "app/tensorcommands.h"
#include "files/analysisfile.h"
#include "support/fakeprompter.h"
#include "tensorwindow/tensorwindow.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>

namespace WindowTest {

inline Corvale::FakePrompter& fake() { return *static_cast<Corvale::FakePrompter*>(Corvale::services().prompter.get()); }
inline bool choose(const char* name) { return Corvale::MainMenuBar::instance().choose(QString::fromLatin1(name)); }

// The tensor window, opened as the commands open it, active and in front.
inline TensorWindow* openTensorWindow()
{
    TensorWindow& t = tensorWindowInstance();
    t.show();
    t.activateWindow();
    if (!QTest::qWaitForWindowActive(&t)) return nullptr;
    Corvale::setFrontmostWindow(&t);
    return &t;
}

// Takes the application's quit request after the windows have seen it
// (installed before them), so that the test program goes on.
struct QuitEater : QObject {
    bool eventFilter(QObject* o, QEvent* e) override
    {
        return o == QCoreApplication::instance() && e->type() == QEvent::Quit;
    }
};

// The application is asked to quit, as the desktop asks it.
inline void askToQuit()
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
}

// Plane i with a strike and dip and the pole that belongs to them: pole
// cosines N = sin(dip)·sin(strike), E = −sin(dip)·cos(strike), D = cos(dip).
inline void orient(std::int64_t i, double strike, double dip)
{
    const double d = M_PI / 180;
    Corvale::aPlane& p = Corvale::plane[static_cast<std::size_t>(i)];
    p.strike = strike;
    p.dip = dip;
    p.alpha = std::acos(std::sin(dip * d) * std::sin(strike * d)) / d;
    p.beta = std::acos(-std::sin(dip * d) * std::cos(strike * d)) / d;
    p.gamma = std::acos(std::cos(dip * d)) / d;
}

// The text a table cell shows.
inline QString cellText(QTableView* table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

// An analysis file: the stress line, then the plane table of count rows.
inline QByteArray analysis(const QByteArray& stresses, const QByteArray& rows = QByteArray(), int count = 0)
{
    return AnalysisFile::stressHeader().toLatin1() + '\n' + stresses + "\n\nNumber of planes = \t" +
           QByteArray::number(count) + '\n' + AnalysisFile::planeHeader().toLatin1() + '\n' + rows;
}

struct ChainFixture {
    Window1* w = nullptr;
    QTemporaryDir* dir = nullptr;

    // A fresh main window with the real tensor window behind Ctrl+T, and an
    // empty folder, numbers in the C locale; false when the window cannot
    // be made.
    bool startChain()
    {
        QLocale::setDefault(QLocale::c());
        w = freshWindow();
        TensorCommands::installFactory();
        dir = new QTemporaryDir;
        return w != nullptr;
    }
    // Everything startChain made gone, the locale back to C.
    void endChain()
    {
        QLocale::setDefault(QLocale::c());
        Corvale::setTensorWindowFactory(nullptr);
        destroyTensorWindow();
        tearDown();
        delete dir;
        dir = nullptr;
    }

    // Writes bytes into the temporary folder; empty when that failed.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
        return path;
    }
    bool open(const QString& path)
    {
        fake().openAnswers << path;
        return choose("FileOpenAnalysis");
    }
    bool save(const QString& path)
    {
        fake().saveAnswers << path;
        return choose("FileSaveAnalysis");
    }
    // Save Analysis into the folder, and what it wrote.
    QByteArray saved(const QString& name)
    {
        const QString path = dir->filePath(name);
        if (!save(path)) return QByteArray();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Window > Tensor Window (Ctrl+T): the window shown and in front.
    TensorWindow* ctrlT()
    {
        if (!choose("WindowTensorWindow")) return nullptr;
        TensorWindow* t = ::existingTensorWindow();
        if (!t || !QTest::qWaitForWindowActive(t)) return nullptr;
        Corvale::setFrontmostWindow(t);
        return t;
    }
    // Main window back in front.
    void mainInFront()
    {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        Corvale::setFrontmostWindow(w);
    }
};

}  // namespace WindowTest
