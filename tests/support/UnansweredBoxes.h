#pragma once

// A window test never waits on a message box: on an X display a box that opens where the test
// does not expect one would wait for an answer no one gives, until the test's time-out. Held by
// a test (as a member, made once its application exists), this fails the test at once with the
// box's title and text, and closes the box as its Esc does, so that the test goes on to its end.
// A test that looks at a box on the screen on purpose holds Expect() meanwhile.

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QScopeGuard>
#include <QString>
#include <QTest>
#include <QTimer>

namespace windowtest {

class UnansweredBoxes : public QObject {
public:
    UnansweredBoxes() { QCoreApplication::instance()->installEventFilter(this); }
    ~UnansweredBoxes() override
    {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }
    UnansweredBoxes(const UnansweredBoxes&) = delete;
    UnansweredBoxes& operator=(const UnansweredBoxes&) = delete;

    // While what this returns lives, boxes are the test's own to answer.
    [[nodiscard]] auto Expect()
    {
        ++m_expected;
        return qScopeGuard([this] { --m_expected; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || m_expected > 0)
            return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || !box->isWindow())
            return false;
        QTest::qFail(qPrintable(QStringLiteral("A message box opened, which no one answers in a test: ") + box->windowTitle()
                                + QStringLiteral(" | ") + box->text()),
                     __FILE__, __LINE__);
        // Closed once its own event loop runs (closed now, it would wait all the same).
        QTimer::singleShot(0, box, [box] { box->reject(); });
        return false;
    }

private:
    int m_expected = 0;
};

}  // namespace windowtest
