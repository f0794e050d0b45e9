// Qt's own texts in German whatever the locale: after LoadQtGermanTexts the file dialog's
// labels and the standard buttons are German, as in the program's windows (run under an
// English LANG).
#include "ui/QtGermanTexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

class TestQtGerman : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(LoadQtGermanTexts(*qApp), "qtbase_de not found"); }

    void texts_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("look in") << "QFileDialog"
                                 << "Look in:"
                                 << "Suchen in:";
        QTest::newRow("file name") << "QFileDialog"
                                   << "File &name:"
                                   << "Datei&name:";
        QTest::newRow("save") << "QPlatformTheme"
                              << "Save"
                              << "Speichern";
        QTest::newRow("cancel") << "QPlatformTheme"
                                << "Cancel"
                                << "Abbrechen";
    }
    void texts() {
        QFETCH(QString, context);
        QFETCH(QString, english);
        QFETCH(QString, german);
        QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(english)), german);
    }

    // The dialog itself, as "Zahlen speichern…" opens it (Qt's own, not the desktop's).
    void saveDialogIsGerman() {
        QFileDialog dialog(nullptr, QStringLiteral("Zahlen speichern"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Suchen in:"));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestQtGerman)
#include "test_qt_german.moc"
