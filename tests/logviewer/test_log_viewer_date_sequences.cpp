// A date box given sequences of its own edits drawn at random from fixed seeds, on the offscreen
// platform, each followed by an ending whose result is known whatever came before (see
// DateBoxSteps.h): whatever path the edits took, what the box shows and where the next digit
// goes do not part ways. A failure names the seed and the steps; DATE_BOX_SEEDS=first-last runs
// other seeds.
#include "DateBoxSteps.h"
#include "Patience.h"

#include "LogDateEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <numeric>

using logviewer::LogDateEdit;

class TestLogViewerDateSequences : public QObject {
    Q_OBJECT

private slots:
    void randomEdits_data()
    {
        QTest::addColumn<quint32>("seed");
        QList<quint32> fixed(300);
        std::iota(fixed.begin(), fixed.end(), 1u);
        for (const quint32 seed : dateboxtest::Seeds(fixed))
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomEdits()
    {
        QFETCH(quint32, seed);
        // The box in a form, with a control after it, and another window to switch to.
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another window"));
        other.show();
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* box = new LogDateEdit(&form);
        layout->addWidget(box);
        layout->addWidget(new QLineEdit(&form));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form, kPatienceMs));
        box->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), kPatienceMs);
        const auto windowSwitch = [&]() -> QByteArray {
            other.activateWindow();
            if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, kPatienceMs))
                return "the other window did not become the active one";
            form.activateWindow();
            if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &form && box->hasFocus(); }, kPatienceMs))
                return "the box's window did not become the active one again, with the focus in the box";
            return {};
        };
        const QByteArray failed = dateboxtest::RunSequence(box, seed, windowSwitch);
        QVERIFY2(failed.isEmpty(), failed.constData());
    }
};

QTEST_MAIN(TestLogViewerDateSequences)
#include "test_log_viewer_date_sequences.moc"
