// The memo window: caption, read-only text that the Tab key passes by, the caption fit and
// the margins of the text box.
#include "Patience.h"
#include "frmMemo.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

class TestMemo : public QObject {
    Q_OBJECT

    // Calls GetMemo and runs `inspect` on the open modal window, which is then closed.
    QString Shown(frmMemo& memo, const QString& text, const QString& caption, bool allowEdit,
                  const std::function<void(frmMemo&)>& inspect)
    {
        bool inspected = false;
        // A zero-delay timer fires only once GetMemo's modal event loop is running, since GetMemo
        // does not return until the window closes. The open window can be inspected only from
        // there, and the close at the end is what lets GetMemo return.
        QTimer::singleShot(0, &memo, [&] {
            (void)QTest::qWaitFor([&] { return memo.isVisible(); }, kPatienceMs);
            inspect(memo);
            inspected = true;
            memo.close();
        });
        const QString result = memo.GetMemo(text, caption, allowEdit, false);
        // QVERIFY returns from the function it sits in, and that function must return void, so it
        // is wrapped in a lambda inside this QString-returning helper. It fails the test if the
        // timer never ran the inspection.
        [&] { QVERIFY(inspected); }();
        return result;
    }

private slots:
    void captionAndText()
    {
        frmMemo memo;
        QCOMPARE(memo.windowTitle(), QStringLiteral("Memo Writer"));
        const QSize before = memo.size();
        const QString text = QStringLiteral("Request : \r\n=========\r\n{\n  \"Password\": \"*****\"\n}");
        QString shownText;
        const QString result = Shown(memo, text, QStringLiteral("Request and Response Text"), false, [&](frmMemo& m) {
            QVERIFY(m.isModal());
            QCOMPARE(QApplication::activeModalWidget(), &m);
            QCOMPARE(m.windowTitle(), QStringLiteral("Request and Response Text"));
            shownText = m.txtMemo()->toPlainText();
        });
        // With editing not allowed, GetMemo returns an empty text whatever was shown.
        QCOMPARE(result, QString());
        QVERIFY(shownText.contains(QStringLiteral("\"Password\": \"*****\"")));
        QVERIFY(shownText.startsWith(QStringLiteral("Request : ")));
        QCOMPARE(memo.size(), before);  // a short caption leaves the size alone
    }

    void readOnlyAndOutOfTabOrder()
    {
        // A window with a button beside the memo box: Tab goes to the button, never into the box.
        frmMemo memo;
        // The button is parented to the memo window so that Tab has another widget to move focus
        // to.
        auto* other = new QPushButton(QStringLiteral("other"), &memo);
        other->move(0, 0);
        Shown(memo, QStringLiteral("abc"), QStringLiteral("Caption"), false, [&](frmMemo& m) {
            QVERIFY(m.txtMemo()->isReadOnly());
            // The typed keys must leave the text as it was, which proves the box is read-only in
            // use and not only by its flag.
            QTest::keyClicks(m.txtMemo(), QStringLiteral("xyz"));
            QCOMPARE(m.txtMemo()->toPlainText(), QStringLiteral("abc"));
            other->setFocus();
            QTest::keyClick(&m, Qt::Key_Tab);
            QVERIFY(!m.txtMemo()->hasFocus());
            // The box's focus policy lacks TabFocus, which is why Tab from the button cannot land
            // in it.
            QCOMPARE(m.txtMemo()->focusPolicy() & Qt::TabFocus, 0);
        });
    }

    void longCaptionWidens()
    {
        frmMemo memo;
        memo.resize(300, 200);
        const QString caption = QString(QStringLiteral("A long caption ")).repeated(8);
        Shown(memo, QStringLiteral("abc"), caption, false, [&](frmMemo& m) {
            // The window is widened to 1.4 times the caption's advance in its own font, rounded
            // up: an advance of 1000 pixels gives 1400.
            const int wanted = static_cast<int>(std::ceil(1.4 * QFontMetrics(m.font()).horizontalAdvance(caption)));
            QCOMPARE(m.width(), wanted);
        });
        // It never narrows.
        frmMemo wide;
        wide.resize(900, 300);
        // A 20-character caption needs less than 900 pixels, so the width stays at 900.
        Shown(wide, QStringLiteral("abc"), caption.left(20), false, [&](frmMemo& m) { QCOMPARE(m.width(), 900); });
    }

    void margins_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("ordinary") << QSize(500, 300);
        QTest::newRow("wide") << QSize(1000, 200);
        QTest::newRow("smaller than the margins") << QSize(3, 3);
    }
    void margins()
    {
        QFETCH(QSize, size);
        frmMemo memo;
        // The minimum is lowered so that the 3 by 3 row really gets a window smaller than the
        // margins.
        memo.setMinimumSize(1, 1);
        memo.resize(size);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo, kPatienceMs));
        // The box keeps 30 twips on each side and 60 below, converted to pixels by the window
        // itself.
        const int side = memo.TwipsToPixels(30), bottom = memo.TwipsToPixels(60);
        const QRect box = memo.txtMemo()->geometry();
        QCOMPARE(box.top(), 0);
        QCOMPARE(box.left(), side);
        // When the window is narrower or lower than the margins, the box shrinks to zero rather
        // than to a negative size.
        QCOMPARE(box.width(), std::max(0, memo.width() - 2 * side));
        QCOMPARE(box.height(), std::max(0, memo.height() - bottom));
    }
};

// A full application object is needed, because the tests create widgets.
QTEST_MAIN(TestMemo)
#include "test_memo.moc"
