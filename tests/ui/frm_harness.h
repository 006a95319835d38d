#pragma once
// The two windows over a real session in a temp folder of its own: the data
// folder is <temp>/data, fixture trees go elsewhere under <temp>. Message boxes
// are answered by the test (askHook) and recorded; the settings file is never
// opened (openSettingsFile records it).
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "platform/clock.h"
#include "platform/real_disk.h"
#include "support/fake_clock.h"
#include "ui/main/frm_quillmask.h"
#include "ui/options/frm_opties.h"
#include "ui/options/options_state.h"
#include "ui/main/go_button.h"
#include "ui/main/unattended_run.h"
#include "ui/session.h"

namespace qm::testing {

struct Asked {
    std::string text;
    Buttons buttons;
    Icon icon;
};

class WindowHarness {
  public:
    // With a fake clock every pacing check yields (and the elapsed time is 0);
    // its wall time is an hour ahead, so fixture files count as older than OK.
    explicit WindowHarness(bool fakeClock = true) {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        fake.setNow(FileTime{int64_t(std::time(nullptr)) + 3600, 0});
        SessionServices io;
        io.disk = &disk;
        io.clock = fakeClock ? static_cast<Clock*>(&fake) : static_cast<Clock*>(&system);
        io.view = &window;
        io.dataFolder = dataFolder();
        s = std::make_unique<Session>(io);
        options = new ui::FrmOpties(&window);
        window.attach(*s, options);
        options->attach(*s, optionsState);
        window.askHook = [this](const std::string& text, Buttons b, Icon i) {
            asked.push_back({text, b, i});
            if (answers.empty()) return b == Buttons::YesNo ? Answer::Yes : Answer::Ok;
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        };
        options->openSettingsFile = [this](const QString& path) { opened.push_back(path); };
    }

    std::string dataFolder() const { return (dir.path() + "/data").toStdString(); }
    // An absolute path under the temp folder.
    std::string path(const QString& relative) const {
        return (dir.path() + "/" + relative).toStdString();
    }
    void write(const QString& relative, const QByteArray& bytes) const {
        const QString p = dir.path() + "/" + relative;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    QByteArray read(const QString& relative) const {
        QFile f(dir.path() + "/" + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& relative) const {
        return QFileInfo::exists(dir.path() + "/" + relative);
    }

    // Start-up as the program makes it, then the window on the screen.
    StartupMode start(const std::string& commandLine = {}) {
        const StartupMode mode = startUp(*s, optionsState, {}, commandLine);
        options->refresh();
        window.showCentered();
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("main window not exposed");
        return mode;
    }

    template <class T>
    T* main(const char* name) {
        T* w = window.findChild<T*>(QString::fromLatin1(name));
        if (w == nullptr) qFatal("no control %s on the main window", name);
        return w;
    }
    template <class T>
    T* opties(const char* name) {
        T* w = options->findChild<T*>(QString::fromLatin1(name));
        if (w == nullptr) qFatal("no control %s on the options window", name);
        return w;
    }

    QTemporaryDir dir;
    RealDisk disk;
    FakeClock fake;
    SystemClock system;
    ui::FrmQuillmask window;
    ui::FrmOpties* options = nullptr;  // owned by the main window
    std::unique_ptr<Session> s;
    OptionsState optionsState;  // the options window's, held as the program holds it
    std::vector<Asked> asked;
    std::deque<Answer> answers;
    std::vector<QString> opened;
};

}  // namespace qm::testing
