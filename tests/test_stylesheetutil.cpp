/*
 * Checks that single declarations in a widget's style sheet can be changed while the rest of its
 * rules are kept. A table of sheets runs through changeStyle(), and the text left on the label is
 * compared exactly; the expected text is then parsed and written again to show that reader and
 * writer agree. Two further tests cover a whole run of declarations given as one text and the
 * static setters, the latter up to the palette Qt derives from the sheet. The tests need no shared
 * state or order.
 */
#include "utility/widget/stylesheetutil.h"

#include <QLabel>
#include <QtTest>

class TestStyleSheetUtil : public QObject
{
    Q_OBJECT
private slots:
    // The expected texts all use the writer's one layout: selector, brace, one declaration a line
    // with no blank after the colon and a closing semicolon, then the brace and a line break. A
    // sheet in any other layout is therefore rewritten as a whole, not just at the changed
    // declaration.
    void changeStyleRewritesSheet_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty-sheet") << ""
                                     << "QLabel"
                                     << "color"
                                     << "#646464"
                                     << "QLabel\n{\ncolor:#646464;\n}\n";
        // Selector and key match in any letter case, but the spelling already in the sheet stays:
        // "QWidget" and "background-color" are kept and only the value changes.
        QTest::newRow("case-insensitive-selector-and-key")
            << "QWidget\n{\n\tbackground-color: rgb(70, 68, 68);\n}"
            << "qwidget"
            << "Background-Color"
            << "red"
            << "QWidget\n{\nbackground-color:red;\n}\n";
        // The new key goes to the end of the matching rule, not of the sheet. "QLabel" must not
        // match "QLabel:hover", whose rule stays as it was.
        QTest::newRow("new-key-appended-in-place")
            << "QLabel\n{\ncolor:red;\n}\nQLabel:hover\n{\ncolor:blue;\n}\n"
            << "QLabel"
            << "font-size"
            << "12px"
            << "QLabel\n{\ncolor:red;\nfont-size:12px;\n}\nQLabel:hover\n{\ncolor:blue;\n}\n";
        // The reverse case: a selector with a state is not found in the plain "QLabel" rule, so a
        // rule of its own is added at the end.
        QTest::newRow("new-selector-appended")
            << "QLabel\n{\ncolor:red;\n}"
            << "QLabel:hover"
            << "color"
            << "blue"
            << "QLabel\n{\ncolor:red;\n}\nQLabel:hover\n{\ncolor:blue;\n}\n";
        // Only the first colon parts key from value; splitting at each one would break the
        // resource path in "url(:/image/a.png)".
        QTest::newRow("value-with-colon") << "QLabel\n{\nborder-image:url(:/image/a.png);\n}"
                                          << "QLabel"
                                          << "color"
                                          << "red"
                                          << "QLabel\n{\nborder-image:url(:/image/a.png);\ncolor:red;\n}\n";
        QTest::newRow("brace-on-selector-line-keeps-first-property")
            << "QPushButton{\ncolor:red;\nfont-size:12px;\n}"
            << "QPushButton"
            << "border"
            << "none"
            << "QPushButton\n{\ncolor:red;\nfont-size:12px;\nborder:none;\n}\n";
        // The last declaration has no semicolon before the brace and must still be read as one of
        // its own.
        QTest::newRow("one-line-rule") << "QLabel { color: red; font-size: 12px }"
                                       << "QLabel"
                                       << "color"
                                       << "blue"
                                       << "QLabel\n{\ncolor:blue;\nfont-size:12px;\n}\n";
        // Text without a colon has no key to match, yet it is carried over in its place instead of
        // being lost.
        QTest::newRow("declaration-without-colon-kept") << "QLabel\n{\nfoo;\ncolor:red;\n}"
                                                        << "QLabel"
                                                        << "color"
                                                        << "blue"
                                                        << "QLabel\n{\nfoo;\ncolor:blue;\n}\n";
        QTest::newRow("comments-kept") << "/* top */\nQLabel\n{\n/* note */\ncolor:red;\n}"
                                       << "QLabel"
                                       << "color"
                                       << "blue"
                                       << "/* top */\nQLabel\n{\n/* note */\ncolor:blue;\n}\n";
        // The semicolon inside the quotes belongs to the file name and must not end the
        // declaration.
        QTest::newRow("semicolon-in-quoted-url")
            << "QLabel{border-image:url(\"a;b.png\");}"
            << "QLabel"
            << "color"
            << "red"
            << "QLabel\n{\nborder-image:url(\"a;b.png\");\ncolor:red;\n}\n";
        // The semicolon after a closing brace is dropped. Left in, it would become part of the
        // next selector, and "QPushButton" would no longer be found.
        QTest::newRow("closing-brace-with-semicolon")
            << "QLabel\n{\ncolor:red;\n};\nQPushButton\n{\ncolor:red;\n} ;"
            << "QPushButton"
            << "color"
            << "blue"
            << "QLabel\n{\ncolor:red;\n}\nQPushButton\n{\ncolor:blue;\n}\n";
        QTest::newRow("unclosed-rule-kept") << "QLabel\n{\ncolor:red;"
                                            << "QLabel"
                                            << "font-size"
                                            << "12px"
                                            << "QLabel\n{\ncolor:red;\nfont-size:12px;\n}\n";
        // Declarations without a selector cannot stand beside a rule, so they move into a "*"
        // rule. The change goes to a new "QLabel" rule, which is why color:red survives in the
        // first one.
        QTest::newRow("bare-declarations-become-universal-rule")
            << "color: red; font-size: 12px;"
            << "QLabel"
            << "color"
            << "blue"
            << "*\n{\ncolor:red;\nfont-size:12px;\n}\nQLabel\n{\ncolor:blue;\n}\n";
        // A "}" among bare declarations closes no rule: it is dropped, and neither repeats the
        // declaration before it nor joins the ones after it into one value.
        QTest::newRow("stray-brace-in-bare-declarations")
            << "a:b}c:d;e:f"
            << "QLabel"
            << "color"
            << "blue"
            << "*\n{\na:b;\nc:d;\ne:f;\n}\nQLabel\n{\ncolor:blue;\n}\n";
    }

    void changeStyleRewritesSheet()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, selector);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);

        QLabel label;
        label.setStyleSheet(sheet);
        StyleSheetUtil().changeStyle(&label, selector, key, value);
        QCOMPARE(label.styleSheet(), expected);

        // What the writer writes reads back as the same rules.
        StyleSheetUtil util;
        // Comparing the parsed rules alone would miss a change of layout, and the text alone would
        // not show what was read, so both are compared after the second pass.
        QVector<StyleSheetSection> once;
        util.parseStyleSheet(expected, once);
        QVector<StyleSheetSection> twice;
        util.parseStyleSheet(StyleSheetUtil::toStyleSheet(once), twice);
        QCOMPARE(twice, once);
        QCOMPARE(StyleSheetUtil::toStyleSheet(twice), expected);
    }

    void changeStyleWithCssTextSetsEachDeclaration()
    {
        QLabel label;
        label.setStyleSheet(QStringLiteral("QLabel\n{\ncolor:red;\n}\n"));
        // Blanks around keys and values are trimmed, and the empty piece between the two
        // semicolons is skipped. "bogus" has no colon and is left out, unlike such text already in
        // a sheet, which is kept. The present color is replaced in place, and the two new keys
        // follow in the order given.
        StyleSheetUtil().changeStyle(&label, QStringLiteral("QLabel"),
            QStringLiteral("  color:#112233; bogus ; font-size : 14px;; border-image:url(:/a.png)  "));
        QCOMPARE(label.styleSheet(),
            QStringLiteral("QLabel\n{\ncolor:#112233;\nfont-size:14px;\nborder-image:url(:/a.png);\n}\n"));
    }

    void settersWriteSheetsTheToolkitApplies()
    {
        QWidget window;
        // The window is the parent and deletes the label when it goes out of scope.
        auto* label = new QLabel(QStringLiteral("x"), &window);
        // Each setter builds on the sheet the one before it left: the first two share the "QLabel"
        // rule, while the third opens a rule for the hover state.
        StyleSheetUtil::setColor(label, QStringLiteral("QLabel"), QStringLiteral("#ff0000"));
        StyleSheetUtil::setBackgroundColor(label, QStringLiteral("QLabel"), QStringLiteral("#00ff00"));
        StyleSheetUtil::setBorderImage(
            label, QStringLiteral("QLabel:hover"), QStringLiteral("url(:/none.png)"));
        QCOMPARE(label->styleSheet(),
            QStringLiteral("QLabel\n{\ncolor:#ff0000;\nbackground-color:#00ff00;\n}\n"
                           "QLabel:hover\n{\nborder-image:url(:/none.png);\n}\n"));
        // The label is not shown, so the sheet has to be applied by hand before its palette can be
        // read.
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));

        // A null widget is ignored by every entry.
        StyleSheetUtil::setColor(nullptr, QStringLiteral("QLabel"), QStringLiteral("red"));
        StyleSheetUtil().changeStyle(
            nullptr, QStringLiteral("QLabel"), QStringLiteral("color"), QStringLiteral("red"));
        StyleSheetUtil().changeStyle(nullptr, QStringLiteral("QLabel"), QStringLiteral("color:red;"));
    }
};

QTEST_MAIN(TestStyleSheetUtil)
#include "test_stylesheetutil.moc"
