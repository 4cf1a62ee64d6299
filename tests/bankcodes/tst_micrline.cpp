/*
 * Tests that the MICR label builders place routing, account and check-number groups and their
 * symbol characters at the right x positions. The writer builder returns eight labels; the
 * receiver builder returns three labels whose texts carry their own symbols; the printed builder
 * returns two labels measured in inches. In every case a group that would run into the next one
 * pushes that next label to the right, two units past its end, while labels with fixed positions
 * stay put. The printed line is also measured against the positions counted from the check's right
 * edge, where the amount field sits.
 */
#include "bankcodes/MicrDrawing.h"
#include "bankcodes/MicrLine.h"

#include <QtTest>

namespace {
// Returns the address of the first label with that name, or nullptr, and the pointer is only good
// while the list it points into lives.
const MicrLabel* find(const QList<MicrLabel>& labels, const QString& name) {
    for (const MicrLabel& l : labels)
        if (l.name == name)
            return &l;
    return nullptr;
}
// Gives where a label's text stops, its left x plus the width MicrTextWidth gives for the text at
// this pitch, so neighbouring labels can be checked for overlap.
qreal rightEnd(const MicrLabel& l, qreal pitch) {
    return l.x + MicrTextWidth(l.text, pitch);
}
} // namespace

class TestMicrLine : public QObject {
    Q_OBJECT

private slots:
    // The writer line interleaves value labels with single symbol labels, "A" around the routing
    // group and "C" after the account and around the check number.
    void writerLine() {
        const auto labels =
            WriterMicrLabels(QStringLiteral("123456780"), QStringLiteral("1234567890"), 101);
        QStringList names, texts;
        for (const MicrLabel& l : labels) {
            names << l.name;
            texts << l.text;
        }
        QCOMPARE(names, (QStringList{"lblMicrCode1", "dblblRouteCode", "lblMicrCodeRouteEnd",
                                     "dblblAccountNumber", "lblMicrCodeAcctEnd", "lblMicrCode4",
                                     "lblCheckNumber", "lblMicrCodeNumEnd"}));
        QCOMPARE(texts, (QStringList{"A", "123456780", "A", "1234567890", "C", "C", "101", "C"}));

        // 11-pixel characters are 9.9 pixels apart; closing symbols 2 pixels after the text.
        const qreal pitch = MicrPitchForFontSize(11);
        QCOMPARE(pitch, 9.9);
        QList<qreal> xs;
        for (const MicrLabel& l : labels)
            xs << l.x;
        // Trace at 9.9 per character: the routing end symbol sits at 78 + 89.1 + 2 = 169.1, the
        // account end at 206 + 99 + 2 = 307 and the check-number end at 400 + 29.7 + 2 = 431.7.
        // The other five positions are fixed.
        QCOMPARE(xs, (QList<qreal>{66, 78, 78 + 9 * 9.9 + 2, 206, 206 + 10 * 9.9 + 2, 390, 400,
                                   400 + 3 * 9.9 + 2}));
        // Left to right without overprinting for ordinary values.
        for (qsizetype i = 1; i < labels.size(); ++i)
            QVERIFY2(rightEnd(labels[i - 1], pitch) <= labels[i].x, qPrintable(labels[i].name));
    }

    void writerLongAccountMovesOnlyItsSymbol() {
        const auto shortLine =
            WriterMicrLabels(QStringLiteral("123456780"), QStringLiteral("12"), 7);
        const auto longLine =
            WriterMicrLabels(QStringLiteral("123456780"), QStringLiteral("12345678901234567"), 7);
        const qreal pitch = MicrPitchForFontSize(11);
        // Seventeen digits put the account's end symbol at 206 + 168.3 + 2 = 376.3, still left of
        // 390, so nothing after it has to move.
        QCOMPARE(find(longLine, "lblMicrCodeAcctEnd")->x, 206 + 17 * pitch + 2);
        QVERIFY(find(longLine, "lblMicrCodeAcctEnd")->x > find(shortLine, "lblMicrCodeAcctEnd")->x);
        for (const char* fixed : {"lblMicrCode4", "lblCheckNumber", "lblMicrCodeNumEnd"})
            QCOMPARE(find(longLine, fixed)->x, find(shortLine, fixed)->x);
    }

    void writerEmptyValuesLeaveSymbolsSideBySide() {
        const auto labels = WriterMicrLabels(QString(), QString(), 101);
        QCOMPARE(find(labels, "dblblRouteCode")->text, QString());
        // With empty values the end symbols fall two pixels after their group's start: 78 + 2 = 80
        // and 206 + 2 = 208.
        QCOMPARE(find(labels, "lblMicrCodeRouteEnd")->x, 80.0);
        QCOMPARE(find(labels, "lblMicrCodeAcctEnd")->x, 208.0);
        QCOMPARE(find(labels, "lblCheckNumber")->text, QStringLiteral("101"));
        // The check number is written as plain decimal text, so a negative number keeps its minus
        // sign.
        QCOMPARE(find(WriterMicrLabels({}, {}, -5), "lblCheckNumber")->text, QStringLiteral("-5"));
    }

    void receiverLine() {
        const auto labels = ReceiverMicrLabels(QStringLiteral("101"), QStringLiteral("123"),
                                               QStringLiteral("4567"));
        QCOMPARE(labels.size(), 3);
        // Each receiver label wraps its own value in symbols: the check number inside "C", the
        // routing code inside "A", and the account followed by "C".
        QCOMPARE(labels[0], (MicrLabel{"dbLblCheckNumber", "C101C", 62}));
        QCOMPARE(labels[1], (MicrLabel{"dblblRouteCode", "A123A", 254}));
        QCOMPARE(labels[2], (MicrLabel{"dblblAccountNumber", "4567C", 374}));
        // Building again from the same values never adds symbols twice.
        QCOMPARE(ReceiverMicrLabels(QStringLiteral("101"), QStringLiteral("123"),
                                    QStringLiteral("4567")),
                 labels);
        const auto empty = ReceiverMicrLabels(QString(), QString(), QString());
        // Empty values still give the symbols, so no label text is ever empty.
        QCOMPARE(empty[0].text, QStringLiteral("CC"));
        QCOMPARE(empty[1].text, QStringLiteral("AA"));
        QCOMPARE(empty[2].text, QStringLiteral("C"));
    }

    void receiverGroupsNeverOverprint() {
        // A full routing group in 13-pixel characters (11.7 pixels each) reaches past 374.
        const qreal pitch = MicrPitchForFontSize(13);
        const auto labels =
            ReceiverMicrLabels(QStringLiteral("1234567890"), QStringLiteral("123456780"),
                               QStringLiteral("1234567890"));
        QCOMPARE(labels[1].text, QStringLiteral("A123456780A"));
        QCOMPARE(labels[1].x, 254.0);
        // Trace at 11.7 per character: "A123456780A" has 11 characters, so from 254 it ends at
        // 382.7, past 374, and the account moves to 254 + 128.7 + 2 = 384.7.
        QCOMPARE(labels[2].x, 254 + 11 * pitch + 2);
        const auto longNumber = ReceiverMicrLabels(QStringLiteral("123456789012345"),
                                                   QStringLiteral("1"), QStringLiteral("2"));
        // "C123456789012345C" has 17 characters, so from 62 it ends at 261.9, past 254, and the
        // routing label moves to 263.9.
        QCOMPARE(longNumber[1].x, 62 + 17 * pitch + 2);
        for (const auto& line : {labels, longNumber})
            for (qsizetype i = 1; i < line.size(); ++i)
                QVERIFY(rightEnd(line[i - 1], pitch) < line[i].x);
    }

    void printedLine() {
        const auto labels = PrintedMicrLabels(QStringLiteral("101"), QStringLiteral("123456780"),
                                              QStringLiteral("1234567890"));
        QCOMPARE(labels.size(), 2);
        // The printed line has only two labels, at 1.75 in and 2.80 in. Routing, account and their
        // symbols are joined into one text.
        QCOMPARE(labels[0], (MicrLabel{"lblCheckNumberLine", "C101C", 1.75}));
        QCOMPARE(labels[1], (MicrLabel{"lblCheckRoutingLine", "A123456780A1234567890C", 2.80}));
        // 10 points is the true size: 0.125 in per character.
        QCOMPARE(MicrPitchForFontSize(PrintedMicr::kFontPoints) / 72, Micr::kPitchInches);
        const auto empty = PrintedMicrLabels(QStringLiteral("5"), QString(), QString());
        // With an empty route and an empty account only the symbols are left, "A" "A" "C".
        QCOMPARE(empty[1].text, QStringLiteral("AAC"));
    }

    void printedLongCheckNumberPushesRoutingLine() {
        // "C1234567C" is 9 characters: 1.75 + 1.125 = 2.875 in, past 2.80.
        const auto labels =
            PrintedMicrLabels(QStringLiteral("1234567"), QStringLiteral("1"), QStringLiteral("2"));
        QCOMPARE(labels[1].x, 1.75 + 9 * 0.125);
        // "C123456C" has 8 characters, so it ends at 1.75 + 1.0 = 2.75, short of 2.80, and the
        // routing line keeps its place.
        QCOMPARE(PrintedMicrLabels(QStringLiteral("123456"), {}, {})[1].x, 2.80);
    }

    // Positions 1 to 12 from the check's right edge take the amount the bank encodes and 13
    // stays blank: an account whose line reaches 13 is one to be warned of.
    void printedLineAndTheAmountField_data() {
        // lastPosition is the position, counted from the right edge at 0.125 in each, that holds
        // the line's last character.
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("accountDigits");
        QTest::addColumn<int>("lastPosition");
        QTest::addColumn<bool>("warned");
        // "A" + 9 + "A" + n + "C" from 2.80 in ends at 4.30 + n/8 in; position 1 ends at
        // 8.1875 in.
        QTest::newRow("usual account") << "123456780" << 10 << 22 << false;
        // Eighteen digits end at 4.30 + 2.25 = 6.55 in. Then (8.1875 - 6.55) / 0.125 = 13.1, so
        // the last character sits in position 14.
        QTest::newRow("18 digits, last free position") << "123456780" << 18 << 14 << false;
        // Nineteen digits end at 6.675 in, which is 12.1 positions from 8.1875, so the line lands
        // in position 13 and is warned of.
        QTest::newRow("19 digits") << "123456780" << 19 << 13 << true;
        QTest::newRow("20 digits") << "123456780" << 20 << 12 << true;
        // The 15-character routing text ends at 2.80 + (15 + 2 + 10 + 1) / 8 = 6.30 in, which is
        // 15.1 positions in, so the line ends in position 16.
        QTest::newRow("long routing text") << "123-456-780-123" << 10 << 16 << false;
        QTest::newRow("long routing text, long account") << "123-456-780-123" << 14 << 12 << true;
    }
    void printedLineAndTheAmountField() {
        QFETCH(QString, route);
        QFETCH(int, accountDigits);
        QFETCH(int, lastPosition);
        QFETCH(bool, warned);
        // The account is n sevens, because only its length moves the line.
        const QString account(accountDigits, QLatin1Char('7'));
        QCOMPARE(PrintedMicrLastPosition(QStringLiteral("101"), route, account), lastPosition);
        // MicrLineReachesAmountField takes no check number. In these rows it is true exactly where
        // the last position is 13 or less.
        QCOMPARE(MicrLineReachesAmountField(route, account), warned);
    }
};

// Builds main without an application object, since these checks draw nothing.
QTEST_APPLESS_MAIN(TestMicrLine)
#include "tst_micrline.moc"
