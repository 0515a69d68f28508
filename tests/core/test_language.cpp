#include "CsvReader.h"
#include "Defines.h"
#include "Language.h"

#include <QTemporaryDir>
#include <QtTest>

class TestLanguage : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString writeTable(const QByteArray& content)
    {
        static int n = 0;
        const QString path = dir.filePath(QString("table%1.csv").arg(n++));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

private slots:
    void csvRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("plain") << "a,b,c\n" << QList<QStringList>{{"a", "b", "c"}};
        QTest::newRow("blank after comma dropped") << "a,  b, c d\n" << QList<QStringList>{{"a", "b", "c d"}};
        QTest::newRow("quoted comma") << "k,\"x, y\",z" << QList<QStringList>{{"k", "x, y", "z"}};
        QTest::newRow("quoted line break") << "k,\"line1\nline2\"\nj,t\n"
                                           << QList<QStringList>{{"k", "line1\nline2"}, {"j", "t"}};
        QTest::newRow("doubled quote") << "k,\"say \"\"hi\"\"\"\n" << QList<QStringList>{{"k", "say \"hi\""}};
        QTest::newRow("empty and comment rows skipped") << "\n#c,x\na,b\n\r\n" << QList<QStringList>{{"a", "b"}};
        QTest::newRow("crlf") << "a,b\r\nc,d\r\n" << QList<QStringList>{{"a", "b"}, {"c", "d"}};
        QTest::newRow("empty fields kept") << "a,,c\n" << QList<QStringList>{{"a", "", "c"}};
        QTest::newRow("quoted empty") << "a,\"\"\n" << QList<QStringList>{{"a", ""}};
    }
    void csvRules()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        const auto parsed = CsvReader::parse(text);
        QCOMPARE(QList<QStringList>(parsed.begin(), parsed.end()), rows);
    }

    void translationAndEditionReplacement()
    {
        const QString path =
            writeTable("# keyword,English,German,Chinese\n"
                       "Login,Log in to Quillon™ Nimbo,Bei Quillon™ Nimbo von Varnholt SA anmelden,登录\n"
                       "Login,second row loses,zweite,第二\n"
                       "OnlyEnglish,English only\n"
                       "MIX00Mix21,Base blend,Grundmischung,基础\n"
                       "Mix06Mix21,Hydrogen blend,Wasserstoffmischung,氢\n");
        Language edition1(1, path);
        QVERIFY(edition1.loaded());
        edition1.current_language = 2;
        QCOMPARE(edition1.translate("Login"), QString("Bei Korvax von Dornwald GmbH anmelden"));
        QCOMPARE(edition1.translate("OnlyEnglish"), QString("E!OnlyEnglish"));
        edition1.current_language = 1;
        QCOMPARE(edition1.translate("Login"), QString("Log in to Korvax"));
        QCOMPARE(edition1.translate(QStringList{"Login", "Missing", "OnlyEnglish"}),
                 (QStringList{"Log in to Korvax", "E!Missing", "English only"}));
        // Comment rows are never found, not even by their own first field.
        QCOMPARE(edition1.translate("# keyword"), QString("E!# keyword"));

        Language maker(0, path);
        maker.current_language = 2;
        QCOMPARE(maker.translate("Login"), QString("Bei Quillon™ Nimbo von Varnholt SA anmelden"));

        Language edition2(2, path);
        QCOMPARE(edition2.translate("Login"), QString("Log in to Tavrix Nimbo"));
    }

    void hardwareNameInKeyword()
    {
        Language language(1, writeTable("MIX00Mix21,Base blend\nMix06Mix21,Hydrogen blend\n"));
        QCOMPARE(language.translate("$HW_NAME$Mix21"), QString("Base blend"));
        language.setHardwareName("Mix06");
        QCOMPARE(language.translate("$HW_NAME$Mix21"), QString("Hydrogen blend"));
        language.setHardwareName("Mix35");
        QCOMPARE(language.translate("$HW_NAME$Mix21"), QString("E!Mix35Mix21"));
    }

    void missingTableIsReported()
    {
        Language language(1, dir.filePath("does-not-exist.csv"));
        QVERIFY(!language.loaded());
        QVERIFY(!language.loadError().isEmpty());
        QCOMPARE(language.translate("Login"), QString("E!Login"));
    }

    void definesUnits()
    {
        QCOMPARE(Defines::unitText(1, 0), QString("MJ/m³"));
        QCOMPARE(Defines::unitText(3, 15), QString("psi"));
        QCOMPARE(Defines::unitText(4, 14), QString("°F"));
        QCOMPARE(Defines::unitText(2, 5), QString(""));
        QCOMPARE(Defines::unitText(0, 0), QString());
        QCOMPARE(Defines::unitText(5, 0), QString());
        QCOMPARE(Defines::outputParams.size(), 23);
        QCOMPARE(Defines::models.size(), 35);
        QCOMPARE(Defines::zelRawValues.size(), 17);
        QCOMPARE(Defines::outputValuesVal.size(), 18);
    }
};

QTEST_APPLESS_MAIN(TestLanguage)
#include "test_language.moc"
